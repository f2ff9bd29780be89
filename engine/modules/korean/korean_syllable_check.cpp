/*
 * Re-reads the strokes of recognised Hangul syllables and, where they contradict the first
 * candidate, moves a better matching candidate to the front. For each character node the line
 * stage crops the box, turns it into a pixel image and hands it on with the node's candidate list.
 * The image check projects ink onto columns and rows, lets one vowel analysis chosen by layout
 * type report a code, then runs the component checks on whichever candidate leads by then. Both
 * steps promote through one rule table, which decides what a candidate may differ in. Profiles and
 * measures are shared between the steps, so the vowel step has to come first.
 */
#include "modules/korean/korean_syllable_check.h"

#include <cstdlib>

#include "base/engine_status.h"
#include "base/image/mono_crop.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/korean/hangul/hangul_bar_analysis.h"
#include "modules/korean/hangul/hangul_stem_analysis.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_module.h"

namespace engine::korean {
namespace {

using hangul::HangulLayoutRecord;

// Consulted by VerifyHangulSyllables alone among the checking functions; calling
// VerifyHangulSyllablesWith or VerifySyllableImage directly runs the check whatever this says.
bool g_ksvCheckOn = true;

// --- The promotion rules ---------------------------------------------------
//
// A rule row holds for a candidate record C against the current record R and
// the detected component d when every one of its terms does; a (mode,
// position, layout type) matches when one of its rows holds.
enum class KsvRef : uint8_t { None, C1, C2, C3, C4, R1, R2, R3, R4, D, Value };
enum class KsvOp : uint8_t { Eq, Ne, Le, Ge };

// One comparison of a rule row. A default-built term has left None, which marks the end of a row
// shorter than the array.
struct KsvTerm {
    KsvRef left = KsvRef::None;
    KsvOp op = KsvOp::Eq;
    KsvRef right = KsvRef::None;
    int value = 0;  // the right side when it is KsvRef::Value
};

// The longest row, the type-21 one that bounds both R1 and R2, fills all six slots and so has no
// end marker; KsvRuleHolds then stops at the end of the array.
constexpr int kKsvMaxTerms = 6;
constexpr uint8_t kKsvMode1 = 1, kKsvMode2 = 2, kKsvMode3 = 4;

// The type is compared with the current record's type only. PromoteMatchingSyllable has already
// made sure that the candidate has the same type, so C and R can be compared position by position.
struct KsvRule {
    uint8_t modes;     // mode bits: 1 mode 1, 2 mode 2, 4 mode 3
    uint8_t position;  // 0 any
    uint8_t type;
    KsvTerm terms[kKsvMaxTerms];
};

constexpr KsvRef KsvC1 = KsvRef::C1, KsvC2 = KsvRef::C2, KsvC3 = KsvRef::C3, KsvC4 = KsvRef::C4;
constexpr KsvRef KsvR1 = KsvRef::R1, KsvR2 = KsvRef::R2, KsvR3 = KsvRef::R3, KsvR4 = KsvRef::R4, KsvD = KsvRef::D;
constexpr KsvTerm KsvSame(KsvRef a, KsvRef b) {
    return {a, KsvOp::Eq, b, 0};
}
constexpr KsvTerm KsvIs(KsvRef a, int v) {
    return {a, KsvOp::Eq, KsvRef::Value, v};
}
constexpr KsvTerm KsvIsNot(KsvRef a, int v) {
    return {a, KsvOp::Ne, KsvRef::Value, v};
}
constexpr KsvTerm KsvAtMost(KsvRef a, int v) {
    return {a, KsvOp::Le, KsvRef::Value, v};
}
constexpr KsvTerm KsvAtLeast(KsvRef a, int v) {
    return {a, KsvOp::Ge, KsvRef::Value, v};
}

// The mode/type matrix, one row per alternative.
constexpr KsvRule kKsvRules[] = {
    // Mode 3: a component seen by the component checks at positions 1, 3, 4.
    {kKsvMode3, 1, 21, {KsvSame(KsvC1, KsvD), KsvSame(KsvC2, KsvR2)}},
    {kKsvMode3, 1, 22, {KsvSame(KsvC1, KsvD), KsvSame(KsvC2, KsvR2)}},
    {kKsvMode3, 1, 31, {KsvSame(KsvC1, KsvD), KsvSame(KsvC2, KsvR2), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode3, 1, 32, {KsvSame(KsvC1, KsvD), KsvSame(KsvC2, KsvR2), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode3, 1, 33, {KsvSame(KsvC1, KsvD), KsvSame(KsvC2, KsvR2), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode3, 1, 42, {KsvSame(KsvC1, KsvD), KsvSame(KsvC2, KsvR2), KsvSame(KsvC3, KsvR3), KsvSame(KsvC4, KsvR4)}},
    {kKsvMode3, 3, 32, {KsvSame(KsvC3, KsvD), KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvR2)}},
    {kKsvMode3, 3, 33, {KsvSame(KsvC3, KsvD), KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvR2)}},
    {kKsvMode3, 4, 42, {KsvSame(KsvC4, KsvD), KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvR2), KsvSame(KsvC3, KsvR3)}},
    // Mode 1: the vowel seen by the analyses, the other components kept (or
    // the first consonant's look-alike the vowel changes).
    {kKsvMode1, 0, 21, {KsvSame(KsvC2, KsvD), KsvSame(KsvC1, KsvR1)}},
    {kKsvMode1,
     0,
     21,
     {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 42), KsvAtLeast(KsvR1, 44), KsvAtMost(KsvR1, 45), KsvAtLeast(KsvR2, 2),
      KsvAtMost(KsvR2, 3)}},
    {kKsvMode1, 0, 21, {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 41), KsvIs(KsvR1, 45), KsvIs(KsvR2, 2)}},
    {kKsvMode1, 0, 33, {KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvSame(KsvC1, KsvR1)}},
    {kKsvMode1,
     0,
     33,
     {KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvIs(KsvC1, 45), KsvIs(KsvR1, 56), KsvAtMost(KsvR2, 2)}},
    {kKsvMode1,
     0,
     33,
     {KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvIs(KsvC1, 41), KsvIs(KsvR1, 45), KsvAtMost(KsvR2, 2)}},
    {kKsvMode1,
     0,
     33,
     {KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvIs(KsvC1, 41), KsvIs(KsvR1, 56), KsvAtMost(KsvR2, 2)}},
    {kKsvMode1,
     0,
     33,
     {KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvIs(KsvC1, 44), KsvIs(KsvR1, 42), KsvAtLeast(KsvR2, 5)}},
    {kKsvMode1, 0, 41, {KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvSame(KsvC4, KsvR4)}},
    {kKsvMode1, 0, 22, {KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvD)}},
    {kKsvMode1, 0, 32, {KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode1, 0, 43, {KsvSame(KsvC1, KsvR1), KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvSame(KsvC4, KsvR4)}},
    // Modes 1 and 2, type 31.
    {kKsvMode1 | kKsvMode2, 0, 31, {KsvSame(KsvC2, KsvD), KsvSame(KsvC1, KsvR1), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode1 | kKsvMode2, 0, 31, {KsvSame(KsvC2, KsvD), KsvSame(KsvC1, KsvR1), KsvIs(KsvR3, 1), KsvIs(KsvC3, 2)}},
    // Mode 2: the vowel with a first or last consonant the misreading
    // changes along with it.
    {kKsvMode2, 0, 21, {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 42), KsvAtLeast(KsvR1, 43), KsvAtMost(KsvR1, 44)}},
    {kKsvMode2, 0, 21, {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 42), KsvIs(KsvR1, 51)}},
    {kKsvMode2, 0, 21, {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 44), KsvIs(KsvR1, 51)}},
    {kKsvMode2, 0, 33, {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 47), KsvIs(KsvR1, 44), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode2, 0, 33, {KsvSame(KsvC2, KsvD), KsvIs(KsvC1, 40), KsvIs(KsvR1, 54), KsvSame(KsvC3, KsvR3)}},
    {kKsvMode2, 0, 33, {KsvSame(KsvC2, KsvD), KsvIs(KsvC3, 41), KsvIs(KsvR3, 42), KsvSame(KsvC1, KsvR1)}},
    {kKsvMode2, 0, 22, {KsvSame(KsvC2, KsvD), KsvIs(KsvR1, 54), KsvIs(KsvC1, 40)}},
    {kKsvMode2, 0, 32, {KsvSame(KsvC2, KsvD), KsvSame(KsvC1, KsvR1), KsvIsNot(KsvC1, 54), KsvIsNot(KsvC3, 46)}},
    {kKsvMode2, 0, 32, {KsvSame(KsvC2, KsvD), KsvSame(KsvC3, KsvR3), KsvIsNot(KsvC1, 54), KsvIsNot(KsvC3, 46)}},
    {kKsvMode2,
     0,
     32,
     // (C1 and C3 then differ from R1 and R3.)
     {KsvSame(KsvC2, KsvD), KsvIs(KsvR1, 44), KsvIs(KsvR3, 44), KsvIs(KsvC1, 47), KsvIs(KsvC3, 47)}},
};

