// Touching characters cut apart at columns where the ink thins or its
// vertical extent jumps; and the test whether a line drops towards its end.

#include <algorithm>
#include <cstdlib>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// The leftmost pixel of a byte is its highest bit.
constexpr uint8_t kMasks[8] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

// Rows are padded to whole 32-bit words: a width of 33 takes 8 bytes.
int32_t MonoStride(int32_t width) {
    return ((width + 31) / 32) * 4;
}

// A clear bit is ink. There is no bounds check, so callers must pass coordinates inside the image.
bool Ink(const uint8_t* bits, int32_t stride, int32_t x, int32_t y) {
    return (bits[y * stride + x / 8] & kMasks[x % 8]) == 0;
}

// The box clipped to the image; false when nothing is left.
bool Clip(BoxRect* b, int32_t width, int32_t height) {
    // The box is changed even when the result is false, so callers work on a copy.
    b->left = static_cast<int16_t>(std::max<int32_t>(b->left, 0));
    b->bottom = static_cast<int16_t>(std::max<int32_t>(b->bottom, 0));
    b->right = static_cast<int16_t>(std::min<int32_t>(b->right, width - 1));
    b->top = static_cast<int16_t>(std::min<int32_t>(b->top, height - 1));
    return b->left <= b->right && b->bottom <= b->top;
}

}  // namespace

// Counts are added to what out already holds, so the caller must pass it zeroed, with one entry
// for each column of a box that lies inside the image.
void ColumnInkCounts(const uint8_t* bits, int32_t width, BoxRect box, uint16_t* out) {
    const int32_t stride = MonoStride(width);
    for (int32_t y = box.bottom; y <= box.top; ++y) {
        for (int32_t x = box.left; x <= box.right; ++x) {
            if (Ink(bits, stride, x, y)) ++out[x - box.left];
        }
    }
}

// Stores the distance from the lowest to the highest ink of a column, inner gaps included: ink at
// rows 5 and 9 alone gives 5.
void ColumnInkExtents(const uint8_t* bits, int32_t width, BoxRect box, uint16_t* out) {
    const int32_t stride = MonoStride(width);
    for (int32_t x = box.left; x <= box.right; ++x) {
        int32_t lo = -1, hi = -1;
        for (int32_t y = box.bottom; y <= box.top; ++y) {
            if (Ink(bits, stride, x, y)) {
                lo = y;
                break;
            }
        }
        for (int32_t y = box.top; y >= box.bottom; --y) {
            if (Ink(bits, stride, x, y)) {
                hi = y;
                break;
            }
        }
        const int32_t i = x - box.left;
        if (lo < 0) {
            // A blank column repeats the value before it, so that a gap does not look like a jump
            // in extent.
            out[i] = i > 0 ? out[i - 1] : 0;
        } else {
            out[i] = static_cast<uint16_t>(std::abs(hi - lo + 1));
        }
    }
}

// A box entirely outside the image is left as it was. One without ink shrinks to the single pixel
// at its right and top edges, so the result is not empty.
void ShrinkBoxToInk(const uint8_t* bits, int32_t width, int32_t height, BoxRect* box) {
    BoxRect b = *box;
    if (!Clip(&b, width, height)) return;
    const BoxRect given = b;
    const int32_t stride = MonoStride(width);
    // Tests run over the clipped box as given, not the shrinking one, so trimming one side does
    // not affect the test for another.
    auto blankColumn = [&](int32_t x) {
        for (int32_t y = given.bottom; y <= given.top; ++y) {
            if (Ink(bits, stride, x, y)) return false;
        }
        return true;
    };
    auto blankRow = [&](int32_t y) {
        for (int32_t x = given.left; x <= given.right; ++x) {
            if (Ink(bits, stride, x, y)) return false;
        }
        return true;
    };
    while (b.left < b.right && blankColumn(b.left)) ++b.left;
    while (b.right > b.left && blankColumn(b.right)) --b.right;
    while (b.bottom < b.top && blankRow(b.bottom)) ++b.bottom;
    while (b.top > b.bottom && blankRow(b.top)) --b.top;
    *box = b;
}

