#pragma once

// Line-break decisions of running text: for every line of a text block,
// whether the next line continues directly, after a space, across a
// hyphenated word, or after a line feed. The decisions come from the line
// boxes, the typical character heights, the gaps between lines, the
// characters at the line ends and a few script rules (CJK full stops,
// numbered lists, poems).

#include <cstdint>

#include "api/line/line_driver.h"

namespace engine {

// Stored in the first code of a line-end mark.
enum LineJoinKind : uint16_t {
    kJoinDirect = 0,         // the next line continues directly
    kJoinHyphen = 1,         // the line's last record (a hyphen) goes
    kJoinSpace = 2,          // a space record follows the line
    kJoinLineFeed = 3,       // a line-feed record follows the line
    kJoinLineFeedShort = 4,  // as 3, after a line that ends short
};

// Script flags of a line (CJK languages in horizontal blocks only).
constexpr int32_t kLineMostlyCapitals = 1;
constexpr int32_t kLineHasCjk = 0x100;
constexpr int32_t kLineHasLatin = 0x200;
constexpr int32_t kLineHasDigit = 0x400;
constexpr int32_t kLineHasOther = 0x800;

// Lines of one block that take part in the decisions.
constexpr int32_t kBlockMaxLines = 512;

// A box with 32-bit sides, rows counted from the top (top <= bottom).
struct BlockBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// The measured lines of one block. The arrays have n entries (gap: n - 1
// used) and belong to whoever built the table.
struct BlockLineTable {
    int32_t n = 0;
    const int32_t* markIndex = nullptr;  // list index of each line's line-end mark
    const int32_t* height = nullptr;     // typical character height
    const int32_t* gap = nullptr;        // gap to the next line; -1 on one row or overlapping
    const int32_t* flags = nullptr;      // kLine* script flags
    int32_t threshold = 0;               // paragraph gap threshold
    BlockBox blockBox{};                 // union of the line boxes
    bool vertical = false;               // read in columns, right to left
    int32_t language = 0;                // engine language code (1-4 CJK)
};

// True for the CJK language codes.
constexpr bool IsCjkLanguage(int32_t language) {
    return language < 5;
}

// The ideographic full stop or a colon.
bool IsFullStopOrColon(uint16_t code);

// Writes a LineJoinKind into the first code of every line's mark (the last
// line always gets a line feed). May turn a lone 'o' or 'O' line after a
// taller CJK line into U+3002.
void DecideLineBreaks(const BlockLineTable& table, CharCandidate* list);

}  // namespace engine
