#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "postproc/phrase/phrase_dictionary.h"
#include "postproc/phrasepick/phrase_search.h"

// The last step of a CJK line: the character nodes under the line node are
// put in reading order, the line (Korean: each Hangul run) is read as single
// characters and dictionary phrases of 2-12 characters at the lowest cost,
// the candidate each reading chose is moved to the front of its node, and
// the nodes return to left-to-right order. The lattice and the path table
// are the phrase search's (postproc/phrasepick/phrase_search.h); each module
// keeps its own phrase dictionary record and says how its line is read.
//
// Not reentrant: the engine serialises every call.
namespace engine::cjk {

// The state one module keeps between lines.
struct PhraseStepModule {
    PhraseDictionary dictionary;  // mapped on first use, kept across lines
    int16_t codeType = 0;         // the line's: 1 Big5, 2 GB, 3 Shift-JIS, 4 KS X 1001
    int16_t scriptForm = 0;       // Chinese: 16 Traditional, 32 Simplified; else 0
};

enum class PhraseRange : uint8_t {
    kWholeLine,   // the whole line is one window (at most 79 characters)
    kHangulRuns,  // each run of 2-12 phrase-script characters is a window
};

enum class FinalSort : uint8_t {
    kAlways,          // ascending right edges after the step
    kFlow0Rotation3,  // only for a horizontal line turned by rotation 3
};

using AlternativeKeep = bool (*)(uint16_t firstCode, uint16_t code);

// How a module finishes its lines.
struct PhraseStepPolicy {
    PhraseRange range;
    bool koreanWordCheck;     // readings of whole Hangul words (grammar and root lists)
    bool promoteByCodeLists;  // Chinese function and measure words after the write-back
    FinalSort finalSort;
    // 0: a reading may take any candidate of a character. Else only those
    // whose distance is at most this share (in %) of the character's first
    // distance: Hangul look-alikes (ㅓ/ㅕ/ㅣ, ㄱ/ㅋ, ㅡ/ㅗ) stand at every
    // syllable's next places, and a word of the lists made of them must not
    // outweigh a clearly better first reading.
    uint16_t alternativePercent = 0;
    // With a share: a candidate beyond it that this says yes to (given the
    // character's first code and its own, engine codes) stays on offer.
    AlternativeKeep keepsAlternative = nullptr;
};

// The Korean share: a right first syllable often leads its look-alikes by
// more than this, a misread one seldom trails the right syllable by as much
// (see bench/cjk/README.md for the shares measured).
constexpr uint16_t kKoreanAlternativePercent = 115;

// The Japanese share: serif kana look-alikes (き/さ, さ/も, な/と, ま/よ) trail
// a right first reading by 20 to 130 %, and a dictionary word made of them
// (さます, もれる, とりよせ) would otherwise outweigh it.
constexpr uint16_t kJapaneseAlternativePercent = 115;

constexpr PhraseStepPolicy kChinesePolicy{PhraseRange::kWholeLine, false, true, FinalSort::kAlways};
constexpr PhraseStepPolicy kJapanesePolicy{PhraseRange::kWholeLine, false, false, FinalSort::kFlow0Rotation3,
                                           kJapaneseAlternativePercent};
constexpr PhraseStepPolicy kKoreanPolicy{PhraseRange::kHangulRuns, true, false, FinalSort::kAlways,
                                         kKoreanAlternativePercent};

// Readings the step keeps per window; the first is the chosen one.
constexpr int kMaxLineReadings = 5;

// A recognised code to Unicode for the phrase step: codes below 0x80 are
// returned as they are for every code type (Shift-JIS 0x5C stays U+005C);
// the script form picks the table of a Big5 or GB file (16 reads Big5 and GB
// codes through their first tables, as the Chinese lines do).
uint16_t ModuleCodeToUnicode(uint16_t code, int16_t codeType, int16_t scriptForm);

// Maps the phrase dictionary of `codeType` (1-4) and its code table from the
// resource directory; a dictionary of another type is released first. For
// type 4 the Korean grammar and root-word lists come too. 1 when loaded (or
// already), 0 on failure with nothing of this module left mapped.
int LoadStepDictionary(PhraseStepModule* module, int16_t codeType);
void FreeStepDictionary(PhraseStepModule* module);

// Selection sort by right edge: repeatedly the unplaced child with the
// largest (ascending != 0) or smallest right edge, the later one on ties,
// moves to the front. Equal right edges keep their order.
void SortChildrenByRightEdge(LayoutNode* parent, int32_t ascending);
// Ascending, except descending for (flow 1, rotation 1 or 2) and (flow 0,
// rotation 2 or 3).
void SortLineCharsForOutput(LayoutNode* line, int32_t flow, int32_t rotation);

// Moves candidate i to the front; codes 0..i-1 move back by one, distance 0
// stays (the promoted code takes the former first distance) and distances
// 0..i-1 follow their codes from place 1. Nothing for i 0 or i >= count.
void MoveCandidateToFront(LayoutNode* node, int i);

// One window of the step over characters first..last of `line`: the search
// block (one allocation) and its readings (search->paths, at most
// kMaxLineReadings). 1, or 0 for an empty window, one of 80 characters or
// more, or no memory.
int InitPhraseLattice(PhraseSearch* search, LayoutNode* line, int16_t first, int16_t last, int16_t codeType);
// Fills the cells from the nodes and `dictionary`, builds the path table,
// ranks the segmentations and turns them into readings; returns the reading
// count. With `alternativePercent` above 0 each character offers only the
// candidates within that share of its first distance and those
// `keepsAlternative` keeps (see the policy).
int ChoosePhrasePath(PhraseSearch* search, const PhraseDictionary* dictionary, int16_t scriptForm,
                     uint16_t alternativePercent = 0, AlternativeKeep keepsAlternative = nullptr);
// Moves the first reading's candidates to the front of their nodes.
void WriteBackPhrasePath(PhraseSearch* search);

// The module entry. flow 0 horizontal, 1 vertical, 4 undecided; rotation
// 0-3. `codeType` and `scriptForm` are the line's. 1 done, 0 failed (a file
// that does not map, an empty or too long line, no memory).
int OutputLineResult(PhraseStepModule* module, const PhraseStepPolicy& policy, const BITMAPPTR* image, LayoutNode* line,
                     int16_t codeType, int16_t scriptForm, int32_t flow, int32_t rotation);

}  // namespace engine::cjk
