// Thai component cleanup before recognition: specks and long flat strokes
// dropped, the main text band kept and stray components above and below it
// dropped, the pieces of one glyph united by the stacking rules (a consonant
// with the marks above or below it among them), and every component's bitmap
// cut out of the label image.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

using modules::line_support::NewNodeBitmap;
using modules::line_support::SetNodeBitmap;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

// Walks the sibling links, so the cost grows with the line's length. A null line counts as 0.
int ChildCount(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) ++n;
    return n;
}

// Boxes include their end rows, so sharing a single row is enough: rows 10-20 and 20-30 overlap,
// 10-20 and 21-30 do not.
bool OverlapInHeight(const CharNode* a, const CharNode* b) {
    return std::min(a->top, b->top) >= std::max(a->bottom, b->bottom);
}

// B's pixels become A's; A's box takes in B's; B is released.
void Unite(ThaiLine& state, CharNode* a, CharNode* b) {
    modules::JoinComponentInto(state.tree, state.labels->labels, state.labels->width, state.labels->height, a, b);
}

}  // namespace

// Works in three steps: a typical height is averaged, long flat strokes are dropped by it, then
// tiny parts go if the line is still crowded. n is lowered with each release, so *count matches
// the list at the end. For a null or empty line *count is not written.
void ThaiModule::CountAndDropSpecks(LayoutTree* tree, CharNode* line, int* count) {
    if (line == nullptr || line->firstChild == nullptr) return;
    int n = ChildCount(line);
    int64_t sum = 0, k = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (Width(c) > 2 && SpanHeight(c) > 2) sum += SpanHeight(c), ++k;
    // When no child is larger than 2 both ways, the average falls back to all children. The list
    // is not empty here, so k ends above 0.
    if (k == 0)
        for (const CharNode* c = line->firstChild; c; c = c->next) sum += SpanHeight(c), ++k;
    const int64_t average = k ? sum / k : 0;
    // With an average height of 20 or less the stroke test is left out altogether.
    if (average > 20) {
        // Long flat strokes (rules under or over the text).
        for (CharNode* c = line->firstChild; c;) {
            // The next sibling is read before c may be released, because c must not be used after
            // that. The other releasing loops follow the same pattern.
            CharNode* next = c->next;
            const int w = Width(c), h = SpanHeight(c);
            // All three limits must hold. With an average of 40, a child 10 high and 130 wide goes
            // (20 < 40, 50 < 130, 120 < 130), while one 10 high and 110 wide stays because 120 is
            // not below 110.
            if (2 * h < average && 5 * h < w && 3 * average < w) LayoutTree::ReleaseChar(tree, c), --n;
            c = next;
        }
    }
    // Parts under 5 both ways are dropped only from a line that still has more than 200 children.
    // Any other line keeps its dots and small marks here.
    if (n > 200) {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            if (Width(c) < 5 && SpanHeight(c) < 5) LayoutTree::ReleaseChar(tree, c), --n;
            c = next;
        }
    }
    *count = n;
}

// A mean taken twice, so that outliers lose their pull. Nine children of height 20 and one of 200
// first give 38; only heights above 19 and below 114 enter the second mean, which gives 20.
// Children under 5 high are left out of the first mean, and a band without usable children gives
// 1. The band itself must not be null.
int ThaiModule::TypicalBandHeight(const CharNode* band) {
    int64_t sum = 0, n = 0;
    for (const CharNode* c = band->firstChild; c; c = c->next)
        if (SpanHeight(c) >= 5) sum += SpanHeight(c), ++n;
    const int64_t b = n ? sum / n : 1;
    sum = n = 0;
    for (const CharNode* c = band->firstChild; c; c = c->next)
        if (2 * SpanHeight(c) > b && SpanHeight(c) < 3 * b) sum += SpanHeight(c), ++n;
    return static_cast<int>(n ? sum / n : b);
}

// Finds how far back a strip's profile must begin. The index comes back unchanged unless the child
// before reaches into this one's columns without sharing a row with it, as a mark above or below
// does.
size_t ThaiModule::StripStart(const std::vector<CharNode*>& children, size_t at, int th) {
    if (at == 0 || at >= children.size()) return at;
    const CharNode* c = children[at];
    const CharNode* p = children[at - 1];
    const bool overlapInHeight = std::min(p->top, c->top) >= std::max(p->bottom, c->bottom);
    if (p->right < c->left || overlapInHeight) return at;
    // Once such a neighbour is found, the walk goes back over every adjacent child ending no more
    // than th / 2 columns left of c, so a whole stack is taken, not just its last piece.
    size_t start = at;
    while (start > 0 && children[start - 1]->right >= c->left - th / 2) --start;
    return start;
}

