#pragma once

// Locating and module classification shared by the EAN-13/UPC-A, EAN-8 and
// UPC-E decoders, each of which supplies its own symbol layout, and the
// EAN/UPC digit tables.

#include <array>
#include <cstdint>

namespace engine::barcode {

struct EanSymbolLayout {
    int runs;        // runs of the bare symbol, N
    int modules[3];  // bare, with 2-digit, with 5-digit add-on
    int locate[11];  // guard runs used to locate, relative to the start
    int locateCount;
    int guardBars[6];  // for the module estimate
    int guardBarCount;
    int guardSpaces[5];
    int guardSpaceCount;
    double tolerance;         // locating error allowed
    double addOn2Acceptance;  // add-on errors must stay below these
    double addOn5Acceptance;
};

// Element codes: a digit's four module counts read as a decimal number.
inline constexpr std::array<int32_t, 10> kEanLSet = {3211, 2221, 2122, 1411, 1132, 1231, 1114, 1312, 1213, 3112};
inline constexpr std::array<int32_t, 10> kEanGSet = {1123, 1222, 2212, 1141, 2311, 1321, 4111, 2131, 3121, 2113};
// Parities of the two add-on digits for the values 0 to 3 modulo 4 (L 1, G 2).
inline constexpr std::array<int32_t, 4> kEanAddOn2Parity = {11, 12, 21, 22};
// Parities of the five add-on digits for the check values 0 to 9.
inline constexpr std::array<int32_t, 10> kEanAddOn5Parity = {22111, 21211, 21121, 21112, 12211,
                                                             11221, 11122, 12121, 12112, 11212};

// Finds the symbol in the run list read forward (at most 12 runs before it)
// and copies its runs, add-on included, into work; symbolRuns receives N,
// N + 14 or N + 32.
bool LocateEanSymbol(int32_t* work, int* symbolRuns, const int32_t* runs, int count, const EanSymbolLayout& layout);
// The same on the run list read from its end (at most 12 runs after it); the
// work array is in reading order.
bool LocateEanSymbolReversed(int32_t* work, int* symbolRuns, const int32_t* runs, int count,
                             const EanSymbolLayout& layout);
// Replaces every work run but the add-on gap by its module count, 1 to 4.
bool ClassifyEanModules(int32_t* work, int symbolRuns, const EanSymbolLayout& layout);

// Replaces the runs of a located bare EAN-13 or EAN-8 symbol by module
// counts digit by digit: each digit's four runs scaled to its seven modules
// and matched to the nearest code of its half, guards one module each.
// False for other layouts or when a digit lies kMostDigitError modules or
// more from every code.
inline constexpr double kMostDigitError = 1.0;
bool ClassifyEanDigitByDigit(int32_t* work, const EanSymbolLayout& layout);

// The four-run element code at position p of the work array.
int32_t EanElementCode(const int32_t* work, int p);
// Digit of a code in the L set (parity 1) or else the G set (parity 2);
// kNotEanDigit when the code is in neither.
constexpr int kNotEanDigit = -1;
int EanDigitLG(int32_t code, int* parity);
int EanDigitL(int32_t code);
// Decodes the add-on of a symbol of symbolRuns runs (N + 14 or N + 32), whose
// digits start at run N + 4 with a step of 6, into digits[0..] and checks its
// parities against its value.
bool DecodeEanAddOn(const int32_t* work, int bareRuns, int symbolRuns, int* digits);

// Six digits from the element codes at work runs 3, 7, ..., 23, each in the
// L set (parity 1) or else the G set (parity 2), into digits[1..6]; their
// parities as a decimal number, digit 1's first.
bool DecodeEanSixDigits(const int32_t* work, int* digits, int* parities);

// Decodes and checks the digits of a located, classified symbol.
using EanDigitDecoder = bool (*)(const int32_t* work, int symbolRuns, int* digits);
// The forward attempt (locate, classify, decode) and, when a step fails, the
// reversed one; symbolRuns receives N, N + 14 or N + 32. When neither reads
// and mode has kModeDigitByDigit, a symbol without add-on is read digit by
// digit (ClassifyEanDigitByDigit) forward and reversed.
bool ReadEanSymbol(const int32_t* runs, int count, const EanSymbolLayout& layout, EanDigitDecoder decode, int* digits,
                   int* symbolRuns, int mode = 0);

// Writes digits as ASCII text into a result slot and the run count into the
// length slot.
bool WriteEanResult(char* text, int32_t* length, const int* digits, int digitCount, int symbolRuns);

}  // namespace engine::barcode
