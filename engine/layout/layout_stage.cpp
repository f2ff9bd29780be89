#include "layout/layout_stage.h"

#include <cstring>

#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "base/page_image_size.h"
#include "layout/group_ops.h"

namespace engine {

namespace {

int32_t GroupArea8(const LayoutNode* g) {
    return (NodeWidth(g) * NodeHeight(g)) >> 3;
}

}  // namespace

int16_t GetLayout(LayoutTree* tree, int16_t language, BITMAPPTR image) {
    if (tree == nullptr) return kStatusFailed;
    // The page's typical character size in two means. The first leaves out
    // groups whose characters are over 200 pixels (banner headings, pictures
    // taken for text), which would pull it far above the body text.
    int32_t sum = 0, n = 0;
    for (const LayoutNode* g = tree->firstGroup; g; g = g->next) {
        if (NodeCharSize(g) <= 200) {
            sum += NodeCharSize(g);
            ++n;
        }
    }
    const int32_t firstMean = n ? sum / n : 0;
    // The second keeps only groups up to 1.5 times the first mean, so that a
    // few headings do not raise the size of the body text.
    sum = 0;
    n = 0;
    for (const LayoutNode* g = tree->firstGroup; g; g = g->next) {
        if (NodeCharSize(g) <= (firstMean * 3) >> 1) {
            sum += NodeCharSize(g);
            ++n;
        }
    }
    int16_t sizeA = static_cast<int16_t>(n ? sum / n : 0);
    int16_t sizeB = sizeA;
    if (sizeA == 0) return 0;
    ClassifyGroupSizes(tree, &sizeA, &sizeB, language);

    LayoutEntry regions[kLayoutTableSize];
    LayoutEntry columns[kLayoutTableSize];
    std::memset(regions, 0, sizeof(regions));
    std::memset(columns, 0, sizeof(columns));
    int32_t regionCount = 0, columnCount = 0;
    const int16_t W = PageImageWidth(&image);
    const int16_t H = PageImageHeight(&image);
    SortGroupsByPageTop(tree, W, H);
    BuildLayoutTables(tree, regions, &regionCount, columns, &columnCount, language);
    RunLayoutPasses(tree, language, sizeA > sizeB ? sizeA : sizeB, regions, &regionCount, columns, &columnCount, W, H);
    WriteBackColumns(tree, regions, regionCount, columns, columnCount);
    return 0;
}

int32_t ClassifyGroupSizes(LayoutTree* tree, int16_t* sizeA, int16_t* sizeB, int32_t language) {
    LayoutNode* first = tree->firstGroup;
    if (first && first->next == nullptr) {
        sizeClass(first) = kSizeClassOrdinary;
        columnIndex(first) = 0;
        return 0;
    }
    const int32_t S = *sizeA > *sizeB ? *sizeA : *sizeB;
    int64_t sums[3] = {0, 0, 0};
    int32_t counts[3] = {0, 0, 0};
    // Large: characters more than 1.5 times the page size (headings).
    for (LayoutNode* g = first; g; g = g->next) {
        columnIndex(g) = 0;
        const int32_t cls = NodeCharSize(g) * 10 > S * 15 ? kSizeClassLarge : kSizeClassOrdinary;
        sizeClass(g) = cls;
        counts[cls] += 1;
        sums[cls] += GroupArea8(g);
    }
    // Ten lines or more are body text, whatever their size.
    for (LayoutNode* g = first; g; g = g->next) {
        if (sizeClass(g) == kSizeClassLarge && CountChildren(g) >= 10) sizeClass(g) = kSizeClassOrdinary;
    }
    // When large type covers more of the page, or makes more groups, than
    // ordinary type, the page size was measured on the minority: both sizes
    // grow by half, and a group stays large only above F / 10 times the
    // larger of them: 1.7 for language codes 4 and above, 1.2 below 4 (Chinese
    // and Japanese).
    if (sums[kSizeClassLarge] > sums[kSizeClassOrdinary] || counts[kSizeClassLarge] > counts[kSizeClassOrdinary]) {
        *sizeA = static_cast<int16_t>((*sizeA * 3) >> 1);
        *sizeB = static_cast<int16_t>((*sizeB * 3) >> 1);
        const int32_t larger = *sizeA > *sizeB ? *sizeA : *sizeB;
        const int32_t F = language >= 4 ? 17 : 12;
        for (LayoutNode* g = first; g; g = g->next) {
            if (sizeClass(g) == kSizeClassLarge && NodeCharSize(g) * 10 <= larger * F) {
                sizeClass(g) = kSizeClassOrdinary;
            }
        }
    }
    return 0;
}

namespace {

// Whether column c takes group g. R / 10 is the largest ratio between the
// character sizes of g and of some group already in c.
bool ColumnAccepts(const LayoutTree* tree, const LayoutEntry* c, const LayoutNode* g, int32_t R) {
    // growth 3: a closed column takes nothing; 1 and 2: only groups whose top
    // is at or above (1), or at or below (2), the column's top.
    if (c->growth == 3 || c->firstGroup == nullptr) return false;
    if (c->growth == 1 && g->box.top < c->box.top) return false;
    if (c->growth == 2 && g->box.top > c->box.top) return false;
    const uint16_t flow = NodeFlowOrient(g);
    if (NodeFlowOrient(c->firstGroup) != flow) return false;
    const int32_t d = NodeBoxGap(c->box, g->box, static_cast<int16_t>(flow));
    // 999: the boxes share neither rows nor columns, so there is no gap along
    // the lines; beyond eight characters of the column the group is too far.
    if (d == 999 || d > 8 * NodeCharSize(c->firstGroup)) return false;
    const int32_t sg = NodeCharSize(g);
    for (const LayoutNode* h = c->firstGroup; h; h = h->next) {
        const int32_t sh = NodeCharSize(h);
        if (sg * R >= sh * 10 && sh * R >= sg * 10) return true;
    }
    (void)tree;
    return false;
}

void SetRegionBoxes(LayoutEntry* regions, int32_t regionCount) {
    for (int32_t i = 1; i <= regionCount; ++i) {
        LayoutEntry* r = &regions[i];
        if (r->firstColumn == nullptr) continue;
        r->box = r->firstColumn->box;
        r->boxValue = r->firstColumn->boxValue;
    }
}

}  // namespace

int32_t BuildLayoutTables(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                          int32_t* columnCount, int32_t language) {
    *regionCount = 0;
    *columnCount = 0;
    // Sizes that may share a column: within 2 times for language codes 4 and
    // above, 1.5 times below 4 (Chinese and Japanese).
    const int32_t R = language >= 4 ? 20 : 15;
    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* next = g->next;
        if (sizeClass(g) == kSizeClassLarge || columnIndex(g) != 0) {
            g = next;
            continue;
        }
        int32_t chosen = 0;
        for (int32_t c = 1; c <= *columnCount; ++c) {
            if (ColumnAccepts(tree, &columns[c], g, R)) {
                chosen = c;
                break;
            }
        }
        if (chosen && IsSeparatedByLargeGroup(tree, &columns[chosen], nullptr, g) == 1) chosen = 0;
        if (chosen == 0) {
            LayoutEntry* last = *regionCount > 0 ? &regions[*regionCount] : nullptr;
            if (AllocLayoutEntry(regions, regionCount, nullptr, last, nullptr) != 0 ||
                AllocLayoutEntry(columns, columnCount, &regions[*regionCount], nullptr, nullptr) != 0) {
                // The groups placed so far keep their columns; the passes
                // still need the regions' boxes.
                SetRegionBoxes(regions, *regionCount);
                return kStatusFailed;
            }
            chosen = *columnCount;
        }
        MoveGroupToColumn(tree, columns, chosen, g);
        g = next;
    }
    SetRegionBoxes(regions, *regionCount);
    return 0;
}