// Builds a height profile for each vertical strip, finds the text core in each, chains the cores
// into bands, picks the main band and releases what lies beyond it. Returns false, with nothing
// released, for an empty line or when no strip has a core. The pass number changes only the final
// sweep.
bool ThaiModule::RemoveLineNoise(LayoutTree* tree, CharNode* line, int pass, int th) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    const int width = line->right - line->left + 1;
    const int H = std::abs(line->top - line->bottom);
    const int rows = H + 1;
    // One strip for each full 128 columns, but at least two: a width of 1000 gives 7. The last
    // edge falls one past the line's right column when the line is width columns wide.
    const int strips = std::max(2, width >> 7);
    th = std::max(th, 1);
    std::vector<int> edges(static_cast<size_t>(strips));
    for (int k = 0; k < strips; ++k) edges[static_cast<size_t>(k)] = line->left + (k + 1) * width / strips;
    std::vector<int32_t> profile(static_cast<size_t>(strips) * rows, 0);
    auto P = [&](int k, int y) -> int32_t& { return profile[static_cast<size_t>(k) * rows + y]; };

    // Profiles of the strips: each child counts in the strip its right edge
    // falls in, and a strip starts back over the children that reach into
    // it above or below its first one (StripStart).
    std::vector<int> stripOf;
    // The children are copied into a vector so that stripOf and released can share its indexes.
    // Releases wait until every strip is judged, which keeps these pointers valid until then.
    std::vector<CharNode*> children;
    for (CharNode* c = line->firstChild; c; c = c->next) children.push_back(c);
    stripOf.assign(children.size(), strips - 1);
    {
        // Adds the child's full width to each row its box covers, so the profile measures boxes,
        // not pixels: blank rows inside a box count as inked. Spaces and boxes of area 6 or less
        // add nothing.
        auto add = [&](int k, const CharNode* c) {
            if (!c->space && Width(c) * SpanHeight(c) > 6)
                for (int y = std::max(0, c->bottom - line->bottom); y <= std::min(rows - 1, c->top - line->bottom); ++y)
                    P(k, y) += Width(c);
        };
        size_t at = 0;
        for (int k = 0; k < strips && at < children.size(); ++k) {
            // These children are added to a second profile, but their stripOf stays as it was, so
            // each child is still judged for removal in one strip only.
            for (size_t back = StripStart(children, at, th); back < at; ++back) add(k, children[back]);
            while (at < children.size() && (children[at]->right <= edges[static_cast<size_t>(k)] || k == strips - 1)) {
                stripOf[at] = k;
                add(k, children[at]);
                ++at;
            }
        }
    }

    // The band's core in each strip: the rows around the most common value
    // of the strip's tallest ink runs.
    struct Core {
        // Both rows are inclusive and counted from line->bottom, like the rows of the profile.
        int strip, bottom, top;
    };
    std::vector<Core> cores;
    for (int k = 0; k < strips; ++k) {
        for (int y = 0; y < rows;) {
            if (P(k, y) == 0) {
                ++y;
                continue;
            }
            int end = y;
            while (end < rows && P(k, end) != 0) ++end;
            const int h = end - y;
            // Only runs taller than six tenths of th can hold a core: with th 40, a run of 24 rows
            // is passed over and one of 25 is examined.
            if (10 * h > 6 * th) {
                int histogram[256] = {};
                for (int r = y; r < end; ++r)
                    if (P(k, r) > th / 2) ++histogram[std::min(P(k, r), 255)];
                // The most common value wins, the smaller one among equals. Values of 255 and more
                // share the last bin, which this search never picks. If no other bin is filled, m
                // stays 0 and the whole run becomes the core.
                int m = 0;
                for (int v = 0; v < 255; ++v)
                    if (histogram[v] > histogram[m]) m = v;
                // The core spans from the first to the last row reaching m; rows between them that
                // dip below m stay inside it.
                int first = -1, last = -1;
                for (int r = y; r < end; ++r)
                    if (P(k, r) >= m) last = r, first = first < 0 ? r : first;
                if (first >= 0 && 10 * (last - first + 1) > 6 * th) cores.push_back({k, first, last});
            }
            y = end;
        }
    }
    if (cores.empty()) return false;

    // Bands: cores joined across strips by their overlap in height.
    struct Band {
        std::vector<Core> boxes;
        int left = 0, right = 0;
    };
    std::vector<Band> bands;
    auto stripLeft = [&](int k) { return k == 0 ? 0 : edges[static_cast<size_t>(k - 1)]; };
    // Cores arrive strip by strip from the left, so comparing with the latest core of each band is
    // enough to extend it.
    for (const Core& core : cores) {
        Band* best = nullptr;
        int bestOverlap = 0;
        for (Band& band : bands) {
            const Core& latest = band.boxes.back();
            // A band may skip strips, but not when its latest strip ends 3 * th or more before
            // this core's strip begins.
            if (edges[static_cast<size_t>(latest.strip)] + 3 * th <= stripLeft(core.strip)) continue;
            // There is no + 1 here, so cores sharing a single row count as 0 and are not joined.
            const int overlap = std::min(latest.top, core.top) - std::max(latest.bottom, core.bottom);
            if (overlap > bestOverlap) bestOverlap = overlap, best = &band;
        }
        if (best == nullptr) {
            // Inserting can move the vector's elements, so best is taken again from the front
            // afterwards. New bands go first, which also means that of two equally wide bands the
            // one begun later is chosen as main below.
            bands.insert(bands.begin(), Band{});
            best = &bands.front();
            best->left = stripLeft(core.strip);
        }
        best->boxes.push_back(core);
        best->right = edges[static_cast<size_t>(core.strip)];
    }
    // The same two-step mean as in TypicalBandHeight, taken over the heights of the band's cores.
    auto bandHeight = [&](const Band& band) {
        int64_t sum = 0, n = 0;
        for (const Core& c : band.boxes)
            if (c.top - c.bottom + 1 >= 5) sum += c.top - c.bottom + 1, ++n;
        const int64_t b = n ? sum / n : 1;
        sum = n = 0;
        for (const Core& c : band.boxes) {
            const int h = c.top - c.bottom + 1;
            if (2 * h > b && h < 3 * b) sum += h, ++n;
        }
        return static_cast<int>(n ? sum / n : b);
    };
    size_t main = 0;
    for (size_t i = 1; i < bands.size(); ++i)
        if (bands[i].right - bands[i].left > bands[main].right - bands[main].left) main = i;
    int b = bandHeight(bands[main]);
    // Another band spanning more than half the line takes over when its height is nearer to th.
    // With th 40 and a main band of 60, a band of 38 wins, since 2 < 20.
    for (size_t i = 0; i < bands.size(); ++i) {
        if (i == main || 2 * (bands[i].right - bands[i].left) <= width) continue;
        const int h = bandHeight(bands[i]);
        if (std::abs(h - th) < std::abs(b - th)) main = i, b = h;
    }
    const Band& band = bands[main];

    // Per strip: the band's rows, followed down and up over small gaps; the
    // children beyond them go.
    auto inked = [&](int k, int y) { return P(k, y) != 0; };
    std::vector<bool> released(children.size(), false);
    for (int k = 0; k < strips; ++k) {
        // A band has at most one core in a strip: a second would have to overlap the first in
        // rows, and the runs of one strip are disjoint.
        const Core* box = nullptr;
        for (const Core& c : band.boxes)
            if (c.strip == k) box = &c;
        int lowerCut = -1, upperCut = -1;
        if (box != nullptr) {
            // Going down from the core, blank gaps are bridged until one reaches 30% of th or the
            // next ink lies more than 0.8 * th under the core. With th 40 a gap of 11 rows is
            // crossed and one of 12 ends the band; lowerCut is then the top row of the ink beyond
            // it.
            const int lowLimit = std::max(0, box->bottom - 8 * th / 10);
            int y = box->bottom;
            while (y > 0) {
                while (y > 0 && inked(k, y - 1)) --y;
                int gap = y - 1;
                while (gap >= 0 && !inked(k, gap)) --gap;
                if (gap < 0) break;
                if (gap < lowLimit || (y - 1 - gap) * 100 >= 30 * th) {
                    lowerCut = gap;
                    break;
                }
                y = gap;
            }
            // The same walk upwards with wider limits: ink may begin up to 1.4 * th above the
            // core, and a gap must reach 33% of th. With th 40, 13 blank rows are crossed and 14
            // are not.
            const int highLimit = std::min(rows, box->top + 14 * th / 10);
            y = box->top;
            while (y < rows - 1) {
                while (y < rows - 1 && inked(k, y + 1)) ++y;
                int gap = y + 1;
                while (gap < rows && !inked(k, gap)) ++gap;
                if (gap >= rows) break;
                if (gap > highLimit || (gap - y - 1) * 100 >= 33 * th) {
                    upperCut = gap;
                    break;
                }
                y = gap;
            }
        } else {
            // Without a core there is no band to follow, so the strip's outermost ink runs are
            // judged. The lowest is cut off when it starts in the bottom eighth of the rows, is
            // short, and has a wide gap over it; otherwise the highest gets a similar test. At
            // most one side is cut.
            int u = 0;
            while (u < rows && !inked(k, u)) ++u;
            if (u == rows) continue;
            int w = u;
            while (w < rows && inked(k, w)) ++w;
            int j = w;
            while (j < rows && !inked(k, j)) ++j;
            if (j < rows && w - u < rows - j && u < rows / 8 && (j - w) * 100 >= 30 * th && w - u < 4 * rows / 10) {
                lowerCut = w;
            } else {
                int t = rows - 1;
                while (t >= 0 && !inked(k, t)) --t;
                int g = t;
                while (g >= 0 && inked(k, g)) --g;
                int under = g;
                while (under >= 0 && !inked(k, under)) --under;
                if (under >= 0 && rows - 1 - t < rows / 8 - 1 && (g - under) * 100 >= 33 * th &&
                    t - g < 4 * rows / 10 && t - g < under + 1)
                    upperCut = g + 1;
            }
        }
        for (size_t i = 0; i < children.size(); ++i) {
            if (stripOf[i] != k || released[i]) continue;
            // Looking at the child's top is enough for both cuts. The profile is made of whole
            // boxes, so no counted box of this strip crosses the blank rows next to a cut.
            const int top = children[i]->top - line->bottom;
            if ((lowerCut >= 0 && top <= lowerCut) || (upperCut >= 0 && top >= upperCut)) released[i] = true;
        }
    }
    for (size_t i = 0; i < children.size(); ++i)
        if (released[i]) LayoutTree::ReleaseChar(tree, children[i]);

    // Final sweep: a child over or under the band with no neighbour beside
    // it goes when it lies far from the band.
    for (CharNode* g = line->firstChild; g;) {
        // From here the list itself is walked again, because the children vector may hold released
        // nodes.
        CharNode* next = g->next;
        const Core* p = nullptr;
        for (const Core& c : band.boxes) {
            const int left = stripLeft(c.strip), right = edges[static_cast<size_t>(c.strip)];
            if (std::min<int>(right, g->right) - std::max<int>(left, g->left) >= 0) {
                p = &c;
                break;
            }
        }
        if (p == nullptr || g->space) {
            g = next;
            continue;
        }
        // The core's rows are turned back into image rows to compare them with the child's box.
        const int pTop = p->top + line->bottom, pBottom = p->bottom + line->bottom;
        bool kept = false, any = false;
        int u = INT32_MAX;
        // u becomes the smallest vertical distance to a child sharing columns with g. Sharing even
        // one row with such a child keeps g whatever the distances are.
        auto consider = [&](const CharNode* n) {
            any = true;
            if (std::min(n->top, g->top) - std::max(n->bottom, g->bottom) + 1 > 0) kept = true;
            u = std::min(u, std::max(n->bottom - g->top, g->bottom - n->top));
        };
        auto horizontal = [&](const CharNode* n) {
            return std::min(n->right, g->right) - std::max(n->left, g->left) >= 0;
        };
        // Going back, pass 1 stops at the first sibling that shares no column with g, while pass 0
        // looks past such siblings until one ends th or more to the left. The forward walk stops
        // at the first in both passes.
        for (const CharNode* n = g->prev; n; n = n->prev) {
            if (horizontal(n)) {
                consider(n);
                continue;
            }
            if (pass == 1 || g->left - n->right >= th) break;
        }
        for (const CharNode* n = g->next; n && horizontal(n); n = n->next) consider(n);
        bool release = false;
        if (!kept) {
            const int above = (g->bottom - pTop) * 100, below = (pBottom - g->top) * 100;
            // A child alone in its columns goes only in pass 0, at 95% of th over the core or 30%
            // under it: 38 and 12 rows with th 40.
            if (!any) {
                release = pass == 0 && (above >= 95 * th || below >= 30 * th);
            } else if (pass == 1) {
                release = (g->bottom > pTop && u * 100 >= 33 * th) || (pBottom > g->top && u * 100 >= 30 * th);
            } else {
                // In pass 0 a child with neighbours stays only within those outer limits, and it
                // must also be under 33% of th from the core's top or from its nearest neighbour.
                release = !((above < 33 * th || u * 100 < 33 * th) && above < 95 * th && below < 30 * th);
            }
        }
        if (release) LayoutTree::ReleaseChar(tree, g);
        g = next;
    }
    return true;
}

