#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/data_file.h"
#include "base/ink_profile.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"

// Characters about two or more typical widths wide (touching characters the
// components kept as one) are cut where the page's ink thins out or its
// extent across the line jumps.
namespace engine::cjk {
namespace {

struct InkFree {
    void operator()(void* p) const { std::free(p); }
};

// True when one of the positions first..last of the profile holds ink.
bool HasInk(const uint16_t* ink, int32_t first, int32_t last) {
    for (int32_t j = first; j <= last; ++j)
        if (ink[j] != 0) return true;
    return false;
}

// A whole character for the glyph grid: narrower than one and a half
// heights and at least 0.6 of the line's mean height wide (touching
// clusters are wider, pieces of characters narrower).
bool IsWholeGlyph(const LayoutNode* c, int64_t meanH) {
    const int32_t w = NodeWidth(c), h = NodeHeight(c);
    return 2 * w < 3 * h && 5 * int64_t{w} >= 3 * meanH;
}

}  // namespace

int64_t LineMeanCharHeight(const LayoutNode* line) {
    int64_t sum = 0, count = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) sum += NodeHeight(c), ++count;
    return count > 0 ? sum / count : 0;
}

namespace {

// Where the run of n characters from a (none of them a piece of a split,
// each at least 0.4 of the line's mean height high, one of them narrower
// than a whole glyph) reads as one character set in its cell of the grid:
// the union about as wide as tall, at least 0.75 mean heights high, at most
// 1.05 pitches wide (glyphs set tighter than their size fill their cell)
// and centred in the cell within a twelfth of a pitch. The components of a
// character made of parts side by side (strokes, a radical and its other
// side) fill their cell as the glyph does; a component joined with one of
// the next cell's glyph leaves the union off the cell's centre or wider
// than the cell, and a punctuation mark is too low.
bool RunFillsOneCell(const LayoutNode* a, int n, const LineGlyphGrid& grid, int64_t meanH,
                     const std::vector<const LayoutNode*>& made) {
    BoxRect u = a->box;
    bool piece = false;
    const LayoutNode* c = a;
    for (int i = 0; i < n; ++i, c = c->next) {
        if (c == nullptr || 5 * int64_t{NodeHeight(c)} < 2 * meanH) return false;
        if (std::find(made.begin(), made.end(), c) != made.end()) return false;
        if (5 * int64_t{NodeWidth(c)} < 3 * meanH) piece = true;
        UniteNodeBox(u, c->box);
    }
    const double P = grid.pitch;
    const int64_t uw = int64_t{u.right} - u.left + 1, uh = int64_t{u.top} - u.bottom + 1;
    if (!piece || 20.0 * static_cast<double>(uw) > 21 * P || 5 * uw > 6 * uh || 4 * uh < 3 * meanH) return false;
    const double phase = GridPhaseAt(grid, u.left, u.right, NearestCheck::kNearest);
    if (phase < 0) return false;
    double off = std::fmod(0.5 * (u.right - u.left) - phase, P);
    if (off > 0.5 * P) off -= P;
    if (off < -0.5 * P) off += P;
    return 12 * std::abs(off) <= P;
}

}  // namespace

int RejoinSplitPieces(LayoutTree* tree, LayoutNode* line, std::vector<const LayoutNode*>& made, int64_t meanW,
                      int64_t meanH, const LineGlyphGrid* grid) {
    if (meanW <= 0) return 0;
    // Parts of a character reach across most of the line; a punctuation
    // mark beside a piece is low and stays a character of its own.
    auto tall = [&](const LayoutNode* n) { return 2 * int64_t{NodeHeight(n)} >= meanH; };
    auto isMade = [&](const LayoutNode* n) { return std::find(made.begin(), made.end(), n) != made.end(); };
    int joined = 0;
    for (LayoutNode* a = line->child; a != nullptr && a->next != nullptr;) {
        LayoutNode* b = a->next;
        BoxRect u = a->box;
        UniteNodeBox(u, b->box);
        // On a glyph grid the union must lie in one cell (crossing no
        // boundary by a quarter pitch on both sides) and be at most 1.25
        // pitches wide, however narrow the touching left the typical width.
        const int64_t uw = int64_t{u.right} - u.left + 1;
        double cuts[kMaxGridCuts];
        const int32_t crossed = grid ? GridCutsInChar(*grid, u.left, u.right, cuts, kMaxGridCuts, true) : -1;
        const bool narrow =
            crossed < 0 ? 4 * uw <= 5 * meanW : crossed == 0 && 4.0 * static_cast<double>(uw) <= 5 * grid->pitch;
        if ((!isMade(a) && !isMade(b)) || !tall(a) || !tall(b) || !narrow) {
            a = b;
            continue;
        }
        // a keeps the union and counts as a piece of the split, so that it
        // may join the next one as well while the union stays narrow enough.
        if (!isMade(a)) made.push_back(a);
        a->box = u;
        LayoutTree::ReleaseChar(tree, b);
        ++joined;
    }
    return joined;
}

