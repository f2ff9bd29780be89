/*
 * Turns a 1-bit page into a tree of one group, its lines and their characters, then puts lines
 * that share a row into reading order and reports a box for each. GetLine_SkewWith is the way in:
 * languages 1 to 4 go to a replaceable function, the rest to FindTextLines, and a null tree asks
 * for the block size instead of doing work. A LineWorkArea carries the byte-per-pixel picture, the
 * components and the line chains from stage to stage, and the order of the stages matters because
 * each reads what the one before left there. Rows count downward in the work area and in the
 * output records but upward in the tree, so boxes are flipped whenever they cross between them.
 */
#include "layout/text_lines.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "base/box_geometry.h"
#include "base/engine_status.h"
#include "base/large_block.h"
#include "base/node_ops.h"
#include "base/ocr_cancel.h"
#include "layout/arabic_lines.h"
#include "layout/line_build.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"
#include "layout/line_refine.h"
#include "layout/node_stats.h"
#include "layout/thin_scratches.h"

namespace engine {
namespace {

// The image is checked before the tree, so a size query without an image gets kStatusBadArgument
// here, whereas FindTextLines answers it with the largest size.
int32_t DefaultFindTextLinesCJK(BITMAPPTR* image, void* tree, int32_t, int32_t*, LineBoxRecord*, int32_t) {
    if (image == nullptr || image->header == nullptr) return kStatusBadArgument;
    if (tree == nullptr) return kPageTreeSizeQuery;
    return kStatusBadArgument;
}

// Holds a callable function at all times: SetFindTextLinesCJK swaps null for the default, so
// FindTextLinesCJK calls through it without a check.
FindTextLinesCJKFn g_findTextLinesCJK = DefaultFindTextLinesCJK;

// The image can be described in 16-bit coordinates and read.
bool UsableImage(const BITMAPPTR* image) {
    if (image == nullptr || image->header == nullptr || image->bits == nullptr) return false;
    return FitsBoxCoordinates(image->header->biWidth, image->header->biHeight);
}

// Mirrors the rows, y becoming height - 1 - y, while top stays the upper edge, so in the tree top
// is the larger number. With height 100, rows 10 to 19 become top 89 and bottom 80. The mapping
// undoes itself, which is why TopDown does the same arithmetic.
BoxRect TreeBox(const BoxRect& b, int32_t height) {
    return BoxRect{b.left, static_cast<int16_t>(height - 1 - b.top), b.right,
                   static_cast<int16_t>(height - 1 - b.bottom)};
}

BoxRect TopDown(const BoxRect& b, int32_t height) {
    return BoxRect{b.left, static_cast<int16_t>(height - 1 - b.top), b.right,
                   static_cast<int16_t>(height - 1 - b.bottom)};
}

// Asked both ways round, so the answer does not depend on which box is passed first.
bool SameRow(const BoxRect& a, const BoxRect& b) {
    return BoxOverlapClassY(a, b, 60) == 0 || BoxOverlapClassY(b, a, 60) == 0;
}

bool SameBox(const BoxRect& a, const BoxRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Widens every line's box over the dot that ends it and keeps the dot as the
// line's own. A full stop of text some twenty pixels tall is only a few
// pixels a side, and the component finder sets such small contours aside as
// specks; the recogniser reads only inside the line's box (and a page's
// groups only over their lines' characters), so a paragraph's last full
// stop, with no letter after it to carry the box over it, was lost. The dot looked for is ink set
// aside as a speck, at least two pixels each way and at most half the body
// height, within a letter gap of the line's end, on the last letter's
// baseline band, with paper all round it.
void ReachOverFinalDots(LineWorkArea* work, bool leftToRight) {
    const int32_t w = work->width, h = work->height;
    const uint8_t* pix = work->pixels;
    if (pix == nullptr) return;
    for (LineChain* l = work->lines; l; l = l->next) {
        if (l->first == nullptr) continue;
        const LineComponent* end = l->first;
        // The end letter is found by comparing edges, so the order of the chain does not matter.
        for (const LineComponent* c = l->first; c; c = c->nextInLine) {
            if (leftToRight ? c->box.right > end->box.right : c->box.left < end->box.left) end = c;
        }
        // Without a measured body height, half the height of the line's box stands in for it.
        const int32_t body = l->bodyHeight > 0 ? l->bodyHeight : (l->box.bottom - l->box.top + 1) / 2;
        const int32_t most = body / 2;
        // A dot must be at least two pixels each way, so with a limit below 2 nothing could pass.
        if (most < 2) continue;
        // The window, one pixel of paper all round the dot included; the
        // picture's edge counts as paper.
        const int32_t baseline = end->bandBottom;
        // With body height 20 the limit is 10. For a baseline at row 100 and a left-to-right line,
        // the window is rows 90 to 102 and the 21 columns after the last letter; right-to-left
        // text gets the mirror image before it.
        const int32_t wantTop = baseline - most, wantBottom = baseline + 2;
        const int32_t wantLeft = leftToRight ? end->box.right + 1 : end->box.left - most - most - 1;
        const int32_t wantRight = leftToRight ? end->box.right + most + most + 1 : end->box.left - 1;
        // The scan uses the clamped edges, but the unclamped ones are kept for the border test
        // below. Where the picture cuts the window short, no scanned pixel equals the wanted edge,
        // so a dot touching the picture's edge still counts.
        const int32_t top = std::max(wantTop, 0), bottom = std::min(wantBottom, h - 1);
        const int32_t left = std::max(wantLeft, 0), right = std::min(wantRight, w - 1);
        if (left > right || top > bottom) continue;
        // The box starts inside out, so dotRight < dotLeft after the scan means no speck was seen.
        int32_t dotLeft = right + 1, dotTop = bottom + 1, dotRight = left - 1, dotBottom = top - 1;
        bool compact = true;
        for (int32_t y = top; y <= bottom && compact; ++y) {
            for (int32_t x = left; x <= right; ++x) {
                const uint8_t p = pix[static_cast<size_t>(y) * w + x];
                // Letter ink is tolerated in the first and last scanned columns, where a neighbour
                // may just reach in. Further inside it ends the search, and the row loop stops
                // through compact as well.
                if (p == kTraceKept || p == kLinePixelInk) {
                    // Another component's ink: no dot of its own.
                    compact = x == left || x == right;
                    if (!compact) break;
                    continue;
                }
                if (p != kTraceRejected) continue;
                // A speck on the window's outer border may go on beyond it, so its size can't be
                // known. The column next to the letter is left out of this test, since a dot may
                // start right there.
                if (y == wantTop || y == wantBottom || (leftToRight ? x == wantRight : x == wantLeft)) {
                    compact = false;
                    break;
                }
                dotLeft = std::min(dotLeft, x);
                dotRight = std::max(dotRight, x);
                dotTop = std::min(dotTop, y);
                dotBottom = std::max(dotBottom, y);
            }
        }
        if (!compact || dotRight < dotLeft) continue;
        // All specks in the window share one box, so several grains are measured by their joint
        // extent and pass only if that is still dot-sized.
        if (dotRight - dotLeft + 1 < 2 || dotBottom - dotTop + 1 < 2) continue;
        if (dotRight - dotLeft + 1 > most || dotBottom - dotTop + 1 > most) continue;
        // The chain gets no new component; the dot is kept apart, and BuildTreeFromLines adds it
        // as the line's last character.
        l->finalDot = BoxRect{static_cast<int16_t>(dotLeft), static_cast<int16_t>(dotTop),
                              static_cast<int16_t>(dotRight), static_cast<int16_t>(dotBottom)};
        l->hasFinalDot = true;
        if (leftToRight) {
            l->box.right = l->finalDot.right;
        } else {
            l->box.left = l->finalDot.left;
        }
        l->box.top = std::min(l->box.top, l->finalDot.top);
        l->box.bottom = std::max(l->box.bottom, l->finalDot.bottom);
    }
}

// Mends the thin scratches of the unpacked picture and clears the bits of
// the pixels filled in the 1-bit picture (bottom row first, ink 0).
void MendScratchesInPicture(LineWorkArea* work, BITMAPPTR* image) {
    // Both copies must agree: MendThinScratches fills the byte picture and returns the pixels it
    // filled, and those are repeated here in the packed one. The leftmost pixel is a byte's high
    // bit, so x = 10 clears mask 0x20 of byte 1. Clearing a bit means ink only once
    // NormalizeMonoPalette has run.
    const uint64_t rowBytes = BitmapStride(work->width, image->header->biBitCount);
    for (const ScratchPixel& p : MendThinScratches(work->pixels, work->width, work->height)) {
        uint8_t* row = image->bits + rowBytes * static_cast<uint64_t>(work->height - 1 - p.y);
        row[p.x >> 3] = static_cast<uint8_t>(row[p.x >> 3] & ~(0x80u >> (p.x & 7)));
    }
}

}  // namespace

int32_t FindTextLinesCJK(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes,
                         int32_t max) {
    return g_findTextLinesCJK(image, tree, flow, count, boxes, max);
}

// The returned function can be passed back in to undo the change.
FindTextLinesCJKFn SetFindTextLinesCJK(FindTextLinesCJKFn fn) {
    const FindTextLinesCJKFn before = g_findTextLinesCJK;
    g_findTextLinesCJK = fn ? fn : DefaultFindTextLinesCJK;
    return before;
}

// A picture of 400 x 400 gets 1024 + 160000 / 16 = 11024 nodes. The sides are widened to 64 bits
// before abs, so the product can't overflow, and a negative height counts by its magnitude.
uint32_t PageTreeNodeCapacity(int32_t width, int32_t height) {
    const int64_t pixels = std::abs(int64_t{width}) * std::abs(int64_t{height});
    return static_cast<uint32_t>(
        std::min<int64_t>(kPageTreeNodeCount, kPageTreeFewestNodes + pixels / kPixelsPerPageTreeNode));
}

// BuildTreeFromLines works out its capacity from the same header with the same function. The two
// must stay in step, or the tree would take nodes past the end of a block sized here.
int32_t PageTreeBlockBytes(int32_t width, int32_t height) {
    const uint32_t nodes = PageTreeNodeCapacity(width, height);
    if (nodes >= kPageTreeNodeCount) return kPageTreeSizeQuery;
    return static_cast<int32_t>(kPageTreeNodesOffset + sizeof(LayoutNode) * size_t{nodes});
}

// The size must already have passed UsableImage, because it is narrowed to 16 bits here. The
// stride is rounded up to four bytes, so width 10 gives 12, but the buffer from UnpackBitsToBytes
// has no padding and is indexed by width.
void InitLineWorkArea(LineWorkArea* work, const BITMAPPTR* image) {
    std::memset(work, 0, sizeof(*work));
    work->keepModalSize = -1;
    work->width = static_cast<int16_t>(image->header->biWidth);
    work->height = static_cast<int16_t>(image->header->biHeight);
    work->stride = static_cast<int16_t>(((work->width * 8 + 31) & ~31) / 8);
}

// Changes the caller's bitmap so that a clear bit is the dark one. It acts only when entry 0 is
// brighter than entry 1 in all three channels; equal or mixed palettes are left alone. Afterwards
// entry 0 is black, so a second call does nothing.
void NormalizeMonoPalette(BITMAPPTR* image) {
    if (image == nullptr || image->header == nullptr || image->palette == nullptr || image->bits == nullptr) return;
    tagRGBQUAD* pal = image->palette;
    if (!(pal[0].rgbBlue > pal[1].rgbBlue && pal[0].rgbGreen > pal[1].rgbGreen && pal[0].rgbRed > pal[1].rgbRed))
        return;
    // Rows are padded to 32 bits, so a width of 33 takes two words a row, and the padding bits are
    // inverted along with the rest.
    const int64_t words = (int64_t{image->header->biWidth} + 31) / 32 * std::abs(int64_t{image->header->biHeight});
    auto* w = reinterpret_cast<unsigned char*>(image->bits);
    for (int64_t i = 0; i < words * 4; ++i) w[i] = static_cast<unsigned char>(~w[i]);
    pal[0].rgbBlue = pal[0].rgbGreen = pal[0].rgbRed = 0;
    pal[1].rgbBlue = pal[1].rgbGreen = pal[1].rgbRed = 255;
}

// Returns a malloc'd buffer of one byte per pixel, top row first and rows packed without gaps, or
// null when a side is not positive or memory runs out.
uint8_t* UnpackBitsToBytes(LineWorkArea* work, const BITMAPPTR* image) {
    const int32_t w = work->width, h = work->height;
    if (w <= 0 || h <= 0) return nullptr;
    const uint64_t rowBytes = BitmapStride(w, image->header->biBitCount);
    auto* out = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
    if (out == nullptr) return nullptr;
    AdviseHugePages(out, static_cast<size_t>(w) * h);
    // Eight pixels at a time from a table of each byte's eight bytes.
    static const struct ByteTable {
        uint8_t bytes[256][8];
        ByteTable() {
            for (int v = 0; v < 256; ++v)
                for (int k = 0; k < 8; ++k) bytes[v][k] = (v >> (7 - k)) & 1 ? kLinePixelPaper : kLinePixelInk;
        }
    } table;
    // The columns left over are done singly, since an eight-byte copy would run past the row, and
    // past the buffer on the bottom one. With w = 21, two bytes cover columns 0 to 15 and the loop
    // does 16 to 20.
    const int32_t whole = w / 8;
    for (int32_t i = 0; i < h; ++i) {
        const uint8_t* src = image->bits + rowBytes * i;
        uint8_t* dst = out + static_cast<size_t>(h - 1 - i) * w;
        for (int32_t k = 0; k < whole; ++k) std::memcpy(dst + 8 * k, table.bytes[src[k]], 8);
        for (int32_t x = 8 * whole; x < w; ++x)
            dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1 ? kLinePixelPaper : kLinePixelInk;
    }
    return out;
}

// Returns 0 when done, 1 when nodes ran out and the tree holds only the first part, and a status
// code when it can't start. The outputs are cleared first, so a refused call still reports no
// lines.
int32_t BuildTreeFromLines(LineWorkArea* work, const BITMAPPTR* image, void* block, int32_t* count,
                           LineBoxRecord* boxes, int32_t max) {
    if (count) *count = 0;
    if (boxes && max > 0) std::memset(boxes, 0, sizeof(LineBoxRecord) * static_cast<size_t>(max));
    if (image == nullptr || image->header == nullptr || block == nullptr) return kStatusBadArgument;
    auto* tree = static_cast<LayoutTree*>(block);
    // Nodes are chained a growth step at a time as they are taken, so a
    // small tree touches only the first part of the block.
    const uint32_t capacity = PageTreeNodeCapacity(image->header->biWidth, image->header->biHeight);
    if (!LayoutTree::Init(PageTreeNodes(block), tree, capacity, kPageTreeGrowth, kPageTreeGrowth))
        return kStatusBadArgument;
    const int32_t H = work->height;
    // Copied before the early return below, so a page without line chains still carries its low
    // lines.
    for (int32_t k = 0; k < work->lowLineCount; ++k)
        tree->lowLines[k] = LowLineRecord{TreeBox(work->lowLines[k].box, H), work->lowLines[k].components};
    tree->lowLineCount = work->lowLineCount;
    if (work->lines == nullptr) return 0;
    LayoutNode* group = LayoutTree::InsertGroup(tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    if (group == nullptr) return kStatusBadArgument;
    // Counted ahead because the limit on characters depends on the number of lines.
    int32_t lines = 0;
    for (LineChain* l = work->lines; l; l = l->next) ++lines;
    // The grouping stage needs one node per line of its own.
    const int64_t charLimit = int64_t{capacity} - lines - 1;
    int32_t result = 0;
    int32_t i = 0;
    bool haveBox = false;
    BoxRect groupBox{0, 0, 0, 0};
    LayoutNode* prevLine = nullptr;
    for (LineChain* l = work->lines; l; l = l->next) {
        // The line goes in with its top-down box, and the tree's upward-counted one replaces it
        // just after.
        LayoutNode* node = LayoutTree::InsertLine(tree, group, prevLine, nullptr, l->box, 0);
        if (node == nullptr) {
            result = 1;
            break;
        }
        node->box = TreeBox(l->box, H);
        prevLine = node;
        if (boxes && i < max) boxes[i] = LineBoxRecord{l->box.left, l->box.top, l->box.right, l->box.bottom};
        ++i;
        if (i >= max) break;
        SetNodeFlowOrient(node, 0);
        SetNodeCharSize(node, static_cast<uint16_t>(LineCharSize(*l)));
        LayoutNode* prevChar = nullptr;
        for (LineComponent* c = l->first; c; c = c->nextInLine) {
            // Characters stop early to hold back one node per line and one more: with 2000 nodes
            // and 50 lines, none is added once 1949 are live.
            if (tree->live >= charLimit) {
                result = 1;
                break;
            }
            LayoutNode* ch = LayoutTree::InsertChar(tree, node, prevChar, nullptr, TreeBox(c->box, H), 0);
            if (ch == nullptr) {
                result = 1;
                break;
            }
            prevChar = ch;
        }
        // The final dot is a character of the line, so the boxes the later
        // stages rebuild from the characters still reach over it.
        if (result == 0 && l->hasFinalDot) {
            if (tree->live >= charLimit) {
                result = 1;
            } else if (LayoutTree::InsertChar(tree, node, prevChar, nullptr, TreeBox(l->finalDot, H), 0) == nullptr) {
                result = 1;
            }
        }
        const BoxRect& b = node->box;
        if (!haveBox) {
            groupBox = b;
            haveBox = true;
        } else {
            // Rows count upward here, so the union takes the smallest bottom and the largest top.
            groupBox.left = std::min(groupBox.left, b.left);
            groupBox.bottom = std::min(groupBox.bottom, b.bottom);
            groupBox.right = std::max(groupBox.right, b.right);
            groupBox.top = std::max(groupBox.top, b.top);
        }
        if (result != 0) break;
    }
    // i may have reached 1 although max is 0 or negative; the clamp then reports 0.
    if (count) *count = std::min(i, std::max(max, 0));
    group->box = groupBox;
    SetNodeFlowOrient(group, 0);
    return result;
}

// Sorts in place. From each line it looks ahead for the one in the same row that lies furthest
// toward the reading start, moves it in front and carries on from there. Left edges 300, 100, 200
// in one row become 100, 300, 200 and then 100, 200, 300. Lines in different rows are not
// compared, so they keep the order they came in.
int32_t OrderLinesAndCopyBoxes(void* block, int32_t flow, const int32_t* count, LineBoxRecord* boxes, int32_t H,
                               int32_t W, bool leftToRight) {
    if (block == nullptr) return kStatusBadArgument;
    auto* tree = static_cast<LayoutTree*>(block);
    LayoutNode* group = tree->firstGroup;
    if (group == nullptr) return kStatusBadArgument;
    for (LayoutNode* L = group->child; L;) {
        const BoxRect boxL = TopDown(L->box, H);
        LayoutNode* best = L;
        BoxRect bestBox = boxL;
        for (LayoutNode* M = L; M; M = M->next) {
            if (NodeFlowOrient(M) != NodeFlowOrient(L)) continue;
            const BoxRect boxM = TopDown(M->box, H);
            if (!SameRow(boxL, boxM)) continue;
            const bool candidate = leftToRight ? boxM.left < bestBox.left : boxM.right > bestBox.right;
            // A later candidate must share a row with the best so far as well as with L.
            // Otherwise, where staggered lines overlap in turn, a line could be moved ahead of one
            // it shares no row with. The SameBox test covers the first candidate, when the best is
            // still L itself.
            if (candidate && (SameBox(bestBox, boxL) || SameRow(bestBox, boxM))) {
                best = M;
                bestBox = boxM;
            }
        }
        if (best != L) {
            // The moved line becomes the current one and is scanned again, so L advances only when
            // nothing ahead beats it.
            RelinkNode(best, group, L->prev, L);
            L = best;
        } else {
            L = L->next;
        }
    }
    // Rewrites the records in the new order, so that record i again belongs to line i of the tree.
    const int32_t n = count ? *count : 0;
    int32_t i = 0;
    for (LayoutNode* L = group->child; L && i < n && boxes; L = L->next, ++i) {
        // A copy is turned, so the box in the tree keeps its orientation.
        BoxRect b = L->box;
        if (flow == 32 || NodeFlowOrient(L) == kFlowVertical)
            RotateBoxRightAngle(&b, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
        boxes[i] = LineBoxRecord{b.left, H - 1 - b.top, b.right, H - 1 - b.bottom};
    }
    return 0;
}

// Answers 1 when at least a fifth of the lines are sparse, otherwise 2: of ten lines, one sparse
// line gives 2 and two give 1. No lines at all gives 1, and a failed allocation gives
// kStatusFailed.
int32_t VoteSparseLines(LineWorkArea* work) {
    int32_t lines = 0, sparse = 0;
    for (LineChain* l = work->lines; l; l = l->next) {
        ++lines;
        const int32_t len = LineLength(*l);
        if (len <= 0) continue;
        // One zeroed block holds three arrays with an entry per column of the line: ink height in
        // A, and in T and B the top and bottom covered so far by components whose left edge is at
        // that column. The zeros matter, since they mark unused entries.
        auto* block = static_cast<int32_t*>(std::calloc(static_cast<size_t>(len) * 3, sizeof(int32_t)));
        if (block == nullptr) return kStatusFailed;
        int32_t* A = block;
        int32_t* T = block + len;
        int32_t* B = block + 2 * len;
        for (LineComponent* c = l->first; c; c = c->nextInLine) {
            const int32_t k = c->box.left - l->box.left;
            if (k < 0 || k >= len) continue;
            // For an unused entry the top becomes the picture height and the bottom is 0, so the
            // span is empty and the overlap step is skipped.
            const int32_t prevTop = T[k] != 0 ? T[k] : work->height;
            const int32_t prevBottom = B[k];
            T[k] = T[k] == 0 ? c->box.top : std::min<int32_t>(T[k], c->box.top);
            B[k] = std::max<int32_t>(B[k], c->box.bottom);
            // Rows already covered by components with the same left edge are not counted twice:
            // after rows 10 to 19, a component on rows 15 to 24 adds 5 instead of 10.
            int32_t h = CompHeight(*c);
            if (prevBottom >= prevTop) {
                const BoxRect span{c->box.left, static_cast<int16_t>(prevTop), c->box.right,
                                   static_cast<int16_t>(prevBottom)};
                if (BoxOverlap(span, c->box))
                    h -= std::min<int32_t>(prevBottom, c->box.bottom) - std::max<int32_t>(prevTop, c->box.top) + 1;
            }
            for (int32_t x = c->box.left; x <= c->box.right; ++x) {
                const int32_t j = x - l->box.left;
                if (j >= 0 && j < len) A[j] += h;
            }
        }
        int64_t sum = 0;
        int32_t runs = 0;
        for (int32_t x = 0; x < len;) {
            // Each unbroken run of inked columns is judged by its tallest column, and sum collects
            // how far those peaks fall short of the line height.
            if (A[x] <= 0) {
                ++x;
                continue;
            }
            int32_t peak = 0;
            while (x < len && A[x] > 0) peak = std::max(peak, A[x++]);
            sum += LineHeight(*l) - peak;
            ++runs;
        }
        std::free(block);
        // Sparse means the average shortfall is over half the line height, tested without
        // division. At height 20, peaks of 6, 8 and 10 fall short by 36 in all, and 72 > 60 makes
        // the line sparse.
        if (sum > 0 && 2 * sum > int64_t{LineHeight(*l)} * runs) ++sparse;
    }
    return 10 * sparse < 2 * lines ? 2 : 1;
}

// Once the work area is set up there is no early return: a failure sets status, the later stages
// are skipped, and control still reaches the tree building and the freeing at the end.
int32_t FindTextLines(BITMAPPTR* image, void* tree, uint16_t language, int32_t* count, LineBoxRecord* boxes,
                      int32_t max, const LineFinding& finding) {
    if (tree == nullptr) {
        // The block for this picture; the largest when there is none to measure.
        if (image == nullptr || image->header == nullptr) return kPageTreeSizeQuery;
        return PageTreeBlockBytes(image->header->biWidth, image->header->biHeight);
    }
    if (image == nullptr || image->header == nullptr) return kStatusBadArgument;
    if (image->header->biBitCount != 1) return kStatusNotMonochrome;
    if (!UsableImage(image) || image->palette == nullptr) return kStatusBadArgument;
    // Must come before unpacking, which takes clear bits for ink; with a light entry 0, letters
    // and paper would change places.
    NormalizeMonoPalette(image);
    LineWorkArea work;
    InitLineWorkArea(&work, image);
    // Set after InitLineWorkArea, which zeroes the whole record.
    work.finding = finding;
    CompSizeStats stats{};
    int32_t status = 0;
    work.pixels = UnpackBitsToBytes(&work, image);
    if (work.pixels == nullptr) status = kStatusFailed;
    // Joined script falls apart along a thin scratch; the ink put back goes
    // into the picture as well, which the line's reader cuts its letters from.
    if (status == 0 && language == kLanguageRightToLeft) MendScratchesInPicture(&work, image);
    if (status == 0) {
        work.pool = static_cast<LineComponent*>(std::malloc(sizeof(LineComponent) * kLineComponentPoolFirst));
        work.poolCapacity = kLineComponentPoolFirst;
        if (work.pool == nullptr) status = kStatusFailed;
    }
    if (status == 0) {
        FindLineComponents(&work);
        if (work.poolShort) status = kStatusFailed;
    }
    if (status == 0) {
        // A page without components is not an error: status stays 0 and the tree comes out without
        // lines.
        if (work.poolCount > 0) {
            if (ThinLineComponents(&work) == kStatusFailed) status = kStatusFailed;
            int32_t total = 0, small = 0, modes[2] = {0, 0};
            if (status == 0) {
                work.keepModalSize = 1;
                if (!EstimateLineCharSize(&work, stats, &total, &small, modes)) status = kStatusFailed;
            }
            if (status == 0) {
                // Raised by half and rounded down, so 21 becomes 31, before the line builders run.
                work.charHeight = static_cast<int16_t>((3 * work.charHeight) >> 1);
                if (language == kLanguageRightToLeft) MergeArabicComponentPieces(&work);
                work.flowPlusOne = 1;
                for (LineComponent* c = work.components; c; c = c->next) c->flow = 0;
                if (language == kLanguageRightToLeft) {
                    BuildLinesRightToLeft(&work, 15);
                } else {
                    BuildLinesLeftToRight(&work, 15);
                }
                // The dots come after refinement because the search measures from each line's last
                // letter and widens its box, so both should be settled by then.
                if (work.lines) RefineTextLines(&work, stats, language);
                ReachOverFinalDots(&work, language != kLanguageRightToLeft);
            }
        }
    }
    // Called after a failure too, so the caller's tree, count and boxes are initialised either
    // way. Only a negative answer changes the status; a tree cut short for lack of nodes still
    // counts as success.
    if (BuildTreeFromLines(&work, image, tree, count, boxes, max) < 0) status = kStatusBadArgument;
    FreeLineWorkArea(&work);
    return status;
}

int32_t GetLine_Skew(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes, int32_t max,
                     uint16_t language) {
    return GetLine_SkewWith(image, tree, flow, count, boxes, max, language, LineFinding{});
}

// Cancellation is tested before anything else, so even a size query can return kStatusCancelled.
int32_t GetLine_SkewWith(BITMAPPTR* image, void* tree, int32_t flow, int32_t* count, LineBoxRecord* boxes, int32_t max,
                         uint16_t language, const LineFinding& finding) {
    if (OcrTestCancel()) return kStatusCancelled;
    int32_t result;
    int32_t flowUsed;
    // Language 4 is passed on with flow + 1, and the same value is used for the ordering below.
    // For the general finder the caller's flow is ignored.
    if (language >= 1 && language <= 4) {
        flowUsed = language == 4 ? flow + 1 : flow;
        result = FindTextLinesCJK(image, tree, flowUsed, count, boxes, max);
    } else {
        result = FindTextLines(image, tree, language, count, boxes, max, finding);
        flowUsed = kLineFinderFlow;
    }
    // A size query answers with a nonzero size, so ordering runs only on a tree that was really
    // built. Its own result is dropped: a blank page has no group to order, yet the call still
    // returns 0.
    if (result == 0 && image && image->header)
        OrderLinesAndCopyBoxes(tree, flowUsed, count, boxes, image->header->biHeight, image->header->biWidth,
                               language != kLanguageRightToLeft);
    return result;
}

}  // namespace engine
