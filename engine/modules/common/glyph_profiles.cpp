// Projection profiles, cut columns, slant correction and the bitmaps of
// glyph pieces and unions.
#include "modules/common/glyph_profiles.h"
#include "base/memory_shortage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace engine::modules {

using namespace line_support;

namespace {

// Rows and columns are not range-checked, so callers must keep x below `width` and y below the
// height. The cast makes the row offset a size_t product, which cannot overflow an int on a large
// bitmap.
inline bool Ink(const uint8_t* bitmap, int width, int x, int y) {
    return bitmap[static_cast<size_t>(y) * width + x] == 0;
}

// Null means no allocator is installed, and trial bitmaps then come from NewNodeBitmap.
TrialBitmapAllocator g_trialAllocator = nullptr;

// A trial bitmap of `bytes` bytes (at least one), every byte `fill`.
NodeBitmap NewTrialBitmap(size_t bytes, uint8_t fill) {
    if (g_trialAllocator == nullptr) return NewNodeBitmap(bytes, fill);
    // A request for zero bytes may rightly yield null, so at least one byte is asked for and a
    // null result can only mean a shortage.
    auto* p = static_cast<uint8_t*>(g_trialAllocator(bytes == 0 ? 1 : bytes));
    if (p == nullptr) throw std::bad_alloc();
    std::memset(p, fill, bytes);
    // The NodeBitmap takes ownership here, so an installed allocator must hand out memory that its
    // deleter can release.
    return NodeBitmap(p);
}

}  // namespace

TrialBitmapAllocator SetTrialBitmapAllocator(TrialBitmapAllocator allocator) {
    const TrialBitmapAllocator previous = g_trialAllocator;
    g_trialAllocator = allocator;
    return previous;
}

// Row 0 is the bottom, so the scan starts at row height - 1 and goes down to the first ink. With
// height 10 and the highest ink in row 7, the margin is 10 - 1 - 7 = 2.
void TopMarginProfile(const uint8_t* bitmap, int width, int height, uint16_t* out) {
    for (int x = 0; x < width; ++x) {
        out[x] = static_cast<uint16_t>(height);
        for (int y = height - 1; y >= 0; --y)
            if (Ink(bitmap, width, x, y)) {
                out[x] = static_cast<uint16_t>(height - 1 - y);
                break;
            }
    }
}

// Because rows count upward from the bottom, the index of the first ink row is also the number of
// paper rows below it.
void BottomMarginProfile(const uint8_t* bitmap, int width, int height, uint16_t* out) {
    for (int x = 0; x < width; ++x) {
        out[x] = static_cast<uint16_t>(height);
        for (int y = 0; y < height; ++y)
            if (Ink(bitmap, width, x, y)) {
                out[x] = static_cast<uint16_t>(y);
                break;
            }
    }
}

// The counts are added to, so a caller that wants this bitmap alone must zero the array first, as
// StemPitch does with its column counts.
void RowInkCounts(const uint8_t* bitmap, int width, int height, uint16_t* inout) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Ink(bitmap, width, x, y)) ++inout[y];
}

void ColumnInkCounts(const uint8_t* bitmap, int width, int height, uint16_t* inout) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (Ink(bitmap, width, x, y)) ++inout[x];
}

// Gaps inside the row count as part of the span: ink at columns 2 and 7 alone gives 6, where
// RowInkCounts would add 2.
void RowInkSpans(const uint8_t* bitmap, int width, int height, uint16_t* out) {
    for (int y = 0; y < height; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (Ink(bitmap, width, x, y)) {
                if (first < 0) first = x;
                last = x;
            }
        out[y] = static_cast<uint16_t>(first < 0 ? 0 : last - first + 1);
    }
}

// FindCutColumns compares this span with the column's ink count: nearly equal values mean one
// solid stroke, a much larger span means strokes far apart.
void ColumnInkSpans(const uint8_t* bitmap, int width, int height, uint16_t* out) {
    for (int x = 0; x < width; ++x) {
        int first = -1, last = -1;
        for (int y = 0; y < height; ++y)
            if (Ink(bitmap, width, x, y)) {
                if (first < 0) first = y;
                last = y;
            }
        out[x] = static_cast<uint16_t>(first < 0 ? 0 : last - first + 1);
    }
}

