// Glyph classification: the candidate classes of a glyph, the classifier,
// the look-alike pixel tests, the second opinion on ambiguous glyphs, the
// slant of a line and the mapping of classes to codes.
#include "modules/common/line_recognition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "base/engine_status.h"
#include "modules/common/glyph_features.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

int SelectCandidateClasses(const LangModule& module, const GlyphRecord& glyph, uint16_t* classes, uint8_t classFlags) {
    const ModuleDescription& description = module.description;
    auto allowed = [&](int c) { return c < description.classCount && (description.kindBits[c] & classFlags) != 0; };
    int n = 0;
    auto addListed = [&](const uint16_t* list, int count) {
        for (int i = 0; list && i < count; ++i)
            if (allowed(list[i])) classes[n++] = list[i];
    };
    if (glyph.hint == kHintSmall) {
        addListed(description.smallMarkClasses, description.smallMarkCount);
    } else if (glyph.hint == kHintFlat) {
        addListed(description.flatMarkClasses, description.flatMarkCount);
    } else if (glyph.hint == kHintNarrow) {
        for (int c = 0; c < description.classCount; ++c)
            if (allowed(c) && (PropsOf(module, static_cast<uint16_t>(c)) & 64)) classes[n++] = static_cast<uint16_t>(c);
        if (classFlags & 1)
            for (int c = 0; c < description.classCount; ++c)
                if (description.alphabet[c] == 'J') classes[n++] = static_cast<uint16_t>(c);
    } else {
        for (int c = 0; c < description.classCount; ++c)
            if (allowed(c)) classes[n++] = static_cast<uint16_t>(c);
    }
    return n;
}

int16_t TakeClassifierCandidates(const ClassifierParams& classifier, int16_t found, CandidateList* out) {
    const int count = std::min<int>(found, kCandidateSlots);
    out->count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        out->classes[i] = classifier.candidates[i].cls;
        out->distances[i] = static_cast<uint16_t>(std::min<uint32_t>(classifier.candidates[i].distance, 0xFFFF));
    }
    out->status = 1;
    return static_cast<int16_t>(count);
}

void PromoteInCandidateList(CandidateList* list, int index) {
    if (index <= 0 || index >= list->count) return;
    MoveCandidateToFront(list->classes, list->distances, index);
}

namespace {

// One glyph and its candidates as the look-alike rules see them.
struct LookAlikeView {
    const LangModule& module;
    const uint8_t* norm;  // 64 x 64, 1 ink, row 0 the lowest
    const GlyphRecord& glyph;
    CandidateList* list;
    int n;  // candidates

