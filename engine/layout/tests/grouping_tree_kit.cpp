/*
 * Builds small page trees inside a fixed node pool, checks their structure and makes a chosen
 * allocation fail. Groups, lines and characters are appended in call order, and Measure then
 * derives group boxes and statistics from the finished lines. The checkers only read the tree and
 * describe the first fault they meet by its position. The injector keeps its countdown in
 * file-wide variables that its hook function reads, so only one injector may be active at a time.
 */
#include "grouping_tree_kit.h"

#include <set>
#include <sstream>

#include "base/data_file.h"
#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/node_stats.h"

namespace grouping_kit {

using namespace engine;

// The tree works directly on the vector's storage, so the vector must keep its size for as long as
// the tree is used.
TreeKit::TreeKit(uint32_t capacity) : nodes(capacity) {
    LayoutTree::Init(nodes.data(), &tree, capacity, 0, 100);
}

LayoutNode* TreeKit::Group() {
    // The walk ends at the last group, or at null when the list is empty, and the new group goes
    // in behind it. List order is therefore creation order, which the tests rely on when they take
    // the first group.
    LayoutNode* last = tree.firstGroup;
    while (last && last->next) last = last->next;
    return LayoutTree::InsertGroup(&tree, last, nullptr, BoxRect{}, 0);
}

// The pool must have room for the line and its characters, as the inserted nodes are used as
// returned. An empty list of boxes gives a line with a zero box, no characters and size 0.
LayoutNode* TreeKit::Line(LayoutNode* group, const std::vector<BoxRect>& chars, uint16_t flow) {
    LayoutNode* last = group->child;
    while (last && last->next) last = last->next;
    BoxRect box = chars.empty() ? BoxRect{} : chars.front();
    for (const BoxRect& c : chars) UniteNodeBox(box, c);
    LayoutNode* line = LayoutTree::InsertLine(&tree, group, last, nullptr, box, 0);
    LayoutNode* prev = nullptr;
    int tallest = 0;
    for (const BoxRect& c : chars) {
        prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, c, 0);
        // Both edges belong to the box, hence the added 1: rows 10 to 29 make a height of 20.
        tallest = std::max(tallest, c.top - c.bottom + 1);
    }
    SetNodeFlowOrient(line, flow);
    SetNodeCharSize(line, static_cast<uint16_t>(tallest));
    return line;
}

LayoutNode* TreeKit::TextLine(LayoutNode* group, int left, int bottom, int n, int w, int h, int pitch, uint16_t flow) {
    std::vector<BoxRect> chars;
    // The pitch runs from left edge to left edge, so width 16 at pitch 20 leaves 4 blank columns,
    // and ten such characters span 9 x 20 + 16 = 196.
    for (int i = 0; i < n; ++i) chars.push_back(NodeBox(left + i * pitch, bottom, w, h));
    return Line(group, chars, flow);
}

void TreeKit::Measure() {
    for (LayoutNode* g = tree.firstGroup; g; g = g->next) {
        UpdateGroupBox(g);
        // The group takes its flow from its first line, and a group without lines counts as flow
        // 0.
        SetNodeStats(g, g->child ? NodeFlowOrient(g->child) : 0, 0, 0, 1);
    }
}

namespace {

std::string Where(const char* what, int g, int l = -1, int c = -1) {
    std::ostringstream s;
    s << what << " at group " << g;
    if (l >= 0) s << " line " << l;
    if (c >= 0) s << " char " << c;
    return s.str();
}

}  // namespace

