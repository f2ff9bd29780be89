#pragma once

// Codabar: the start letter, the data characters and the stop letter; no
// check character is computed or verified.

#include <array>
#include <cstdint>

namespace engine::barcode {

inline constexpr char kCodabarAlphabet[] = "0123456789-$:/.+";
inline constexpr char kCodabarLetters[] = "ABCD";

// Seven element classes per data character (1 narrow, 2 wide), bar first.
inline constexpr std::array<int32_t, 16> kCodabarPatterns = {1111122, 1111221, 1112112, 2211111, 1121121, 2111121,
                                                             1211112, 1211211, 1221111, 2112111, 1112211, 1122111,
                                                             2111212, 2121112, 2121211, 1121212};

// BarcodeMode bit 0x100; at least 47 runs (4 data characters). Length: the
// symbol's runs, 15 + 8n.
bool DecodeCodabar(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

}  // namespace engine::barcode