    uint16_t code(int i) const { return CodeOf(module, list->classes[i]); }
    int indexOf(char ch) const {
        for (int i = 0; i < n; ++i)
            if (code(i) == static_cast<uint8_t>(ch)) return i;
        return kNoIndex;
    }
    // The candidate at i is within r tenths of the first distance.
    bool within(int i, uint32_t r) const { return i >= 0 && 10u * list->distances[i] <= r * list->distances[0]; }
    bool N(int x, int y) const { return norm[y * kNormSize + x] != 0; }
    bool ink(int x, int y) const { return glyph.bitmap[static_cast<size_t>(y) * glyph.width + x] == 0; }
};

// The right side of an "e" runs down from its top to its bar, past a third
// of its height, and is open below it down to the foot; the upper terminal
// of a "c" (a ball in old-style faces) ends well above that, and an "o" is
// closed below. It shows where the eye of a small "e" has closed up.
bool RightSideDownToTheBar(const LookAlikeView& v) {
    const int w = v.glyph.width, h = v.glyph.height;
    if (w < 6 || h < 9) return false;
    const int edge = w - 1 - std::max(1, w / 5);
    const auto reachesEdge = [&](int y) {
        for (int x = edge; x < w; ++x)
            if (v.ink(x, y)) return true;
        return false;
    };
    // The rows of the round top may stop short of the side.
    int y = h - 1;
    while (y >= 4 * h / 5 && !reachesEdge(y)) --y;
    while (y >= 0 && reachesEdge(y)) --y;
    const int rows = h - 1 - y;  // from the top to the side's lowest row
    if (20 * rows < 7 * h || 5 * rows > 3 * h) return false;
    // Open below for two rows at least (the lower terminal may rise high).
    int open = 0;
    for (; y >= 0 && !reachesEdge(y); --y) ++open;
    return open >= std::max(2, h / 6);
}

// "c" or "C" against "e": a small "c" whose right side runs down to a bar,
// or two ink runs in the lower half of many columns.
void CheckCorE(const LookAlikeView& v, bool strict) {
    CandidateList* list = v.list;
    auto indexOf = [&](char ch) { return v.indexOf(ch); };
    auto within = [&](int i, uint32_t r) { return v.within(i, r); };
    auto N = [&](int x, int y) { return v.N(x, y); };
    const int e = indexOf('e');
    if (!within(e, strict ? 11 : 13)) return;
    if (v.code(0) == 'c' && RightSideDownToTheBar(v)) {
        PromoteInCandidateList(list, e);
        return;
    }
    int columns = 0;
    for (int x = 5; x <= 58; ++x) {
        int runs = N(x, 0) ? 1 : 0, lastEnd = 0;
        for (int k = 0; k <= 31 && runs < 2; ++k) {
            if (N(x, k) && !N(x, k + 1)) lastEnd = k;
            if (!N(x, k) && N(x, k + 1) && (lastEnd == 0 || k - lastEnd >= 3)) ++runs;
        }
        if (runs >= 2) ++columns;
    }
    if (columns > 10) PromoteInCandidateList(list, e);
}

// "t" against "c": a small "t" whose ascender barely clears the x-height
// (old-style faces) or whose light top the cut dropped is as tall as a "c",
// and its bar and hooked foot make it one. A "c" is round at its upper left:
// its two top rows begin right of where its side bulges at mid-height. The
// bar of a "t" reaches as far left as its stem or farther.
void CheckCorT(const LookAlikeView& v) {
    const int w = v.glyph.width, h = v.glyph.height;
    const int t = v.indexOf('t');
    if (!v.within(t, 18) || h < 7 || 4 * w > 3 * h) return;
    const auto firstInk = [&](int y) {
        for (int x = 0; x < w; ++x)
            if (v.ink(x, y)) return x;
        return w;
    };
    int top = w, middle = w;
    for (int y = h - 1; y >= h - 2; --y) top = std::min(top, firstInk(y));
    for (int y = h / 3; y <= 2 * h / 3; ++y) middle = std::min(middle, firstInk(y));
    if (middle < w && top <= middle) PromoteInCandidateList(v.list, t);
}

// "G" against "C" or "c": little more ink in the upper right than in the lower right.
void CheckGorC(const LookAlikeView& v) {
    CandidateList* list = v.list;
    const uint16_t* d = list->distances;
    auto indexOf = [&](char ch) { return v.indexOf(ch); };
    auto N = [&](int x, int y) { return v.N(x, y); };
    const int upper = indexOf('C'), lower = indexOf('c');
    const int first = upper < 0 ? lower : lower < 0 ? upper : std::min(upper, lower);
    if (first != 1 || 10u * d[1] > 13u * d[0]) return;
    int64_t U = 0, L = 0;
    for (int x = 32; x < 64; ++x)
        for (int y = 0; y < 64; ++y) (y >= 32 ? U : L) += N(x, y);
    if (0 < U - L && 51 * (U - L) < 10 * L && upper >= 0) {
        PromoteInCandidateList(list, upper);
        list->distances[0] = static_cast<uint16_t>(list->distances[1] - 1);
    }
}

// "A" against "R" (a full top row) and then "H" (an open bottom).
void CheckAorRorH(const LookAlikeView& v) {
    CandidateList* list = v.list;
    const int w = v.glyph.width, h = v.glyph.height;
    auto indexOf = [&](char ch) { return v.indexOf(ch); };
    auto within = [&](int i, uint32_t r) { return v.within(i, r); };
    auto N = [&](int x, int y) { return v.N(x, y); };
    auto ink = [&](int x, int y) { return v.ink(x, y); };
    const int r = indexOf('R');
    if (!within(r, 13) || h <= 2) return;
    std::vector<int> span(static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        int firstInk = -1, lastInk = -1;
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) lastInk = x, firstInk = firstInk < 0 ? x : firstInk;
        span[y] = firstInk < 0 ? 0 : lastInk - firstInk + 1;
    }
    int changes = 0, previous = 0;
    for (int y = 0; y <= h - 3; ++y) {
        const int o = span[y + 1] > span[y] || (y == 0 && span[y + 1] == span[y]) ? 1 : span[y + 1] < span[y] ? -1 : 0;
        if (y > 0 && o != previous) ++changes;
        previous = o;
    }
    if (changes < 2) return;
    for (int y = h - 1; y > 5 * h / 6; --y) {
        int count = 0;
        for (int x = 0; x < w; ++x) count += ink(x, y);
        if (5 * count > 4 * w) {
            PromoteInCandidateList(list, r);
            return;
        }
    }
    const int hh = indexOf('H');
    if (!within(hh, 12)) return;
    int empty = 0;
    for (int x = 8; x <= 55; ++x) {
        bool any = false;
        for (int y = 0; y <= 15; ++y) any = any || N(x, y);
        empty += !any;
    }
    if (empty >= 13) PromoteInCandidateList(list, hh);
}

