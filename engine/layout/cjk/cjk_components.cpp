/*
 * Finds the text lines of a one-bit page and writes out their boxes. One pass over the rows joins
 * each run of ink to the runs of the row before and so grows connected components, which hang as
 * characters under a single line node. Components of unlikely size or shape are then released, and
 * the layout phases work on the rest. The scan keeps the runs of two rows and the last inserted
 * node; when a component is released during the scan, these must stop naming it. The palette is
 * normalised before the scan, which reads 0 bits as ink.
 */
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "base/box_rect.h"
#include "base/data_file.h"
#include "base/engine_status.h"
#include "base/node_ops.h"
#include "layout/cjk/cjk_lines.h"

namespace engine::cjk {

// The caller learns the block size from the first constant and a page tree is laid into that
// block, so both pairs have to agree.
static_assert(kCjkWorkAreaSize == kPageTreeSizeQuery, "the CJK line finder asks for the largest page-tree block");
static_assert(kCjkNodeCount == kPageTreeNodeCount);

uint32_t CJKLayoutMode = 0;

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

// Box edges are inclusive and top is the larger row number, so a one-pixel component measures 1 by
// 1.
int32_t CharWidth(const LayoutNode* c) {
    return int32_t{c->box.right} - c->box.left + 1;
}
int32_t CharHeight(const LayoutNode* c) {
    return int32_t{c->box.top} - c->box.bottom + 1;
}

// Inserts a character after the most recently inserted one (as the first
// child when there is none).
LayoutNode* AppendChar(LayoutTree* tree, LayoutNode* line, LayoutNode* last, BoxRect box) {
    return LayoutTree::InsertChar(tree, line, last, last ? last->next : line->child, box, 0);
}

}  // namespace

// Gives the ink run from first to end - 1 a component. Runs also touch at corners: columns 5 to 7
// join a previous run that ends at 4 or starts at 8. A run touching nothing starts a new
// component; if no node can be had, the run is not recorded and 0 comes back. mark gathers the
// component's ink pixels.
int AddInkRun(int32_t first, int32_t end, int32_t row, InkRun* previous, InkRun* current, int32_t previousCount,
              int32_t* scan, int32_t* currentCount, LayoutTree* tree, LayoutNode* line, LayoutNode** lastInserted) {
    const int32_t last = end - 1;
    LayoutNode* taken = nullptr;
    int32_t i = *scan;
    while (i < previousCount && previous[i].first <= end) {
        const InkRun& r = previous[i];
        if (int32_t{r.last} + 1 < first) {
            ++i;
            continue;
        }
        LayoutNode* other = r.component;
        if (other != nullptr && taken == nullptr) {
            taken = other;
        } else if (other != nullptr && other != taken) {
            // Two components meet: the one that began in the earlier row
            // keeps its node.
            LayoutNode* keeper = other->box.bottom < taken->box.bottom ? other : taken;
            LayoutNode* gone = keeper == taken ? other : taken;
            keeper->box.left = std::min(keeper->box.left, gone->box.left);
            keeper->box.right = std::max(keeper->box.right, gone->box.right);
            keeper->box.top = std::max(keeper->box.top, gone->box.top);
            keeper->box.bottom = std::min(keeper->box.bottom, gone->box.bottom);
            keeper->mark += gone->mark;
            // Other runs of both rows may still name the node about to be released, so they are
            // pointed at the keeper first.
            for (int32_t k = 0; k < previousCount; ++k)
                if (previous[k].component == gone) previous[k].component = keeper;
            for (int32_t k = 0; k < *currentCount; ++k)
                if (current[k].component == gone) current[k].component = keeper;
            // The insertion point must not be a released node. prev may be null, and then
            // AppendChar inserts at the head of the line.
            if (*lastInserted == gone) *lastInserted = gone->prev;
            LayoutTree::ReleaseChar(tree, gone);
            taken = keeper;
        }
        if (r.last < last) {
            ++i;
            continue;
        }
        // The next run of this row starts at last + 2 or later, so a previous run ending at last
        // cannot touch it. One that ends further right keeps its place in the scan, since it may:
        // a previous run 3 to 12 joins both 2 to 4 and 6 to 8.
        if (r.last == last) ++i;
        break;
    }
    *scan = i;
    if (taken != nullptr) {
        taken->box.top = static_cast<int16_t>(row);
        taken->box.left = static_cast<int16_t>(std::min<int32_t>(taken->box.left, first));
        taken->box.right = static_cast<int16_t>(std::max<int32_t>(taken->box.right, last));
        taken->mark += end - first;
    } else {
        const BoxRect box{static_cast<int16_t>(first), static_cast<int16_t>(row), static_cast<int16_t>(last),
                          static_cast<int16_t>(row)};
        taken = AppendChar(tree, line, *lastInserted, box);
        if (taken == nullptr) return 0;
        taken->mark = end - first;
        *lastInserted = taken;
    }
    current[*currentCount] = InkRun{static_cast<uint16_t>(first), static_cast<uint16_t>(last), taken};
    *currentCount += 1;
    return 1;
}

