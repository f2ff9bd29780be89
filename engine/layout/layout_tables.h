#pragma once

#include <cstdint>

#include "base/box_rect.h"
#include "base/layout_tree.h"

// The two tables of the layout stage. A column holds a list of groups that
// make one column of text; a region holds a chain of columns that lie side by
// side or belong together. Both tables are fixed arrays of 71 entries that
// live for one layout call: entry 0 is never used, entries 1 to 70 are handed
// out in order and never freed one by one, so no operation allocates. A full
// table is reported as -2.
namespace engine {

constexpr int32_t kLayoutTableSize = 71;
constexpr int32_t kLayoutMaxEntries = kLayoutTableSize - 1;

struct LayoutEntry {
    BoxRect box;               // union of the groups (columns) or columns (regions); all zero when empty
    int16_t boxValue;          // the value of the group or column the box was started from
    int16_t growth;            // 0 free; 1 partners at or above its top; 2 at or below; 3 closed
    LayoutNode* firstGroup;    // columns: first group, chained through prev/next
    int32_t index;             // own position in the table, 1 to 70
    LayoutEntry* firstColumn;  // regions: first column
    LayoutEntry* region;       // columns: the region whose chain holds it
    LayoutEntry* prev;
    LayoutEntry* next;
};

using LayoutColumn = LayoutEntry;
using LayoutRegion = LayoutEntry;

// Stage words kept in a group's candidate block.
inline uint16_t& columnIndex(LayoutNode* group) {
    return group->cand.count;
}
inline uint16_t columnIndex(const LayoutNode* group) {
    return group->cand.count;
}
inline int32_t& sizeClass(LayoutNode* group) {
    return group->cand.reject;
}
inline int32_t sizeClass(const LayoutNode* group) {
    return group->cand.reject;
}

constexpr int32_t kSizeClassOrdinary = 1;
constexpr int32_t kSizeClassLarge = 2;

// The first group of an entry: a column's own, a region's first column's.
LayoutNode* EntryFirstGroup(const LayoutEntry* entry);
// Size and flow of an entry's first group (0 without one).
uint16_t EntrySize(const LayoutEntry* entry);
uint16_t EntryFlow(const LayoutEntry* entry);
int32_t EntryWidth(const LayoutEntry* entry);
int32_t EntryHeight(const LayoutEntry* entry);
int32_t EntryArea(const LayoutEntry* entry);
int32_t CountEntryColumns(const LayoutEntry* region);
int32_t CountEntryGroups(const LayoutEntry* column);
bool BoxIsZero(const BoxRect& box);
// The union of two boxes (an all-zero box starts an empty union).
BoxRect LayoutUnionBox(const BoxRect& a, const BoxRect& b);
// The band between two boxes: left and right the outer edges, top the higher
// bottom edge, bottom the lower top edge (for boxes one above the other, the
// rows between them).
BoxRect LayoutGapBox(const BoxRect& a, const BoxRect& b);
// A region whose first column holds a group.
bool RegionHoldsGroups(const LayoutEntry* region);
// A column with one group whose first line has no next line.
bool IsSingleLineColumn(const LayoutEntry* column);

// Gives the newest entry of a table back when it is the one named and holds
// nothing; any other entry stays taken (entries are never freed one by one).
void GiveBackLayoutEntry(int32_t* count, const LayoutEntry* entry);

int32_t AllocLayoutEntry(LayoutEntry* table, int32_t* count, LayoutEntry* parent, LayoutEntry* prev, LayoutEntry* next);
void MoveGroupToColumn(LayoutTree* tree, LayoutEntry* columns, int32_t index, LayoutNode* group);
int32_t SplitColumnsByOverlap(LayoutTree* tree, LayoutEntry* region, LayoutEntry* stop, LayoutEntry* columns,
                              int32_t* columnCount);
void UpdateColumnBox(LayoutEntry* column);
void UpdateRegionBox(LayoutEntry* region);
int32_t RelinkLayoutEntry(LayoutEntry* entry, LayoutEntry* parent, LayoutEntry* prev, LayoutEntry* next);
int32_t MergeColumnInto(LayoutEntry* from, LayoutEntry* to);
// The index of the region that took the column; 0 when it stayed where it was
// (no region could be made).
int32_t MoveColumnToRegion(LayoutEntry* regions, int32_t index, LayoutEntry* column, int32_t* regionCount);
void MoveRegionColumnsTo(LayoutEntry* region, LayoutEntry* target, LayoutEntry* regions, int32_t regionCount);
int32_t IsSeparatedByLargeGroup(const LayoutTree* tree, const LayoutEntry* first, const LayoutEntry* second,
                                const LayoutNode* group);
int32_t ColumnSpansGroup(const LayoutEntry* entry, const LayoutNode* group);
void ReleaseLayoutGroup(LayoutTree* tree, LayoutNode* group);

}  // namespace engine