// Works in three steps on one mark per column: 1 is a thin column, 2 a cut. Columns are marked
// first, then runs of thin ones are reduced to a pick, then cuts too close together are thinned
// out. `ink` and `span` must hold a value for each column of the node.
int FindCutColumns(uint16_t* cuts, const CharNode* node, int W, const uint16_t* ink, const uint16_t* span, bool wide) {
    // A box of a single column or row is turned away here too, since left equals right or bottom
    // equals top.
    if (node->left >= node->right || node->bottom >= node->top) return 0;
    const int n = Width(node), h = Height(node);
    const int g = wide ? W >> 2 : W >> 1;
    std::vector<uint8_t> mark(static_cast<size_t>(n), 0);
    // The first g columns and the last g are left out as margins. The separate bound n - 1 is
    // needed because the body reads column i + 1, even when g is 0.
    for (int i = g; i < n - 1 && i < n - g; ++i) {
        // Solid means that gaps make up less than half the ink count, or that there is hardly any
        // ink. With 10 ink pixels a span of 14 is solid, a span of 15 is not.
        const bool solid = std::abs(span[i] - ink[i]) < ink[i] / 2 || ink[i] <= 2;
        // A span that changes by more than half the height between two columns marks the edge of a
        // tall stroke. The cut goes to the column with less ink, and to the right one on a tie.
        if (2 * std::abs(span[i] - span[i + 1]) > h && solid) {
            // Two kinds of column are thin. For h = 30 they are a short solid joint (ink at most
            // 7, span below 10), or a few pixels far apart, such as a top and a bottom stroke (ink
            // at most 5, span above 15).
            mark[ink[i] < ink[i + 1] ? i : i + 1] = 2;
        } else if ((4 * ink[i] <= h && span[i] < h / 3 && solid) || (6 * ink[i] <= h && 2 * span[i] > h)) {
            mark[i] = 1;
        }
    }
    // One cut per run of thin columns, at its thinnest column.
    for (int i = std::max(g, 0); i < n;) {
        if (mark[i] != 1) {
            ++i;
            continue;
        }
        int pick = i;
        int j = i;
        // The run also takes in columns already marked 2, so a cut found at a span jump does not
        // end it.
        for (; j < n && mark[j] != 0; ++j) {
            // On equal ink the pick moves right only while in the left half, which draws it toward
            // the middle. In a glyph of 20 columns, a run 7 to 12 of equal ink is cut at 9.
            if (ink[j] < ink[pick] || (ink[j] == ink[pick] && j != pick && 2 * j < n)) pick = j;
        }
        // A cut at column 0 would leave nothing on its left, so it is not made.
        if (pick != 0) mark[pick] = 2;
        i = j;
    }
    // Cuts closer than a quarter of W: the thinner stays, the earlier on a tie.
    int previous = 0;
    for (int x = 0; x < n; ++x) {
        if (mark[x] != 2) continue;
        // `previous` is 0 until a cut has been kept, so a first cut near the left edge passes this
        // test but is not dropped. With W = 40, cuts at 20 and 28 are too close, since 4 * 8 is
        // below 40.
        if (4 * (x - previous) < W) {
            if (previous != 0 && ink[x] >= ink[previous]) {
                mark[x] = 0;
                continue;
            }
            mark[previous] = 0;
        }
        previous = x;
    }
    int count = 0;
    // Ascending order comes from the scan. The caller's array needs room for kMaxCutColumns
    // entries, and cuts beyond that are left out.
    for (int x = 0; x < n && count < kMaxCutColumns; ++x)
        if (mark[x] == 2) cuts[count++] = static_cast<uint16_t>(x);
    return count;
}

