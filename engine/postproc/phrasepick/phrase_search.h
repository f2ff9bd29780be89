#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/box_rect.h"
#include "base/layout_tree.h"

// The phrase under a pen point in a recognised Chinese, Japanese, Korean or
// Thai line. A short window of the line's characters becomes a lattice: one
// cell per start position i and span length L, filled with the recogniser's
// candidates (L = 1) or with dictionary readings (L > 1, from the phrase
// dictionary, the open StarDict index or the Thai word list). A reading of L
// characters is an L-digit decimal number of candidate indexes, most
// significant first; its distance is a mean candidate distance less a length
// bonus. The path search then cuts the window into spans and ranks the
// segmentations; smaller scores are better throughout.
namespace engine {

struct PhraseDictionary;

constexpr int kPhraseCellEntries = 10;
constexpr int32_t kPhraseNoReading = 1000000;
// Windows hold 1-79 characters.
constexpr int kPhraseMaxWindow = 80;
constexpr int kPhraseMaxPaths = 5;
constexpr int kPhraseMaxRanked = 10;
constexpr int kPhraseMaxChoices = 3;
constexpr int kPhraseTableEntries = 5;

struct PhraseCell {
    BoxRect box;          // single-character cells
    uint16_t allOutside;  // every candidate outside the phrase scripts
    uint16_t count;
    uint64_t codes[kPhraseCellEntries];  // Unicode (L = 1) or reading number
    uint16_t distances[kPhraseCellEntries];
    int32_t best;
};

struct PathTableEntry {
    int32_t score;
    uint16_t l;  // length of the last span - 1
    uint16_t e;  // entry of the predecessor cell
};

struct PathTableCell {
    PathTableEntry entries[kPhraseTableEntries];
    uint16_t count;
};

struct CandidateChoice {
    int32_t score;
    uint16_t spanCount;
    uint16_t entries[kPhraseMaxWindow];
};

struct RankedPath {
    uint16_t row;
    uint16_t entry;
    int32_t score;
    uint16_t spanCount;
    uint16_t spans[kPhraseMaxWindow];
    uint16_t choiceCount;
    CandidateChoice choices[kPhraseMaxChoices];
};

struct PhrasePath {
    int32_t score;
    uint16_t spanCount;
    uint16_t spans[kPhraseMaxWindow];    // lattice indexes, left to right
    uint16_t entries[kPhraseMaxWindow];  // the chosen entry per span
};

struct PhraseSearch {
    LayoutNode* line = nullptr;
    PhraseCell* cells = nullptr;  // owns the working block
    PhrasePath* paths = nullptr;
    PathTableCell* pathTable = nullptr;
    RankedPath* ranked = nullptr;
    int32_t flow = 16;  // 16 horizontal, 32 vertical
    uint16_t* cellState = nullptr;
    const BITMAPPTR* image = nullptr;
    int16_t n = 0;
    int16_t stride = 0;
    int16_t rankedCount = 0;
    int16_t pathCount = 0;
    int16_t tableStride = 0;
    int16_t codeType = 0;
    int16_t first = -1;
    int16_t last = -1;
    int16_t rangeMode = 0;
    int16_t maxLength = 0;
};

// 0 inside the phrase scripts (CJK ideographs, kana, Hangul, private use,
// Thai), 1 outside.
int IsOutsidePhraseScripts(uint16_t unit);

// Sets up the lattice of the window first..last (already chosen): 1, or 0
// for a window of 0 or 80 and more characters or no memory.
int InitPhraseSearch(PhraseSearch* search, const BITMAPPTR* image, LayoutNode* line, int16_t codeType, int32_t flow);
// Releases the working block; safe to call twice.
void FreePhraseSearch(PhraseSearch* search);

inline PhraseCell* PhraseCellAt(PhraseSearch* s, int i, int length) {
    return &s->cells[i + (length - 1) * s->stride];
}

void FillPhraseCells(PhraseSearch* search);
int MatchPhraseCell(PhraseSearch* search, int start, int length, PhraseCell* cell);
// The plain dictionary readings of the span start..start+length-1 (2-12
// characters) from `dictionary`, with the length bonus and without the
// Japanese dictionary-form readings: the line output of the CJK modules.
int MatchDictionaryPhraseCell(PhraseSearch* search, const PhraseDictionary* dictionary, int start, int length,
                              PhraseCell* cell);

// Inserts (code, distance) into a list of up to 10 entries by ascending
// distance, after equal ones; a full list takes only a better entry.
void InsertReading(uint64_t* codes, uint16_t* distances, uint16_t* count, uint64_t code, uint16_t distance);

// The path search over the filled lattice: returns the path count (<= 5).
int16_t BuildPhrasePaths(PhraseSearch* search);
void BuildPathTable(PhraseSearch* search);
// The 10 best segmentations of the whole window from the path table, into
// `ranked` (spans left to right); returns their count.
int RankPhrasePaths(PhraseSearch* search);
int InsertPhrasePath(PhraseSearch* search, const uint16_t* spans, const uint16_t* entries, int32_t score, int spanCount,
                     int count, int capacity);

// The per-character candidate indexes a path selects over the window, and
// their count.
int PathChoiceDigits(PhraseSearch* search, const PhrasePath& path, uint8_t* digits);

}  // namespace engine