// "Q" against "O": a balanced glyph whose outline never dips and rises again.
void CheckQorO(const LookAlikeView& v) {
    CandidateList* list = v.list;
    const int w = v.glyph.width, h = v.glyph.height;
    auto indexOf = [&](char ch) { return v.indexOf(ch); };
    auto within = [&](int i, uint32_t r) { return v.within(i, r); };
    auto ink = [&](int x, int y) { return v.ink(x, y); };
    const int o = indexOf('O');
    if (!within(o, 13) || w < 2 || h < 3) return;
    std::vector<int> columnInk(static_cast<size_t>(w), 0), rowInk(static_cast<size_t>(h), 0);
    std::vector<int> columnSpan(static_cast<size_t>(w), 0), rowSpan(static_cast<size_t>(h), 0);
    for (int x = 0; x < w; ++x) {
        int firstInk = -1, lastInk = -1;
        for (int y = 0; y < h; ++y)
            if (ink(x, y)) ++columnInk[x], ++rowInk[y], lastInk = y, firstInk = firstInk < 0 ? y : firstInk;
        columnSpan[x] = firstInk < 0 ? 0 : lastInk - firstInk + 1;
    }
    for (int y = 0; y < h; ++y) {
        int firstInk = -1, lastInk = -1;
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) lastInk = x, firstInk = firstInk < 0 ? x : firstInk;
        rowSpan[y] = firstInk < 0 ? 0 : lastInk - firstInk + 1;
    }
    int64_t left = 0, right = 0, lower = 0, upper = 0;
    for (int x = 0; x < w / 2; ++x) left += columnInk[x];
    for (int x = w / 2 + (w % 2); x < w; ++x) right += columnInk[x];
    for (int y = 0; y < h / 2; ++y) lower += rowInk[y];
    for (int y = h / 2 + (h % 2); y < h; ++y) upper += rowInk[y];
    if (std::abs(right - left) > left / (w / 2) || std::abs(lower - upper) > upper / (h / 3)) return;
    auto riseAfterFall = [](const std::vector<int>& p) {
        size_t k = 0;
        for (; k + 1 < p.size(); ++k)
            if (p[k + 1] <= p[k] - 3 && p[k + 1] >= 3) break;
        for (; k + 1 < p.size(); ++k)
            if (p[k + 1] >= p[k] + 3 && p[k] >= 3) return true;
        return false;
    };
    if (!riseAfterFall(columnSpan) && !riseAfterFall(rowSpan)) PromoteInCandidateList(list, o);
}

