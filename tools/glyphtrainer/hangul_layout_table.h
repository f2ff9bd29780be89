#pragma once

// The Hangul layout records of "kocr": for each precomposed syllable its
// layout type and component codes (docs/hangul-layout.md), taken from the
// syllable's Unicode decomposition.

#include <cstdint>

namespace hangullayout {

constexpr int kRecordBytes = 6;

// Fills out[0..5] for a precomposed syllable U+AC00..U+D7A3 (unused bytes 0)
// and returns true; false (out all 0) for any other character.
bool RecordOf(char32_t syllable, uint8_t out[kRecordBytes]);

}  // namespace hangullayout