// Resolves one side of a term to a number; the literal counts only for KsvRef::Value and is
// ignored for the other references.
int KsvValue(KsvRef ref, int value, const HangulLayoutRecord& c, const HangulLayoutRecord& r, int d) {
    switch (ref) {
        case KsvRef::C1: return c.Code(1);
        case KsvRef::C2: return c.Code(2);
        case KsvRef::C3: return c.Code(3);
        case KsvRef::C4: return c.Code(4);
        case KsvRef::R1: return r.Code(1);
        case KsvRef::R2: return r.Code(2);
        case KsvRef::R3: return r.Code(3);
        case KsvRef::R4: return r.Code(4);
        case KsvRef::D: return d;
        case KsvRef::Value: return value;
        case KsvRef::None: break;
    }
    return 0;
}

// The terms are joined by "and", and the first failing one ends the row. Example: the mode 1, type
// 21 row with C1 = 42, R1 in 44..45 and R2 in 2..3 holds for R = (44, 3), d = 5 and a candidate
// (42, 5), but not for a candidate (42, 4), because C2 must equal d.
bool KsvRuleHolds(const KsvRule& rule, const HangulLayoutRecord& c, const HangulLayoutRecord& r, int d) {
    for (const KsvTerm& t : rule.terms) {
        if (t.left == KsvRef::None) break;
        const int a = KsvValue(t.left, 0, c, r, d);
        const int b = KsvValue(t.right, t.value, c, r, d);
        bool ok = false;
        switch (t.op) {
            case KsvOp::Eq: ok = a == b; break;
            case KsvOp::Ne: ok = a != b; break;
            case KsvOp::Le: ok = a <= b; break;
            case KsvOp::Ge: ok = a >= b; break;
        }
        if (!ok) return false;
    }
    return true;
}