// A round letter with a stem or a spur at its lower right (the one-storey
// "a" of geometric faces, read "o" or "Q"): ink in its lower right corner
// where an "o" is round on both sides and a "Q" may only cross it.
bool HasLowerRightSpur(const LookAlikeView& v) {
    const int w = v.glyph.width, h = v.glyph.height;
    // Smaller, a blurred "o" may show as much.
    if (w < 16 || h < 16) return false;
    const int k = std::max(3, std::min(w, h) / 5);
    int lowerRight = 0, lowerLeft = 0;
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
            lowerLeft += v.ink(x, y);
            lowerRight += v.ink(w - 1 - x, y);
        }
    return 2 * lowerRight >= k * k && 4 * lowerLeft <= lowerRight;
}

// "Q" with "a" among its candidates: a spurred round glyph is read "Q" only
// where a capital fits; elsewhere the "a" is the next reading, before "o".
void RankSpurredAAfterQ(const LookAlikeView& v) {
    if (v.code(0) != 'Q') return;
    const int a = v.indexOf('a');
    if (a < 2 || !v.within(a, 16) || !HasLowerRightSpur(v)) return;
    for (int i = a; i > 1; --i) {
        std::swap(v.list->classes[i], v.list->classes[i - 1]);
        std::swap(v.list->distances[i], v.list->distances[i - 1]);
    }
}

// "o" against "a": the spur makes it an "a".
void CheckOorA(const LookAlikeView& v) {
    const int a = v.indexOf('a');
    if (v.within(a, 13) && HasLowerRightSpur(v)) PromoteInCandidateList(v.list, a);
}

// "L" against "l": a small "l" whose foot turns out in a short tail (the
// "l" of some humanist sans faces) reads "L"; a capital's foot reaches out
// a third of its height or more beyond the stem, the tail hardly a fifth.
void CheckTailedL(const LookAlikeView& v) {
    const int l = v.indexOf('l');
    const int w = v.glyph.width, h = v.glyph.height;
    if (l < 0 || h < 10 || !v.within(l, 16)) return;
    const int stem = UpperHalfStemWidth(v.glyph.bitmap, w, h);
    if (stem == 0) return;
    if (5 * (w - stem) < h) PromoteInCandidateList(v.list, l);
}

// "F" against "E": ink low in the left two thirds.
void CheckForE(const LookAlikeView& v) {
    CandidateList* list = v.list;
    const uint16_t* d = list->distances;
    const int w = v.glyph.width, h = v.glyph.height;
    auto indexOf = [&](char ch) { return v.indexOf(ch); };
    auto within = [&](int i, uint32_t r) { return v.within(i, r); };
    auto ink = [&](int x, int y) { return v.ink(x, y); };
    int e = indexOf('E');
    if (e != 1 && e != 2) return;
    if (d[e] > 2100 || !within(e, 13)) return;
    const int columns = 2 * w / 3;
    if (columns == 0) return;
    int64_t sum = 0;
    for (int x = 0; x < columns; ++x) {
        int lowest = h;
        for (int y = 0; y < h; ++y)
            if (ink(x, y)) {
                lowest = y;
                break;
            }
        sum += lowest;
    }
    if (6 * sum < static_cast<int64_t>(h) * columns) PromoteInCandidateList(list, e);
}