int StemPitch(const uint8_t* bitmap, int width, int height) {
    if (bitmap == nullptr || width <= 0 || height <= 0) return 0;
    std::vector<uint16_t> ink;
    // A shortage of memory gives the same 0 as a glyph without two stems, so callers need no
    // separate case.
    if (!EndsOnMemoryShortage([&] { ink.assign(static_cast<size_t>(width), 0); })) return 0;
    ColumnInkCounts(bitmap, width, height, ink.data());
    // The floor of 2 keeps a very low glyph from having a single pixel count as a stem. For height
    // 30 the limit is 20 ink pixels.
    const int tall = std::max(2 * height / 3, 2);
    int first = -1, last = -1, runStart = -1;
    // The loop runs one step past the last column, where `stem` is false, so that a stem touching
    // the right edge is closed as well.
    for (int x = 0; x <= width; ++x) {
        const bool stem = x < width && ink[static_cast<size_t>(x)] >= tall;
        if (stem && runStart < 0) runStart = x;
        if (stem || runStart < 0) continue;
        // Doubling keeps half columns exact. A run over columns 3 to 5 closes at x = 6 and gives 3
        // + 6 - 1 = 8, twice the centre 4.
        const int centre2 = runStart + x - 1;  // twice the run's centre
        if (first < 0) first = centre2;
        last = centre2;
        runStart = -1;
    }
    // The added 1 rounds a half up: stems at 3 to 5 and 12 to 15 give 8 and 27, so (27 - 8 + 1) /
    // 2 = 10 for a distance of 9.5. Separate runs cannot share a centre, so equal values mean one
    // stem.
    return first < 0 || last == first ? 0 : (last - first + 1) / 2;
}

int UpperHalfStemWidth(const uint8_t* bitmap, int width, int height) {
    int stem = 0;
    // With an odd height the middle row belongs to the upper half: height 7 looks at rows 3 to 6.
    for (int y = height / 2; y < height; ++y) {
        const uint8_t* row = bitmap + static_cast<size_t>(y) * width;
        int first = -1, last = -1;
        for (int x = 0; x < width; ++x)
            if (row[x] == 0) last = x, first = first < 0 ? x : first;
        if (first >= 0) stem = std::max(stem, last - first + 1);
    }
    return stem;
}

int32_t CountInk(const uint8_t* bitmap, int width, int height) {
    if (bitmap == nullptr) return 0;
    const size_t n = static_cast<size_t>(width) * height;
    return static_cast<int32_t>(std::count(bitmap, bitmap + n, uint8_t{0}));
}

bool SmallLetterBand(const CharNode* line, const char* letters, int* top, int* foot) {
    std::vector<int> tops, feet;
    for (const CharNode* n = line->firstChild; n != nullptr; n = n->next)
        if (!n->space && CodeIn(n->classes[0], letters)) {
            tops.push_back(n->top);
            feet.push_back(n->bottom);
        }
    // Leaves `top` and `foot` unwritten, unlike the empty-band case at the end, which returns
    // false after writing them.
    if (tops.size() < 3) return false;
    const auto middle = static_cast<std::ptrdiff_t>(tops.size() / 2);
    // The two medians are taken independently and may come from different glyphs. They keep one
    // misread or displaced glyph from moving the band, and with an even number the upper of the
    // two middle values is used.
    std::nth_element(tops.begin(), tops.begin() + middle, tops.end());
    std::nth_element(feet.begin(), feet.begin() + middle, feet.end());
    *top = tops[tops.size() / 2];
    *foot = feet[feet.size() / 2];
    return *top > *foot;
}

