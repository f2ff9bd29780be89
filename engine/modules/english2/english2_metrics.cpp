// Line metrics and position fit of the second English module: the typical
// glyph size and the line's four levels (the shared measures over this
// module's shape flags and anchor classes), the module's own position word of
// a box, which classes fit a position word, and how far a fitting candidate
// may trail the best one to take its place.
#include <algorithm>

#include "base/memory_shortage.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {

using modules::line_support::MoveCandidateToFront;

namespace {

// Position word bits (the shape flag bits of the classes, and the marks of
// small glyphs).
constexpr uint16_t kXHeight = 0x02, kTall = 0x04, kDescends = 0x08, kSmall = 0x10, kLowFlat = 0x20, kNarrow = 0x40,
                   kRaised = 0x80, kOnBaseline = 0x100, kMidDash = 0x200, kFullHeight = 0x400, kShort = 0x800;

// Best classes whose glyphs are often misplaced against an x-height word.
constexpr char kLooseInXHeight[] = "fgjpqyJ";

// A class outside the table has no flags, so it fails any word that asks for tall, x-height,
// descending or narrow.
uint16_t ShapeFlags(uint16_t cls) {
    return cls < kClassCount ? kClassShapeFlags[cls] : 0;
}

// The allowed ratio, in tenths, between the fitting candidate's distance and
// the best one's.
uint32_t AllowedRatio(const CharNode* node, uint16_t word, uint16_t best, uint32_t bestDistance) {
    // The tests run from special to general, and the first that matches decides. While
    // positionSource is 0 the fitting candidate must come within a tenth of the best distance,
    // whatever the word says.
    if (node->positionSource == 0) return 11;
    if (word & (kSmall | kLowFlat)) return 18;
    if ((word & kXHeight) && ClassIn(best, kLooseInXHeight)) return 11;
    // The closer the best match, the more the challenger may trail it: 15 tenths below 1000, 14 or
    // 12 from 1000 to 1399, 13 or 11 above, with the larger figure for round classes.
    if (bestDistance < 1000) return 15;
    const bool round = ClassIn(best, sets::kRound);
    if (bestDistance > 1399) return round ? 13 : 11;
    return round ? 14 : 12;
}

}  // namespace

// Rows grow upwards here, so top is the larger number and both edges belong to the box. Size is
// tested first: a small box gets a mark word, a larger one is matched against the four levels. The
// result can be 0, which ClassFitsPosition takes as no constraint.
uint16_t SecondEnglishModule::PositionWordOfBox(int left, int top, int right, int bottom,
                                                const modules::LineMetrics& levels, int W, int H, bool slanted) {
    const int t = top, b = bottom, w = right - left + 1, h = top - bottom + 1, h1 = h - 1, w1 = w - 1;
    const int A = levels.top, M = levels.xHeight, Bs = levels.baseline, D = levels.descender;
    const int AG = A - M, XH = M - Bs, DD = Bs - D;

    // Small glyphs: marks above, on the baseline or in the middle.
    uint16_t s = 0;
    // With W = 20 and H = 30, a box 8 wide and 10 high is kSmall (16 <= 20 and 9 < 15), while one
    // 18 wide and 10 high is kLowFlat.
    if ((2 * w <= W || (8 * w <= 5 * W && w < 2 * h)) && h1 < (H + 1) / 2)
        s = kSmall;
    else if (h < H / 2)
        s = kLowFlat;
    if (s != 0) {
        // When A equals M the line shows no separate ascender level, so the top may lie up to H /
        // 8 below it and still count as raised.
        if ((A == M && t >= A - H / 8) || (A != M && t >= M)) return s | kRaised;
        if (t <= Bs + XH / 3 || (b <= Bs + XH / 4 && t <= Bs + XH / 2)) return s | kOnBaseline;
        if (t > M) return s;
        return (h1 < w || 5 * w < XH) ? s | kMidDash : s;
    }

    // With A = 40, M = 30, Bs = 10 and D = 2, a tall box needs h1 >= 24 and a top above 35. If A
    // equals M those margins vanish, so the height is compared with the whole span above the
    // baseline instead.
    const uint16_t T = (h1 >= XH + (AG + 2) / 3 || (A == M && h1 >= 7 * (A - Bs) / 8)) &&
                               (t > M + (AG + 1) / 2 || (A == M && t >= A - h / 6))
                           ? kTall
                           : 0;
    uint16_t word = 0;
    // Descending is tested before tall alone, so a glyph that reaches both ways keeps both bits.
    // With the levels above and H = 30, a box from 2 to 30 has h = 29 >= 23 and its bottom below
    // 6, giving kDescends without kTall.
    if (h >= XH + (DD + 2) / 3 && (b < Bs - H / 3 || (Bs != D && b < Bs - DD / 2)))
        word = T | kDescends;
    else if (T != 0)
        word = kTall;
    else if (t < A - (AG + 1) / 2 && (b > Bs - XH / 2 || (Bs == D && b > Bs - XH / 5)) &&
             ((A != M && h < XH + AG / 2) || h < 7 * XH / 8))
        word = kXHeight;
    else if ((A != M && h >= XH + AG) || (Bs != D && h >= DD + XH))
        word = kFullHeight;
    else if (AG > 0 && h1 < XH)
        word = kShort;
    // Narrowness is added to whatever height word was found, even to 0.
    if ((w1 < W / 2 && w1 < h / 2) || w1 < h / 4 || (slanted && 5 * w <= 3 * W && 8 * w <= 3 * h)) word |= kNarrow;
    return word;
}

