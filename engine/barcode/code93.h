#pragma once

// Code 93: the data characters, with the check characters C and K verified
// and removed; the four shift characters read as spaces.

#include <array>
#include <cstdint>

namespace engine::barcode {

// The output alphabet: values 43 to 46 (the shift characters) give a space.
inline constexpr char kCode93Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%    ";

// Six module counts per character, bar first.
inline constexpr std::array<int32_t, 47> kCode93Patterns = {
    131112, 111213, 111312, 111411, 121113, 121212, 121311, 111114, 131211, 141111, 211113, 211212,
    211311, 221112, 221211, 231111, 112113, 112212, 112311, 122112, 132111, 111123, 111222, 111321,
    121122, 131121, 212112, 212211, 211122, 211221, 221121, 222111, 112122, 112221, 122121, 123111,
    121131, 311112, 311211, 321111, 112131, 113121, 211131, 121221, 312111, 311121, 122211};

// The most characters between start and stop (C and K included) a reading
// may have.
constexpr int kCode93MaxValues = 40;

// BarcodeMode bit 0x10; at least 49 runs. Length: the symbol's runs, 13 + 6M.
bool DecodeCode93(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

// Verifies the check characters C and K, the last two of count values.
bool CheckCode93Characters(const int* values, int count);

}  // namespace engine::barcode