// "~" against "-": a wave's ends stand at different heights, so no row of
// its box is inked from end to end. A flat glyph whose rows are all inked
// from end to end, but for a few pixels above or below them, is a dash (a
// large hyphen whose doubled corners stick out, read "~").
void CheckTildeOrDash(const LookAlikeView& v) {
    const int dash = v.indexOf('-');
    const int w = v.glyph.width, h = v.glyph.height;
    if (dash < 0 || h < 1 || w < 2 * h) return;
    int first = -1, last = -1;  // the rows inked from end to end
    for (int y = 0; y < h; ++y) {
        bool full = true;
        for (int x = 0; x < w && full; ++x) full = v.ink(x, y);
        if (!full) continue;
        if (first < 0) first = y;
        last = y;
    }
    if (first < 0 || first > 1 || last < h - 2) return;
    for (int y = first; y <= last; ++y)
        for (int x = 0; x < w; ++x)
            if (!v.ink(x, y)) return;
    // Outside them only a few pixels.
    for (int y = 0; y < h; ++y) {
        if (y >= first && y <= last) continue;
        int count = 0;
        for (int x = 0; x < w; ++x) count += v.ink(x, y) ? 1 : 0;
        if (3 * count > w) return;
    }
    PromoteInCandidateList(v.list, dash);
}

void CheckLookAlikeShapesUnguarded(const LangModule& module, const uint8_t* norm, const GlyphRecord& glyph,
                                   CandidateList* list, bool strict) {
    const int n = std::min<int>(list->count, kCandidateSlots);
    if (n < 2) return;
    const LookAlikeView view{module, norm, glyph, list, n};
    const uint16_t c0 = view.code(0);
    if (c0 == 'c' || c0 == 'C') {
        CheckCorE(view, strict);
        if (view.code(0) == 'c') CheckCorT(view);
    } else if (c0 == 'G')
        CheckGorC(view);
    else if (c0 == 'A')
        CheckAorRorH(view);
    else if (c0 == 'Q')
        CheckQorO(view), RankSpurredAAfterQ(view);
    else if (c0 == 'F')
        CheckForE(view);
    else if (c0 == 'o')
        CheckOorA(view);
    else if (c0 == 'L')
        CheckTailedL(view);
    else if (c0 == '~')
        CheckTildeOrDash(view);
}

}  // namespace

void CheckLookAlikeShapes(const LangModule& module, const uint8_t* norm, const GlyphRecord& glyph, CandidateList* list,
                          bool strict) {
    // A rule without memory for its profiles changes nothing.
    EndsOnMemoryShortage([&] { CheckLookAlikeShapesUnguarded(module, norm, glyph, list, strict); });
}

int16_t ClassifyGlyph(LineContext& context, const GlyphRecord& glyph, CandidateList* out) {
    const LangModule& module = *context.module;
    if (context.first == nullptr || glyph.width == 0 || glyph.height == 0 || glyph.bitmap == nullptr)
        return kNotClassified;
    uint8_t norm[kNormPixels];
    if (!NormalizeGlyph64(glyph.width, glyph.height, glyph.bitmap, norm)) return kNotClassified;
    uint8_t features[kFeatureLength];
    ComputeGlyphFeatures(norm, glyph.width, glyph.height, features);
    uint16_t classes[kMaxModuleClasses];
    const int listLength = SelectCandidateClasses(module, glyph, classes, context.classFlags);
    if (listLength <= 0) return kNotClassified;
    const int16_t found =
        ClassifyClassSubset(*context.first, features, classes, listLength, module.description.sets[0]);
    if (found <= 0) return kNotClassified;
    const int count = std::min<int>(found, kCandidateSlots);
    out->count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        out->classes[i] = context.first->candidates[i].cls;
        out->distances[i] = static_cast<uint16_t>(context.first->candidates[i].distance & 0xFFFF);
    }
    out->status = 1;
    CheckLookAlikeShapes(module, norm, glyph, out, false);
    return static_cast<int16_t>(count);
}

namespace {

int16_t RecognizeWithHint(LineContext& context, CharNode* node, uint16_t hint) {
    auto asSpace = [&](int16_t result) {
        node->space = 1;
        node->candidateCount = 1;
        node->classes[0] = kSpaceCode;
        node->distances[0] = 1;
        node->status = 1;
        return result;
    };
    if (node->space) return asSpace(0);
    const GlyphRecord glyph{static_cast<uint16_t>(Width(node)), static_cast<uint16_t>(Height(node)), hint,
                            node->bitmap};
    CandidateList list;
    const int16_t found = ClassifyGlyph(context, glyph, &list);
    if (found <= 0) return asSpace(found < 0 ? found : -1);
    node->candidateCount = list.count;
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    for (int i = 0; i < list.count; ++i) node->distances[i] = list.distances[i];
    node->status = list.status;
    return found;
}

}  // namespace