// Each unlabelled ink pixel met in row order seeds a flood fill that uses its own stack, so a
// large piece cannot exhaust the call stack.
std::vector<InkPiece> LabelInkPieces(const uint8_t* bitmap, int width, int height, int fromRow,
                                     std::vector<int32_t>* label) {
    label->assign(static_cast<size_t>(width) * height, -1);
    std::vector<InkPiece> pieces;
    std::vector<int32_t> stack;
    for (int start = std::max(fromRow, 0) * width; start < width * height; ++start) {
        if (bitmap[start] != 0 || (*label)[start] >= 0) continue;
        const auto id = static_cast<int32_t>(pieces.size());
        pieces.push_back({start % width, start % width, start / width, start / width, 0});
        // The reference stays valid through the fill because `pieces` grows only at the next seed.
        InkPiece& piece = pieces.back();
        (*label)[start] = id;
        stack.assign(1, start);
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            ++piece.pixels;
            const int x = at % width, y = at / width;
            piece.left = std::min(piece.left, x), piece.right = std::max(piece.right, x);
            piece.bottom = std::min(piece.bottom, y), piece.top = std::max(piece.top, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    // Ink below `fromRow` is not followed, so parts that join only down there come
                    // out as separate pieces.
                    if (nx < 0 || ny < fromRow || nx >= width || ny >= height) continue;
                    const int n = ny * width + nx;
                    // A pixel is labelled when it is pushed, not when it is popped, so it enters
                    // the stack once and is counted once.
                    if (bitmap[n] == 0 && (*label)[n] < 0) {
                        (*label)[n] = id;
                        stack.push_back(n);
                    }
                }
        }
    }
    return pieces;
}

// The mask has nonzero for ink, the reverse of the node bitmaps. Paper spreads over four
// neighbours only, so a diagonal chain of ink pixels is enough to close a hole.
std::vector<PaperHole> FindPaperHoles(const uint8_t* ink, int width, int height) {
    const int w = width, h = height;
    // 0 paper not yet reached, 1 ink, 2 paper reached from the border, 3 a
    // hole taken.
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h);
    for (size_t k = 0; k < seen.size(); ++k) seen[k] = ink[k] != 0 ? 1 : 0;
    std::vector<int> stack;
    const auto fill = [&](int start, uint8_t mark, PaperHole* hole) {
        stack.assign(1, start);
        seen[static_cast<size_t>(start)] = mark;
        while (!stack.empty()) {
            const int at = stack.back();
            stack.pop_back();
            const int x = at % w, y = at / w;
            if (hole != nullptr) {
                hole->top = std::min(hole->top, y), hole->left = std::min(hole->left, x);
                hole->right = std::max(hole->right, x), hole->bottom = std::max(hole->bottom, y);
                ++hole->pixels;
            }
            // The tests on x keep a step left or right from wrapping into the neighbouring row; -1
            // stands for a cell outside the mask.
            const int around[4] = {x > 0 ? at - 1 : -1, x + 1 < w ? at + 1 : -1, y > 0 ? at - w : -1,
                                   y + 1 < h ? at + w : -1};
            for (const int k : around) {
                if (k < 0 || seen[static_cast<size_t>(k)] != 0) continue;
                seen[static_cast<size_t>(k)] = mark;
                stack.push_back(k);
            }
        }
    };
    // The outer paper must be filled before the search for holes: whatever is still 0 afterwards
    // has no way to the border.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x == 0 || y == 0 || x == w - 1 || y == h - 1) && seen[static_cast<size_t>(y) * w + x] == 0)
                fill(y * w + x, 2, nullptr);
    std::vector<PaperHole> holes;
    for (int k = 0; k < w * h; ++k)
        if (seen[static_cast<size_t>(k)] == 0) {
            // The box starts inside out (top = h, left = w, right = bottom = -1), so the first
            // cell filled sets all four sides.
            holes.push_back({h, w, -1, -1, 0});
            fill(k, 3, &holes.back());
        }
    return holes;
}

