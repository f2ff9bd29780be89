#pragma once

#include <cstdint>

#include "base/layout_tree.h"
#include "modules/korean/hangul/hangul_component_checks.h"
#include "modules/korean/hangul/hangul_syllable.h"
#include "modules/korean/korean_line_state.h"

// The Korean line recogniser's last stage before the phrase step: every
// character read as a Hangul syllable is cut from the line image again, its
// vowel and components are read from its strokes (the Hangul analyses and
// component checks), and when they disagree with the syllable's layout
// record, the first candidate that has exactly the components seen is moved
// to the front.
namespace engine::korean {

// "kocr" must be at least this long for its Hangul layout records (2,350 of
// 6 bytes at the end of the file) to be read; a shorter file skips the check.
constexpr uint32_t kHangulLayoutFileBytes = 2161708;
constexpr int32_t kHangulSyllableClasses = 2350;

// The layout records of the Korean classifier's file, mapping it when
// needed; null when it cannot be mapped or is too short for them.
const uint8_t* KoreanHangulLayoutTable();

// The layout record of a candidate code; false when the code is not a
// Hangul syllable or there is no table.
bool HangulRecordOfCode(const uint8_t* table, uint16_t code, hangul::HangulLayoutRecord* record);

// Looks among candidates 1.. for the first Hangul syllable of the record's
// layout type whose components match the rule of (mode, position) with the
// detected component `detected`, and moves it to the front: the ones before
// it move down one place, the first distance becomes 95 % of the former
// (truncated); auxiliary words, count and reject word stay. 1 moved, 0 none
// (also with fewer than two candidates). Modes: 1 and 2 a vowel seen by the
// analyses (2 looser, for doubtful readings), 3 a component seen by the
// component checks. With `withinPercent` above 0 only candidates whose
// distance is at most that share of the first distance are eligible.
int PromoteMatchingSyllable(const uint8_t* table, const hangul::HangulLayoutRecord& record, CandidateList* cand,
                            int detected, int position, int mode, int withinPercent = 0);

// The verification promotes only candidates within 110 % of the first
// distance: the stroke analyses misjudge a component of a right reading
// often enough at text sizes (rendered syllables at 20-40 px: 7.7 % of the
// right readings were replaced without the bound, 0.6 % with it), while the
// syllable a misreading hides lies close behind it.
constexpr int kSyllablePromotionPercent = 110;

// The rightmost run of columns in the right half whose ink count exceeds
// h / 2: its right and left end columns, each -1 when there is none.
void FindRightStrokeRun(hangul::InkArray columnInk, int w, int h, int* right, int* left);

// Checks one syllable image (1 ink, row 0 the bottom) against the record of
// its first candidate and reorders the candidates as above. kStatusOk (also
// when nothing changed or the first candidate is not a syllable), or a
// failure status when the profiles cannot be had. `checks` replaces the
// component checks (tests script them); null runs the real ones.
// *promotedBy (when given) gets the step that last moved a candidate: 0 none,
// 1 the vowel in mode 1, 2 in mode 2, 3 the type-31 lower vowel, 10 + p the
// component checks at position p.
int VerifySyllableImage(const uint8_t* table, const hangul::PixelView& image, CandidateList* cand,
                        const hangul::ComponentCheckFn* checks = nullptr, int* promotedBy = nullptr);

// The stage: every character node of the line whose first candidate is a
// Hangul syllable. A crop, image or memory failure ends it at that node.
void VerifyHangulSyllables(KoreanLineContext* ctx);
// VerifyHangulSyllables on the given layout table (null: the check is
// skipped).
void VerifyHangulSyllablesWith(KoreanLineContext* ctx, const uint8_t* table);

// Switches the stage on (the default) or off for the process, for
// measuring its effect.
void SetHangulSyllableCheck(bool on);
bool HangulSyllableCheckOn();

}  // namespace engine::korean