void MergeColumnGroups(LayoutTree* tree, LayoutEntry* column) {
    if (column == nullptr || column->firstGroup == nullptr) return;
    LayoutNode* first = column->firstGroup;
    while (first->next) {
        LayoutNode* g = first->next;
        MergeGroupLinesByTop(g, first);
        LayoutTree::ReleaseGroup(tree, g);
    }
    UpdateGroupBox(first);
}

void MergeRegionColumns(LayoutTree* tree, LayoutEntry* region) {
    if (region == nullptr || region->firstColumn == nullptr) return;
    while (region->firstColumn->next) {
        if (MergeColumnInto(region->firstColumn->next, region->firstColumn) != 1) break;
    }
    MergeColumnGroups(tree, region->firstColumn);
}

void AppendGroupToTree(LayoutTree* tree, LayoutNode* group, LayoutNode** last) {
    if (group == nullptr) return;
    if (tree->firstGroup == nullptr) {
        tree->firstGroup = group;
        group->prev = nullptr;
        *last = group;
    } else {
        if (*last == nullptr) {
            *last = tree->firstGroup;
            while ((*last)->next) *last = (*last)->next;
        }
        (*last)->next = group;
        group->prev = *last;
    }
    while ((*last)->next) *last = (*last)->next;
}

namespace {

LayoutNode* LastTreeGroup(LayoutTree* tree) {
    LayoutNode* last = tree->firstGroup;
    while (last && last->next) last = last->next;
    return last;
}

// A written column gives up its group, so the closing sweep can tell the
// columns that no region chain reached.
void WriteColumn(LayoutTree* tree, LayoutEntry* column, LayoutNode** last) {
    MergeColumnGroups(tree, column);
    LayoutNode* g = column->firstGroup;
    column->firstGroup = nullptr;
    AppendGroupToTree(tree, g, last);
}

// Columns left with groups outside every region chain still hand them over,
// so no text leaves the page unseen.
void WriteOrphanColumns(LayoutTree* tree, LayoutEntry* columns, int32_t columnCount, LayoutNode** last) {
    for (int32_t i = 1; i <= columnCount; ++i) {
        if (columns[i].firstGroup) WriteColumn(tree, &columns[i], last);
    }
}

template <class WriteRegion>
void WriteBack(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, WriteRegion write) {
    LayoutNode* last = LastTreeGroup(tree);
    for (int32_t i = 1; i <= regionCount; ++i) {
        LayoutEntry* r = &regions[i];
        const LayoutNode* g = EntryFirstGroup(r);
        if (r->firstColumn == nullptr || g == nullptr || NodeFlowOrient(g) == kFlowVertical) continue;
        write(r, &last);
        r->firstColumn = nullptr;
    }
    for (int32_t i = 1; i <= regionCount; ++i) {
        LayoutEntry* r = &regions[i];
        if (r->firstColumn == nullptr) continue;
        write(r, &last);
        r->firstColumn = nullptr;
    }
}

}  // namespace

