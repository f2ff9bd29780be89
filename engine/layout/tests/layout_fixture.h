#pragma once

// Hand-built pages for the layout stage: blocks of text lines in the node
// convention (rows counted upward), the two layout tables, and the check of
// their invariants that every pass test runs afterwards.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "base/bitmap_record.h"
#include "base/node_ops.h"
#include "base/tests/tree_fixture.h"
#include "layout/layout_stage.h"
#include "layout/layout_tables.h"
#include "layout/node_stats.h"

namespace layouttest {

using namespace engine;
using testtree::Box;

struct BlockPlan {
    int left;
    int top;  // node convention: the block's highest row
    int width;
    int lines;
    int size;  // character size (line height)
    uint16_t flow = kFlowHorizontal;
};

struct LayoutPage {
    explicit LayoutPage(int width = 1200, int height = 1600, uint32_t capacity = 8192)
        : page(capacity), W(static_cast<int16_t>(width)), H(static_cast<int16_t>(height)) {
        std::memset(&header, 0, sizeof(header));
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biBitCount = 1;
        image.header = &header;
        Clear();
    }

    void Clear() {
        std::memset(regions, 0, sizeof(regions));
        std::memset(columns, 0, sizeof(columns));
        regionCount = 0;
        columnCount = 0;
    }

    // A block of `lines` lines of characters of the given size, a half size
    // apart, appended to the tree's group list.
    LayoutNode* Block(const BlockPlan& s) {
        const int pitch = s.size + s.size / 2;
        const int bottom = s.top - (s.lines - 1) * pitch - s.size + 1;
        LayoutNode* g = page.Group(Box(s.left, s.top, s.left + s.width - 1, bottom));
        const int cw = s.size * 3 / 5 > 1 ? s.size * 3 / 5 : 2;
        const int step = cw + (s.size / 4 > 0 ? s.size / 4 : 1);
        for (int i = 0; i < s.lines; ++i) {
            const int top = s.top - i * pitch;
            LayoutNode* line = page.Line(g, Box(s.left, top, s.left + s.width - 1, top - s.size + 1));
            for (int x = s.left; x + cw - 1 < s.left + s.width; x += step) {
                page.Char(line, Box(x, top, x + cw - 1, top - s.size + 1));
            }
            if (line->child == nullptr) page.Char(line, line->box);
            UpdateNodeBox(line, 1);
            SetNodeFlowOrient(line, s.flow);
            SetNodeCharSize(line, static_cast<uint16_t>(s.size));
        }
        UpdateGroupBox(g);
        SetNodeFlowOrient(g, s.flow);
        SetNodeCharSize(g, static_cast<uint16_t>(s.size));
        lineGap(g) = static_cast<uint16_t>(s.lines > 1 ? s.size / 2 : 0);
        sizeClass(g) = kSizeClassOrdinary;
        columnIndex(g) = 0;
        return g;
    }

    // A group of one line whose characters cover the given x ranges.
    LayoutNode* Line(int top, int size, const std::vector<std::pair<int, int>>& chars,
                     uint16_t flow = kFlowHorizontal) {
        LayoutNode* g = page.Group(Box(chars.front().first, top, chars.back().second, top - size + 1));
        LayoutNode* line = page.Line(g, g->box);
        for (auto [l, r] : chars) page.Char(line, Box(l, top, r, top - size + 1));
        SetNodeFlowOrient(line, flow);
        UpdateGroupBox(g);
        SetNodeFlowOrient(g, flow);
        SetNodeCharSize(g, static_cast<uint16_t>(size));
        sizeClass(g) = kSizeClassOrdinary;
        return g;
    }

    // The ordinary groups of the tree's list into the tables, one column and
    // region each, in list order.
    void PlaceEachInOwnColumn() {
        for (LayoutNode* g = page.tree.firstGroup; g;) {
            LayoutNode* next = g->next;
            if (sizeClass(g) != kSizeClassLarge) {
                LayoutEntry* last = regionCount ? &regions[regionCount] : nullptr;
                EXPECT_EQ(AllocLayoutEntry(regions, &regionCount, nullptr, last, nullptr), 0);
                EXPECT_EQ(AllocLayoutEntry(columns, &columnCount, &regions[regionCount], nullptr, nullptr), 0);
                MoveGroupToColumn(&page.tree, columns, columnCount, g);
                regions[regionCount].box = columns[columnCount].box;
            }
            g = next;
        }
    }