// Called once a row is complete: a component of at most 3 by 3 pixels that does not go on into the
// new row can no longer grow, and its node is released while the scan is still running. Components
// that reach the last row are left to FilterNoiseComponentsCJK.
int DropSpeckComponents(InkRun* previous, InkRun* current, int32_t previousCount, int32_t currentCount,
                        LayoutTree* tree, LayoutNode** lastInserted) {
    for (int32_t i = 0; i < previousCount; ++i) {
        LayoutNode* c = previous[i].component;
        if (c == nullptr || CharWidth(c) > 3 || CharHeight(c) > 3) continue;
        bool goesOn = false;
        for (int32_t k = 0; k < currentCount && !goesOn; ++k)
            goesOn = current[k].component == c ||
                     (current[k].first <= previous[i].last && previous[i].first <= current[k].last);
        if (goesOn) continue;
        // A component can own several runs of the row; the later ones are cleared too, so that the
        // released node is not looked at again.
        for (int32_t k = i; k < previousCount; ++k)
            if (previous[k].component == c) previous[k].component = nullptr;
        if (*lastInserted == c) *lastInserted = c->prev;
        LayoutTree::ReleaseChar(tree, c);
    }
    return 1;
}

int FindConnectedComponentsCJK(LayoutTree* tree, const BITMAPPTR& image) {
    const int32_t W = image.header->biWidth, H = image.header->biHeight;
    // At least one white pixel parts two runs, so a row holds at most half its pixels in runs,
    // rounded up: 4 for W = 7.
    const int32_t n = (W + 1) / 2;
    std::unique_ptr<InkRun, FreeDeleter> runs(
        static_cast<InkRun*>(ZeroAlloc(0, static_cast<int32_t>(sizeof(InkRun)) * 2 * n)));
    if (!runs) return 0;
    LayoutNode* group = LayoutTree::InsertGroup(tree, nullptr, tree->firstGroup, BoxRect{0, 0, 0, 0}, 0);
    if (group == nullptr) return 0;
    LayoutNode* line = LayoutTree::InsertLine(tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    if (line == nullptr) return 0;

    InkRun* previous = runs.get();
    InkRun* current = runs.get() + n;
    int32_t previousCount = 0, currentCount = 0;
    LayoutNode* lastInserted = nullptr;
    // Rows are padded to 4 bytes: W = 33 takes 8.
    const size_t stride = static_cast<size_t>((W + 31) / 32) * 4;
    for (int32_t y = 0; y < H; ++y) {
        std::swap(previous, current);
        previousCount = currentCount;
        currentCount = 0;
        int32_t scan = 0;
        const uint8_t* row = image.bits + stride * static_cast<size_t>(y);
        int32_t open = -1;
        auto close = [&](int32_t end) {
            AddInkRun(open, end, y, previous, current, previousCount, &scan, &currentCount, tree, line, &lastInserted);
            open = -1;
        };
        auto pixel = [&](int32_t x, bool ink) {
            if (ink && open < 0) {
                open = x;
            } else if (!ink && open >= 0) {
                close(x);
            }
        };
        const int32_t wholeBytes = W / 8;
        // Bytes that are all ink or all paper are handled at once; in mixed ones the highest bit
        // is the leftmost pixel.
        for (int32_t b = 0; b < wholeBytes; ++b) {
            const uint8_t v = row[b];
            if (v == 0x00) {
                if (open < 0) open = 8 * b;
            } else if (v == 0xFF) {
                if (open >= 0) close(8 * b);
            } else {
                for (int32_t k = 0; k < 8; ++k) pixel(8 * b + k, ((v >> (7 - k)) & 1) == 0);
            }
        }
        // Just the W % 8 real pixels are read, so the padding never counts as ink.
        for (int32_t k = 0; k < W % 8; ++k) pixel(8 * wholeBytes + k, ((row[wholeBytes] >> (7 - k)) & 1) == 0);
        // A run at the right edge has no white pixel to end it.
        if (open >= 0) close(W);
        DropSpeckComponents(previous, current, previousCount, currentCount, tree, &lastInserted);
    }
    runs.reset();
    // With no component left the group goes as well, and FindTextLinesCJK answers the empty tree
    // with a failure.
    if (line->child == nullptr) {
        LayoutTree::ReleaseGroup(tree, group);
    } else {
        line->box.right = static_cast<int16_t>(W - 1);
        line->box.top = static_cast<int16_t>(H - 1);
    }
    return 1;
}

void FilterNoiseComponentsCJK(int32_t pageWidth, int32_t pageHeight, LayoutTree* tree) {
    for (LayoutNode* group = tree->firstGroup; group;) {
        LayoutNode* nextGroup = group->next;
        for (LayoutNode* line = group->child; line;) {
            LayoutNode* nextLine = line->next;
            if (line->child == nullptr) {
                line = nextLine;
                continue;
            }
            int64_t sumW = 0, sumH = 0;
            int32_t nW = 0, nH = 0;
            for (const LayoutNode* c = line->child; c; c = c->next) {
                // Extents of 2 or less stay out of the means, so that dust does not pull them
                // down.
                if (CharWidth(c) > 2) sumW += CharWidth(c), ++nW;
                if (CharHeight(c) > 2) sumH += CharHeight(c), ++nH;
            }
            if (nW == 0 && nH == 0) {
                LayoutTree::ReleaseLine(tree, line);
                line = nextLine;
                continue;
            }
            int64_t meanW = nW ? sumW / nW : 0, meanH = nH ? sumH / nH : 0;
            if (nW == 0) meanW = meanH;
            if (nH == 0) meanH = meanW;
            const int64_t S = std::max(meanW, meanH);
            for (LayoutNode* c = line->child; c;) {
                LayoutNode* next = c->next;
                const int64_t w = CharWidth(c), h = CharHeight(c);
                // Any one test is enough. With S = 20 a component 250 wide and 41 high passes the
                // ruled-line tests but falls to the one against S: 250 >= 6 * 41 = 246, 250 > 100
                // and 41 > 40.
                const bool noise = (w <= 2 && h <= 2) || (w > 150 && h <= 10) || (h > 150 && w < 15) ||
                                   (h > 250 && w < 25) || (std::max(w, h) > 80 && (w > 20 * h || h > 20 * w)) ||
                                   ((w >= 6 * h || h >= 6 * w) && std::max(w, h) > 5 * S && std::min(w, h) > 2 * S) ||
                                   (pageWidth >= 1000 && w > pageWidth / 3 && h > pageHeight / 3);
                if (noise) LayoutTree::ReleaseChar(tree, c);
                c = next;
            }
            if (line->child == nullptr) LayoutTree::ReleaseLine(tree, line);
            line = nextLine;
        }
        if (group->child == nullptr) LayoutTree::ReleaseGroup(tree, group);
        group = nextGroup;
    }
}

int32_t FindTextLinesCJK(BITMAPPTR* image, void* workArea, int32_t flow, int32_t* count, LineBoxRecord* lineBoxes,
                         int32_t maxBoxes) {
    if (image == nullptr || image->header == nullptr) return kStatusBadArgument;
    // A call without a work area asks for its size; the image and its header must be given even
    // then.
    if (workArea == nullptr) return kCjkWorkAreaSize;
    const tagBITMAPINFOHEADER& header = *image->header;
    // Boxes live in 16-bit fields and runs are read one bit a pixel: other
    // pages are refused before the work area is touched.
    if (header.biBitCount != 1 || image->bits == nullptr || !FitsBoxCoordinates(header.biWidth, header.biHeight))
        return kStatusBadArgument;
    NormalizeMonoPalette(image);
    // The low bit of flow is a flag of its own and is taken off, so that the comparisons below see
    // the bare flow code.
    const int32_t korean = flow & 1;
    if (korean) flow -= 1;
    CJKLayoutMode = 0xD0;

    auto* tree = static_cast<LayoutTree*>(workArea);
    if (!LayoutTree::Init(PageTreeNodes(workArea), tree, kCjkNodeCount, kCjkNodeCount, kCjkPoolGrowth))
        return kStatusBadArgument;
    const BITMAPPTR& page = *image;
    const int32_t W = header.biWidth, H = header.biHeight;
    auto fail = [&] {
        LayoutTree::Release(tree);
        tree->nodes = nullptr;
        return kStatusBadArgument;
    };
    if (!FindConnectedComponentsCJK(tree, page)) return fail();
    FilterNoiseComponentsCJK(W, H, tree);
    if (tree->firstGroup == nullptr) return fail();
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        g->mark = flow == kFlowCodeVertical ? kGroupVerticalGiven : kGroupOtherFlow;
    if (!RunLayoutPhasesCJK(tree, flow, korean, page)) return fail();

    // The count is tested before every write: no box past maxBoxes, none at
    // all for a count of 0 or less.
    const int32_t limit = lineBoxes != nullptr ? maxBoxes : 0;
    int32_t written = 0;
    for (LayoutNode* g = tree->firstGroup; g && written < limit; g = g->next) {
        for (LayoutNode* line = g->child; line && written < limit; line = line->next) {
            BoxRect b = line->box;
            // A vertical line's box lies in a turned frame, H wide and W high, hence the swapped
            // page sizes.
            if (flow == kFlowCodeVertical || NodeFlowOrient(line) == kFlowVertical)
                RotateBoxRightAngle(&b, 1, static_cast<int16_t>(H), static_cast<int16_t>(W));
            // The record counts rows from the opposite page edge: with H = 100, box rows 10 to 29
            // become 70 to 89.
            lineBoxes[written] = LineBoxRecord{b.left, H - 1 - b.top, b.right, H - 1 - b.bottom};
            ++written;
        }
    }
    // This is the number of boxes written, so lines beyond the limit do not show in it. The tree
    // stays in the work area and is not released here.
    if (count != nullptr) *count = written;
    return kStatusOk;
}

}  // namespace engine::cjk