void WriteBackColumns(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns,
                      int32_t columnCount) {
    if (tree == nullptr) return;
    WriteBack(tree, regions, regionCount, [&](LayoutEntry* r, LayoutNode** last) {
        for (LayoutEntry* c = r->firstColumn; c;) {
            LayoutEntry* next = c->next;
            WriteColumn(tree, c, last);
            c = next;
        }
    });
    LayoutNode* last = LastTreeGroup(tree);
    WriteOrphanColumns(tree, columns, columnCount, &last);
}

void WriteBackRegions(LayoutTree* tree, LayoutEntry* regions, int32_t regionCount, LayoutEntry* columns,
                      int32_t columnCount) {
    if (tree == nullptr) return;
    WriteBack(tree, regions, regionCount, [&](LayoutEntry* r, LayoutNode** last) {
        MergeRegionColumns(tree, r);
        WriteColumn(tree, r->firstColumn, last);
    });
    LayoutNode* last = LastTreeGroup(tree);
    WriteOrphanColumns(tree, columns, columnCount, &last);
}

int16_t RunLayoutPasses(LayoutTree* tree, int32_t language, int16_t referenceSize, LayoutEntry* regions,
                        int32_t* regionCount, LayoutEntry* columns, int32_t* columnCount, int16_t W, int16_t H) {
    JoinColumnsAlongLines(tree, referenceSize, regions, regionCount, columns, columnCount, nullptr);
    for (int32_t i = 1; i <= *regionCount; ++i) {
        if (SplitColumnsByOverlap(tree, &regions[i], nullptr, columns, columnCount) == kStatusFailed)
            return kStatusFailed;
    }
    MergeStackedRegions(tree, regions, regionCount, columns, columnCount);
    if (SplitLayoutRegions(tree, regions, regionCount, columns, columnCount) == kStatusFailed) return kStatusFailed;
    if (AttachLargeGroups(tree, regions, regionCount, columns, columnCount, W, H) == 1) {
        MergeStackedRegions(tree, regions, regionCount, columns, columnCount);
        // Chinese and Japanese (codes 3 and below) also set text in vertical columns.
        if (language <= 3) {
            const uint16_t vertical = kFlowVertical;
            JoinColumnsAlongLines(tree, referenceSize, regions, regionCount, columns, columnCount, &vertical);
        }
    }
    MergeSideRegions(tree, regions, regionCount, columns, columnCount);
    OrderLayout(tree, regions, regionCount, columns, columnCount, W, H);
    PruneLayout(tree, regions, *regionCount);
    JoinStrayGroups(tree, regions, *regionCount);
    AbsorbContainedRegions(tree, regions, regionCount, columns, columnCount);
    MergeAlignedRegions(tree, regions, regionCount, columns, columnCount, W, H);
    if (AttachStrayGroups(tree, regions, regionCount, columns, columnCount) == 1) {
        MergeAlignedRegions(tree, regions, regionCount, columns, columnCount, W, H);
    }
    return 0;
}

int16_t SplitLayoutRegions(LayoutTree* tree, LayoutEntry* regions, int32_t* regionCount, LayoutEntry* columns,
                           int32_t* columnCount) {
    int16_t result = 2;
    for (int32_t i = 1; i <= *regionCount; ++i) {
        const int16_t r = SplitRegionAtSpanningGroup(tree, i, regions, regionCount, columns, columnCount);
        if (r == kStatusFailed) return kStatusFailed;
        if (r == 1) result = 1;
    }
    for (int32_t j = 1; j <= *regionCount; ++j) {
        int16_t r = SplitVerticalGutter(tree, j, regions, regionCount, columns, columnCount);
        if (r == kStatusFailed) return kStatusFailed;
        if (r == 1) result = 1;
        r = SplitHorizontalGutter(tree, j, regions, regionCount, columns, columnCount);
        if (r == kStatusFailed) return kStatusFailed;
        if (r == 1) result = 1;
    }
    return result;
}

}  // namespace engine
