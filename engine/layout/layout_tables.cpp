/*
 * Keeps the links, boxes and counters of the two layout tables in step while groups move between
 * columns and columns between regions. AllocLayoutEntry hands out entries; groups then travel
 * through MoveGroupToColumn or MergeColumnInto, and columns through MoveColumnToRegion. In these
 * moves an entry that loses its last member leaves its chain, while its slot in the table stays
 * taken unless GiveBackLayoutEntry returns it. A target's box grows by union, but a source that
 * still holds members keeps its old box, so UpdateColumnBox or UpdateRegionBox must follow where
 * the exact extent matters.
 */
#include "layout/layout_tables.h"

#include "base/engine_status.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"

namespace engine {

namespace {

// Takes a column out of its region's chain; a region left without columns
// leaves the region chain. True when that happened.
bool UnlinkColumn(LayoutEntry* column) {
    // column->region is left set on return, so a caller can still reach the former region;
    // MergeColumnInto clears it and MoveColumnToRegion overwrites it.
    LayoutEntry* region = column->region;
    if (column->next) column->next->prev = column->prev;
    if (column->prev) {
        column->prev->next = column->next;
    } else if (region && region->firstColumn == column) {
        region->firstColumn = column->next;
    }
    column->prev = nullptr;
    column->next = nullptr;
    return region && region->firstColumn == nullptr;
}

// Clears the region's own links as well, so a second call on the same region does nothing; a
// caller that needs its old place must save prev and next first.
void UnlinkRegion(LayoutEntry* region) {
    if (region->prev) region->prev->next = region->next;
    if (region->next) region->next->prev = region->prev;
    region->prev = nullptr;
    region->next = nullptr;
}

}  // namespace

LayoutNode* EntryFirstGroup(const LayoutEntry* entry) {
    if (entry == nullptr) return nullptr;
    if (entry->firstColumn) return entry->firstColumn->firstGroup;
    return entry->firstGroup;
}

uint16_t EntrySize(const LayoutEntry* entry) {
    const LayoutNode* g = EntryFirstGroup(entry);
    return g ? NodeCharSize(g) : 0;
}

uint16_t EntryFlow(const LayoutEntry* entry) {
    const LayoutNode* g = EntryFirstGroup(entry);
    return g ? NodeFlowOrient(g) : 0;
}

// Both edges belong to the box: left 10 and right 19 give 10. An all-zero box therefore measures
// 1, not 0, and emptiness has to be tested with BoxIsZero.
int32_t EntryWidth(const LayoutEntry* entry) {
    return int32_t{entry->box.right} - entry->box.left + 1;
}

// top is the larger row number in these boxes: top 50 and bottom 21 give 30.
int32_t EntryHeight(const LayoutEntry* entry) {
    return int32_t{entry->box.top} - entry->box.bottom + 1;
}

int32_t EntryArea(const LayoutEntry* entry) {
    return EntryWidth(entry) * EntryHeight(entry);
}

int32_t CountEntryColumns(const LayoutEntry* region) {
    int32_t n = 0;
    for (const LayoutEntry* c = region ? region->firstColumn : nullptr; c; c = c->next) ++n;
    return n;
}

int32_t CountEntryGroups(const LayoutEntry* column) {
    int32_t n = 0;
    for (const LayoutNode* g = column ? column->firstGroup : nullptr; g; g = g->next) ++n;
    return n;
}

bool BoxIsZero(const BoxRect& box) {
    return box.left == 0 && box.top == 0 && box.right == 0 && box.bottom == 0;
}

BoxRect LayoutUnionBox(const BoxRect& a, const BoxRect& b) {
    BoxRect out;
    NodeBoxUnion(a, b, &out);
    return out;
}

// With a on rows 80 to 100 and b on rows 30 to 50, top becomes 80 and bottom 50, the band between
// them. For boxes that share several rows top falls below bottom, so the result describes a gap
// only when the boxes lie apart.
BoxRect LayoutGapBox(const BoxRect& a, const BoxRect& b) {
    BoxRect g;
    g.left = a.left < b.left ? a.left : b.left;
    g.right = a.right > b.right ? a.right : b.right;
    g.top = a.bottom > b.bottom ? a.bottom : b.bottom;
    g.bottom = a.top < b.top ? a.top : b.top;
    return g;
}

bool RegionHoldsGroups(const LayoutEntry* region) {
    return region && region->firstColumn && region->firstColumn->firstGroup;
}

bool IsSingleLineColumn(const LayoutEntry* column) {
    const LayoutNode* g = column ? column->firstGroup : nullptr;
    return g && g->next == nullptr && g->child && g->child->next == nullptr;
}

// Only the counter goes down. The entry must already be out of its chain, since its links are not
// touched here and the next allocation overwrites the slot.
void GiveBackLayoutEntry(int32_t* count, const LayoutEntry* entry) {
    if (entry && entry->index == *count && entry->firstGroup == nullptr && entry->firstColumn == nullptr) {
        *count -= 1;
    }
}

int32_t AllocLayoutEntry(LayoutEntry* table, int32_t* count, LayoutEntry* parent, LayoutEntry* prev,
                         LayoutEntry* next) {
    // The counter is raised before it is used as an index, so a count of 69 still yields entry 70
    // and a count of 70 is refused with nothing changed.
    if (*count >= kLayoutMaxEntries || *count < 0) return kStatusFailed;
    // With nothing handed out yet there is no valid predecessor, so the pointer passed in is not
    // linked.
    if (*count == 0) prev = nullptr;
    *count += 1;
    LayoutEntry* e = &table[*count];
    // The fields are set afresh because a slot that was given back can be handed out again with
    // old contents.
    e->growth = 0;
    e->firstColumn = nullptr;
    e->firstGroup = nullptr;
    e->box = BoxRect{0, 0, 0, 0};
    e->boxValue = 0;
    e->index = *count;
    e->region = parent;
    // A parent that already has columns reaches the new entry through prev and next alone, so
    // these must name neighbours in that parent's chain.
    if (parent && parent->firstColumn == nullptr) parent->firstColumn = e;
    e->prev = prev;
    e->next = next;
    if (prev) prev->next = e;
    if (next) next->prev = e;
    return 0;
}

// Puts the group at the front of the target column, so moving A, B and C one after another leaves
// them as C, B, A. The group may come from the tree's own list or from another column.
void MoveGroupToColumn(LayoutTree* tree, LayoutEntry* columns, int32_t index, LayoutNode* group) {
    if (group == nullptr || index < 1 || index > kLayoutMaxEntries) return;
    if (tree && tree->firstGroup == group) tree->firstGroup = group->next;
    // The neighbours are closed up first while group->next keeps its old value, because the former
    // column's head is advanced from it below.
    if (group->next) group->next->prev = group->prev;
    if (group->prev) group->prev->next = group->next;
    // Index 0 means that no column holds the group, so there is no column head to correct.
    const uint16_t from = columnIndex(group);
    if (from != 0 && from <= kLayoutMaxEntries) {
        LayoutEntry* old = &columns[from];
        if (old->firstGroup == group) {
            old->firstGroup = group->next;
            // The last group has left: the column drops out of its region, and the region out of
            // the region chain if this was its last column.
            if (old->firstGroup == nullptr) {
                LayoutEntry* region = old->region;
                const bool regionEmpty = UnlinkColumn(old);
                old->box = BoxRect{0, 0, 0, 0};
                if (regionEmpty) UnlinkRegion(region);
            }
        }
    }
    LayoutEntry* to = &columns[index];
    if (to->firstGroup) {
        UniteNodeBox(to->box, group->box);
        to->firstGroup->prev = group;
    } else {
        to->box = group->box;
        to->boxValue = group->boxValue;
    }
    group->prev = nullptr;
    group->next = to->firstGroup;
    to->firstGroup = group;
    columnIndex(group) = static_cast<uint16_t>(index);
}

namespace {

// Asks in both argument orders and accepts either yes, so the result does not depend on which box
// is named first.
bool SharesColumnWidth(const BoxRect& a, const BoxRect& b) {
    return NodeBoxOverlapClassX(a, b, 80) == 0 || NodeBoxOverlapClassX(b, a, 80) == 0;
}

}  // namespace

// Returns 0 when at least one column was split, 2 when nothing changed, and kStatusFailed when the
// table is full; groups moved before the failure stay where they were put. Regions whose first
// group runs vertically are left alone.
int32_t SplitColumnsByOverlap(LayoutTree* tree, LayoutEntry* region, LayoutEntry* stop, LayoutEntry* columns,
                              int32_t* columnCount) {
    if (region == nullptr || region->firstColumn == nullptr || region->firstColumn->firstGroup == nullptr ||
        NodeFlowOrient(region->firstColumn->firstGroup) == kFlowVertical) {
        return 2;
    }
    int32_t result = 2;
    for (LayoutEntry* c = region->firstColumn; c && c != stop; c = c->next) {
        if (c->firstGroup == nullptr) continue;
        // The box restarts from the first group alone, so later groups are measured against what
        // has been accepted so far and not against the old union.
        c->box = c->firstGroup->box;
        c->boxValue = c->firstGroup->boxValue;
        LayoutEntry* made = nullptr;
        for (LayoutNode* h = c->firstGroup->next; h;) {
            // The successor is read before the move, which rewrites h->next.
            LayoutNode* next = h->next;
            if (SharesColumnWidth(c->box, h->box)) {
                UniteNodeBox(c->box, h->box);
            } else {
                if (made == nullptr) {
                    // The new column goes directly behind c, so the outer loop visits it next and
                    // can split it again.
                    if (AllocLayoutEntry(columns, columnCount, region, c, c->next) != 0) return kStatusFailed;
                    made = &columns[*columnCount];
                }
                MoveGroupToColumn(tree, columns, made->index, h);
            }
            h = next;
        }
        if (made == nullptr) continue;
        // The box of c may have grown after a group was turned away, so the rejected groups are
        // tried again until a pass moves none. Each repeat needs a group to have left the new
        // column, which bounds the loop.
        for (bool moved = true; moved && made->firstGroup;) {
            moved = false;
            for (LayoutNode* g = made->firstGroup; g;) {
                LayoutNode* next = g->next;
                if (SharesColumnWidth(c->box, g->box)) {
                    MoveGroupToColumn(tree, columns, c->index, g);
                    moved = true;
                }
                g = next;
            }
        }
        if (made->firstGroup) {
            // Groups taken back by c left the new column's box too large, so it is rebuilt.
            UpdateColumnBox(made);
            UniteNodeBox(region->box, c->box);
            result = 0;
        } else {
            // The last move already took the emptied column out of the chain, so its slot can be
            // returned.
            GiveBackLayoutEntry(columnCount, made);
        }
    }
    return result;
}

void UpdateColumnBox(LayoutEntry* column) {
    if (column == nullptr || column->firstGroup == nullptr) return;
    column->box = column->firstGroup->box;
    column->boxValue = column->firstGroup->boxValue;
    for (const LayoutNode* g = column->firstGroup->next; g; g = g->next) UniteNodeBox(column->box, g->box);
}

// The column boxes are rebuilt first because the region's union is taken from them.
void UpdateRegionBox(LayoutEntry* region) {
    if (region == nullptr || region->firstColumn == nullptr) return;
    for (LayoutEntry* c = region->firstColumn; c; c = c->next) UpdateColumnBox(c);
    region->box = region->firstColumn->box;
    region->boxValue = region->firstColumn->boxValue;
    for (const LayoutEntry* c = region->firstColumn->next; c; c = c->next) UniteNodeBox(region->box, c->box);
}

// Takes the entry out of its present place and sets it between prev and next, which must be
// neighbours at the destination. Without prev it becomes the parent's first column, so next then
// has to be the former first one or the rest of the chain is lost. A former region left empty is
// not unlinked.
int32_t RelinkLayoutEntry(LayoutEntry* entry, LayoutEntry* parent, LayoutEntry* prev, LayoutEntry* next) {
    if (entry->next) entry->next->prev = entry->prev;
    if (entry->prev) {
        entry->prev->next = entry->next;
    } else if (entry->region && entry->region->firstColumn == entry) {
        entry->region->firstColumn = entry->next;
    }
    entry->region = parent;
    entry->prev = prev;
    entry->next = next;
    if (prev) {
        prev->next = entry;
    } else if (parent) {
        parent->firstColumn = entry;
    }
    if (next) next->prev = entry;
    return 0;
}

// Appends the groups behind those of the target, so both lists keep their order, unlike
// MoveGroupToColumn. Returns 1 after a merge and 2 when an entry is missing or both are the same.
// The target region's box is left to the caller.
int32_t MergeColumnInto(LayoutEntry* from, LayoutEntry* to) {
    if (from == nullptr || to == nullptr || from == to) return 2;
    LayoutEntry* region = from->region;
    if (UnlinkColumn(from)) {
        UnlinkRegion(region);
        region->box = BoxRect{0, 0, 0, 0};
        region->growth = 0;
    }
    if (from->firstGroup) {
        LayoutNode* last = to->firstGroup;
        while (last && last->next) last = last->next;
        if (last) {
            last->next = from->firstGroup;
            from->firstGroup->prev = last;
        } else {
            to->firstGroup = from->firstGroup;
            from->firstGroup->prev = nullptr;
        }
        // The moved groups now form the tail of the target's list, so the walk from the old head
        // renumbers just these.
        for (LayoutNode* g = from->firstGroup; g; g = g->next) columnIndex(g) = static_cast<uint16_t>(to->index);
    }
    BoxRect merged;
    NodeBoxUnion(to->box, from->box, &merged);
    to->box = merged;
    from->growth = 0;
    from->firstGroup = nullptr;
    from->region = nullptr;
    from->box = BoxRect{0, 0, 0, 0};
    return 1;
}

// Index 0 asks for a new region directly behind the former one. The column goes to the front of
// its new region, so columns moved one by one end up in reverse order.
int32_t MoveColumnToRegion(LayoutEntry* regions, int32_t index, LayoutEntry* column, int32_t* regionCount) {
    if (column == nullptr || index < 0 || index > kLayoutMaxEntries) return 0;
    LayoutEntry* former = column->region;
    // With no region left to make, the column stays where it is: putting it
    // into an unrelated region would scramble the reading order.
    if (index == 0 && (*regionCount >= kLayoutMaxEntries || former == nullptr)) return 0;
    // The neighbours are saved here because UnlinkRegion clears them, and a new region may have to
    // take over this place.
    LayoutEntry* formerPrev = former ? former->prev : nullptr;
    LayoutEntry* formerNext = former ? former->next : nullptr;
    bool formerGone = false;
    if (UnlinkColumn(column)) {
        UnlinkRegion(former);
        former->box = BoxRect{0, 0, 0, 0};
        formerGone = true;
    }
    if (index == 0) {
        // A region that just emptied hands its place in the chain on.
        if (formerGone) {
            AllocLayoutEntry(regions, regionCount, nullptr, formerPrev, formerNext);
        } else {
            AllocLayoutEntry(regions, regionCount, nullptr, former, former->next);
        }
        index = *regionCount;
    }
    LayoutEntry* target = &regions[index];
    column->next = target->firstColumn;
    if (target->firstColumn) {
        target->firstColumn->prev = column;
        // An emptied column's zero box is kept out of the union.
        if (!BoxIsZero(column->box)) UniteNodeBox(target->box, column->box);
    } else {
        target->box = column->box;
        target->boxValue = column->boxValue;
    }
    target->firstColumn = column;
    column->region = target;
    column->prev = nullptr;
    return index;
}

// The target must have an index of at least 1; index 0 would ask for a new region. Since none is
// made here, a local copy of the count is enough.
void MoveRegionColumnsTo(LayoutEntry* region, LayoutEntry* target, LayoutEntry* regions, int32_t regionCount) {
    if (region == nullptr || target == nullptr || region == target) return;
    UnlinkRegion(region);
    while (region->firstColumn) {
        // A refused move would leave firstColumn unchanged and repeat forever, hence the break.
        if (MoveColumnToRegion(regions, target->index, region->firstColumn, &regionCount) == 0) break;
    }
}

int32_t ColumnSpansGroup(const LayoutEntry* entry, const LayoutNode* group) {
    if (entry == nullptr || group == nullptr) return 0;
    // The width test asks for at least five sixths of the group's width: for a group 120 wide, a
    // column of 100 passes (600 >= 600) and one of 99 does not (594).
    const int32_t w = (int32_t{group->box.right} - group->box.left + 1) * 5;
    auto spans = [&](const LayoutEntry* c) {
        return NodeBoxOverlapClassX(c->box, group->box, 80) == 0 && EntryWidth(c) * 6 >= w;
    };
    if (entry->firstColumn == nullptr) return spans(entry) ? 1 : 0;
    for (const LayoutEntry* c = entry->firstColumn; c; c = c->next) {
        if (spans(c)) return 1;
    }
    return 0;
}

// The other side is second when given, otherwise group. Overlapping boxes have nothing between
// them and give 0.
int32_t IsSeparatedByLargeGroup(const LayoutTree* tree, const LayoutEntry* first, const LayoutEntry* second,
                                const LayoutNode* group) {
    if (tree == nullptr || first == nullptr) return 0;
    if (second == nullptr && group == nullptr) return 0;
    if (first->firstGroup == nullptr && first->firstColumn == nullptr) return 0;
    if (second && second->firstGroup == nullptr && second->firstColumn == nullptr) return 0;
    const BoxRect other = second ? second->box : group->box;
    if (NodeBoxOverlap(first->box, other)) return 0;
    const LayoutNode* ref = EntryFirstGroup(first);
    if (ref == nullptr) return 0;
    const uint16_t flow = NodeFlowOrient(ref);
    const BoxRect gap = LayoutGapBox(first->box, other);
    // Only the tree's own list is searched, so a large group already held in a column does not
    // separate anything.
    for (const LayoutNode* L = tree->firstGroup; L; L = L->next) {
        if (sizeClass(L) != kSizeClassLarge || NodeFlowOrient(L) != flow) continue;
        // A large group that fits the width of a column on either side counts as part of that text
        // and not as a barrier.
        if (ColumnSpansGroup(first, L) != 0) continue;
        if (second && ColumnSpansGroup(second, L) != 0) continue;
        if (NodeBoxOverlap(L->box, gap) && NodeBoxOverlapX(L->box, first->box) && NodeBoxOverlapX(L->box, other)) {
            return 1;
        }
    }
    return 0;
}

// The column's firstGroup and box are not updated here, so a caller releasing a column's first
// group must advance that pointer beforehand.
void ReleaseLayoutGroup(LayoutTree* tree, LayoutNode* group) {
    if (tree == nullptr || group == nullptr) return;
    if (tree->firstGroup != group) {
        // A group held in a column: the tree's own list is not touched.
        if (group->next) group->next->prev = group->prev;
        if (group->prev) group->prev->next = group->next;
        group->prev = nullptr;
        group->next = nullptr;
    }
    LayoutTree::ReleaseGroup(tree, group);
}

}  // namespace engine
