#pragma once

// Code 39: the characters between the start and stop characters, with no
// check character handling and no full-ASCII interpretation.

#include <array>
#include <cstdint>

namespace engine::barcode {

inline constexpr char kCode39Alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";

// Nine element classes per character (1 narrow, 2 wide), bar first.
inline constexpr std::array<int32_t, 43> kCode39Patterns = {
    111221211, 211211112, 112211112, 212211111, 111221112, 211221111, 112221111, 111211212, 211211211,
    112211211, 211112112, 112112112, 212112111, 111122112, 211122111, 112122111, 111112212, 211112211,
    112112211, 111122211, 211111122, 112111122, 212111121, 111121122, 211121121, 112121121, 111111222,
    211111221, 112111221, 111121221, 221111112, 122111112, 222111111, 121121112, 221121111, 122121111,
    121111212, 221111211, 122111211, 121212111, 121211121, 121112121, 111212121};

// BarcodeMode bit 0x20; at least 59 runs (4 characters). Length: the
// symbol's runs, 19 + 10n.
bool DecodeCode39(char* text, int32_t* length, const int32_t* runs, int32_t count, int mode);

}  // namespace engine::barcode
