/*
 * Turns a drag between two points into text records, in two steps. SelectLinesBetweenPoints finds
 * the covered lines and puts the points into reading order in place. WriteSpanRecords needs those
 * reordered points together with the index list, since it looks for the start on the first index
 * and for the end on the last. Each line is recognised into a candidate list closed by a record
 * whose left is -1, and one of two finders turns a point into an index in that list: by character
 * position for language codes below 5, by collected words for the others.
 */
#include "api/phrase/phrase_span.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "api/phrase/nearest_line.h"
#include "api/phrase/picked_records.h"
#include "api/phrase/word_under_point.h"
#include "base/engine_status.h"
#include "postproc/phrasepick/phrase_search.h"

namespace engine {
namespace {

constexpr int32_t kNoGap = 9999;
constexpr int32_t kArabic = 28;
constexpr int32_t kKorean = 4;

bool Ends(const CharCandidate& r) {
    return r.left == -1;
}

bool OneOf(uint16_t c, std::initializer_list<uint16_t> set) {
    return std::find(set.begin(), set.end(), c) != set.end();
}

// The straight quotes 0x27 and 0x22 and, for CJK, 0x201D stand in the closing set as well, because
// the same code may open or close. The dollar sign counts as opening, so a span that starts on the
// 5 of $5 takes the sign too.
bool IsOpeningMark(uint16_t c, bool cjk) {
    return OneOf(c, {0x24, 0x28, 0x7B, 0x5B, 0x27, 0x22, 0x3C}) ||
           (cjk && OneOf(c, {0x300C, 0x300E, 0xFE35, 0xFE41, 0x201D}));
}

bool IsClosingMark(uint16_t c, bool cjk) {
    return OneOf(c, {0x21, 0x25, 0x29, 0x7D, 0x5D, 0x27, 0x22, 0x3E, 0x3B, 0x2C, 0x2E, 0x3F}) ||
           (cjk && OneOf(c, {0x3002, 0x3005, 0x300D, 0x300F, 0xFE36, 0xFE42, 0xFF0C, 0x201D}));
}

// Tree boxes grow upward, so top is the larger value: top 130 and bottom 101 give 30.
int32_t LineHeight(const LayoutNode* line) {
    return line->box.top - line->box.bottom + 1;
}

}  // namespace

int32_t SelectLinesBetweenPoints(LayoutTree* tree, int32_t flow, int32_t language, int32_t* x1, int32_t* y1,
                                 int32_t* x2, const BITMAPPTR& image, int32_t* y2, int32_t* indexes, int32_t capacity) {
    if (tree == nullptr) return kStatusBadArgument;
    int32_t a = NearestLineToPointLoose(tree, *x1, *y1, image);
    int32_t b = NearestLineToPointLoose(tree, *x2, *y2, image);
    if (a < 0 || b < 0) return 0;
    const LayoutNode* lineA = FindLineByIndex(tree, a);
    if (flow == 0) flow = NodeFlowOrient(lineA) == kFlowVertical ? 32 : 16;
    bool exchange = a > b;
    // On a single line the points decide: for Arabic the start is the larger x, otherwise the
    // smaller x, or the smaller y in vertical flow.
    if (a == b) {
        exchange = language != kArabic ? (flow == 16 && *x2 < *x1) || (flow == 32 && *y2 < *y1) : *x1 < *x2;
    }
    if (exchange) {
        std::swap(*x1, *x2);
        std::swap(*y1, *y2);
    }
    if (a > b) std::swap(a, b);
    lineA = FindLineByIndex(tree, a);
    const LayoutNode* lineB = FindLineByIndex(tree, b);
    const BoxRect& A = lineA->box;
    const BoxRect& B = lineB->box;
    const BoxRect U{std::min(A.left, B.left), std::max(A.top, B.top), std::max(A.right, B.right),
                    std::min(A.bottom, B.bottom)};
    const uint16_t orient = NodeFlowOrient(lineA);
    int32_t n = 0, j = 0;
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        // j advances for skipped lines too, since the indexes number the lines of the whole tree
        // and are handed to FindLineByIndex later.
        for (LayoutNode* line = group->child; line != nullptr; line = line->next, ++j) {
            if (NodeFlowOrient(line) != orient) continue;
            const BoxRect& L = line->box;
            const int32_t v = std::min(L.top, U.top) - std::max(L.bottom, U.bottom);
            const int32_t h = std::min(L.right, U.right) - std::max(L.left, U.left);
            const bool taken = 3 * v > 2 * (L.top - L.bottom + 1) &&
                               (3 * h > 2 * (L.right - L.left + 1) || 3 * h > 2 * (U.right - U.left + 1)) &&
                               (j <= b || L.left <= B.right) && (j >= a || L.right >= A.left);
            if (!taken) continue;
            if (n >= capacity) return n;  // the index array is full
            indexes[n++] = j;
        }
    }
    return n;
}