int16_t RecognizeNode(LineContext& context, CharNode* node, int widthEstimate, int heightEstimate) {
    const int w = Width(node), h = Height(node);
    uint16_t hint = 0;
    if (2 * h > heightEstimate)
        hint = (3 * w < h && 2 * w < widthEstimate) ? kHintNarrow : 0;
    else
        hint = 2 * w > widthEstimate ? kHintFlat : kHintSmall;
    return RecognizeWithHint(context, node, hint);
}

int16_t RecognizeNodeWithShape(LineContext& context, CharNode* node, uint16_t shapeKind) {
    const uint16_t hint = shapeKind == 1 ? kHintNarrow : shapeKind == 2 ? kHintFlat : shapeKind == 3 ? kHintSmall : 0;
    return RecognizeWithHint(context, node, hint);
}

bool DetectSlant(const LangModule& module, const CharNode* line, uint16_t maxStrokeDistance) {
    auto count = [&](bool all, int64_t* n, int64_t* up, int64_t* down) {
        for (const CharNode* c = line->firstChild; c; c = c->next) {
            if (c->space || c->bitmap == nullptr) continue;
            if (!all && (!HasRole(module, c->classes[0], kSlantStrokeRole) || c->distances[0] > maxStrokeDistance))
                continue;
            const int w = Width(c), h = Height(c);
            auto ink = [&](int x, int y) { return c->bitmap[static_cast<size_t>(y) * w + x] == 0; };
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (!ink(x, y)) continue;
                    if (x == 0 || x == w - 1) {
                        ++*n;
                        continue;
                    }
                    if (y > 0 && y < h - 1) {
                        bool inner = true;
                        for (int dy = -1; dy <= 1 && inner; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (!ink(x + dx, y + dy)) inner = false;
                        if (inner) continue;
                    }
                    ++*n;
                    if (y < h - 1 && ink(x + 1, y + 1)) ++*up;
                    if (y > 0 && ink(x + 1, y - 1)) ++*down;
                }
            }
        }
    };
    int64_t n = 0, up = 0, down = 0;
    count(false, &n, &up, &down);
    if (n > 0) {
        const int64_t a = 1000 * (up - down) / n;
        return a > 70 || (up > 100 && a > 50);
    }
    count(true, &n, &up, &down);
    return n > 0 && 1000 * (up - down) / n > 100;
}

bool RecognizeBitmap(LineContext& context, const uint8_t* bitmap, int left, int top, int right, int bottom,
                     CandidateList* out, int widthEstimate, int heightEstimate) {
    const int w = right - left + 1, h = std::abs(bottom - top) + 1;
    if (w <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
    uint16_t hint = 0;
    if (2 * h > heightEstimate)
        hint = (3 * w < h && 2 * w < widthEstimate) ? kHintNarrow : 0;
    else
        hint = 2 * w > widthEstimate ? kHintFlat : kHintSmall;
    const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), hint, bitmap};
    CandidateList list;
    if (ClassifyGlyph(context, glyph, &list) <= 0) return false;
    out->count = list.count;
    out->status = list.status;
    std::memcpy(out->classes, list.classes, sizeof out->classes);
    std::memcpy(out->distances, list.distances, sizeof out->distances);
    return true;
}

uint16_t FittingCandidateDistance(const LangModule& module, const uint16_t* classes, const uint16_t* distances,
                                  int count, uint16_t flags) {
    for (int i = 0; i < count; ++i)
        if (FitsPosition(PropsOf(module, classes[i]), CodeOf(module, classes[i]), flags)) return distances[i];
    return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, 2u * distances[0]));
}