// Tells whether a class may stand at a position word. The tests are ordered: required height bits
// first, then narrowness, then the two vaguer heights.
bool SecondEnglishModule::ClassFitsPosition(uint16_t cls, uint16_t position) {
    if (position == 0) return true;
    // The module has no mark classes.
    if (position & (kSmall | kLowFlat)) return false;
    const uint16_t F = ShapeFlags(cls);
    // Every height bit of the word must be in the class's flags, but extra class flags do no harm:
    // a class both tall and descending fits a word that is only tall.
    for (uint16_t bit : {kTall, kDescends, kXHeight})
        if ((position & bit) && !(F & bit)) return false;
    // This returns at once, so a narrow word that is also full-height or short is settled by the
    // narrow flag alone.
    if (position & kNarrow) return (F & kNarrow) != 0;
    const bool pureXHeight = (F & kXHeight) && !(F & (kTall | kDescends));
    if (position & kFullHeight) return !pureXHeight;
    if (!(position & kShort)) return true;
    return (F & kXHeight) || !(F & (kTall | kDescends));
}

// Returns count when nothing fits. An empty list gives 0, the same as a fit in first place, so
// callers must rule out an empty list themselves.
int SecondEnglishModule::FirstFittingCandidate(const uint16_t* classes, int count, uint16_t position) {
    for (int i = 0; i < count; ++i)
        if (ClassFitsPosition(classes[i], position)) return i;
    return std::max(count, 0);
}

uint16_t SecondEnglishModule::FirstFittingDistance(const uint16_t* classes, const uint16_t* distances, int count,
                                                   uint16_t position) {
    if (count <= 0) return 0xFFFF;
    const int i = FirstFittingCandidate(classes, count, position);
    if (i < count) return distances[i];
    // Twice the best distance, saturating rather than wrapping in 16 bits.
    return static_cast<uint16_t>(std::min<uint32_t>(2u * distances[0], 0xFFFF));
}

// Moves the first fitting candidate to the front if its distance is close enough to the best
// one's. Otherwise the order stays and positionSource becomes 1, which also lifts the strict limit
// in AllowedRatio on a later call.
void SecondEnglishModule::EnforcePositionFit(LineContext&, CharNode* node) {
    const int count = std::min<int>(node->candidateCount, modules::kCandidateSlots);
    if (node->space || count == 0) return;
    const uint16_t word = node->positionFlags;
    const int i = FirstFittingCandidate(node->classes, count, word);
    if (i == 0) return;
    if (i == count) {
        node->positionSource = 1;
        return;
    }
    const uint16_t best = node->classes[0];
    const uint32_t d0 = node->distances[0], di = node->distances[i];
    uint32_t ratio = AllowedRatio(node, word, best, d0);
    // Look-alike classes are easily swapped, so this replaces the stricter ratio: the fitting one
    // may trail by anything under twice the best distance.
    if (State().IsLookAlike(best, node->classes[i])) ratio = 20;
    // Cross-multiplying keeps the tenths exact. With d0 = 1000 and ratio 12, di = 1150 moves up
    // (12000 > 11500) but di = 1200 does not. A best distance of 0 is never displaced.
    if (d0 * ratio > di * 10)
        MoveCandidateToFront(node->classes, node->distances, i);
    else
        node->positionSource = 1;
}

// Reads the levels already held in context.metrics and does not measure them, so they must be
// current for this line.
uint16_t SecondEnglishModule::ClassifyGlyphPosition(LineContext& context, int left, int top, int right, int bottom,
                                                    const CharNode* prev, const CharNode* next, int W, int H,
                                                    bool slanted) {
    return modules::ComputePositionClass(State(), left, top, right, bottom, prev, next, context.metrics, W, H, slanted,
                                         &PositionWordOfBox);
}

// Without remeasure, the stored metrics and position words are used as they stand and only the
// enforcement can run. False means a null line or a failed measurement, and then no candidate is
// reordered.
bool SecondEnglishModule::EstimateLineMetrics(LineContext& context, CharNode* line, bool enforce, bool remeasure,
                                              bool slanted) {
    if (line == nullptr) return false;
    if (remeasure) {
        uint16_t width = 0, height = 0;
        modules::MeasureGlyphSizes(line, &width, &height);
        // The typical size is stored before the levels are searched for, so it stays changed even
        // when the search fails.
        context.metrics.typicalWidth = static_cast<int16_t>(width);
        context.metrics.typicalHeight = static_cast<int16_t>(height);
        bool found = false;
        if (!EndsOnMemoryShortage(
                [&] { found = modules::FindReferenceLines(State(), line, &context.metrics, height); }) ||
            !found)
            return false;
        // This needs the new levels and must come before the enforcement below, which judges
        // candidates by each node's position word.
        modules::AssignPositionClasses(State(), line, context.metrics, width, height, slanted, &PositionWordOfBox);
    }
    if (enforce)
        for (CharNode* c = line->firstChild; c; c = c->next)
            if (!c->space) EnforcePositionFit(context, c);
    return true;
}

bool SecondEnglishModule::MeasureSlant(const CharNode* line) {
    return line != nullptr && modules::DetectSlant(State(), line);
}

}  // namespace engine::english2