int32_t FindSpanIndexCJK(int32_t flow, int32_t language, const LayoutNode* line, int32_t x, int32_t y,
                         const CharCandidate* list, bool isStart) {
    const int32_t p = flow == 32 ? y : x;
    const int32_t t = LineHeight(line);
    auto lo = [&](const CharCandidate& r) { return flow == 32 ? r.top : r.left; };
    auto hi = [&](const CharCandidate& r) { return flow == 32 ? r.bottom : r.right; };
    int32_t index = -1;
    for (int32_t i = 0; !Ends(list[i]); ++i) {
        if (lo(list[i]) <= p && p <= hi(list[i])) {
            index = i;
            break;
        }
        // The point lies before record i; the nearer side wins if it is less than a line height
        // away, and a tie goes to i. With the previous record ending at 100 and this one starting
        // at 120, a point at 108 is 8 and 12 away and gives i - 1.
        if (p < lo(list[i])) {
            const int32_t dPrev = i == 0 ? kNoGap : std::abs(p - hi(list[i - 1]));
            const int32_t dCur = std::abs(p - lo(list[i]));
            if (std::min(dPrev, dCur) < t) index = dPrev < dCur ? i - 1 : i;
            break;
        }
    }
    if (index < 0) return 0;
    if (language == kKorean) {
        if (isStart) {
            while (index > 0 && IsOutsidePhraseScripts(list[index - 1].codes[0]) == 0) --index;
        } else {
            while (!Ends(list[index + 1]) && IsOutsidePhraseScripts(list[index + 1].codes[0]) == 0) ++index;
        }
    }
    // Comes after the Korean widening, so the mark is looked for beside the whole run.
    if (isStart && index > 0 && IsOpeningMark(list[index - 1].codes[0], true)) --index;
    if (!isStart && !Ends(list[index + 1]) && IsClosingMark(list[index + 1].codes[0], true)) ++index;
    return index;
}

int32_t FindSpanIndexByWords(int32_t height, int32_t language, const LayoutNode* line, int32_t x, int32_t gapLimit,
                             const CharCandidate* list, bool isStart) {
    const int32_t t = LineHeight(line);
    const bool arabic = language == kArabic;
    auto word = std::make_unique<CollectedWord>();
    int32_t result = -1, start = 0, last = 0;
    bool taken = false;
    while (!Ends(list[start])) {
        const int32_t n = CollectWordAt(height, language, gapLimit, list, start, word.get());
        last = n;
        if (n > 0) {
            const BoxRect& b = word->box;
            const int32_t before = arabic ? x - b.right : b.left - x;  // > 0: x lies before the word
            if (before >= t) {
                result = kStatusNotFound;
                break;
            }
            bool take = (b.left <= x && x <= b.right) || before > 0;
            // Here x is past the word, which is kept only if x is nearer to it than to the next
            // letter and under two line heights away. With height 30, a word ending at 200 and the
            // next letter at 240, x = 215 is 15 and 25 away and takes this word; x = 225 goes on
            // to the next one.
            if (!take) {
                const int32_t dAfter = arabic ? b.left - x : x - b.right;
                int32_t dNext = kNoGap;
                for (int32_t i = word->end; !Ends(list[i]); ++i) {
                    if (!IsLanguageLetter(list[i].codes[0], language)) continue;
                    dNext = arabic ? x - list[i].right : list[i].left - x;
                    break;
                }
                take = dAfter < dNext && dAfter < 2 * t;
            }
            if (take) {
                result = isStart ? word->first : word->first + n - 1;
                taken = true;
                break;
            }
        }
        // Without progress the same start would be collected for ever.
        if (word->end <= start) break;
        start = word->end;
    }
    // An end on a one-letter word reaches to the end of the word after it.
    if (taken && last == 1 && !isStart) {
        const int32_t n = CollectWordAt(height, language, gapLimit, list, word->end, word.get());
        if (n > 0) result = word->first + n - 1;
    }
    if (isStart && result > 0 && IsOpeningMark(list[result - 1].codes[0], false)) --result;
    if (!isStart && result >= 0 && !Ends(list[result + 1]) && IsClosingMark(list[result + 1].codes[0], false)) ++result;
    return result;
}