namespace {

// The classes a node's second opinion chooses from: its own candidates when
// the last is well behind the first, else every class the flags allow; only
// classes that fit the node's measured position, and no apostrophe beside a
// letter at the same height.
int SecondOpinionClasses(const LangModule& module, const CharNode* node, uint8_t classFlags, uint16_t* classes) {
    const ModuleDescription& description = module.description;
    int count = 0;
    auto consider = [&](uint16_t cls) {
        const uint16_t code = CodeOf(module, cls);
        if (node->positionSource != 0 && node->positionSource != 1 &&
            !FitsPosition(PropsOf(module, cls), code, node->positionFlags))
            return;
        if (code == '\'') {
            const CharNode* nx = node->next;
            const CharNode* pv = node->prev;
            if (nx && IsLetterClass(description, nx->classes[0]) && 4 * (node->bottom - nx->bottom) < Height(nx))
                return;
            if (pv && IsLetterClass(description, pv->classes[0]) && 4 * (node->bottom - pv->bottom) < Height(pv))
                return;
        }
        classes[count++] = cls;
    };
    const int n = std::min<int>(node->candidateCount, kCandidateSlots);
    if (12u * node->distances[0] < 10u * node->distances[n - 1]) {
        for (int i = 0; i < n; ++i) consider(node->classes[i]);
    } else {
        for (int c = 0; c < description.classCount; ++c)
            if (description.kindBits[c] & classFlags) consider(static_cast<uint16_t>(c));
    }
    return count;
}

// Classifies the node again over `classes` with the second classifier set;
// the new answer replaces the old one when the old first class may be
// replaced or the new one is believed. False when the classifier fails.
bool TakeSecondOpinion(LineContext& context, CharNode* node, const uint16_t* classes, int count) {
    const LangModule& module = *context.module;
    uint8_t norm[kNormPixels];
    if (!NormalizeGlyph64(Width(node), Height(node), node->bitmap, norm)) return true;
    uint8_t features[kFeatureLength];
    ComputeGlyphFeatures(norm, Width(node), Height(node), features);
    const int16_t got = ClassifyClassSubset(*context.second, features, classes, count, module.description.sets[1]);
    if (got < 0) return false;
    CandidateList list;
    list.count = static_cast<uint16_t>(std::min<int>(got, kCandidateSlots));
    for (int i = 0; i < list.count; ++i) {
        list.classes[i] = context.second->candidates[i].cls;
        list.distances[i] = static_cast<uint16_t>(context.second->candidates[i].distance & 0xFFFF);
    }
    const GlyphRecord glyph{static_cast<uint16_t>(Width(node)), static_cast<uint16_t>(Height(node)), 0, node->bitmap};
    CheckLookAlikeShapes(module, norm, glyph, &list, true);
    if (list.count > 0 && list.classes[0] != node->classes[0] &&
        (HasRole(module, node->classes[0], kReplaceableRole) || HasRole(module, list.classes[0], kReplacingRole))) {
        std::memcpy(node->classes, list.classes, sizeof node->classes);
        std::memcpy(node->distances, list.distances, sizeof node->distances);
        node->candidateCount = list.count;
    }
    return true;
}

}  // namespace

CharNode* ListedContractionEnd(LineContext& context, const CharNode* first, const char* word, CharNode* after) {
    LangModule& module = *context.module;
    if (first == nullptr || after == nullptr || after->space || word[0] == 0) return nullptr;
    const CharNode* mark = after->prev;
    const CharNode* letter = mark == nullptr ? nullptr : mark->prev;
    if (mark == nullptr || mark->space || CodeOf(module, mark->classes[0]) != '\'' || letter == nullptr ||
        letter->space || !IsLetterClass(module.description, letter->classes[0]) ||
        !IsLetterClass(module.description, after->classes[0]))
        return nullptr;
    CharNode *endFirst = nullptr, *endAfter = nullptr;
    char ending[kMaxWordText + 1] = {};
    module.NextWord(after, &endFirst, &endAfter, ending, context.slant);
    const size_t a = std::strlen(word), b = std::strlen(ending);
    if (endFirst != after || b == 0 || a + 1 + b > kMaxWordText) return nullptr;
    char joined[kMaxWordText + 1] = {};
    std::memcpy(joined, word, a);
    joined[a] = '\'';
    std::memcpy(joined + a + 1, ending, b);
    const uint16_t code = CodeOf(module, first->classes[0]);
    if (code >= 'A' && code <= 'Z') joined[0] = static_cast<char>(code);
    return module.CheckWordSigned(context.languageIndex, joined) > 0 ? after : nullptr;
}