::testing::AssertionResult TreeIsConsistent(const LayoutTree& tree, bool linesInGroups) {
    std::set<const LayoutNode*> seen;
    int groups = 0, lines = 0, chars = 0;
    const LayoutNode* prevG = nullptr;
    // No intact tree can link more nodes than the pool holds, so the bound is a second stop beside
    // the set of visited nodes.
    const size_t bound = tree.capacity + 1;
    for (const LayoutNode* g = tree.firstGroup; g; prevG = g, g = g->next) {
        // A failed insert means the node was reached before, through a loop or from a second
        // parent. Stopping here also guarantees that the walk ends on a damaged list.
        if (!seen.insert(g).second || seen.size() > bound)
            return ::testing::AssertionFailure() << Where("cycle", groups);
        // The address is tested before the group is read, so a stray pointer is reported instead
        // of followed.
        if (g < tree.nodes || g >= tree.nodes + tree.capacity)
            return ::testing::AssertionFailure() << Where("node outside the pool", groups);
        if (g->prev != prevG) return ::testing::AssertionFailure() << Where("bad prev link", groups);
        if (g->parent != nullptr || g->kind != NodeKindGroup)
            return ::testing::AssertionFailure() << Where("bad group parent or kind", groups);
        if (linesInGroups && g->child == nullptr) return ::testing::AssertionFailure() << Where("empty group", groups);
        int l = 0;
        const LayoutNode* prevL = nullptr;
        for (const LayoutNode* line = g->child; line; prevL = line, line = line->next, ++l) {
            if (!seen.insert(line).second || seen.size() > bound)
                return ::testing::AssertionFailure() << Where("cycle", groups, l);
            if (line->prev != prevL || line->parent != g || line->kind != NodeKindLine)
                return ::testing::AssertionFailure() << Where("bad line link, parent or kind", groups, l);
            int c = 0;
            const LayoutNode* prevC = nullptr;
            for (const LayoutNode* ch = line->child; ch; prevC = ch, ch = ch->next, ++c) {
                if (!seen.insert(ch).second || seen.size() > bound)
                    return ::testing::AssertionFailure() << Where("cycle", groups, l, c);
                // Characters are the lowest level, so one with a child is an error too.
                if (ch->prev != prevC || ch->parent != line || ch->kind != NodeKindChar || ch->child != nullptr)
                    return ::testing::AssertionFailure() << Where("bad char link, parent or kind", groups, l, c);
            }
            chars += c;
        }
        lines += l;
        ++groups;
    }
    if (static_cast<int>(tree.groupCount) != groups || tree.lineCount != lines || tree.charCount != chars)
        return ::testing::AssertionFailure()
               << "counts " << tree.groupCount << "/" << tree.lineCount << "/" << tree.charCount
               << " but the tree holds " << groups << "/" << lines << "/" << chars;
    // A node that was unlinked but not released makes the live count too high, and one released
    // while still linked makes it too low.
    if (tree.live != groups + lines + chars)
        return ::testing::AssertionFailure()
               << "live " << tree.live << " but " << groups + lines + chars << " nodes are linked";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult LinesAreTight(const LayoutTree& tree) {
    int g = 0;
    for (const LayoutNode* group = tree.firstGroup; group; group = group->next, ++g) {
        int l = 0;
        for (const LayoutNode* line = group->child; line; line = line->next, ++l) {
            if (line->child == nullptr) return ::testing::AssertionFailure() << Where("empty line", g, l);
            // The union starts from the first character, because a zero box would pull the corner
            // at 0,0 into it.
            BoxRect u = line->child->box;
            for (const LayoutNode* c = line->child; c; c = c->next) UniteNodeBox(u, c->box);
            if (!NodeBoxEqual(u, line->box))
                return ::testing::AssertionFailure()
                       << Where("line box", g, l) << " (" << line->box.left << "," << line->box.top << ","
                       << line->box.right << "," << line->box.bottom << ") is not its characters' union (" << u.left
                       << "," << u.top << "," << u.right << "," << u.bottom << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

PageHeader::PageHeader(int width, int height, int bitCount) {
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = static_cast<uint16_t>(bitCount);
    // The image points at the header inside this same object, so the object has to outlive every
    // use of the image.
    image.header = &header;
}

namespace {
// A negative countdown means that no failure is pending.
int g_countdown = -1;
bool g_hit = false;
bool FailNow() {
    if (g_countdown < 0) return false;
    // The test uses the value before the decrement. Starting from 2, two calls pass and the third
    // fails; the countdown is then -1, so exactly one allocation fails and later ones succeed.
    if (g_countdown-- == 0) {
        g_hit = true;
        return true;
    }
    return false;
}
}  // namespace

// The hook is installed before the countdown is set, and a negative n leaves it installed without
// causing a failure.
AllocFailure::AllocFailure(int n) : m_hook(SetZeroAllocFailureHook, FailNow) {
    g_countdown = n;
    g_hit = false;
}

AllocFailure::~AllocFailure() {
    // This runs before the hook member is destroyed, so no failure is pending while the hook is
    // being removed.
    g_countdown = -1;
}

bool AllocFailure::hit() const {
    return g_hit;
}

// Counts by following the links, independently of the count the tree keeps itself.
int GroupCount(const LayoutTree& tree) {
    int n = 0;
    for (const LayoutNode* g = tree.firstGroup; g; g = g->next) ++n;
    return n;
}

// One entry per group in list order, so a single comparison checks both the number of groups and
// how the lines are shared out among them.
std::vector<int> LineCounts(const LayoutTree& tree) {
    std::vector<int> out;
    for (const LayoutNode* g = tree.firstGroup; g; g = g->next) out.push_back(static_cast<int>(CountChildren(g)));
    return out;
}

}  // namespace grouping_kit