int32_t WriteSpanRecords(LayoutTree* tree, const int32_t* indexes, int32_t count, int32_t x1, int32_t y1, int32_t x2,
                         BITMAPPTR image, int32_t y2, int32_t doubled, uint32_t modeMask, uint16_t* output,
                         int32_t capacity) {
    if (count <= 0 || tree == nullptr || indexes == nullptr || output == nullptr || capacity <= 0)
        return kStatusBadArgument;
    output[0] = kPickedListEnd;
    std::unique_ptr<CharCandidate[]> list(new (std::nothrow) CharCandidate[kLineCandidateCapacity + 1]);
    if (list == nullptr) return kStatusBadArgument;
    // A fixed end record behind the last usable slot stops the walks even when the list is full.
    list[kLineCandidateCapacity].left = -1;
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    const int32_t height = PageHeight(image);
    auto scale = [&](int32_t v) { return static_cast<uint16_t>(doubled > 0 ? v / 2 : v); };
    int32_t units = 0;
    for (int32_t i = 0; i < count; ++i) {
        LayoutNode* line = FindLineByIndex(tree, indexes[i]);
        if (line == nullptr) continue;
        if (RecogLineToCandidates(tree, line, modeMask, list.get(), kLineCandidateCapacity, image) < 0) continue;
        int32_t start = 0, end = kSpanNoEnd;
        // Both go by position in the index array: a single line gets both points, and when the
        // first line is skipped the next one does not take over its start point.
        const bool first = i == 0, last = i == count - 1;
        if (first || last) {
            if (language < 5) {
                const int32_t flow = NodeFlowOrient(line) == kFlowVertical ? 32 : 16;
                if (first) start = FindSpanIndexCJK(flow, language, line, x1, y1, list.get(), true);
                if (last) end = FindSpanIndexCJK(flow, language, line, x2, y2, list.get(), false);
            } else {
                const int32_t gapLimit = WordGapLimit(LineSpaceWidth(list.get()));
                if (first) start = FindSpanIndexByWords(height, language, line, x1, gapLimit, list.get(), true);
                if (last) end = FindSpanIndexByWords(height, language, line, x2, gapLimit, list.get(), false);
            }
        }
        if (start < 0 || end < start) continue;
        // A record needs eight units with its surroundings: four for the box, one character, the
        // 0, the record end and the list end.
        if (units >= capacity - 7) break;
        const int32_t boxAt = units;
        units += 4;
        int16_t left = 32767, top = 32767, right = 0, bottom = 0;
        for (int32_t k = start; k <= end && k < kLineCandidateCapacity && !Ends(list[k]); ++k) {
            // Keeps room for the closing marks: with a capacity of 20 the characters stop at 17
            // units, the 0 and the record end go to 17 and 18, and the list end to 19.
            if (units >= capacity - 3) break;
            const CharCandidate& r = list[k];
            left = static_cast<int16_t>(std::min<int32_t>(left, r.left));
            top = static_cast<int16_t>(std::min<int32_t>(top, r.top));
            right = static_cast<int16_t>(std::max<int32_t>(right, r.right));
            bottom = static_cast<int16_t>(std::max<int32_t>(bottom, r.bottom));
            output[units++] = r.codes[0];
        }
        output[boxAt] = scale(left);
        output[boxAt + 1] = scale(top);
        output[boxAt + 2] = scale(right);
        output[boxAt + 3] = scale(bottom);
        output[units++] = 0;
        output[units++] = kPickedRecordEnd;
        if (units >= capacity - 1) break;
    }
    output[std::min(units, capacity - 1)] = kPickedListEnd;
    return kStatusOk;
}

}  // namespace engine
