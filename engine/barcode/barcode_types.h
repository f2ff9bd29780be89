#pragma once

// Shared records of the barcode reader: the symbology mask, the run widths of
// one image row and the result slots the decoders fill.

#include <cstdint>

namespace engine::barcode {

// BarcodeMode: one bit per symbology.
enum BarcodeModeBits : uint16_t {
    kModeCode128 = 0x1,
    kModeEan13 = 0x2,  // EAN-13 and UPC-A
    kModeEan8 = 0x4,
    kModeUpcE = 0x8,
    kModeCode93 = 0x10,
    kModeCode39 = 0x20,
    kModeIndustrial25 = 0x40,
    kModeInterleaved25 = 0x80,
    kModeCodabar = 0x100,
    kModeMatrix25 = 0x200,  // two-of-five with six elements per character
    kModePostnet = 0x400,   // read from bar heights
    kModeAll = 0x7FF,
};
// Internal, above the 16 bits a caller gives: the EAN-13 and EAN-8 decoders
// may also read a symbol digit by digit, and Code 128 character by
// character (the grey scan lines set it, whose readings need several
// agreeing lines).
constexpr int kModeDigitByDigit = 0x10000;

// The symbology of a reading, as the reader reports it: one value per
// decoder, with UPC-A (an EAN-13 symbol whose first digit is 0) told apart.
enum class BarcodeKind : uint16_t {
    kNone = 0,
    kCode128,
    kEan13,
    kUpcA,
    kEan8,
    kUpcE,
    kCode93,
    kCode39,
    kIndustrial25,
    kInterleaved25,
    kCodabar,
    kMatrix25,
    kPostnet,
};

// The usual short name of a kind ("EAN-13", "CODE-128", "I2/5", ...), as
// zbar prints the ones it reads; "NONE" for kNone.
const char* BarcodeKindName(BarcodeKind kind);

// A decoder's result when the runs do not read as its symbology.
constexpr int kNotDecoded = -1;

// Every run list and decoder work array holds at most this many entries.
constexpr int kMaxRuns = 420;

// A result slot's text: at most 39 ASCII characters and a NUL.
constexpr int kSlotTextSize = 40;
constexpr int kSlotTextMax = kSlotTextSize - 1;

// The run widths of one image row: entry 0 is the first dark run, then light
// and dark alternate; the list ends with a dark run unless it was cut at
// kMaxRuns entries.
struct BarcodeRunList {
    int32_t runs[kMaxRuns];
    int32_t count;
};

// One decoder's reading: text and the length the vote compares (larger is
// better). A slot whose length is 0 holds no reading.
struct BarcodeResult {
    char text[kSlotTextSize];
    int32_t length;
};

// The common form of the run-list decoders. A decoder tests its own mode bit
// and minimum run count first, never changes the runs, and writes the length
// slot only on success.
using BarcodeDecoder = bool (*)(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

// Writes a NUL-terminated reading into a result slot. A reading longer than
// the slot holds is refused (false) and nothing is written.
bool WriteSlotText(char* slot, const char* text, int textLength);

}  // namespace engine::barcode
