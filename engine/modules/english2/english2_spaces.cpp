// Component grouping, word spaces and the late clean-up of the second
// English module: the size test that ends the joining of stacked parts, the
// word gaps of a line and the space nodes put into them, the second look at
// joined glyphs that read badly, and the removal of poor glyphs at the line's
// ends, of narrow spaces inside numbers and of low nodes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {

using modules::line_support::Height;
using modules::line_support::NewNodeBitmap;
using modules::line_support::NodeBitmap;
using modules::line_support::SetNodeBitmap;
using modules::line_support::Width;

namespace {

// The distance every slot of an inserted space node holds.
constexpr uint16_t kSpaceDistance = 4112;
constexpr int kMaxGaps = 256;

int64_t Area(const CharNode* c) {
    return static_cast<int64_t>(Width(c)) * Height(c);
}

bool IsCapital(uint16_t cls) {
    return cls >= ClassOf('A') && cls <= ClassOf('Z');
}
bool IsDigit(const CharNode* c) {
    return c != nullptr && !c->space && c->classes[0] >= ClassOf('0') && c->classes[0] <= ClassOf('9');
}
bool DigitLike(const CharNode* c) {
    return !c->space && ClassIn(c->classes[0], sets::kDigitLike);
}

// An upright bar that may stand apart from digits beside it: narrower than
// W, taller than W, and an l, I or 1, or a narrow 7 (on a slanted line also
// a narrow J).
bool IsBar(const CharNode* c, int W, bool slanted) {
    const int w = Width(c), h = Height(c);
    if (c->space || w >= W || h <= W) return false;
    const uint16_t cls = c->classes[0];
    if (ClassIn(cls, sets::kBarLike)) return true;
    return (cls == ClassOf('7') || (slanted && cls == ClassOf('J'))) && 3 * w < h;
}

// The line's letter-gap threshold A (a gap above it may be a word gap), its
// word-gap threshold g (a gap above it is one) and C.
struct GapThresholds {
    int A = 0, g = 0, C = 0;
};

GapThresholds MeasureGaps(const CharNode* line, int W, bool slanted) {
    const int X = std::max(line->right - line->left + 1, 0);
    std::vector<int> occupied(static_cast<size_t>(X), 0);
    int count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        ++count;
        if (c->left < line->left || c->right > line->right || c->bottom < line->bottom || c->top > line->top) continue;
        for (int x = c->left; x < c->right; ++x) ++occupied[x - line->left];
    }
    std::vector<int> gaps;
    int x = 0;
    while (x < X && occupied[x] == 0) ++x;
    while (x < X && static_cast<int>(gaps.size()) < kMaxGaps) {
        while (x < X && occupied[x] != 0) ++x;
        const int start = x;
        while (x < X && occupied[x] == 0) ++x;
        if (x < X) gaps.push_back(x - start);
    }
    const int j = static_cast<int>(gaps.size());
    int64_t total = 0;
    int u = 0;
    for (int gap : gaps) total += gap, u = std::max(u, gap);
    const int v = j > 0 ? static_cast<int>(total / j) : 0;

    GapThresholds t;
    int A = (5 * v + 1) / 3;
    if (4 * A < W) A = W / 4;
    t.C = W / 2;
    int g = A;
    if (slanted && count >= 2 * j) {
        A = (A / 2) * 5 < W ? (W + 2) / 5 : A / 2;
        g = 9 * A / 8;
        if (g == A) ++g;
    } else if (j > 0) {
        int64_t smallSum = 0, smallCount = 0, mediumSum = 0, mediumCount = 0;
        for (int gap : gaps) {
            if (gap <= A)
                smallSum += gap, ++smallCount;
            else if (gap <= 3 * A)
                mediumSum += gap, ++mediumCount;
        }
        const int s = smallCount > 0 ? static_cast<int>(smallSum / smallCount) + 1 : 0;
        const int D = mediumCount > 0 ? static_cast<int>(mediumSum / mediumCount) : 0;
        if (s != 0 && D != 0) {
            A = 3 * s < (s + D) / 2 ? 3 * s : std::max(std::max((s + D) / 2, s + 3), 3 * s / 2);
            const int G = mediumCount > 1 ? (s + 2 * D) / 3 + 1 : 3 * s;
            if (2 * G < W && W < 12 * v && count < 2 * j && 5 * u < 12 * v)
                g = t.C;
            else if (G < 2 * s)
                g = 2 * s;
            else
                g = std::min(4 * s, G);
        } else {
            g = A;
        }
    }
    t.A = A;
    t.g = g;
    return t;
}

