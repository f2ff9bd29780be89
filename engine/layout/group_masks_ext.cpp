/*
 * Gathers the areas to erase or keep inside each layout group and converts their coordinates.
 * ExtendGroupMasks moves the existing group-relative masks to page coordinates, adds the parts of
 * region boxes and listed boxes that overlap a group, and rebuilds the mask array group by group.
 * Its masks are left in page coordinates, and MakeMasksGroupRelative clips them to their group and
 * makes them relative again, so it must run once after each extension. The two flip functions
 * mirror rows in place; a second call with the same height undoes the first.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/data_file.h"
#include "base/engine_status.h"
#include "layout/da_analysis.h"

namespace engine {

namespace {

// Intersection of two boxes whose rows count downward (top <= bottom).
bool IntersectTopDown(BoxRect a, BoxRect b, BoxRect* out) {
    const BoxRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom)};
    // Edges are inclusive, so boxes sharing a single row or column still overlap. On false, *out
    // is not written.
    if (r.left > r.right || r.top > r.bottom) return false;
    *out = r;
    return true;
}

BoxRect Moved(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t dx, int32_t dy) {
    return BoxRect{static_cast<int16_t>(left + dx), static_cast<int16_t>(top + dy), static_cast<int16_t>(right + dx),
                   static_cast<int16_t>(bottom + dy)};
}

void FlipRows(int16_t* top, int16_t* bottom, int32_t d) {
    // The old bottom becomes the new top, which preserves top <= bottom. With d = 99, rows 10 to
    // 19 become 80 to 89. The new top is held in t because *top is still needed for the new
    // bottom.
    const auto t = static_cast<int16_t>(d - *bottom);
    *bottom = static_cast<int16_t>(d - *top);
    *top = t;
}

// Growing list of masks in page coordinates, each tagged with its group. There is no destructor,
// so every way out of the caller has to free entries.
struct WorkList {
    MaskEntry* entries = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    MaskEntry* cursor = nullptr;

    bool Start() {
        capacity = 100;
        entries = static_cast<MaskEntry*>(ZeroAlloc(0, capacity * static_cast<int32_t>(sizeof(MaskEntry))));
        cursor = entries;
        return entries != nullptr;
    }
    // The entry is written before AppendMaskEntry runs, so cursor must point at a free slot on
    // entry. That call receives the array's address and may replace it, so keep no pointer into
    // entries across Add.
    bool Add(BoxRect box, int16_t type, int16_t owner) {
        *cursor = MaskEntry{box, type, owner};
        return AppendMaskEntry(&count, &capacity, &entries, &cursor) == 0;
    }
};

// Resets the ranges together with the array, so that no group refers to freed masks.
void DropMasks(DaResult* result) {
    std::free(result->masks);
    result->masks = nullptr;
    for (int k = 0; k < result->groupCount; ++k) {
        result->groups[k].maskFirst = -1;
        result->groups[k].maskEnd = -1;
    }
}

}  // namespace

int MakeMasksGroupRelative(DaResult* result) {
    if (result == nullptr || result->groups == nullptr) return 0;
    for (int k = 0; k < result->groupCount; ++k) {
        const DaGroupRecord& g = result->groups[k];
        if (result->masks == nullptr || g.maskFirst < 0) continue;
        for (int i = g.maskFirst; i < g.maskEnd; ++i) {
            GroupMaskRect& m = result->masks[i];
            // Clips and shifts in one step. For a group with columns 100 to 199, a mask over 90 to
            // 250 becomes 0 to 99 and one over 120 to 150 becomes 20 to 50.
            m.left = static_cast<int16_t>(g.left < m.left ? m.left - g.left : 0);
            m.right = static_cast<int16_t>(m.right < g.right ? m.right - g.left : g.right - g.left);
            m.top = static_cast<int16_t>(g.top < m.top ? m.top - g.top : 0);
            m.bottom = static_cast<int16_t>(m.bottom < g.bottom ? m.bottom - g.top : g.bottom - g.top);
        }
    }
    return result->groupCount;
}

void FlipResultRowsEx(DaResultEx* result, int16_t height) {
    if (result == nullptr || result->regions == nullptr) return;
    const int32_t d = height - 1;
    for (int r = 0; r < result->regionCount; ++r) {
        DaRegionRecord& reg = result->regions[r];
        FlipRows(&reg.top, &reg.bottom, d);
        // List boxes are mirrored about the same height as their region, not about the region's
        // own height. The regions' index ranges must not overlap, or a shared entry would be
        // flipped twice and end up where it began.
        if (result->listA)
            for (int i = reg.firstA; i < reg.endA; ++i) FlipRows(&result->listA[i].top, &result->listA[i].bottom, d);
        if (result->listB)
            for (int i = reg.firstB; i < reg.endB; ++i) FlipRows(&result->listB[i].top, &result->listB[i].bottom, d);
        if (result->items)
            for (int i = reg.firstItem; i < reg.endItem; ++i)
                FlipRows(&result->items[i].top, &result->items[i].bottom, d);
    }
}

void FlipBoxListRows(BoxListHeads* lists, int16_t height) {
    if (lists == nullptr) return;
    const int32_t d = height - 1;
    for (BoxListNode* head : {lists->erase, lists->keep})
        for (BoxListNode* n = head; n; n = n->next) FlipRows(&n->box.top, &n->box.bottom, d);
}

int ExtendGroupMasks(DaResultEx* ex, const BoxListHeads* lists, int16_t height) {
    DaResult* result = &ex->base;
    if (result->groups == nullptr) return 0;
    WorkList work;
    if (!work.Start()) return kStatusFailed;
    // Existing masks are rewritten in place during the first loop, so after a failure the array
    // may mix both coordinate systems; it is discarded whole instead of being left half converted.
    auto fail = [&]() {
        std::free(work.entries);
        DropMasks(result);
        return kStatusFailed;
    };
    for (int16_t k = 0; k < result->groupCount; ++k) {
        const DaGroupRecord& g = result->groups[k];
        if (result->masks == nullptr || g.maskFirst < 0) continue;
        for (int i = g.maskFirst; i < g.maskEnd; ++i) {
            GroupMaskRect& m = result->masks[i];
            // A mask at left 20 in a group at left 100 becomes 120, matching the page coordinates
            // of the boxes added later.
            const BoxRect page = Moved(m.left, m.top, m.right, m.bottom, g.left, g.top);
            m.left = page.left;
            m.top = page.top;
            m.right = page.right;
            m.bottom = page.bottom;
            if (!work.Add(page, m.type, k)) return fail();
        }
    }
    for (int16_t k = 0; k < result->groupCount; ++k) {
        const DaGroupRecord& g = result->groups[k];
        const BoxRect groupBox{g.left, g.top, g.right, g.bottom};
        // Returns false only when the list cannot take the entry; a box that misses the group adds
        // nothing and counts as success.
        auto erase = [&](BoxRect box) {
            BoxRect o{};
            return !IntersectTopDown(groupBox, box, &o) || work.Add(o, kMaskErase, k);
        };
        for (int r = 0; ex->regions && r < ex->regionCount; ++r) {
            const DaRegionRecord& reg = ex->regions[r];
            for (int i = reg.firstA; ex->listA && i < reg.endA; ++i) {
                const BoxRect& b = ex->listA[i];
                // Region list boxes are relative to the region's top-left corner and must be moved
                // to the page before they are compared with the group.
                if (!erase(Moved(b.left, b.top, b.right, b.bottom, reg.left, reg.top))) return fail();
            }
            for (int i = reg.firstB; ex->listB && i < reg.endB; ++i) {
                const BoxRect& b = ex->listB[i];
                if (!erase(Moved(b.left, b.top, b.right, b.bottom, reg.left, reg.top))) return fail();
            }
            // Items are erased only for regions of type 0; listA and listB apply to every region.
            if (reg.type != 0) continue;
            for (int i = reg.firstItem; ex->items && i < reg.endItem; ++i) {
                const DaItemRecord& it = ex->items[i];
                if (!erase(Moved(it.left, it.top, it.right, it.bottom, reg.left, reg.top))) return fail();
            }
        }
        if (lists == nullptr) continue;
        for (int type : {kMaskErase, kMaskKeep}) {
            for (const BoxListNode* n = type == kMaskErase ? lists->erase : lists->keep; n; n = n->next) {
                // The listed boxes count rows from the opposite end, so top and bottom trade
                // places to give the top <= bottom order that IntersectTopDown needs.
                const BoxRect turned{n->box.left, static_cast<int16_t>(height - n->box.bottom), n->box.right,
                                     static_cast<int16_t>(height - n->box.top)};
                BoxRect o{};
                if (IntersectTopDown(groupBox, turned, &o) && !work.Add(o, static_cast<int16_t>(type), k))
                    return fail();
            }
        }
    }
    // No group had masks and nothing was added, so the result is left exactly as it came.
    if (work.count == 0) {
        std::free(work.entries);
        return 0;
    }
    auto* masks = static_cast<GroupMaskRect*>(ZeroAlloc(0, work.count * static_cast<int32_t>(sizeof(GroupMaskRect))));
    // The old array is still attached at this point, so fail() can free it through the result.
    if (masks == nullptr) return fail();
    std::free(result->masks);
    result->masks = masks;
    int16_t written = 0;
    for (int16_t k = 0; k < result->groupCount; ++k) {
        result->groups[k].maskFirst = written;
        // Entries of different groups are interleaved in the work list, while a group's masks must
        // be contiguous. Owners 0, 2, 0 give group 0 the range 0 to 2, group 1 the empty range 2
        // to 2 and group 2 the range 2 to 3. A group without masks thus gets an empty range, not
        // -1.
        for (int32_t e = 0; e < work.count; ++e) {
            const MaskEntry& m = work.entries[e];
            if (m.owner != k) continue;
            masks[written++] = GroupMaskRect{m.box.left, m.box.top, m.box.right, m.box.bottom, m.type};
        }
        result->groups[k].maskEnd = written;
    }
    std::free(work.entries);
    return 0;
}

}  // namespace engine