int JoinComponentsInCells(LayoutTree* tree, LayoutNode* line, const std::vector<const LayoutNode*>& made) {
    LineGlyphGrid grid;
    if (!FindLineGlyphGrid(line, &grid)) return 0;
    const int64_t meanH = LineMeanCharHeight(line);
    int joined = 0;
    for (LayoutNode* a = line->child; a != nullptr && a->next != nullptr; a = a->next) {
        int n = 0;
        for (int k = 3; k >= 2 && n == 0; --k)
            if (RunFillsOneCell(a, k, grid, meanH, made)) n = k;
        if (n == 0) continue;
        for (int i = 1; i < n; ++i) {
            LayoutNode* next = a->next;
            UniteNodeBox(a->box, next->box);
            LayoutTree::ReleaseChar(tree, next);
            ++joined;
        }
        // The joined character stands on the grid, its components no longer
        // stand off it.
        grid.own.clear();
        for (const LayoutNode* c = line->child; c; c = c->next)
            if (IsWholeGlyph(c, meanH)) grid.own.push_back(0.5 * (c->box.left + c->box.right));
    }
    return joined;
}

void InkExtentProfile(int32_t W, int32_t H, const uint8_t* bits, const BoxRect& box, uint16_t* out, int32_t mode) {
    const size_t stride = static_cast<size_t>((W + 31) / 32) * 4;
    auto ink = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= W || y >= H) return false;
        return ((bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) == 0;
    };
    const int32_t along0 = mode == 0 ? box.left : box.bottom, along1 = mode == 0 ? box.right : box.top;
    const int32_t across0 = mode == 0 ? box.bottom : box.left, across1 = mode == 0 ? box.top : box.right;
    for (int32_t a = along0; a <= along1; ++a) {
        int32_t first = -1, last = -1;
        for (int32_t b = across0; b <= across1; ++b) {
            if (!(mode == 0 ? ink(a, b) : ink(b, a))) continue;
            if (first < 0) first = b;
            last = b;
        }
        out[a - along0] = static_cast<uint16_t>(first < 0 ? across1 - across0 + 1 : last - first + 1);
    }
}

