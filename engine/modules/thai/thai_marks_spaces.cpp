// Thai mark cuts and word spaces: a component that joins two glyphs (a wide
// flat piece over two bodies, or a tall piece that swallowed the right part
// of a lower neighbour) is cut in two before part merging, and after
// recognition the gaps that are wide for the line get space nodes.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

using modules::line_support::NewNodeBitmap;
using modules::line_support::SetNodeBitmap;
using modules::line_support::SpanHeight;
using modules::line_support::Width;

// More than half of th, strictly: with th 40, a span of 21 rows passes and 20 does not.
bool Tall(const CharNode* n, int th) {
    return th < 2 * SpanHeight(n);
}

// One less than the number of shared columns, since right is inclusive: 0..9 and 5..14 give 4 for
// five columns. Callers therefore add 1, or 10 after scaling by ten. Boxes that are apart give a
// negative number.
int Overlap(const CharNode* a, const CharNode* b) {
    return std::min(a->right, b->right) - std::max(a->left, b->left);
}

// Column profiles of a node's pixels in the label image (rows from the
// node's bottom): ink count, span, lowest and highest ink row.
struct Profiles {
    // Indexed by column from the node's left edge. A column without ink holds 0 in all four, so a
    // low or high of 0 means ink in the bottom row only where count is not 0.
    std::vector<int> count, span, low, high;
};

// Counts pixels by label, not by box, so a neighbour whose box overlaps this one adds nothing.
Profiles ColumnProfiles(const CharNode* q, const LabelImage& labels) {
    const int W = Width(q);
    Profiles p;
    p.count.assign(static_cast<size_t>(W), 0);
    p.span.assign(static_cast<size_t>(W), 0);
    p.low.assign(static_cast<size_t>(W), 0);
    p.high.assign(static_cast<size_t>(W), 0);
    for (int x = 0; x < W; ++x) {
        int lo = -1, hi = -1, n = 0;
        for (int y = q->bottom; y <= q->top; ++y)
            if (static_cast<int32_t>(labels.labels[static_cast<size_t>(y) * labels.width + q->left + x]) == q->label) {
                ++n;
                hi = y - q->bottom;
                if (lo < 0) lo = y - q->bottom;
            }
        p.count[static_cast<size_t>(x)] = n;
        p.span[static_cast<size_t>(x)] = lo < 0 ? 0 : hi - lo + 1;
        p.low[static_cast<size_t>(x)] = lo < 0 ? 0 : lo;
        p.high[static_cast<size_t>(x)] = hi < 0 ? 0 : hi;
    }
    return p;
}

uint16_t FirstClass(const CharNode* n) {
    return n->candidateCount > 0 ? n->classes[0] : kNoCodeClass;
}

// Zero means not digit-like for the counts in InsertWordSpaces; the value 2 alone is enough for
// its bar test.
uint8_t DigitShape(const CharNode* n) {
    return OutputClassByte(kClassDigitShapeTable, FirstClass(n));
}

}  // namespace

// Shrinks the top and bottom to the rows that still hold the node's label; the left and right
// edges are not touched. A node with no pixel left keeps its box.
void ThaiModule::FitNodeRows(CharNode* node, const LabelImage& labels) {
    int low = -1, high = -1;
    for (int y = node->bottom; y <= node->top; ++y)
        for (int x = node->left; x <= node->right; ++x)
            if (static_cast<int32_t>(labels.labels[static_cast<size_t>(y) * labels.width + x]) == node->label) {
                high = y;
                if (low < 0) low = y;
                break;
            }
    if (low < 0) return;
    node->bottom = static_cast<int16_t>(low);
    node->top = static_cast<int16_t>(high);
}