// Alternatives are joined by "or", so the order of the rows does not change the answer. The range
// test comes first because the mode becomes a shift count: mode 3 gives bit 4.
bool KsvMatches(int mode, int position, const HangulLayoutRecord& c, const HangulLayoutRecord& r, int d) {
    if (mode < 1 || mode > 3) return false;
    const uint8_t bit = static_cast<uint8_t>(1u << (mode - 1));
    for (const KsvRule& rule : kKsvRules) {
        if ((rule.modes & bit) == 0 || rule.type != r.Type()) continue;
        // The vowel rows carry position 0 and ignore what the caller passes; the mode 3 rows exist
        // for positions 1, 3 and 4 only.
        if (rule.position != 0 && rule.position != position) continue;
        if (KsvRuleHolds(rule, c, r, d)) return true;
    }
    return false;
}

// Folds a code without a class and a class beyond the 2,350 syllables into -1, so callers need a
// single test before indexing the layout records.
int32_t KsvClassOf(uint16_t code) {
    const int32_t cls = KoreanModule::CodeToClassIndex(code);
    return cls >= 0 && cls < kHangulSyllableClasses ? cls : -1;
}

// These types go to the horizontal bar analysis. Type 31 is left out because its bar must first be
// separated from the stroke at the right.
bool KsvIsVerticalVowelType(int t) {
    return t == 22 || t == 32 || t == 43;
}
bool KsvIsHorizontalVowelType(int t) {
    return t == 21 || t == 33 || t == 41;
}

// The component positions the checks look at for a layout type: 1 for
// 21-31, 1..type/10 for the others below 51, none otherwise.
int KsvLastPosition(int type) {
    // This test must precede the division: type 31 would otherwise give 3 positions instead of 1.
    // Types 32 and 33 give 3, types 41 to 43 give 4.
    if (type >= 21 && type <= 31) return 1;
    if (type < 10 || type >= 51) return 0;
    return type / 10;
}

}  // namespace

void SetHangulSyllableCheck(bool on) {
    g_ksvCheckOn = on;
}
bool HangulSyllableCheckOn() {
    return g_ksvCheckOn;
}

// The size is asked for only after loading has succeeded. The pointer belongs to the recogniser's
// tables, and the callers here do not free it.
const uint8_t* KoreanHangulLayoutTable() {
    cjk::CjkRecognizer& recognizer = KoreanModule::Recognizer();
    if (!recognizer.LoadRecognizerData()) return nullptr;
    if (recognizer.MappedSize() < kHangulLayoutFileBytes) return nullptr;
    return recognizer.tables().hangulLayout;
}