namespace {

// The ink count and extent per position along c, position j being column
// left + j of c's box (a turned column for a vertical line, page row
// H - 1 - (left + j)). False when c's box leaves the image.
bool CharInkProfiles(const LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, bool vertical, uint16_t* ink,
                     uint16_t* ext) {
    const int32_t n = int32_t{c->box.right} - c->box.left + 1;
    BoxRect onPage = c->box;
    if (vertical) RotateBoxRightAngle(&onPage, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
    // The profiles read inside the image only; components never leave it.
    if (onPage.left < 0 || onPage.bottom < 0 || onPage.right >= W || onPage.top >= H) return false;
    ProjectInkProfile(static_cast<uint16_t>(W), static_cast<uint16_t>(H), image.bits, onPage.left, onPage.bottom,
                      onPage.right, onPage.top, ink, vertical ? 1 : 0);
    InkExtentProfile(W, H, image.bits, onPage, ext, vertical ? 1 : 0);
    if (vertical) {
        // Page rows run upward, turned columns downward.
        std::reverse(ink, ink + n);
        std::reverse(ext, ext + n);
    }
    return true;
}

// Cuts c at the positions marked 2: each piece up to a cut is inserted
// before c (pieces share the cut column, then a horizontal one is trimmed to
// its ink) and c keeps the rest. An insert failure ends it at once.
void CutCharAtMarks(LayoutTree* tree, LayoutNode* c, const BITMAPPTR& image, const uint16_t* ink, const uint8_t* mark,
                    uint16_t orient) {
    const int32_t L0 = c->box.left, R0 = c->box.right, T0 = c->box.top, B0 = c->box.bottom, n = R0 - L0 + 1;
    const bool vertical = orient == kFlowVertical;
    int32_t start = L0;
    for (int32_t j = 0; j < n; ++j) {
        if (mark[j] != 2) continue;
        BoxRect piece{static_cast<int16_t>(start), static_cast<int16_t>(T0), static_cast<int16_t>(L0 + j),
                      static_cast<int16_t>(B0)};
        if (!vertical && HasInk(ink, start - L0, j)) TrimBoxToInk(image, &piece);
        LayoutNode* fresh = LayoutTree::InsertChar(tree, c->parent, c->prev, c, piece, 0);
        if (fresh == nullptr) return;
        fresh->mark = 0;
        // The piece reads the way its line does.
        fresh->attr = static_cast<uint32_t>(orient) << 16;
        start = L0 + j;
    }
    c->box.left = static_cast<int16_t>(start);
    if (!vertical && HasInk(ink, start - L0, n - 1)) TrimBoxToInk(image, &c->box);
}

// The working memory of a split, one zeroed block: the ink count and extent
// per position along c (CharInkProfiles) and a mark per position.
struct CharSplitWork {
    std::unique_ptr<uint8_t, InkFree> block;
    uint16_t* ink = nullptr;
    uint16_t* ext = nullptr;
    uint8_t* mark = nullptr;
};

// Takes the block and reads c's profiles into it. False when the block
// cannot be had or c's box leaves the image.
bool PrepareCharSplit(const LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, uint16_t orient,
                      CharSplitWork* work) {
    const int32_t n = int32_t{c->box.right} - c->box.left + 1;
    work->block.reset(static_cast<uint8_t*>(ZeroAlloc(0, 5 * n)));
    if (!work->block) return false;
    work->ink = reinterpret_cast<uint16_t*>(work->block.get());
    work->ext = work->ink + n;
    work->mark = work->block.get() + 4 * static_cast<size_t>(n);
    return CharInkProfiles(c, image, W, H, orient == kFlowVertical, work->ink, work->ext);
}

}  // namespace

int SplitCharAtInkValleys(LayoutTree* tree, LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, int32_t p,
                          uint16_t orient) {
    const int32_t L0 = c->box.left, R0 = c->box.right, T0 = c->box.top, B0 = c->box.bottom;
    if (L0 > R0 || B0 > T0 || image.bits == nullptr) return 0;
    const int32_t n = R0 - L0 + 1, hc = T0 - B0 + 1;
    CharSplitWork work;
    if (!PrepareCharSplit(c, image, W, H, orient, &work)) return 0;
    const uint16_t* ink = work.ink;
    const uint16_t* ext = work.ext;
    uint8_t* mark = work.mark;
    const int32_t m = std::max(1, 2 * p / 3);
    for (int32_t j = m; j < n - m; ++j) {
        if (4 * std::abs(int32_t{ext[j]} - ext[j + 1]) > 2 * hc)
            mark[j] = 2;
        else if (4 * ink[j] <= hc && 3 * ext[j] < hc && 2 * std::abs(int32_t{ext[j]} - ink[j]) < ink[j])
            mark[j] = 1;
    }
    for (int32_t j = 0; j < n;) {
        if (mark[j] == 0 || mark[j] == 2) {
            ++j;
            continue;
        }
        int32_t least = j;
        int32_t k = j;
        for (; k < n && mark[k] != 0; ++k)
            if (ink[k] < ink[least]) least = k;
        mark[least] = 2;
        j = k;
    }
    for (int32_t j = 0, last = 0; j < n; ++j) {
        if (mark[j] != 2) continue;
        if (3 * (j - last) < 2 * p) {
            if (ink[j] < ink[last]) {
                mark[last] = 0;
                last = j;
            } else {
                mark[j] = 0;
            }
        } else {
            last = j;
        }
    }
    CutCharAtMarks(tree, c, image, ink, mark, orient);
    return 0;
}

bool FindLineGlyphGrid(const LayoutNode* line, LineGlyphGrid* grid) {
    grid->pitch = 0;
    grid->anchors.clear();
    grid->own.clear();
    if (line->child == nullptr) return false;
    // The line and the lines set above and below it in the same type: a
    // paragraph's lines share its cells, so a line whose characters mostly
    // touch takes the grid from its neighbours.
    const uint16_t orient = NodeFlowOrient(line);
    const int64_t meanH = LineMeanCharHeight(line);
    if (meanH <= 0) return false;
    const int32_t centreY = (int32_t{line->box.top} + line->box.bottom) / 2;
    std::vector<double> near;
    for (const LayoutNode* other = line->parent ? line->parent->child : line; other; other = other->next) {
        if (other != line) {
            if (other->child == nullptr || NodeFlowOrient(other) != orient) continue;
            const int64_t h = LineMeanCharHeight(other);
            const int32_t overlap =
                std::min(line->box.right, other->box.right) - std::max(line->box.left, other->box.left);
            if (4 * std::abs(h - meanH) > meanH ||
                std::abs((int32_t{other->box.top} + other->box.bottom) / 2 - centreY) > 3 * meanH ||
                2 * overlap < std::min(NodeWidth(line), NodeWidth(other)))
                continue;
        }
        // Whole characters: narrower than one and a half heights and at least
        // 0.6 of the line's mean height wide (touching clusters are wider,
        // pieces of characters narrower). Touching leaves the heights alone
        // while the widths of a line whose characters mostly touch say little.
        const size_t first = grid->anchors.size();
        for (const LayoutNode* c = other->child; c; c = c->next) {
            if (IsWholeGlyph(c, meanH)) {
                grid->anchors.push_back(0.5 * (c->box.left + c->box.right));
                if (other == line) grid->own.push_back(grid->anchors.back());
            }
        }
        std::sort(grid->anchors.begin() + static_cast<std::ptrdiff_t>(first), grid->anchors.end());
        // Neighbouring whole characters of a line one cell apart.
        for (size_t i = first + 1; i < grid->anchors.size(); ++i) {
            const double d = grid->anchors[i] - grid->anchors[i - 1];
            if (10 * d >= 7 * static_cast<double>(meanH) && 10 * d <= 16 * static_cast<double>(meanH))
                near.push_back(d);
        }
        if (line->parent == nullptr) break;
    }
    // The pitch: the median distance of neighbours one cell apart, when most
    // of them agree on it.
    if (near.size() < 3) return false;
    std::vector<double> sorted = near;
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
    const double p0 = sorted[sorted.size() / 2];
    const auto agreeing = std::count_if(near.begin(), near.end(), [&](double d) { return 8 * std::abs(d - p0) <= p0; });
    if (3 * agreeing < 2 * static_cast<std::ptrdiff_t>(near.size())) return false;
    double sumD = 0;
    for (double d : near)
        if (8 * std::abs(d - p0) <= p0) sumD += d;
    grid->pitch = sumD / static_cast<double>(agreeing);
    std::sort(grid->anchors.begin(), grid->anchors.end());
    return true;
}

double GridPhaseAt(const LineGlyphGrid& grid, int32_t left, int32_t right, NearestCheck check) {
    const double P = grid.pitch;
    if (P <= 0 || right <= left) return -1;
    const double centre = 0.5 * (left + right);
    // The phase at c: the offsets of the whole characters within four and a
    // half pitches (c itself left out), the largest set agreeing within an
    // eighth of a pitch deciding it.
    std::vector<double> offsets;
    for (double a : grid.anchors) {
        if (std::abs(a - centre) > 4.5 * P || (a >= left && a <= right)) continue;
        offsets.push_back(std::fmod(std::fmod(a - left, P) + P, P));
    }
    auto signedDiff = [&](double a, double b) {
        double d = std::fmod(a - b, P);
        if (d > 0.5 * P) d -= P;
        if (d < -0.5 * P) d += P;
        return d;
    };
    size_t best = 0, bestCount = 0;
    for (size_t i = 0; i < offsets.size(); ++i) {
        size_t count = 0;
        for (double o : offsets)
            if (8 * std::abs(signedDiff(o, offsets[i])) <= P) ++count;
        if (count > bestCount) best = i, bestCount = count;
    }
    if (bestCount < 3 || 2 * bestCount <= offsets.size()) return -1;
    double shift = 0;
    for (double o : offsets)
        if (8 * std::abs(signedDiff(o, offsets[best])) <= P) shift += signedDiff(o, offsets[best]);
    const double phase = std::fmod(std::fmod(offsets[best] + shift / static_cast<double>(bestCount), P) + P, P);
    if (check == NearestCheck::kNone) return phase;
    // The line's own whole characters nearest on either side (within 2.5
    // pitches) sit on that phase: a half-width space, digit or letter before
    // or after c shifts the cells there. With kEitherOfTwo the one after it
    // on that side (within 3.5 pitches) may stand in: a component of a
    // character as wide as a narrow glyph stands off the phase alone, while
    // after a shift both do.
    auto onPhase = [&](size_t i) {
        return 8 * std::abs(signedDiff(std::fmod(std::fmod(grid.own[i] - left, P) + P, P), phase)) <= P;
    };
    const size_t none = grid.own.size();
    size_t before = none, after = none;
    for (size_t i = 0; i < grid.own.size(); ++i) {
        const double a = grid.own[i];
        if (a < left && centre - a <= 2.5 * P) before = i;
        if (a > right && a - centre <= 2.5 * P && after == none) after = i;
    }
    const bool either = check == NearestCheck::kEitherOfTwo;
    if (before != none && !onPhase(before) &&
        !(either && before > 0 && centre - grid.own[before - 1] <= 3.5 * P && onPhase(before - 1)))
        return -1;
    if (after != none && !onPhase(after) &&
        !(either && after + 1 < none && grid.own[after + 1] - centre <= 3.5 * P && onPhase(after + 1)))
        return -1;
    return phase;
}

int GridCutsInChar(const LineGlyphGrid& grid, int32_t left, int32_t right, double* cuts, int32_t capacity,
                   bool nearestAgree) {
    const double P = grid.pitch;
    const NearestCheck check = !nearestAgree      ? NearestCheck::kNone
                               : grid.eitherOfTwo ? NearestCheck::kEitherOfTwo
                                                  : NearestCheck::kNearest;
    const double phase = GridPhaseAt(grid, left, right, check);
    if (phase < 0) return -1;
    // Cell boundaries half a pitch beside the cell centres; c is cut at those
    // it reaches at least a quarter pitch beyond on both sides.
    int32_t count = 0;
    for (double b = left + std::fmod(phase + 0.5 * P, P); b < right && count < capacity; b += P)
        if (4 * (b - left) >= P && 4 * (right - b) >= P) cuts[count++] = b;
    return count;
}

int SplitCharOnGrid(LayoutTree* tree, LayoutNode* c, const BITMAPPTR& image, int32_t W, int32_t H, const double* cuts,
                    int32_t count, double pitch, uint16_t orient) {
    const int32_t L0 = c->box.left, R0 = c->box.right;
    if (L0 > R0 || c->box.bottom > c->box.top || image.bits == nullptr || count <= 0) return 0;
    const int32_t n = R0 - L0 + 1;
    CharSplitWork work;
    if (!PrepareCharSplit(c, image, W, H, orient, &work)) return 0;
    const uint16_t* ink = work.ink;
    uint8_t* mark = work.mark;
    // Each boundary is cut at the column of least ink within a sixth of a
    // pitch of it (of equal ones the nearest): where two glyphs touch, or the
    // valley beside the touching strokes.
    const double reach = pitch / 6;
    for (int32_t i = 0; i < count; ++i) {
        const double b = cuts[i] - L0;
        const int32_t from = std::max<int32_t>(1, static_cast<int32_t>(std::ceil(b - reach)));
        const int32_t to = std::min<int32_t>(n - 2, static_cast<int32_t>(std::floor(b + reach)));
        int32_t least = -1;
        for (int32_t j = from; j <= to; ++j)
            if (least < 0 || ink[j] < ink[least] || (ink[j] == ink[least] && std::abs(j - b) < std::abs(least - b)))
                least = j;
        if (least >= 0) mark[least] = 2;
    }
    const int32_t before = CountChildren(c->parent);
    CutCharAtMarks(tree, c, image, ink, mark, orient);
    return static_cast<int32_t>(CountChildren(c->parent)) - before;
}

namespace {

// The splits and joins of one line; false, with nothing done, where
// deferWithoutGrid and the line has no glyph grid yet.
bool SplitWideCharsOfLine(LayoutTree* tree, LayoutNode* line, const BITMAPPTR& image, int32_t W, int32_t H,
                          bool inCells, bool deferWithoutGrid) {
    if (line->child == nullptr) return true;
    const uint16_t orient = NodeFlowOrient(line);
    SortChildrenByLeft(line);
    int64_t sumH = 0, sumW = 0, countH = 0, countW = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        const int32_t w = NodeWidth(c), h = NodeHeight(c);
        sumH += h, ++countH;
        // Whole characters only: pieces narrower than half their
        // height (a radical, a stroke of a character made of parts)
        // would make the typical width small and the pitch short,
        // and two touching characters would be cut into three.
        if (2 * w < 3 * h && 2 * w >= h) sumW += w, ++countW;
    }
    const int64_t meanH = sumH / countH, meanW = countW > 0 ? sumW / countW : meanH;
    if (meanW <= 0) return true;
    std::vector<const LayoutNode*> made;
    LineGlyphGrid grid;
    const bool onGrid = FindLineGlyphGrid(line, &grid);
    if (!onGrid && deferWithoutGrid) return false;
    grid.eitherOfTwo = inCells;
    for (LayoutNode* c = line->child; c;) {
        LayoutNode* next = c->next;
        LayoutNode* before = c->prev;
        const int32_t w = NodeWidth(c);
        const auto k = static_cast<uint8_t>(std::min<int64_t>(255, (10 * w / meanW + 5) / 10));
        if (c->prev == nullptr && next == nullptr) break;
        int32_t gl = c->prev ? std::max(0, int32_t{c->box.left} - c->prev->box.right) : -1;
        int32_t gr = next ? std::max(0, int32_t{next->box.left} - c->box.right) : -1;
        if (gl < 0) gl = gr;
        if (gr < 0) gr = gl;
        double cuts[kMaxGridCuts];
        const int32_t onCells = onGrid && w > 4 * std::min(gl, gr)
                                    ? GridCutsInChar(grid, c->box.left, c->box.right, cuts, kMaxGridCuts, true)
                                    : -1;
        if (onCells > 0)
            SplitCharOnGrid(tree, c, image, W, H, cuts, onCells, grid.pitch, orient);
        else if (onCells < 0 && k > 1 && w > 4 * std::min(gl, gr))
            SplitCharAtInkValleys(tree, c, image, W, H, w / k, orient);
        if (c->prev != before)
            for (const LayoutNode* piece = before ? before->next : line->child; piece != next; piece = piece->next)
                made.push_back(piece);
        c = next;
    }
    if (!made.empty()) {
        if (onGrid) {
            // The line's own whole characters as the cuts left them: a
            // character cut on the grid no longer stands off it.
            grid.own.clear();
            const int64_t cutH = LineMeanCharHeight(line);
            for (const LayoutNode* c = line->child; c; c = c->next)
                if (IsWholeGlyph(c, cutH)) grid.own.push_back(0.5 * (c->box.left + c->box.right));
        }
        RejoinSplitPieces(tree, line, made, meanW, meanH, onGrid ? &grid : nullptr);
    }
    if (inCells) JoinComponentsInCells(tree, line, made);
    return true;
}

}  // namespace

int SplitWideCharsByInk(LayoutTree* tree, const BITMAPPTR& image, bool inCells) {
    if (image.header == nullptr || image.bits == nullptr) return 1;
    const int32_t W = static_cast<int16_t>(image.header->biWidth), H = static_cast<int16_t>(image.header->biHeight);
    for (LayoutNode* group = tree->firstGroup; group; group = group->next) {
        // A line whose characters mostly touch finds no grid of its own; it
        // waits until neighbours are cut and takes theirs (neighbours that
        // wait as well go on until no more of them finds one).
        std::vector<LayoutNode*> waiting;
        for (LayoutNode* line = group->child; line; line = line->next) waiting.push_back(line);
        for (size_t before = 0; before != waiting.size();) {
            before = waiting.size();
            std::erase_if(waiting, [&](LayoutNode* line) {
                return SplitWideCharsOfLine(tree, line, image, W, H, inCells, true);
            });
        }
        for (LayoutNode* line : waiting) SplitWideCharsOfLine(tree, line, image, W, H, inCells, false);
    }
    return 1;
}

}  // namespace engine::cjk