// Cuts c in four steps: mark candidate columns, reduce runs of thin ones to one column, drop cuts
// that lie too close together, then insert a node for each piece. c itself stays in the tree as
// the rightmost piece.
bool SplitWideChar(const CGroupingScanEye&, CCNodeTree* tree, LayoutNode* c, const uint8_t* bits, int32_t width,
                   int32_t height, int32_t pitch) {
    BoxRect box = c->box;
    if (box.left > box.right || box.bottom > box.top || !Clip(&box, width, height)) return false;
    const int32_t n = box.right - box.left + 1;
    // Zeroed memory is required here: the counts are added up in place and a mark of 0 means no
    // cut.
    auto* ink = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(uint16_t)));
    auto* extent = static_cast<uint16_t*>(std::calloc(static_cast<size_t>(n) + 1, sizeof(uint16_t)));
    auto* mark = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(n) + 1, 1));
    if (ink == nullptr || extent == nullptr || mark == nullptr) {
        std::free(ink);
        std::free(extent);
        std::free(mark);
        return false;
    }
    ColumnInkCounts(bits, width, box, ink);
    ColumnInkExtents(bits, width, box, extent);
    const int32_t h = box.top - box.bottom + 1;
    // No cut is made within about two thirds of a pitch from either end. With n = 40 and a pitch
    // of 20, m is 13 and columns 13 to 26 are examined.
    const int32_t m = std::max(1, 2 * pitch / 3);
    for (int32_t i = m; i < n - m; ++i) {
        // A jump of more than half the height between adjacent columns is a cut at once. With h =
        // 30 that takes a difference of 16.
        if (4 * std::abs(extent[i] - extent[i + 1]) > 2 * h) {
            mark[i] = 2;
        } else if (4 * ink[i] <= h && extent[i] < h / 3 && std::abs(extent[i] - ink[i]) < ink[i] / 2) {
            // Marks a thin, nearly solid column: with h = 30, 6 ink pixels over an extent of 8
            // qualify. A blank column does not, since its ink of 0 fails the last comparison.
            mark[i] = 1;
        }
    }
    for (int32_t i = 0; i < n;) {
        if (mark[i] != 1) {
            ++i;
            continue;
        }
        // The run may also take in jump columns marked 2. Those keep their mark, while the thin
        // ones give way to the column with the least ink, the first one on a tie.
        int32_t least = i;
        int32_t j = i;
        while (j < n && mark[j] != 0) {
            if (ink[j] < ink[least]) least = j;
            ++j;
        }
        for (int32_t k = i; k < j; ++k) {
            if (mark[k] == 1) mark[k] = 0;
        }
        if (least != 0) mark[least] = 2;
        i = j;
    }
    // r is the last cut kept, with column 0 standing in for the left edge at the start. Of two
    // cuts closer than two thirds of a pitch, the one with less ink survives, and on a tie the
    // earlier.
    int32_t r = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (mark[i] != 2) continue;
        if (3 * (i - r) < 2 * pitch) {
            if (ink[i] < ink[r]) {
                mark[r] = 0;
                r = i;
            } else {
                mark[i] = 0;
            }
        } else {
            r = i;
        }
    }
    int32_t start = box.left;
    for (int32_t i = 0; i < n; ++i) {
        if (mark[i] != 2) continue;
        // The cut column belongs to both pieces: a box starting at 100 with a cut at i = 20 gives
        // a piece 100 to 120, and the next starts at 120.
        BoxRect piece{static_cast<int16_t>(start), box.top, static_cast<int16_t>(box.left + i), box.bottom};
        ShrinkBoxToInk(bits, width, height, &piece);
        // c->prev is read afresh for each piece to keep them in order from left to right. If an
        // insertion fails, start has not moved, so c keeps all the remaining ink.
        if (CCNodeTree::InsertChar(tree, c->parent, c->prev, c, piece, c->boxValue) == nullptr) break;
        start = box.left + i;
    }
    BoxRect rest{static_cast<int16_t>(start), box.top, box.right, box.bottom};
    ShrinkBoxToInk(bits, width, height, &rest);
    c->box = rest;
    std::free(ink);
    std::free(extent);
    std::free(mark);
    return false;
}