// Column c stays with q, and c + 1 up to the right edge go to a new node placed directly after q.
// A c on either edge is refused, and both refusals come before anything is changed.
bool ThaiModule::SplitNodeAtColumn(ThaiLine& state, CharNode* q, int c) {
    if (c <= q->left || c >= q->right) return false;
    LabelImage& labels = *state.labels;
    // Label cells are 16 bits wide; a larger label would wrap in the cast below and merge with
    // another component's.
    if (labels.lastLabel + 1 > 0xFFFF) return false;
    const BoxRect box{q->left, q->top, q->right, q->bottom};
    // The new node starts with q's whole box, so that its rows can be fitted after the pixels have
    // moved.
    CharNode* r = LayoutTree::InsertChar(state.tree, state.line, q, q->next, box, q->value);
    if (r == nullptr) return false;
    r->kind = modules::kCharKind;
    r->label = ++labels.lastLabel;
    // The moved pixels take the new label before the edges change, because the loop still needs
    // q's old right edge. Moving the count along keeps the two pixel counts equal to the old
    // total.
    int32_t moved = 0;
    for (int y = q->bottom; y <= q->top; ++y)
        for (int x = c + 1; x <= q->right; ++x) {
            uint16_t& l = labels.labels[static_cast<size_t>(y) * labels.width + x];
            if (static_cast<int32_t>(l) == q->label) l = static_cast<uint16_t>(r->label), ++moved;
        }
    r->pixelCount = moved;
    q->pixelCount -= moved;
    r->left = static_cast<int16_t>(c + 1);
    q->right = static_cast<int16_t>(c);
    FitNodeRows(r, labels);
    FitNodeRows(q, labels);
    return true;
}

// Marks columns with 2 for a cut and 1 for a merely thin column, reduces them to separate cuts,
// then splits at the one nearest the middle. The result says that the box was large enough to try,
// not that a split was made.
bool ThaiModule::CutAtProfileValley(ThaiLine& state, CharNode* q) {
    const int W = Width(q), H = SpanHeight(q), tw = state.width;
    if (W <= 1 || H <= 1) return false;
    const Profiles p = ColumnProfiles(q, *state.labels);
    std::vector<int> mark(static_cast<size_t>(W), 0);
    // An eighth of the typical width is left out at both ends; with tw 40 the scan starts at
    // column 5.
    for (int x = tw / 8; x < W - 1 && x < W - tw / 8; ++x) {
        const int t = p.span[static_cast<size_t>(x)], u = p.span[static_cast<size_t>(x + 1)];
        const int v = p.count[static_cast<size_t>(x)];
        // Ink fills most of the span: a count of 10 in a span of 14 passes (4 < 5), in a span of
        // 15 it does not. A count of 1 can't pass, as v / 2 is 0, hence the separate v < 3 below.
        const bool solid = std::abs(v - t) < v / 2;
        // The span jumps by more than half the height between two neighbouring columns. The column
        // with less ink is marked, the right one on a tie.
        if (H < 2 * std::abs(u - t) && (solid || v < 3)) {
            const int at = p.count[static_cast<size_t>(x)] < p.count[static_cast<size_t>(x + 1)] ? x : x + 1;
            mark[static_cast<size_t>(at)] = 2;
        } else if ((H >= 4 * v && t < H / 3 && (solid || v < 3)) || (H >= 6 * v && H < 2 * t)) {
            // A thin column has little ink in a short span, or very little ink spread over more
            // than half the height. The test keeps a 2 that the previous column's jump may have
            // put here.
            if (mark[static_cast<size_t>(x)] == 0) mark[static_cast<size_t>(x)] = 1;
        }
    }
    // In each run of marks that begins with a 1, the column of least ink.
    for (int x = std::max(tw / 8, 1); x < W;) {
        if (mark[static_cast<size_t>(x)] == 0) {
            ++x;
            continue;
        }
        const int start = x;
        while (x < W && mark[static_cast<size_t>(x)] != 0) ++x;
        // A run that starts with a 2 already has its cut.
        if (mark[static_cast<size_t>(start)] != 1) continue;
        int best = start;
        // Ties lean towards the middle: with W 20, equal ink at 6 and 7 picks 7, while at 12 and
        // 13 it stays at 12.
        for (int k = start + 1; k < x; ++k)
            if (p.count[static_cast<size_t>(k)] < p.count[static_cast<size_t>(best)] ||
                (p.count[static_cast<size_t>(k)] == p.count[static_cast<size_t>(best)] && 2 * k < W))
                best = k;
        mark[static_cast<size_t>(best)] = 2;
    }
    std::vector<int> cuts;
    for (int x = 0; x < W; ++x) {
        if (mark[static_cast<size_t>(x)] != 2) continue;
        // Cuts closer than a quarter of the typical width compete, and the one with less ink
        // stays. With tw 40, columns 12 and 20 compete, 12 and 22 do not.
        if (!cuts.empty() && 4 * (x - cuts.back()) < tw) {
            const int previous = cuts.back();
            if (previous == 0 || p.count[static_cast<size_t>(x)] < p.count[static_cast<size_t>(previous)])
                cuts.back() = x;
            continue;
        }
        cuts.push_back(x);
    }
    // The middle is the fallback when no cut lies in the middle third; with W 30 that third is
    // columns 10 to 19.
    const int middle = (q->left + q->right) / 2;
    int column = middle;
    int bestDistance = INT32_MAX;
    for (int x : cuts) {
        if (3 * x < W || 3 * x >= 2 * W) continue;
        const int d = std::abs(q->left + x - middle);
        if (d < bestDistance) bestDistance = d, column = q->left + x;
    }
    SplitNodeAtColumn(state, q, column);
    return true;
}