// On false the record is left as it was, so a caller must not read it unless it knows the lookup
// succeeds.
bool HangulRecordOfCode(const uint8_t* table, uint16_t code, HangulLayoutRecord* record) {
    if (table == nullptr || record == nullptr) return false;
    const int32_t cls = KsvClassOf(code);
    if (cls < 0) return false;
    *record = hangul::HangulLayoutOf(table, cls);
    return true;
}

// Takes the first eligible candidate in list order, not the closest one. When it returns 0 the
// list is untouched, which lets callers try mode 1 and then mode 2 on the same list.
int PromoteMatchingSyllable(const uint8_t* table, const HangulLayoutRecord& record, CandidateList* cand, int detected,
                            int position, int mode, int withinPercent) {
    if (table == nullptr || cand == nullptr) return 0;
    const int count = cand->count < kMaxCandidates ? cand->count : kMaxCandidates;
    if (count < 2) return 0;
    for (int k = 1; k < count; ++k) {
        HangulLayoutRecord c;
        // Cross-multiplied in 64 bits, so no division rounds the bound. With a first distance of
        // 1000 and 110 percent, 1100 is eligible and 1101 is skipped. Since a promotion lowers the
        // first distance to 950, the limit for a following promotion shrinks to 1045.
        if (withinPercent > 0 &&
            static_cast<int64_t>(cand->dist[k]) * 100 > static_cast<int64_t>(cand->dist[0]) * withinPercent) {
            continue;
        }
        if (!HangulRecordOfCode(table, cand->codes[k], &c) || c.Type() != record.Type()) continue;
        if (!KsvMatches(mode, position, c, record, detected)) continue;
        const uint16_t code = cand->codes[k];
        // Saved before the shift overwrites it. The promoted candidate's own distance is dropped:
        // distances 1000, 1020, 1080 with k = 2 become 950, 1000, 1020, so the new leader stays
        // ahead of the old one.
        const uint16_t firstDistance = cand->dist[0];
        for (int j = k; j > 0; --j) {
            cand->codes[j] = cand->codes[j - 1];
            cand->dist[j] = cand->dist[j - 1];
        }
        cand->codes[0] = code;
        cand->dist[0] = static_cast<uint16_t>(static_cast<uint32_t>(firstDistance) * 95 / 100);
        return 1;
    }
    return 0;
}

// Scans from the right edge and stops at the left end of the first run met. With w = 10, h = 20
// and 15 ink pixels in columns 7 and 8 alone, right is 8 and left is 7. A run that continues into
// column w / 2 sets right but leaves left at -1, so callers must test both.
void FindRightStrokeRun(hangul::InkArray columnInk, int w, int h, int* right, int* left) {
    int r = -1, l = -1;
    if (w / 2 < w - 1) {
        const int half = h / 2;
        for (int c = w - 1; c >= w / 2 + 1; --c) {
            if (columnInk.At(c) <= half) continue;
            if (r < 0 && (c == w - 1 || columnInk.At(c + 1) <= half)) r = c;
            if (columnInk.At(c - 1) <= half) {
                l = c;
                break;
            }
        }
    }
    if (right != nullptr) *right = r;
    if (left != nullptr) *left = l;
}

