#pragma once

#include <cstddef>
#include <cstdint>

#include "modules/common/char_node_store.h"
#include "modules/common/lang_module.h"
#include "modules/english/word_lattice.h"

// The steps of the word-lattice search over its work area (files of the
// search only). A node of the lattice is named by its id, (span - 1) x 80 +
// start segment; costs are span x candidate distance summed over a reading.
namespace engine::english::lattice {

constexpr int kCellEntries = 5;
constexpr int kRankRows = kLatticeSegments / 2 + 1;  // multi-segment nodes 0-40
constexpr int kMaxPaths = 10;
constexpr int kMaxResults = 6;
constexpr int kMaxWordNodes = 25;
constexpr int32_t kNoWord = 99999999;
constexpr uint16_t kDictionaryWord = 0;
constexpr uint16_t kPlainReading = 256;

inline int SpanOf(int id) {
    return id / kLatticeSegments + 1;
}
inline int StartOf(int id) {
    return id % kLatticeSegments;
}
inline int NodeId(int span, int start) {
    return (span - 1) * kLatticeSegments + start;
}

// One way to cover segments 0..e: its cost, the span of its last node and
// the rank of the way it extends in the cell before that node.
struct RankEntry {
    int32_t cost;
    uint16_t span;
    uint16_t predecessorRank;
};
// The cheapest ways, ascending; on equal cost the earlier stays ahead.
struct RankCell {
    RankEntry entries[kCellEntries];
    int32_t count;
};

// A reading of a path: its cost and, per node, the chosen candidate.
struct LatticeWord {
    int32_t cost;
    uint16_t lookUpFlag;
    uint16_t length;
    uint16_t choices[kLatticeSegments];
};

struct LatticePath {
    uint16_t row, rank;  // the ranking cell entry it was traced from
    int32_t cost;        // span x best distance over its nodes
    uint16_t nodeCount;
    uint16_t ids[kLatticeSegments];  // reading order
    uint16_t wordCount;              // 0 or 1
    LatticeWord bestWord;
};

struct LatticeResult {
    int32_t cost;
    uint16_t flags;  // kDictionaryWord or kPlainReading
    uint16_t count;
    uint16_t ids[kLatticeSegments];
    uint16_t choices[kLatticeSegments];
};

// Regions of the work area.
constexpr size_t kNodesAt = 0;
constexpr size_t kResultsAt = 26880;
constexpr size_t kRankingAt = 28848;
constexpr size_t kPathsAt = 173168;
static_assert(sizeof(LatticeNode) * kLatticeMaxSpan * kLatticeSegments <= kResultsAt - kNodesAt);
static_assert(sizeof(LatticeResult) * kMaxResults <= kRankingAt - kResultsAt);
static_assert(sizeof(RankCell) * kRankRows * kLatticeSegments <= kPathsAt - kRankingAt);
static_assert(sizeof(LatticePath) * kMaxPaths <= kLatticeWorkBytes - kPathsAt);
static_assert(kResultsAt % alignof(LatticeResult) == 0 && kRankingAt % alignof(RankCell) == 0 &&
              kPathsAt % alignof(LatticePath) == 0);

// The call's context: the regions, what the steps found and the caller's
// arguments.
struct LatticeSearch {
    LatticeNode* nodes = nullptr;
    LatticeResult* results = nullptr;
    RankCell* ranking = nullptr;
    LatticePath* paths = nullptr;
    int32_t referenceCost = 0;  // the cheapest path's
    int segmentCount = 0;
    int pathCount = 0;
    int resultCount = 0;
    int dictionaryCount = 0;
    int rowWidth = kLatticeSegments;

    modules::LineContext* context = nullptr;
    modules::CharNode* node = nullptr;
    int lastSegment = 0;
    const int16_t* rightEdges = nullptr;
    int widthEstimate = 0, heightEstimate = 0;
    int16_t languageIndex = 0;

    LatticeNode& Node(int id) const { return nodes[id]; }
    RankCell& Cell(int row, int end) const { return ranking[row * rowWidth + end]; }
};

// Binds the search to its work area (kLatticeWorkBytes, zeroed) and to the
// caller's arguments; the counts start at 0.
void InitLatticeSearch(LatticeSearch& search, uint8_t* area, modules::LineContext& context, modules::CharNode* node,
                       int lastSegment, const int16_t* rightEdges, int widthEstimate, int heightEstimate,
                       int16_t languageIndex);

// Word search of every path into the result list (at most one dictionary
// word, first).
void SearchPathWords(LatticeSearch& search);
// Readings without the dictionary: numbers, amounts, units and words of
// look-alike glyphs, after the dictionary word.
void ScorePathsWithoutDictionary(LatticeSearch& search);
// May put the second result in front of a dictionary word.
void ChooseLatticeResult(LatticeSearch& search);

// True when a equals b, or both are one of the glyph shapes "1 l", "c C",
// "k K", "0 o O", "p P", "s S", "v V", "w W", "x X", "z Z".
bool IsLookAlikeChar(uint16_t a, uint16_t b);

// A printable mark: codes 33-128 that are neither letters nor digits.
bool IsPrintableMark(uint16_t code);

// A word read as two words cut before its character `cut` (1 to length -
// 1), each scored by EnglishModule::WordCloseness: 0 when both are exact
// hits; -2 when either cannot be looked up; otherwise the first part's
// score, or cut plus the second part's when the first is a hit, so that a
// higher value still means a longer beginning of the whole word read.
int16_t TwoWordCloseness(int16_t languageIndex, const char* word, int cut, uint16_t mask);

// Up to 15 character codes of one glyph, best first.
constexpr int kCandidateListSize = 15;
struct CandidateCodes {
    int count = 0;
    uint16_t codes[kCandidateListSize] = {};
};
// Puts `code` at place `at` (at most the list's length): the codes from
// there move down one, and the last of a full list drops out. A code already
// listed, or a place past the end of a full list, leaves the list as it is.
// True when the code was put in.
bool InsertCandidateCode(CandidateCodes& list, int at, uint16_t code);
// Appends, in order, the codes of the module's look-alike classes of every
// listed code that the list does not hold yet, while it has room. Returns
// the number added.
int AddLookAlikeCodes(const modules::LangModule& module, CandidateCodes& list);

// The first entry of the result list that reads the same text as `reading`
// (the same chosen codes in the same order, however the segments are
// covered); -1 when there is none.
int FindEqualReading(const LatticeSearch& search, const LatticeResult& reading);

}  // namespace engine::english::lattice