// Looks for the seam between q's stem and the swallowed part of r in q's lower and upper edges.
// Without a seam close to r's right edge, the cut falls on that edge itself.
bool ThaiModule::CutUnderNeighbour(ThaiLine& state, CharNode* q, const CharNode* r) {
    const int W = Width(q), H = SpanHeight(q);
    if (W <= 1 || H <= 1) return false;
    const Profiles p = ColumnProfiles(q, *state.labels);
    auto C = [&](int x) { return p.count[static_cast<size_t>(x)]; };
    auto F = [&](int x) { return p.low[static_cast<size_t>(x)]; };
    auto T = [&](int x) { return p.high[static_cast<size_t>(x)]; };
    auto E = [&](int x) { return p.span[static_cast<size_t>(x)]; };
    // Ends at the left edge of the rightmost dense stem in the right half, or at W / 2 if there is
    // none. With H 50 a column needs 21 ink pixels to start the stem and 20 to extend it.
    int i0 = W / 2;
    for (int x = W - 1; x > W / 2; --x) {
        if (10 * C(x) <= 4 * H) continue;
        i0 = x;
        while (i0 - 1 > 0 && 10 * C(i0 - 1) >= 4 * H) --i0;
        break;
    }
    int candidate = -1;
    // Starts a little left of the stem: W 60 and i0 45 give 42. The s >= 2 test keeps the reads at
    // x - 1 inside the profiles.
    const int s = i0 - (W - i0) / 5;
    if (i0 < W && s >= 2) {
        int k = -1;
        for (int x = s; x >= 2 && candidate < 0; --x) {
            // k is the foot on the right: the lower edge is already above half the height and
            // still rises to the left.
            if (k < 0) {
                if (H < 2 * F(x) && F(x) < F(x - 1)) k = x;
                continue;
            }
            // Goes on left until the lower edge falls again, so x is a peak of that edge.
            if (F(x - 1) >= F(x)) continue;
            // After a rise of less than 3 rows, the foot slides right for as long as the edge does
            // not rise, to give the peak its full depth.
            if (F(x) - F(k) < 3)
                while (k + 1 <= i0 && k + 1 < W && F(k + 1) <= F(k)) ++k;
            // j is the foot on the left, where the edge turns up again, or column 1 if it does
            // not.
            int j = 1;
            for (int y = x - 1; y >= 1; --y)
                if (F(y - 1) > F(y)) {
                    j = y;
                    break;
                }
            // The peak must stand at least 3 rows above both feet: 34 between 30 and 31 passes.
            // The cut then moves left to a column where the upper edge drops and the span more
            // than halves, if one comes before the upper edge rises.
            if (F(x) - F(k) > 2 && F(x) - F(j) > 2) {
                candidate = x;
                for (int l = x; l > x / 2 && l >= 1; --l) {
                    if (T(l) < T(l - 1)) break;
                    if (T(l) - T(l - 1) > 2 && 2 * E(l - 1) < E(l)) candidate = l;
                }
            }
        }
        // Without a peak, a drop of 3 rows or more in the upper edge serves. Later drops to the
        // left replace earlier ones until the edge rises.
        if (candidate < 0) {
            for (int l = s; l >= 2; --l) {
                if (T(l) - T(l - 1) >= 3)
                    candidate = l;
                else if (candidate >= 0 && T(l) < T(l - 1))
                    break;
            }
        }
    }
    int column = r->right;
    if (candidate > 0) {
        const int marked = q->left + candidate - 1;
        // The seam must lie within a fifth of r's width from its right edge: for a width of 40, at
        // most 7 columns away.
        if (5 * std::abs(marked - r->right) < Width(r)) column = marked;
    }
    SplitNodeAtColumn(state, q, column);
    return true;
}