// The record r0 of the original first candidate serves the whole vowel step, and at most one
// promotion happens there. The component checks then start from a freshly read record, so they
// judge the new leader and not the replaced one.
int VerifySyllableImage(const uint8_t* table, const hangul::PixelView& image, CandidateList* cand,
                        const hangul::ComponentCheckFn* checks, int* promotedBy) {
    int by = 0;
    if (promotedBy == nullptr) promotedBy = &by;
    *promotedBy = 0;
    if (table == nullptr || cand == nullptr || cand->count == 0) return kStatusOk;
    HangulLayoutRecord r0;
    if (!HangulRecordOfCode(table, cand->codes[0], &r0)) return kStatusOk;
    const int w = image.width, h = image.height;
    hangul::SyllableProfiles p;
    if (p.Allocate(w, h) != kStatusOk) return kStatusBadArgument;
    hangul::ProjectSyllableColumns(image, p.columnInk, w, &p.maxColumnInk, &p.maxColumnIndex, w, 0, h);
    hangul::ProjectSyllableRows(image, p.rowInk, w, h, &p.maxRowInk, &p.splitRow, w, hangul::SplitRowModeOf(r0));
    hangul::SyllableMeasures m;
    // Gives the bar band a defined place for the component checks even when no bar analysis runs
    // for this layout type.
    m.barTop = m.barBottom = p.splitRow;

    const int T = r0.Type(), c1 = r0.Code(1), c2 = r0.Code(2), c3 = r0.Code(3);
    // Distance of the last stored candidate; the early return for an empty list keeps the index
    // from going below 0.
    auto lastDistance = [cand] {
        return cand->dist[(cand->count < kMaxCandidates ? cand->count : kMaxCandidates) - 1];
    };
    if (KsvIsVerticalVowelType(T)) {
        // Seeded with the record's own code, so a result the analysis leaves alone counts as
        // agreement.
        int32_t detected = c2;
        hangul::AnalyseHorizontalBar(image, p.columnInk, p.rowInk, p.columnSpan, w, h, p.maxColumnInk, p.maxColumnIndex,
                                     p.maxRowInk, p.splitRow, r0, &detected, &m.barRows, &m.barTop, &m.barBottom, h, w);
        if (detected != c2) {
            // The strict rules come first. The looser mode 2 is tried only if they move nothing
            // and the reading is doubtful (first distance above 2000) or holds one of two
            // particular codes, c3 = 44 or c1 = 54.
            if (PromoteMatchingSyllable(table, r0, cand, detected, 2, 1, kSyllablePromotionPercent) != 0) {
                *promotedBy = 1;
            } else if ((cand->dist[0] > 2000 || c3 == 44 || c1 == 54) &&
                       PromoteMatchingSyllable(table, r0, cand, detected, 2, 2, kSyllablePromotionPercent) != 0) {
                *promotedBy = 2;
            }
        }
    } else if (KsvIsHorizontalVowelType(T)) {
        int32_t detected = c2;
        m.lowerTop = m.stemLeft = m.stem2Left = m.stemCount = 0;
        hangul::AnalyseVerticalStem(image, p.columnInk, p.rowInk, w, h, p.maxColumnIndex, r0, &detected, &m.lowerTop,
                                    &m.stemLeft, &m.stem2Left, &m.stemCount);
        if (detected != c2) {
            if (PromoteMatchingSyllable(table, r0, cand, detected, 2, 1, kSyllablePromotionPercent) != 0) {
                *promotedBy = 1;
            } else {
                // A last distance below 2010 also counts as doubtful, as the whole list may then
                // lie close together. For c1 = 51 with c2 up to 4 more is asked: a last distance
                // of 1900 passes, while 1700 needs an image over 80 rows high whose column w / 4
                // has less than a quarter of its height inked, for instance under 25 of 100.
                const bool doubtful = cand->dist[0] > 2000 || lastDistance() < 2010;
                const bool allowed =
                    c1 != 51 || c2 > 4 || lastDistance() > 1800 || (h > 80 && p.columnInk.At(w / 4) < (h + 3) / 4);
                if (doubtful && allowed &&
                    PromoteMatchingSyllable(table, r0, cand, detected, 2, 2, kSyllablePromotionPercent) != 0) {
                    *promotedBy = 2;
                }
            }
        }
    } else if (T == 31 && (c1 == 47 || c1 == 53)) {
        // The right-hand stroke is located first so that the bar analysis can be confined to the
        // columns before it. Requiring left >= 4 also keeps the column limit left - 3 at 1 or
        // more.
        int right = -1, left = -1;
        FindRightStrokeRun(p.columnInk, w, h, &right, &left);
        // Without a run, or with one so far left that nothing would be left
        // of it to analyse, the lower vowel is not looked at.
        if (right >= 0 && left >= 4) {
            // The heaviest column is sought again left of the stroke, which would otherwise win;
            // on a tie the rightmost column is kept. These values and the new row profile replace
            // the full-image ones in p, so the component checks below receive them as well.
            p.maxColumnInk = 0;
            p.maxColumnIndex = 0;
            for (int c = 0; c < left; ++c) {
                if (p.columnInk.At(c) >= p.maxColumnInk) {
                    p.maxColumnInk = p.columnInk.At(c);
                    p.maxColumnIndex = c;
                }
            }
            p.maxRowInk = 0;
            // Row 0 is the bottom, so h / 2 rows cover the lower half, and only the columns before
            // the stroke are counted. The split row changes with this, hence the bar band is reset
            // from it afterwards.
            hangul::ProjectSyllableRows(image, p.rowInk, w, h / 2, &p.maxRowInk, &p.splitRow, left, 3);
            m.barTop = m.barBottom = p.splitRow;
            int32_t detected = c2;
            hangul::AnalyseHorizontalBar(image, p.columnInk, p.rowInk, p.columnSpan, w, h, p.maxColumnInk,
                                         p.maxColumnIndex, p.maxRowInk, p.splitRow, r0, &detected, &m.barRows,
                                         &m.barTop, &m.barBottom, h / 2, left - 3);
            // A promotion can be tried even when the vowel agrees: with c3 = 1 and a stroke run
            // ending within 5 columns of the right edge of a wide image (w = 100, right = 96), the
            // type-31 row that turns R3 = 1 into C3 = 2 can match.
            if ((detected != c2 || (c3 == 1 && w - right < 6 && w > 80)) &&
                PromoteMatchingSyllable(table, r0, cand, detected, 2, 1, kSyllablePromotionPercent) != 0) {
                *promotedBy = 3;
            }
        }
    }

    // The component checks on the (possibly new) first candidate.
    HangulLayoutRecord r;
    if (!HangulRecordOfCode(table, cand->codes[0], &r)) return kStatusOk;
    // Computed once although r may change in the loop: a promotion requires equal layout types, so
    // the number of positions stays valid.
    const int last = KsvLastPosition(r.Type());
    for (int position = 1; position <= last; ++position) {
        int32_t detected = r.Code(position);
        // Filled anew for each position because r may have been replaced in the previous round;
        // the measures m, in contrast, are shared by all rounds and carry over what the vowel step
        // found.
        hangul::ComponentCheckArgs a;
        a.image = image;
        a.columnInk = p.columnInk;
        a.rowInk = p.rowInk;
        a.W = w;
        a.H = h;
        a.maxColumnInk = p.maxColumnInk;
        a.maxColumnIndex = p.maxColumnIndex;
        a.maxRowInk = p.maxRowInk;
        a.splitRow = p.splitRow;
        a.record = r;
        a.result = &detected;
        a.measures = &m;
        a.position = position;
        hangul::CheckHangulComponents(a, nullptr, checks);
        // A disagreement at position 2 moves nothing, since mode 3 has no row for it.
        if (detected != r.Code(position) &&
            PromoteMatchingSyllable(table, r, cand, detected, position, 3, kSyllablePromotionPercent) != 0) {
            *promotedBy = 10 + position;
            // Later positions must be compared with the new leader. The result needs no test, as
            // the same code was looked up successfully during the promotion.
            HangulRecordOfCode(table, cand->codes[0], &r);
        }
    }
    return kStatusOk;
}