// Tests only b's bottom and top rows, and only where they fall within a's rows. Any label counts
// as ink, not just a's, and the nearer hit wins: with b starting at column 50 and ink at 44, the
// gap is 5. If nothing is hit, x stays 0 and the gap comes out large.
int ThaiModule::LabelFacingGap(const CharNode* a, const CharNode* b, const uint16_t* labels, int width) {
    int x = 0;
    for (int row : {static_cast<int>(b->bottom), static_cast<int>(b->top)}) {
        if (row < a->bottom || row > a->top) continue;
        for (int c = b->left - 1; c >= a->left && c >= 0; --c)
            if (labels[static_cast<size_t>(row) * width + c] != 0) {
                x = std::max(x, c);
                break;
            }
    }
    return b->left - x - 1;
}

namespace {

// The share of a part's pixels whose up-right neighbour is labelled, less
// those whose down-right one is, in thousandths; -1 when it cannot be
// measured (the part is 2 rows or less, or has no pixel in the rows).
int LeanOf(const CharNode* n, const LabelImage& labels) {
    if (SpanHeight(n) <= 2) return -1;
    int64_t up = 0, down = 0, pixels = 0;
    // The end rows and the last column are skipped, so the diagonal neighbours read below stay
    // inside the box. With 200 pixels, 150 up and 110 down, the result is 200; a positive value
    // means a lean to the right.
    for (int y = n->bottom + 1; y <= n->top - 1; ++y)
        for (int x = n->left; x <= n->right - 1; ++x) {
            if (labels.labels[static_cast<size_t>(y) * labels.width + x] == 0) continue;
            ++pixels;
            up += labels.labels[static_cast<size_t>(y + 1) * labels.width + x + 1] != 0;
            down += labels.labels[static_cast<size_t>(y - 1) * labels.width + x + 1] != 0;
        }
    if (pixels == 0) return -1;
    return static_cast<int>((up - down) * 1000 / pixels);
}

}  // namespace