// Rewrites labels in the label image, so it has to run before the node bitmaps are cut, after
// which the pipeline lets go of that image.
bool ThaiModule::CutMarksFromGlyphs(ThaiLine& state) {
    const int th = state.height;
    for (CharNode* q = state.line->firstChild; q;) {
        // Taken before any cut, so the new right half is not examined again in this pass.
        CharNode* next = q->next;
        // The nearest earlier node that is tall or ends more than th to the left. The second kind
        // just stops the search; its overlap with q is negative and fails the tests below.
        const CharNode* p3 = nullptr;
        for (const CharNode* n = q->prev; n; n = n->prev)
            if (Tall(n, th) || n->right < q->left - th) {
                p3 = n;
                break;
            }
        auto rightBody = [&](const CharNode* from) -> const CharNode* {
            for (const CharNode* n = from; n; n = n->next)
                if (Tall(n, th) || n->left > q->right) return n;
            return nullptr;
        };
        const CharNode* p4 = nullptr;
        // Sharing a tenth of p3's width is enough to keep it as the left body. Otherwise a tall
        // node below q that starts in q's first fifth takes its place, as it can follow q in the
        // list.
        if ((p3 != nullptr && 10 * Overlap(q, p3) + 10 >= Width(p3)) || next == nullptr) {
            p4 = rightBody(next);
        } else if (next->top < q->bottom && Tall(next, th) && next->left < q->left + Width(q) / 5) {
            p3 = next;
            p4 = rightBody(next->next);
        } else {
            p4 = rightBody(next);
        }
        bool cut = false;
        if (p3 != nullptr && p4 != nullptr && p3->top < q->bottom && p4->top + p4->bottom < 2 * q->bottom &&
            Width(q) > 2 * SpanHeight(q) && ((Width(q) > Width(p3) && Width(q) > Width(p4)) || Width(q) > th)) {
            // Ten times the shared columns, to be compared with 30 percent of a body's width: a
            // body 30 wide needs 10 columns. Where one body is wider than th, th stands in for its
            // width.
            const int u = 10 * Overlap(q, p3) + 10, v = 10 * (Overlap(q, p4) + 1);
            if ((u > 3 * Width(p3) && v > 3 * Width(p4)) || (u > 3 * Width(p3) && Width(p4) > th && v > 3 * th) ||
                (Width(p3) > th && u > 3 * th && v > 3 * Width(p4))) {
                CutAtProfileValley(state, q);
                cut = true;
            }
        }
        // A piece over one and a half times th, not yet cut, may hold part of a lower neighbour:
        // one whose top is well below q's, that ends inside q and shares enough columns and rows
        // with it.
        if (!cut && 10 * SpanHeight(q) > 15 * th) {
            auto qualifies = [&](const CharNode* r) {
                return Tall(r, th) && 10 * (q->top - r->top) > 4 * th && r->right < q->right &&
                       10 * (r->right - std::max(r->left, q->left)) + 10 > 4 * Width(r) &&
                       2 * (std::min(q->top, r->top) - std::max(q->bottom, r->bottom)) + 2 > th;
            };
            const CharNode* r = nullptr;
            // Earlier nodes are tried first; the forward search runs only if none qualifies.
            for (const CharNode* n = q->prev; n && r == nullptr; n = n->prev) {
                if (n->right < q->left - th) break;
                if (qualifies(n)) r = n;
            }
            for (const CharNode* n = next; n && r == nullptr; n = n->next) {
                if (n->left > q->right) break;
                if (qualifies(n)) r = n;
            }
            if (r != nullptr) CutUnderNeighbour(state, q, r);
        }
        q = next;
    }
    return true;
}