// The last ink column of p and the first of r over the rows where both have
// ink. A hooked letter reaches past its neighbour in rows the neighbour
// leaves blank (the top of an "f", the tail of a "j" or "y"), so that its box
// hides the space between two words ("of the", "fox jumps"); between the ink
// of the shared rows the space shows again. Not behind a glyph whose right
// edge is its top alone: a capital's bar or arms kerned over a small letter
// ("To", "Yo", "Va") keep their box. False then, and when no row has ink in
// both.
bool SharedRowInk(const CharNode* p, const CharNode* r, int* lastOfP, int* firstOfR) {
    if (p->bitmap == nullptr || r->bitmap == nullptr || ClassIn(p->classes[0], "TVWYFP7")) return false;
    const int wp = Width(p), wr = Width(r);
    int last = -1, first = -1;
    for (int y = std::max(p->bottom, r->bottom); y <= std::min(p->top, r->top); ++y) {
        const uint8_t* rowP = p->bitmap + static_cast<size_t>(y - p->bottom) * wp;
        const uint8_t* rowR = r->bitmap + static_cast<size_t>(y - r->bottom) * wr;
        int a = wp - 1;
        while (a >= 0 && rowP[a] != 0) --a;
        int b = 0;
        while (b < wr && rowR[b] != 0) ++b;
        if (a < 0 || b >= wr) continue;
        last = std::max(last, p->left + a);
        first = first < 0 ? r->left + b : std::min(first, r->left + b);
    }
    if (last < 0 || first < 0) return false;
    *lastOfP = last;
    *firstOfR = first;
    return true;
}

// A space node over columns left..right between p and r; null when the pool
// is empty. Throws std::bad_alloc when its bitmap cannot be allocated.
CharNode* InsertSpace(LayoutTree* tree, CharNode* line, CharNode* p, CharNode* r, int left, int right) {
    const BoxRect box{static_cast<int16_t>(left), r->top, static_cast<int16_t>(right), r->bottom};
    CharNode* space = LayoutTree::InsertChar(tree, line, p, r, box, r->value);
    if (space == nullptr) return nullptr;
    space->space = 1;
    space->candidateCount = 0;
    std::fill(std::begin(space->distances), std::end(space->distances), kSpaceDistance);
    space->positionFlags = 0;
    SetNodeBitmap(space, NewNodeBitmap(static_cast<size_t>(Width(space)) * Height(space), 0));
    return space;
}

bool InsertSpacesUnguarded(CharNode* line, LayoutTree* tree, int W, bool slanted) {
    const GapThresholds t = MeasureGaps(line, W, slanted);
    const int A = t.A, g = t.g, C = t.C;
    int R = 0, run = 0, digitRun = 0;
    CharNode* lastSpace = nullptr;
    for (CharNode* r = line->firstChild; r; r = r->next) {
        ++run;
        if (DigitLike(r)) ++digitRun;
        CharNode* p = r->prev;
        int e = std::max(r->left - R, 0);
        // Where the gap is p's alone, it is measured between the ink of the
        // rows p and r share when that is wider (a hooked letter's overhang).
        int spaceLeft = p != nullptr ? p->right + 1 : 0, spaceRight = r->left - 1;
        int lastOfP = 0, firstOfR = 0;
        if (p != nullptr && !p->space && !r->space && R == p->right && SharedRowInk(p, r, &lastOfP, &firstOfR) &&
            firstOfR - lastOfP > e) {
            e = firstOfR - lastOfP;
            spaceLeft = lastOfP + 1;
            spaceRight = firstOfR - 1;
        }
        R = std::max<int>(R, r->right);
        // A node already a space (a glyph that could not be classified)
        // takes no second space beside it.
        if (p == nullptr || p->space || r->space || e <= A) continue;
        const bool pAlone = lastSpace != nullptr && p->prev == lastSpace;
        if (g >= e) {
            bool barBefore = false, barAfter = false;
            if (IsBar(p, W, slanted)) barBefore = DigitLike(r) || (r->distances[0] >= 1901 && digitRun >= run / 2);
            if (IsBar(r, W, slanted)) barAfter = DigitLike(p) || (p->distances[0] > 2100 && digitRun >= run / 2);
            const bool keepTogether = (pAlone && Width(lastSpace) >= e) || r->next == nullptr ||
                                      (barBefore && (!IsCapital(r->classes[0]) || g + A >= 2 * e)) ||
                                      (barAfter && (!IsCapital(p->classes[0]) || g + A >= 2 * e)) ||
                                      (W > 39 && (12 * e < 7 * g || (p == line->firstChild && e < C)));
            if (keepTogether) continue;
        }
        // A space needs at least one blank column between p and r.
        if (spaceRight < spaceLeft) continue;
        CharNode* space = InsertSpace(tree, line, p, r, spaceLeft, spaceRight);
        if (space == nullptr) return true;
        if (pAlone && Width(lastSpace) <= g) LayoutTree::ReleaseChar(tree, lastSpace);
        lastSpace = space;
        // The new word starts with r.
        run = 1;
        digitRun = DigitLike(r) ? 1 : 0;
    }
    return true;
}

bool RowHasInk(const CharNode* c, int y) {
    const int w = Width(c);
    const uint8_t* row = c->bitmap + static_cast<size_t>(y) * w;
    return std::find(row, row + w, uint8_t{0}) != row + w;
}