    int16_t Layout(int16_t language = 5) { return GetLayout(&page.tree, language, image); }

    std::vector<LayoutNode*> Groups() const {
        std::vector<LayoutNode*> v;
        for (LayoutNode* g = page.tree.firstGroup; g; g = g->next) v.push_back(g);
        return v;
    }

    testtree::PageTree page;
    tagBITMAPINFOHEADER header{};
    BITMAPPTR image{};
    int16_t W, H;
    LayoutEntry regions[kLayoutTableSize];
    LayoutEntry columns[kLayoutTableSize];
    int32_t regionCount = 0;
    int32_t columnCount = 0;
};

inline int CountChars(const LayoutNode* g) {
    int n = 0;
    for (const LayoutNode* l = g->child; l; l = l->next) n += static_cast<int>(CountChildren(l));
    return n;
}

// The invariants every table operation and pass keeps: counts in range;
// symmetric links; every group of a column names that column; every column
// of a region's chain names that region and holds groups; no entry in two
// chains; every group that holds text is in the tree's list or in a column
// that a region chain reaches; and the tree's counts agree with what is
// reachable, so nothing is lost without being released.
inline void CheckTables(const LayoutPage& p, const std::string& where) {
    SCOPED_TRACE(where);
    const LayoutTree& tree = p.page.tree;
    ASSERT_GE(p.regionCount, 0);
    ASSERT_LE(p.regionCount, kLayoutMaxEntries);
    ASSERT_GE(p.columnCount, 0);
    ASSERT_LE(p.columnCount, kLayoutMaxEntries);
    std::set<const LayoutNode*> groups;
    int lines = 0, chars = 0;
    auto countGroup = [&](const LayoutNode* g) {
        for (const LayoutNode* l = g->child; l; l = l->next) {
            ++lines;
            chars += static_cast<int>(CountChildren(l));
        }
    };
    const LayoutNode* prev = nullptr;
    for (const LayoutNode* g = tree.firstGroup; g; g = g->next) {
        ASSERT_TRUE(groups.insert(g).second) << "group linked twice";
        ASSERT_EQ(g->prev, prev);
        ASSERT_EQ(columnIndex(g), 0) << "a group of the tree's list names a column";
        countGroup(g);
        prev = g;
    }
    for (int32_t i = 1; i <= p.columnCount; ++i) {
        const LayoutEntry& c = p.columns[i];
        ASSERT_EQ(c.index, i);
        prev = nullptr;
        for (const LayoutNode* g = c.firstGroup; g; g = g->next) {
            ASSERT_TRUE(groups.insert(g).second) << "group in two lists, column " << i;
            ASSERT_EQ(g->prev, prev) << "column " << i;
            ASSERT_EQ(columnIndex(g), i) << "group names another column";
            countGroup(g);
            prev = g;
        }
    }
    std::set<const LayoutEntry*> chained;
    for (int32_t r = 1; r <= p.regionCount; ++r) {
        const LayoutEntry& region = p.regions[r];
        ASSERT_EQ(region.index, r);
        if (region.next) {
            ASSERT_EQ(region.next->prev, &region) << "region chain, region " << r;
        }
        if (region.prev) {
            ASSERT_EQ(region.prev->next, &region) << "region chain, region " << r;
        }
        const LayoutEntry* cprev = nullptr;
        int steps = 0;
        for (const LayoutEntry* c = region.firstColumn; c; c = c->next) {
            ASSERT_LT(++steps, kLayoutTableSize) << "column chain loops";
            ASSERT_TRUE(chained.insert(c).second) << "column in two chains";
            ASSERT_EQ(c->region, &region) << "column of region " << r << " names another region";
            ASSERT_EQ(c->prev, cprev);
            ASSERT_NE(c->firstGroup, nullptr) << "empty column in the chain of region " << r;
            cprev = c;
        }
    }
    for (int32_t i = 1; i <= p.columnCount; ++i) {
        if (p.columns[i].firstGroup) {
            EXPECT_TRUE(chained.count(&p.columns[i])) << "column " << i << " holds groups outside every chain";
        }
    }
    EXPECT_EQ(groups.size(), tree.groupCount);
    EXPECT_EQ(lines, tree.lineCount);
    EXPECT_EQ(chars, tree.charCount);
}

}  // namespace layouttest