// Shifts each row right in proportion to its distance below the top row, then trims the result.
// Whichever way it ends, the node's bitmap and box agree in width.
bool DeslantGlyph(CharNode* node) {
    constexpr int64_t kTan15 = 17560;  // tan 15 degrees in 16.16
    if (node->bitmap == nullptr) return true;
    const int w0 = Width(node), h = Height(node);
    // The sheared bitmap is one column wider than the shear itself needs:
    // every ink pixel becomes two pixels wide, and without that column the
    // rightmost ink of the lowest rows would be lost.
    const int s = static_cast<int>((static_cast<int64_t>(h - 1) * kTan15) >> 16) + 1;
    const int g = w0 + s;
    // The widened box must fit the coordinate range even if it is trimmed later, because the
    // untrimmed bitmap may be the one kept. The node is unchanged at this point.
    if (node->right + s > kMaxBoxCoordinate) return false;
    NodeBitmap sheared;
    // Without memory the node keeps its bitmap and box.
    if (!EndsOnMemoryShortage([&] { sheared = NewNodeBitmap(static_cast<size_t>(g) * h, 255); })) return false;
    const uint8_t* B = node->bitmap;
    for (int i = 0; i < h; ++i) {
        // The top row, i = h - 1, does not move and row 0 moves furthest. With h = 31 the bottom
        // row shifts by 30 * 17560 >> 16 = 8 columns, and s is 9.
        const int64_t o = static_cast<int64_t>(h - 1 - i) * kTan15;
        uint8_t* row = sheared.get() + static_cast<size_t>(i) * g;
        for (int x = 0; x < w0; ++x) {
            if (B[static_cast<size_t>(i) * w0 + x] != 0) continue;
            const int64_t at = o + (static_cast<int64_t>(x) << 16);
            // Keeps c at g - 2 or less, so that the second pixel at c + 1 stays inside the row.
            if (at < 0 || at >= (static_cast<int64_t>(g - 1) << 16)) continue;
            const int c = static_cast<int>(o >> 16) + x;
            row[c] = 0;
            row[c + 1] = 0;
        }
    }
    int a = g, z = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < g; ++x)
            if (sheared[static_cast<size_t>(y) * g + x] == 0) {
                a = std::min(a, x);
                z = std::max(z, x);
            }
    bool ok = true;
    // With no columns to trim, or no ink to trim to, the sheared bitmap is used as it is and the
    // box grows by s to its width g.
    if (z <= a || (a == 0 && z == g - 1)) {
        SetNodeBitmap(node, std::move(sheared));
        node->right = static_cast<int16_t>(node->right + s);
    } else {
        const int kept = z - a + 1;
        // The allocation comes before the node is touched, so a shortage leaves `sheared` intact
        // for the fallback below. With ink in columns 3 to 25, 23 columns are kept and right
        // becomes left + 22.
        const bool trimmedCopy = EndsOnMemoryShortage([&] {
            NodeBitmap trimmed = NewNodeBitmap(static_cast<size_t>(kept) * h, 255);
            for (int y = 0; y < h; ++y)
                std::memcpy(trimmed.get() + static_cast<size_t>(y) * kept,
                            sheared.get() + static_cast<size_t>(y) * g + a, static_cast<size_t>(kept));
            SetNodeBitmap(node, std::move(trimmed));
            node->right = static_cast<int16_t>(node->left + (z - a));
        });
        if (!trimmedCopy) {
            // Without memory for the trimmed copy the sheared bitmap stays,
            // with the box grown to match it.
            SetNodeBitmap(node, std::move(sheared));
            node->right = static_cast<int16_t>(node->right + s);
            // The glyph has been sheared all the same; false reports only that the trim could not
            // be done.
            ok = false;
        }
    }
    // The shear writes two pixels for each ink pixel, so the old count no longer holds.
    node->pixelCount = CountInk(node->bitmap, Width(node), Height(node));
    return ok;
}

namespace {

// Paper over the stubs of a neighbour that a cut left in a piece: parts of
// the piece's ink, 8-connected within the piece, that reach a cut edge and
// are less than a third of the piece's largest part. `cutLeft` and
// `cutRight` say which edges are cuts (the node's own edges are not).
void DropCutStubs(uint8_t* bits, int w, int h, bool cutLeft, bool cutRight) {
    if (!cutLeft && !cutRight) return;
    std::vector<int32_t> label;
    const std::vector<InkPiece> pieces = LabelInkPieces(bits, w, h, 0, &label);
    // A single piece is the glyph itself, however it touches the cut.
    if (pieces.size() < 2) return;
    int32_t largest = 0;
    for (const InkPiece& piece : pieces) largest = std::max(largest, piece.pixels);
    for (int i = 0; i < w * h; ++i) {
        if (label[i] < 0) continue;
        const InkPiece& piece = pieces[static_cast<size_t>(label[i])];
        const bool atCut = (cutLeft && piece.left == 0) || (cutRight && piece.right == w - 1);
        // With a largest part of 90 pixels, a part of 29 at the cut is erased and one of 30 stays.
        // The largest part can never meet the test, so some ink is left.
        if (atCut && 3 * piece.pixels < largest) bits[i] = 255;
    }
}

}  // namespace