// False when the stage ends.
bool RescoreOne(LineContext& context, CharNode* p, int W, int H, uint8_t classFlags) {
    const int w = Width(p), h = Height(p);
    // The lower part: the rows below the first blank row; the upper part:
    // from the first ink row above that blank run.
    if (!RowHasInk(p, 0)) return true;
    int blank = 1;
    while (blank < h && RowHasInk(p, blank)) ++blank;
    if (blank >= h) return true;
    int upper = blank + 1;
    while (upper < h && !RowHasInk(p, upper)) ++upper;
    if (upper >= h) return true;
    const bool keepLower = h - upper < blank - 1;
    const int from = keepLower ? 0 : upper, to = keepLower ? blank - 1 : h - 1;
    const int rows = to - from + 1;
    NodeBitmap part = NewNodeBitmap(static_cast<size_t>(w) * rows, 255);
    std::memcpy(part.get(), p->bitmap + static_cast<size_t>(from) * w, static_cast<size_t>(w) * rows);
    const int64_t ink = std::count(part.get(), part.get() + static_cast<size_t>(w) * rows, uint8_t{0});
    if (5 * ink < 4 * static_cast<int64_t>(p->pixelCount)) return false;
    const int top = p->bottom + to, bottom = p->bottom + from;
    CandidateList list;
    if (!SecondEnglishModule::RecognizeBitmap(context, part.get(), p->left, top, p->right, bottom, &list, W, H,
                                              classFlags))
        return false;
    const uint16_t word = SecondEnglishModule::ClassifyGlyphPosition(context, p->left, top, p->right, bottom, p->prev,
                                                                     p->next, W, H, false);
    if (SecondEnglishModule::FirstFittingDistance(list.classes, list.distances, list.count, word) >= p->distances[0])
        return true;
    modules::call_support::TakeTrimmedReading(p, std::move(part), top, bottom, list, ink, word);
    SecondEnglishModule::EnforcePositionFit(context, p);
    return true;
}

}  // namespace

bool SecondEnglishModule::PartsJoin(const CharNode* upper, const CharNode* lower, int H) {
    return Area(upper) < 6 * Area(lower) || 3 * (upper->bottom - lower->bottom) < H;
}

void SecondEnglishModule::GroupComponentParts(LineContext& context, bool slanted, uint16_t* labels,
                                              int componentCount) {
    if (context.line == nullptr || context.tree == nullptr || labels == nullptr) return;
    modules::LangModule::JoinComponentParts(context, slanted ? 1 : 0, labels, componentCount, &PartsJoin);
}

bool SecondEnglishModule::InsertWordSpaces(CharNode* line, LayoutTree* tree, int W, bool slanted) {
    if (line == nullptr || line->firstChild == nullptr) return true;
    bool inserted = false;
    return EndsOnMemoryShortage([&] { inserted = InsertSpacesUnguarded(line, tree, W, slanted); }) && inserted;
}

void SecondEnglishModule::RescoreMergedGlyphs(LineContext& context, CharNode* line, int W, int H, uint8_t classFlags,
                                              bool slanted) {
    const uint16_t i = ClassOf('i'), j = ClassOf('j');
    for (CharNode* p = line ? line->firstChild : nullptr; p; p = p->next) {
        if (p->space || !p->joined || p->distances[0] < 1901 || p->bitmap == nullptr) continue;
        const bool dotted = p->classes[0] == i || p->classes[0] == j;
        if (dotted && 3 * Width(p) <= 2 * W) continue;
        if (dotted && slanted && p->distances[0] < 2100) return;
        bool goOn = false;
        // A part without memory ends the stage.
        modules::line_support::EndsOnMemoryShortage([&] { goOn = RescoreOne(context, p, W, H, classFlags); });
        if (!goOn) return;
    }
}

void SecondEnglishModule::TidySpaces(LayoutTree* tree, CharNode* line, int H) {
    if (line == nullptr) return;
    auto keeps = [](const CharNode* c, uint16_t below) {
        const uint16_t d = c->distances[0];
        return !c->space && d <= 2700 && (d < below || (c->keepMark != 0 && c->positionSource != 1));
    };
    while (line->firstChild && !keeps(line->firstChild, 2501)) LayoutTree::ReleaseChar(tree, line->firstChild);
    CharNode* last = line->firstChild;
    while (last && last->next) last = last->next;
    while (last && !keeps(last, 2301)) {
        CharNode* before = last->prev;
        LayoutTree::ReleaseChar(tree, last);
        last = before;
    }
    if (line->firstChild && line->firstChild->space) LayoutTree::ReleaseChar(tree, line->firstChild);
    const uint16_t one = ClassOf('1');
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        if (c->space && IsDigit(c->prev) && IsDigit(next) && (c->prev->classes[0] == one || next->classes[0] == one) &&
            2 * Width(c) < H)
            LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        if (2 * Height(c) < H) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

}  // namespace engine::english2