// Measures the line's gaps, derives two limits from them and walks the children. Gaps above both u
// and o get a space; those above u but not above o must pass further tests. An empty line succeeds
// without setting the threshold.
bool ThaiModule::InsertWordSpaces(CharNode* line, LayoutTree* tree, int tw, bool stroke, int* threshold) {
    if (line == nullptr || line->firstChild == nullptr) return true;
    const int lineWidth = line->right - line->left + 1;
    if (lineWidth <= 0) return true;
    std::vector<int> cover(static_cast<size_t>(lineWidth), 0);
    // Leaves out the node's right column, so a run counts one more than the blank columns: 0..9
    // and 13..20 give 4. The walk below measures g the same way.
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (c->left >= line->left && c->right <= line->right)
            for (int x = c->left; x < c->right; ++x) ++cover[static_cast<size_t>(x - line->left)];
    std::vector<int> gaps;
    {
        // The margin before the first ink is skipped, and a run at the line's end is not stored,
        // as no ink closes it.
        int x = 0;
        while (x < lineWidth && cover[static_cast<size_t>(x)] == 0) ++x;
        int run = 0;
        for (; x < lineWidth; ++x) {
            if (cover[static_cast<size_t>(x)] == 0) {
                ++run;
            } else if (run > 0) {
                if (gaps.size() < 256) gaps.push_back(run);
                run = 0;
            }
        }
    }
    int64_t total = 0;
    for (int g : gaps) total += g;
    const int f = gaps.empty() ? 0 : static_cast<int>(total / static_cast<int64_t>(gaps.size()));
    // 1.7 times the mean gap, rounded, but at least 0.3 of the typical width: a mean of 10 gives
    // 17; a mean of 5 with tw 40 gives 12.
    int o = (17 * f + 5) / 10;
    if (10 * o < 3 * tw) o = 3 * tw / 10;
    int u = o;
    if (!gaps.empty()) {
        int64_t smallSum = 0, smallCount = 0, largeSum = 0, largeCount = 0;
        for (int g : gaps) {
            const int stored = g % 256;
            if (stored <= o)
                smallSum += stored, ++smallCount;
            else if (stored <= 3 * tw)
                largeSum += std::min(stored, tw), ++largeCount;
        }
        // The 1 added keeps vs above 0 whenever there are small gaps, so 0 means none.
        const int vs = smallCount ? static_cast<int>(smallSum / smallCount) + 1 : 0;
        const int wl = largeCount ? static_cast<int>(largeSum / largeCount) : 0;
        if (vs != 0 && wl != 0) {
            const int half = (vs + wl) / 2;
            // The midpoint held between 2.2 and 3 times vs: vs 5 and wl 30 give a midpoint of 17,
            // so u is 15. With tw 40 and two large gaps, A is 22 and o becomes 20.
            u = 3 * vs < half ? 3 * vs : 10 * half < 22 * vs ? 22 * vs / 10 : half;
            const int A = largeCount >= 2 ? (vs + 2 * wl) / 3 + 1 : 3 * vs;
            o = 2 * A < tw ? tw / 2 : std::max(2 * vs, std::min(A, 4 * vs));
        }
    }
    const uint16_t dot = ClassOfCode('.'), apostrophe = ClassOfCode('\''), comma = ClassOfCode(',');
    const uint16_t maiyamok = ClassOfCode(0x0E46), saraE = ClassOfCode(0x0E40);
    const uint16_t seven = ClassOfCode('7'), capitalJ = ClassOfCode('J');
    // A narrow upright stroke that may be a digit 1 or similar; its wide side gaps should not
    // break a number.
    auto isBar = [&](const CharNode* n) {
        if (!(Width(n) < tw && SpanHeight(n) > tw)) return false;
        const uint16_t cls = FirstClass(n);
        if (DigitShape(n) == 2) return true;
        return (cls == seven || cls == saraE || (stroke && cls == capitalJ)) && 3 * Width(n) < SpanHeight(n);
    };
    CharNode* lastSpace = nullptr;
    CharNode* afterSpace = line->firstChild;  // the first child since the last space
    int n = 0, d = 0;
    int rightmost = INT32_MIN;
    for (CharNode* p = line->firstChild; p;) {
        CharNode* s = p->prev;
        // Measured from the furthest right edge so far, not from s, which may end under a wider
        // earlier node. The first child gets 0 without subtracting from INT32_MIN.
        const int g = s == nullptr ? 0 : std::max(0, p->left - rightmost);
        ++n;
        if (FirstClass(p) < kOutputClassCount && DigitShape(p) != 0) ++d;
        // "..." stays together.
        if (p->next && p->next->next && FirstClass(p) == dot && FirstClass(p->next) == dot &&
            FirstClass(p->next->next) == dot) {
            // Skips all three dots, so no space goes before or between them, and the counts
            // restart behind them.
            CharNode* last = p->next->next;
            rightmost = std::max<int>({rightmost, p->right, p->next->right, last->right});
            p = last->next;
            n = d = 0;
            afterSpace = p;
            continue;
        }
        bool consider = false;
        if (s != nullptr) {
            consider = g > u || (FirstClass(p) == maiyamok && 18 * f < 10 * g &&
                                 (p->next == nullptr || p->next->left - p->right > o));
        }
        if (consider && g <= o) {
            const bool bs = isBar(s) && (DigitShape(p) != 0 || (p->distances[0] > 1900 && d >= n / 2));
            const bool bp = isBar(p) && (DigitShape(s) != 0 || (s->distances[0] > 2100 && d >= n / 2));
            // A single glyph since the last space gets a second one only if this gap is wider than
            // that space.
            if (s == afterSpace) {
                if (lastSpace == nullptr || Width(lastSpace) >= g || bs || bp) consider = false;
            } else if (bs || bp) {
                consider = false;
            }
            if (p->next == nullptr && FirstClass(p) != maiyamok) consider = false;
            if (10 * g < 6 * o) consider = false;
            const uint16_t sc = FirstClass(s);
            if ((sc == apostrophe || sc == comma || sc == dot) && 10 * SpanHeight(s) < 7 * tw) consider = false;
        }
        if (consider) {
            const BoxRect box{static_cast<int16_t>(rightmost + 1), p->top, static_cast<int16_t>(p->left - 1),
                              p->bottom};
            CharNode* space = LayoutTree::InsertChar(tree, line, s, p, box, p->value);
            if (space == nullptr) break;
            space->kind = modules::kCharKind;
            space->space = 1;
            space->candidateCount = 1;
            space->classes[0] = modules::kSpaceCode;
            space->distances[0] = 1;
            SetNodeBitmap(
                space,
                NewNodeBitmap(static_cast<size_t>(std::max(1, Width(space))) * std::max(1, SpanHeight(space)), 255));
            // The lone glyph s was nearer to the word on its left, so the narrower space before it
            // is removed and s rejoins that word.
            if (lastSpace != nullptr && s == afterSpace && Width(lastSpace) <= o && FirstClass(s) != maiyamok)
                LayoutTree::ReleaseChar(tree, lastSpace);
            lastSpace = space;
            afterSpace = p;
            n = 1;
            d = FirstClass(p) < kOutputClassCount && DigitShape(p) != 0 ? 1 : 0;
        }
        rightmost = std::max<int>(rightmost, p->right);
        p = p->next;
    }
    if (threshold != nullptr) *threshold = u;
    return true;
}

}  // namespace engine::thai