// Copies the columns at full height, clears cut stubs, then copies the rows that still hold ink
// into a second bitmap. `a` and `b` count from the box's left edge, both inclusive, and `piece` is
// written only on success.
NodeBitmap CropBitmapColumns(const uint8_t* bitmap, const BoxRect& box, int a, int b, BoxRect* piece) {
    const int w = box.right - box.left + 1, h = box.top - box.bottom + 1;
    a = std::max(a, 0);
    b = std::min(b, w - 1);
    if (bitmap == nullptr || a > b) return nullptr;
    const int pw = b - a + 1;
    NodeBitmap columns = NewTrialBitmap(static_cast<size_t>(pw) * h, 255);
    for (int y = 0; y < h; ++y)
        std::memcpy(columns.get() + static_cast<size_t>(y) * pw, bitmap + static_cast<size_t>(y) * w + a,
                    static_cast<size_t>(pw));
    // Must come before the rows are measured, or an erased stub would still stretch the piece's
    // box. After the clamping, a > 0 and b < w - 1 say whether a side is a real cut or the glyph's
    // own edge.
    DropCutStubs(columns.get(), pw, h, a > 0, b < w - 1);
    int low = h, high = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < pw; ++x)
            if (columns[static_cast<size_t>(y) * pw + x] == 0) {
                low = std::min(low, y);
                high = std::max(high, y);
                // One ink pixel settles the row, since only rows are trimmed; blank columns at the
                // sides stay in the piece.
                break;
            }
    if (high < 0) return nullptr;
    const int ph = high - low + 1;
    NodeBitmap out = NewTrialBitmap(static_cast<size_t>(pw) * ph, 255);
    std::memcpy(out.get(), columns.get() + static_cast<size_t>(low) * pw, static_cast<size_t>(pw) * ph);
    // Offsets within the glyph become line coordinates: with box.left = 100 and columns 5 to 14,
    // the piece runs from 105 to 114.
    piece->left = static_cast<int16_t>(box.left + a);
    piece->right = static_cast<int16_t>(box.left + b);
    piece->bottom = static_cast<int16_t>(box.bottom + low);
    piece->top = static_cast<int16_t>(box.bottom + high);
    return out;
}

NodeBitmap UniteGlyphBitmaps(BoxRect* out, const BoxRect& a, const BoxRect& b, const uint8_t* A, const uint8_t* B) {
    // The union is built in a local and stored at the end, so `out` may be the same box as `a` or
    // `b`.
    BoxRect u{std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    const int uw = u.right - u.left + 1, uh = u.top - u.bottom + 1;
    NodeBitmap bits = NewTrialBitmap(static_cast<size_t>(uw) * uh, 255);
    const int aw = a.right - a.left + 1, ah = a.top - a.bottom + 1;
    const int bw = b.right - b.left + 1, bh = b.top - b.bottom + 1;
    // A can be copied in whole rows because the union is still all paper. A null bitmap adds no
    // ink, though its box still counts in the union.
    if (A != nullptr)
        for (int y = 0; y < ah; ++y)
            std::memcpy(bits.get() + static_cast<size_t>(y + a.bottom - u.bottom) * uw + (a.left - u.left),
                        A + static_cast<size_t>(y) * aw, static_cast<size_t>(aw));
    // Only B's ink is written: copying its paper too would erase A's ink where the boxes overlap.
    // With b.bottom = 12 and u.bottom = 10, row 0 of B lands in row 2.
    if (B != nullptr)
        for (int y = 0; y < bh; ++y)
            for (int x = 0; x < bw; ++x)
                if (B[static_cast<size_t>(y) * bw + x] == 0)
                    bits[static_cast<size_t>(y + b.bottom - u.bottom) * uw + (x + b.left - u.left)] = 0;
    *out = u;
    return bits;
}

}  // namespace engine::modules