bool ReclassifyAmbiguousGlyphs(LineContext& context) {
    if (context.second == nullptr) return true;
    LangModule& module = *context.module;
    CharNode* line = context.line;
    bool found = false;
    CharNode* wordAfter = line->firstChild;
    // The first glyph of a contraction's ending whose whole is listed.
    const CharNode* listedEnding = nullptr;
    for (CharNode* node = line->firstChild; node;) {
        CharNode* next = node->next;
        if (node == wordAfter) {
            CharNode *first = nullptr, *after = nullptr;
            char text[kMaxWordText + 1] = {};
            module.NextWord(node, &first, &after, text, context.slant);
            const bool ending = first != nullptr && first == listedEnding;
            listedEnding = ending ? nullptr : ListedContractionEnd(context, first, text, after);
            found = first != nullptr &&
                    (ending || listedEnding != nullptr || module.CheckWordSigned(context.languageIndex, text) > 0);
            wordAfter = after;
        }
        if (node->space || node->candidateCount == 0) {
            node = next;
            continue;
        }
        // Glyphs clearly ahead of their nearest other candidate keep their
        // reading; unlisted words and marks need a wider lead.
        const uint16_t code0 = CodeOf(module, node->classes[0]);
        const uint32_t limit = (!found || (Category(module, node) == 16 && code0 != '/')) ? 120 : 100;
        if (module.CandidateGapRatio(*node) >= limit) {
            node = next;
            continue;
        }
        uint16_t classes[kMaxModuleClasses];
        const int count = SecondOpinionClasses(module, node, context.classFlags, classes);
        if (count < 2 || node->bitmap == nullptr) {
            node = next;
            continue;
        }
        const uint16_t letterBefore = node->classes[0];
        uint16_t classesBefore[kCandidateSlots], distancesBefore[kCandidateSlots];
        std::memcpy(classesBefore, node->classes, sizeof classesBefore);
        std::memcpy(distancesBefore, node->distances, sizeof distancesBefore);
        const uint16_t countBefore = node->candidateCount;
        if (!TakeSecondOpinion(context, node, classes, count)) return false;
        // In a listed word a letter stays a letter: a figure or a mark in
        // its place makes the word unlisted ("I'll" read "I'1l").
        if (found && IsLetterClass(module.description, letterBefore) &&
            !IsLetterClass(module.description, node->classes[0])) {
            std::memcpy(node->classes, classesBefore, sizeof node->classes);
            std::memcpy(node->distances, distancesBefore, sizeof node->distances);
            node->candidateCount = countBefore;
        }
        if (node->candidateCount == 0) {
            if (wordAfter == node) wordAfter = next;
            LayoutTree::ReleaseChar(context.tree, node);
        }
        node = next;
    }
    return true;
}

bool LangModule::RecognizeAllComponents(LineContext& context) const {
    for (CharNode* c = context.line->firstChild; c; c = c->next)
        if (!c->merged) RecognizeNode(context, c, context.glyphWidth, context.glyphHeight);
    return true;
}

void LangModule::MapClassesToCodes(CharNode* line) const {
    for (CharNode* l = line; l; l = l->next) {
        for (CharNode* c = l->firstChild; c; c = c->next) {
            if (c->space || c->candidateCount == 0) continue;
            for (int i = 0; i < std::min<int>(c->candidateCount, kCandidateSlots); ++i)
                c->classes[i] = CodeOf(*this, c->classes[i]);
        }
    }
}

}  // namespace engine::modules
