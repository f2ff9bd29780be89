/*
 * Turns a 1-bit page into an array of text-group records plus mask rectangles for places where
 * group boxes overlap. The driver runs the line finder, grouping and layout over one zeroed tree
 * block, then copies what the caller needs into the result and frees the block, so nothing in the
 * result may point into the tree. During the copy, degenerate groups are released and vertical
 * groups are turned in place; the masks are built last because they compare the turned boxes. A
 * group's position in the tree list is its identity throughout: record index, mask owner and
 * thickness index all depend on the list order staying unchanged after the releases.
 */
#include "layout/da_analysis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/data_file.h"
#include "base/engine_status.h"
#include "base/engine_trace.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "base/ocr_cancel.h"
#include "base/page_image_size.h"
#include "layout/grouping.h"
#include "layout/layout_stage.h"

namespace engine {

namespace {

// Serves as both the initial capacity of the mask entry list and the step by which it grows.
constexpr int32_t kMaskGrowth = 100;

// Both hooks are process-wide, so a replacement affects later analyses until it is put back.
DaLineFinderFn g_findLines = GetLine_Skew;
DaPaletteFn g_normalize = NormalizeMonoPalette;

// The analysis's timing banner, once a page, on the trace stream (off unless
// asked for: base/engine_trace.h).
void WriteBanner() {
    if (std::FILE* trace = EngineTraceStream())
        std::fputs("\n--------------------------------- [DaAnalysis_Conn] Execution time -------------\n", trace);
}

// The components of the low lines the line finder set aside whose middle no
// group covers (node boxes: top >= bottom).
int32_t SmallTypeOutsideGroups(const LayoutTree& tree) {
    // The midpoint test lets a low line that partly sticks out of a group still count as covered.
    // The extra bound on k keeps the index inside the record array when the line count is larger.
    int32_t left = 0;
    for (int32_t k = 0; k < tree.lowLineCount && k < kLowLineRecords; ++k) {
        const BoxRect& b = tree.lowLines[k].box;
        const int32_t x = (int32_t{b.left} + b.right) / 2, y = (int32_t{b.top} + b.bottom) / 2;
        bool covered = false;
        for (const LayoutNode* g = tree.firstGroup; g && !covered; g = g->next)
            covered = g->box.left <= x && x <= g->box.right && g->box.bottom <= y && y <= g->box.top;
        if (!covered) left += tree.lowLines[k].components;
    }
    return left;
}

}  // namespace

DaLineFinderFn SetDaLineFinder(DaLineFinderFn find) {
    const DaLineFinderFn before = g_findLines;
    g_findLines = find ? find : GetLine_Skew;
    return before;
}

DaPaletteFn SetDaPaletteNormalizer(DaPaletteFn normalize) {
    const DaPaletteFn before = g_normalize;
    g_normalize = normalize ? normalize : NormalizeMonoPalette;
    return before;
}

// The line finder runs twice with the same arguments: without a block to learn the size, then with
// the block to fill it. Cancellation is tested before the arguments, and neither early return
// touches the result.
int DaAnalysis_Conn(BITMAPPTR* image, DaResult* result, int16_t orientation, int16_t language) {
    if (OcrTestCancel()) return kStatusCancelled;
    if (image == nullptr || image->header == nullptr || result == nullptr || image->header->biBitCount != 1)
        return kDaStatusBadImage;
    WriteBanner();
    g_normalize(image);
    // The old pointers are overwritten without being freed, so a reused result has to go through
    // DaFreeData first.
    result->groupCount = 0;
    result->groups = nullptr;
    result->masks = nullptr;
    result->lineThickness = nullptr;
    result->smallTypeLeft = 0;

    int16_t flow = kDaFlowHorizontal;
    if (orientation == 0) {
        flow = kDaFlowAutomatic;
    } else if (orientation == 2) {
        flow = kDaFlowVertical;
    }
    // The language overrides the orientation: orientation 2 with language 5 ends up horizontal.
    if (language >= 4) flow = kDaFlowHorizontal;

    int32_t lineCount = 0;
    LineBoxRecord boxes[kLineBoxCapacity] = {};
    const int32_t size =
        g_findLines(image, nullptr, flow, &lineCount, boxes, kLineBoxCapacity, static_cast<uint16_t>(language));
    if (size <= 0) return kStatusFailed;
    void* block = ZeroAlloc(0, size);
    if (block == nullptr) return kStatusFailed;
    auto* tree = static_cast<LayoutTree*>(block);
    int status = 0;
    if (g_findLines(image, block, flow, &lineCount, boxes, kLineBoxCapacity, static_cast<uint16_t>(language)) < 0) {
        status = kDaStatusNoLines;
    } else if (GetGroup(tree, flow, language, *image) == kStatusFailed ||
               GetLayout(tree, language, *image) == kStatusFailed) {
        status = kStatusFailed;
    } else {
        // Must precede DaCopyData, which releases groups and turns boxes in the same tree and
        // would change which low lines count as covered.
        result->smallTypeLeft = SmallTypeOutsideGroups(*tree);
        if (DaCopyData(tree, result, *image) == kStatusFailed) status = kStatusFailed;
    }
    // Reached on success and on failure once the block exists; the result holds copies by now.
    std::free(block);
    return status;
}

// Clearing the pointers makes a second call harmless. The group count keeps its old value.
void DaFreeData(DaResult* result) {
    if (result == nullptr) return;
    std::free(result->groups);
    std::free(result->masks);
    std::free(result->lineThickness);
    result->groups = nullptr;
    result->masks = nullptr;
    result->lineThickness = nullptr;
}

int DaCopyData(LayoutTree* tree, DaResult* result, BITMAPPTR image) {
    if (tree == nullptr || result == nullptr) return kStatusFailed;
    const int16_t W = PageImageWidth(&image);
    const int16_t H = PageImageHeight(&image);
    for (LayoutNode* g = tree->firstGroup; g;) {
        // The successor is read first because the release may take g out of the list.
        LayoutNode* next = g->next;
        if (g->box.left == g->box.right || g->box.top == g->box.bottom || CountChildren(g) < 1)
            LayoutTree::ReleaseGroup(tree, g);
        g = next;
    }
    const auto count = static_cast<int16_t>(tree->groupCount);
    // At least one record, so an empty page still gets a valid array; the
    // count is written only together with the array.
    auto* groups = static_cast<DaGroupRecord*>(
        ZeroAlloc(0, (count > 0 ? count : 1) * static_cast<int32_t>(sizeof(DaGroupRecord))));
    if (groups == nullptr) return kStatusFailed;
    result->groups = groups;
    result->groupCount = count;
    // Without memory for the thicknesses the groups are delivered all the same.
    auto* thickness =
        static_cast<int16_t*>(ZeroAlloc(0, (count > 0 ? count : 1) * static_cast<int32_t>(sizeof(int16_t))));
    // Requires the field to hold null or a heap block on entry, which the driver ensures by
    // clearing it.
    std::free(result->lineThickness);
    result->lineThickness = thickness;
    int32_t k = 0;
    for (LayoutNode* g = tree->firstGroup; g && k < count; g = g->next, ++k) {
        DaGroupRecord& r = groups[k];
        const uint16_t flow = NodeFlowOrient(g);
        r.vertical = flow != 0 ? 1 : 0;
        r.flowCode = flow != 0 ? 16 : 0;
        r.reserved = 0;
        // A range of -1, -1 means no masks were built, and it stays that way if BuildGroupMasks
        // finds no entries or runs out of memory.
        r.maskFirst = -1;
        r.maskEnd = -1;
        // Group, lines and components are turned together, since the mask step compares all three
        // levels with the boxes of other groups.
        if (flow == kFlowVertical) {
            RotateNodeBox(g, 1, H, W);
            for (LayoutNode* l = g->child; l; l = l->next) {
                RotateNodeBox(l, 1, H, W);
                for (LayoutNode* c = l->child; c; c = c->next) RotateNodeBox(c, 1, H, W);
            }
        }
        r.left = g->box.left;
        r.right = g->box.right;
        // Node rows count upward and record rows downward. With H = 100, a node box with top 80
        // and bottom 60 becomes top 19 and bottom 39.
        r.top = static_cast<int16_t>(H - 1 - g->box.top);
        r.bottom = static_cast<int16_t>(H - 1 - g->box.bottom);
        GroupCharSize(tree, g, &r);
        // Groups with another flow keep the zero from the allocation.
        if (thickness != nullptr && flow == 0) thickness[k] = GroupLineThickness(g);
    }
    // The status is not passed on: without masks the groups are still delivered.
    BuildGroupMasks(tree, result);
    return 0;
}

// Averages the line averages, so a line with many components weighs no more than a short one. A
// component's size is its longer side, and sizes of 15 or less are left out as too small to
// represent a character. Sizes 20, 30 and 8 in one line give 25; a second line averaging 35 brings
// the group to 30. If no component qualifies, NodeCharSize supplies the value.
void GroupCharSize(LayoutTree*, LayoutNode* group, DaGroupRecord* record) {
    int64_t sum = 0;
    int32_t lines = 0;
    for (const LayoutNode* l = group->child; l; l = l->next) {
        int64_t lineSum = 0;
        int32_t n = 0;
        for (const LayoutNode* c = l->child; c; c = c->next) {
            const int32_t w = int32_t{c->box.right} - c->box.left + 1;
            const int32_t h = int32_t{c->box.top} - c->box.bottom + 1;
            const int32_t s = w > h ? w : h;
            if (s > 15) {
                lineSum += s;
                ++n;
            }
        }
        if (n > 0) {
            sum += lineSum / n;
            ++lines;
        }
    }
    record->charSize = lines > 0 ? static_cast<int16_t>(sum / lines) : static_cast<int16_t>(NodeCharSize(group));
}

int16_t GroupLineThickness(const LayoutNode* group) {
    int64_t sum = 0;
    int32_t lines = 0;
    for (const LayoutNode* l = group->child; l; l = l->next) {
        sum += int32_t{l->box.top} - l->box.bottom + 1;
        ++lines;
    }
    return lines > 0 ? static_cast<int16_t>(std::min<int64_t>(sum / lines, 0x7FFF)) : int16_t{0};
}

// The differences exclude the last pixel, so an overlap needs at least four columns and four rows:
// columns 10 to 12 fail, 10 to 13 pass.
int IsThickOverlap(BoxRect box) {
    return box.right - box.left > 2 && box.top - box.bottom > 2 ? 1 : 0;
}

// Commits the entry the caller has already written through the cursor, then moves the cursor to
// the next free slot. Growing as soon as the count reaches the capacity keeps that slot available:
// at capacity 100, the hundredth entry triggers growth to 200. On failure the old list is still
// valid and the caller must free it.
int AppendMaskEntry(int32_t* count, int32_t* capacity, MaskEntry** list, MaskEntry** cursor) {
    *count += 1;
    if (*count >= *capacity) {
        const int32_t grown = *capacity + kMaskGrowth;
        auto* bigger = static_cast<MaskEntry*>(ZeroAlloc(0, grown * static_cast<int32_t>(sizeof(MaskEntry))));
        if (bigger == nullptr) return kStatusFailed;
        std::memcpy(bigger, *list, static_cast<size_t>(*capacity) * sizeof(MaskEntry));
        std::free(*list);
        *list = bigger;
        *capacity = grown;
    }
    *cursor = *list + *count;
    return 0;
}

// Records the parts of group A inside the overlap as erase entries owned by group B, meaning A's
// content is to be removed from B's area. Boxes are clipped to the overlap.
int CollectGroupCrossings(LayoutNode* groupA, LayoutNode* groupB, int16_t indexB, BoxRect overlap, int32_t* count,
                          int32_t* capacity, MaskEntry** list, MaskEntry** cursor, int32_t* pairCount) {
    auto append = [&](BoxRect box) {
        BoxRect clipped{};
        NodeBoxIntersection(box, overlap, &clipped);
        **cursor = MaskEntry{clipped, kMaskErase, indexB};
        *pairCount += 1;
        return AppendMaskEntry(count, capacity, list, cursor);
    };
    for (LayoutNode* l = groupA->child; l; l = l->next) {
        if (!NodeBoxOverlap(l->box, overlap)) continue;
        bool touched = false;
        for (LayoutNode* lb = groupB->child; lb && !touched; lb = lb->next)
            touched = NodeBoxOverlap(lb->box, l->box) != 0;
        // A line of A that meets no line of B can be erased as one box. Otherwise it goes
        // component by component, so that B's content between the components is not covered.
        if (!touched) {
            if (append(l->box) != 0) return kStatusFailed;
            continue;
        }
        for (LayoutNode* c = l->child; c; c = c->next)
            if (NodeBoxOverlap(c->box, overlap) && append(c->box) != 0) return kStatusFailed;
    }
    return 0;
}

// Looks for entries that overlap at least five entries of the other owner, such as one large
// component lying across many small ones. Those boxes are the owner's own content, so they are
// added again as keep entries for that owner. They land behind pairLast and are therefore not
// examined themselves, and they follow the pair's erase entries. The list is reached through its
// pointer each time because an append may move it.
int AddKeepEntries(int32_t pairFirst, int32_t pairLast, int32_t* count, int32_t* capacity, MaskEntry** list,
                   MaskEntry** cursor) {
    for (int32_t e = pairFirst; e <= pairLast; ++e) {
        int32_t n = 0;
        for (int32_t f = pairFirst; f <= pairLast; ++f)
            if ((*list)[f].owner != (*list)[e].owner && NodeBoxOverlap((*list)[e].box, (*list)[f].box)) ++n;
        if (n < 5) continue;
        for (int32_t f = pairFirst; f <= pairLast; ++f) {
            if ((*list)[f].owner == (*list)[e].owner || !NodeBoxOverlap((*list)[e].box, (*list)[f].box)) continue;
            **cursor = MaskEntry{(*list)[f].box, kMaskKeep, (*list)[e].owner};
            if (AppendMaskEntry(count, capacity, list, cursor) != 0) return kStatusFailed;
        }
    }
    return 0;
}

int BuildGroupMasks(LayoutTree* tree, DaResult* result) {
    int32_t capacity = kMaskGrowth;
    auto* list = static_cast<MaskEntry*>(ZeroAlloc(0, capacity * static_cast<int32_t>(sizeof(MaskEntry))));
    if (list == nullptr) return kStatusFailed;
    int32_t count = 0;
    MaskEntry* cursor = list;
    int16_t i = 0;
    for (LayoutNode* a = tree->firstGroup; a; a = a->next, ++i) {
        int16_t j = static_cast<int16_t>(i + 1);
        for (LayoutNode* b = a->next; b; b = b->next, ++j) {
            BoxRect o{};
            if (!NodesIntersection(a, b, &o) || !IsThickOverlap(o)) continue;
            // Starts at -1 so that first + pairCount is the index of the pair's last entry: first
            // 7 with three entries gives 9. With no entries the range is empty.
            int32_t pairCount = -1;
            const int32_t first = count;
            // Both directions are needed before the keep step, which compares entries of opposite
            // owners.
            if (CollectGroupCrossings(a, b, j, o, &count, &capacity, &list, &cursor, &pairCount) != 0 ||
                CollectGroupCrossings(b, a, i, o, &count, &capacity, &list, &cursor, &pairCount) != 0 ||
                AddKeepEntries(first, first + pairCount, &count, &capacity, &list, &cursor) != 0) {
                std::free(list);
                return kStatusFailed;
            }
        }
    }
    if (count == 0) {
        std::free(list);
        return 0;
    }
    auto* masks = static_cast<GroupMaskRect*>(ZeroAlloc(0, count * static_cast<int32_t>(sizeof(GroupMaskRect))));
    if (masks == nullptr) {
        std::free(list);
        return kStatusFailed;
    }
    int16_t written = 0;
    int16_t k = 0;
    // Gathers the entries by owner so that a group's masks are contiguous, with maskEnd one past
    // the last. An entry has one owner, so the writes cannot exceed count. A group without masks
    // gets an empty range.
    for (LayoutNode* g = tree->firstGroup; g && k < result->groupCount; g = g->next, ++k) {
        const BoxRect box = g->box;
        const int32_t span = box.top - box.bottom;
        result->groups[k].maskFirst = written;
        for (int32_t e = 0; e < count; ++e) {
            const MaskEntry& m = list[e];
            if (m.owner != k) continue;
            GroupMaskRect& r = masks[written++];
            r.left = static_cast<int16_t>(m.box.left > box.left ? m.box.left - box.left : 0);
            r.right = static_cast<int16_t>(m.box.right < box.right ? m.box.right - box.left : box.right - box.left);
            // Clips to the group box and turns the rows to count down from its top. For a box from
            // bottom 100 to top 180, span is 80; a mask from 150 to 170 gives b = 50 and t = 70,
            // hence top 10 and bottom 30.
            const int32_t t = m.box.top < box.top ? m.box.top - box.bottom : span;
            const int32_t b = m.box.bottom > box.bottom ? m.box.bottom - box.bottom : 0;
            r.top = static_cast<int16_t>(span - t);
            r.bottom = static_cast<int16_t>(span - b);
            r.type = m.type;
        }
        result->groups[k].maskEnd = written;
    }
    result->masks = masks;
    std::free(list);
    return 0;
}

}  // namespace engine