// Works through the nodes in order and changes their candidate lists in place. A failure returns
// at once, so nodes already handled keep their new order and the rest keep their old one.
void VerifyHangulSyllablesWith(KoreanLineContext* ctx, const uint8_t* table) {
    if (ctx == nullptr || ctx->lineNode == nullptr || table == nullptr) return;
    for (LayoutNode* node = ctx->lineNode->child; node != nullptr; node = node->next) {
        if (node->cand.count == 0 || KsvClassOf(node->cand.codes[0]) < 0) continue;
        // A copy, because the orientation change for flows 1 and 3 rewrites the box in place and
        // the node must keep its own.
        BoxRect box = node->box;
        if ((ctx->flow == 1 || ctx->flow == 3) && ctx->lineImage.header != nullptr) {
            cjk::TransformBoxOrientation(BitmapHeight(&ctx->lineImage), BitmapWidth(&ctx->lineImage), &box, 1,
                                         cjk::CjkScript::kKorean);
        }
        BITMAPPTR crop{};
        if (CropRotateBitmap(box, static_cast<int16_t>(ctx->rotation & 0xFF), &crop, ctx->lineImage) < 0) return;
        hangul::SyllableImage image;
        const int made = hangul::MakeSyllableImage(&image, crop);
        // Freed before the status is looked at, so the crop is released on both outcomes; from
        // here on only the syllable image is used.
        free(crop.header);
        if (made != kStatusOk) return;
        // The view borrows the pixels, so image must outlive the check below.
        const hangul::PixelView view{image.pixels.get(), image.width, image.height};
        if (VerifySyllableImage(table, view, &node->cand) != kStatusOk) return;
    }
}

void VerifyHangulSyllables(KoreanLineContext* ctx) {
    // Tested before the table is requested, so a switched-off check does not cause the classifier
    // file to be loaded.
    if (!g_ksvCheckOn) return;
    VerifyHangulSyllablesWith(ctx, KoreanHangulLayoutTable());
}

}  // namespace engine::korean