bool SplitWideChars(const CGroupingScanEye& g, CCNodeTree* tree, CHDBitmap* image) {
    if (image == nullptr || image->GetBits() == nullptr || image->GetBitCount() != 1) return true;
    const uint8_t* bits = image->GetBits();
    const int32_t W = image->GetWidth(), H = image->GetHeight();
    for (LayoutNode* group = CCNodeTree::FirstGroup(tree); group != nullptr; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
            if (line->child == nullptr) continue;
            // Sorting comes first because the gaps below are measured between list neighbours.
            CCNodeTree::SortChildrenByX(tree, line, 1);
            int32_t sum = 0, count = 0, sumH = 0, all = 0;
            for (const LayoutNode* s = line->child; s != nullptr; s = s->next) {
                if (10 * BoxW(s) < 15 * BoxH(s)) {
                    sum += BoxW(s);
                    ++count;
                }
                sumH += BoxH(s);
                ++all;
            }
            // The typical width is the mean over characters narrower than 1.5 times their height,
            // so that touching ones do not inflate it. If there are none, the mean height stands
            // in.
            const int32_t c = count > 0 ? sum / count : sumH / all;
            if (c <= 0) continue;
            for (LayoutNode* s = line->child; s != nullptr; s = s->next) {
                const int32_t d = BoxW(s);
                auto gapTo = [](const LayoutNode* a, const LayoutNode* b) {
                    const int32_t v = b->box.left - a->box.right;
                    return v < 0 ? 0 : v;
                };
                const int32_t e = s->prev != nullptr ? gapTo(s->prev, s) : 0;
                const int32_t gNext = s->next != nullptr ? gapTo(s, s->next) : 0;
                // Estimates how many characters s holds, rounded to the nearest: with c = 20, a
                // width of 29 gives 1, 30 gives 2 and 50 gives 3. A missing neighbour counts as a
                // gap of 0, so the gap test does not hold back a character at the line's end.
                const auto f = static_cast<uint8_t>((10 * d / c + 5) / 10);
                if (f > 1 && d > 4 * std::min(e, gNext)) SplitWideChar(g, tree, s, bits, W, H, d / f);
            }
        }
    }
    return true;
}

bool LineDropsAtEnd(const CGroupingScanEye&, const LayoutNode* line, const LayoutNode* reference, LineSideStats s,
                    int32_t* out) {
    if (s.height < 21 || s.leftSmallCount + s.rightSmallCount > 5 || 2 * BoxW(reference) < BoxW(line)) return false;
    // About a tenth of the characters at each end is averaged, at least one: 25 characters give 2.
    const int32_t k = s.charCount < 11 ? 1 : s.charCount / 10;
    double first = 0, last = 0;
    int32_t nFirst = 0, nLast = 0, i = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next, ++i) {
        const double cy = (c->box.top + c->box.bottom) / 2;
        if (i < k) {
            first += cy;
            ++nFirst;
        }
        if (i >= s.charCount - k) {
            last += cy;
            ++nLast;
        }
    }
    // Either end can be empty when charCount does not agree with the child list; this avoids
    // dividing by zero.
    if (nFirst == 0 || nLast == 0) return false;
    // y grows upwards, so a drop is a positive difference. For a height of 25 it must be at least
    // 12, and out is written only then.
    if (first / nFirst - last / nLast < s.height / 2) return false;
    *out = static_cast<int32_t>(last / nLast);
    return true;
}

}  // namespace engine