// Compares each child with the siblings after it and unites pieces by overlap, nearness or
// stacking, then sweeps out small leftovers. It relies on children ordered by their left edge. A
// false return comes from an unmeasurable lean; unions made up to then remain, and the final sweep
// has not run.
bool ThaiModule::MergeComponentParts(ThaiLine& state) {
    CharNode* line = state.line;
    const int tw = std::max<int>(state.width, 1), th = std::max<int>(state.height, 1);
    // One hundredth of a typical glyph's box, at least 3 pixels: 12 for a glyph 30 by 40.
    const int minArea = std::max(3, tw * th / 100);
    if (state.nodeCount >= 3) {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            // A long run of glyphs touching one another is as tall as the
            // text and stays for the touching-glyph split; a rule is flat.
            const bool flat = 2 * SpanHeight(c) < th;
            if ((Width(c) > 7 * tw && flat) || (Width(c) > 2 * tw && Width(c) > 10 * SpanHeight(c)))
                LayoutTree::ReleaseChar(state.tree, c);
            c = next;
        }
    }
    for (CharNode* A = line->firstChild; A; A = A->next) {
        CharNode* B = A->next;
        while (B != nullptr) {
            const int L = std::max(A->left, B->left), R = std::min(A->right, B->right);
            // Children start ever further right, so once one begins more than tw past A's end, no
            // later one can belong to A.
            if (L > R + tw) break;
            const int64_t a = A->pixelCount;
            bool unite = false;
            bool markA = false;
            if (L <= R + 1 && OverlapInHeight(A, B)) {
                // Overlap rule.
                const int J = std::min(Width(A), Width(B)), O = R - L + 1;
                bool keep = true, skip = false;
                // With the narrower part J = 20 wide and widths less than four times apart, an
                // overlap O of 15 passes straight on, 10 goes to the size test below, and 8 is
                // refused (56 < 60). Slanted lines refuse all overlaps that get this far, since
                // neighbouring slanted glyphs share columns anyway.
                if (4 * O < 3 * J && (std::max(Width(A), Width(B)) >= 4 * J || 3 * O < 2 * J) && J >= 3) {
                    if (7 * O < 3 * J || state.slanted)
                        skip = true;
                    else
                        keep = Width(A) < 3 * Width(B) || th < 2 * SpanHeight(B) || th < 4 * (B->bottom - A->bottom);
                }
                // A small low part near A's right end is joined only when the ink facing it is
                // less than a quarter of tw away.
                if (!skip && keep && 28 * Width(B) < 10 * Width(A) && 3 * SpanHeight(B) < th &&
                    4 * std::abs(B->bottom - A->bottom) < th && A->left + tw / 2 < B->left &&
                    A->right - tw / 4 < B->right)
                    keep = 4 * LabelFacingGap(A, B, state.labels->labels, state.labels->width) < tw;
                if (!skip && keep && SpanHeight(A) >= th && SpanHeight(B) >= th &&
                    7 * std::abs(SpanHeight(A) - SpanHeight(B)) < th && 6 * std::abs(Width(A) - Width(B)) < tw) {
                    // Two full-height parts of nearly equal size may be neighbouring slanted
                    // strokes whose columns overlap. They stay apart when both lean by 151
                    // thousandths or more; in other cases the earlier decision stands.
                    const int leanA = LeanOf(A, *state.labels);
                    if (leanA < 0) return false;
                    if (leanA >= 151) {
                        const int leanB = LeanOf(B, *state.labels);
                        if (leanB < 0) return false;
                        keep = leanB <= 150;
                    }
                }
                unite = !skip && keep;
            } else if (L == R + 2 && OverlapInHeight(A, B) &&
                       3 * (std::max(A->top, B->top) - std::min(A->bottom, B->bottom)) <= th) {
                // One blank column lies between the two, and together they are at most a third of
                // th high: pieces of a broken flat mark.
                unite = true;
            } else if (!OverlapInHeight(A, B) && a > minArea &&
                       (B->pixelCount > minArea ||
                        (2 * B->pixelCount > minArea && Width(A) <= 2 * Width(B) && B->right <= A->right))) {
                // Stacking rules.
                CharNode* upper = A->top >= B->top ? A : B;
                CharNode* lower = upper == A ? B : A;
                // G is 0 when the parts share exactly one column, negative when they share more,
                // and positive when they share none.
                const int G = L - R;
                const int largest = std::max(Width(A), Width(B));
                if (G < 0 || (G == 0 && (lower->right <= upper->right || lower->left <= upper->left)) ||
                    (5 * G < tw && state.slanted && lower->right < upper->right && 2 * Width(lower) < tw)) {
                    // The allowed distance shrinks for wide parts, which are more likely glyphs of
                    // their own. With th 40 it is 20 rows, 13 once the larger part is wider than
                    // two thirds of tw, and 10 if the pair also touches the line's top or bottom.
                    int limit = th / 2;
                    if (3 * largest > 2 * tw)
                        limit = upper->top == line->top || lower->bottom == line->bottom ? th / 4 : th / 3;
                    const bool within = (B->left >= A->left && B->right <= A->right) ||
                                        (lower->left - upper->left < tw / 3 && std::abs(A->right - B->right) < tw / 2);
                    if (within) {
                        const int64_t areaA = int64_t{Width(A)} * SpanHeight(A),
                                      areaB = int64_t{Width(B)} * SpanHeight(B);
                        if (upper->bottom - lower->top < limit ||
                            (std::abs(areaB - areaA) < tw * th / 8 && std::abs(A->top - B->top) <= th &&
                             areaA < tw * th / 4 && 3 * largest < 2 * tw))
                            unite = markA = true;
                    }
                    if (!unite) {
                        // O is one less than the number of shared columns, UH the height of the
                        // united pair, and V the row distance from the lower part's top to the
                        // upper part's bottom.
                        const int O = R - L;
                        const int UH = upper->top - lower->bottom + 1;
                        const int V = std::max(A->bottom, B->bottom) - std::min(A->top, B->top);
                        if (10 * UH < 12 * th && 10 * O > 7 * largest && Width(A) > SpanHeight(A) &&
                            Width(B) > SpanHeight(B)) {
                            unite = markA = true;  // a flat pair
                        } else if (10 * UH < 24 * th && V * 100 < 30 * th && SpanHeight(upper) > SpanHeight(lower) &&
                                   10 * SpanHeight(lower) < 8 * th && 10 * O > 5 * Width(lower)) {
                            // A small part under a larger one.
                            const CharNode* C = B->next;
                            // If the next sibling is itself a body above B and shares more columns
                            // with it than A does, B is left for that sibling.
                            const bool nextBody = lower == B && C != nullptr && C->left < B->right &&
                                                  C->bottom > B->top && 10 * SpanHeight(C) > 8 * th &&
                                                  10 * (C->top - B->bottom + 1) < 24 * th && B->right - C->left > O &&
                                                  (C->bottom - B->top) * 100 < 30 * th;
                            if (!nextBody) unite = markA = true;
                        }
                        if (!unite && 10 * UH < 24 * th && V * 100 < 33 * th && 10 * SpanHeight(lower) > 8 * th &&
                            10 * SpanHeight(upper) < 12 * th) {
                            // A mark over a body.
                            if (10 * O > 5 * Width(upper)) {
                                unite = markA = true;
                            } else if (upper == A && A->prev != nullptr) {
                                // The mark may belong to the glyph before it. It goes there when
                                // it shares at least as many columns with P as with B, or four
                                // tenths of its own width.
                                CharNode* P = A->prev;
                                if (A->left < P->right && A->bottom > P->top && 10 * SpanHeight(P) > 8 * th &&
                                    10 * (A->top - P->bottom + 1) < 24 * th && (A->bottom - P->top) * 100 < 33 * th) {
                                    const int D = P->right - A->left;
                                    if (D >= O || 10 * D >= 4 * Width(A)) {
                                        // Uniting releases A, so A must become P before the loop
                                        // goes on. The scan continues for P with the sibling after
                                        // B, and B stays a separate child.
                                        CharNode* after = B->next;
                                        Unite(state, P, A);
                                        A = P;
                                        B = after;
                                        continue;
                                    }
                                }
                            }
                        }
                    }
                }
            }
            if (!unite) {
                B = B->next;
                continue;
            }
            Unite(state, A, B);
            if (markA) A->merged = 1;
            // B is gone, and A's box has grown, so the search restarts right after A: a sibling
            // refused before may fit now.
            B = A->next;
        }
    }
    // Final sweep: small leftovers go unless a neighbour stands beside them.
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        bool release = false;
        if (c->pixelCount <= minArea) {
            release = true;
        } else if (c->pixelCount <= 3 * minArea) {
            // Parts up to three times minArea are dropped when they touch the line's top;
            // elsewhere they stay if the previous or next child shares rows with them. Larger
            // parts are not touched.
            if (c->top == line->top) {
                release = true;
            } else {
                auto besideIt = [&](const CharNode* s) {
                    return s != nullptr && s->bottom < c->top && c->bottom < s->top;
                };
                release = !besideIt(c->prev) && !besideIt(c->next);
            }
        }
        if (release) LayoutTree::ReleaseChar(state.tree, c);
        c = next;
    }
    return true;
}

// Run this after the unions, since a pixel is copied only when it carries its node's own label.
// Returns false for an empty line or at the first box outside the label image; children before
// that one already have their bitmaps.
bool ThaiModule::CutNodeBitmaps(CharNode* line, const LabelImage& labels) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    for (CharNode* c = line->firstChild; c; c = c->next) {
        const int w = Width(c), h = SpanHeight(c);
        if (c->left < 0 || c->bottom < 0 || c->right >= labels.width || c->top >= labels.height) return false;
        // Starts as all paper (255), and only the node's own pixels become ink (0), so a neighbour
        // reaching into the box leaves no trace. Row 0 is the bottom row.
        modules::line_support::NodeBitmap bitmap = NewNodeBitmap(static_cast<size_t>(w) * h, 255);
        for (int y = 0; y < h; ++y) {
            const uint16_t* row = labels.labels + static_cast<size_t>(c->bottom + y) * labels.width + c->left;
            for (int x = 0; x < w; ++x)
                if (static_cast<int32_t>(row[x]) == c->label) bitmap[static_cast<size_t>(y) * w + x] = 0;
        }
        SetNodeBitmap(c, std::move(bitmap));
    }
    return true;
}

}  // namespace engine::thai
