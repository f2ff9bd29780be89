/*
 * Builds a component tree from a flat list of 16-bit units, then cleans up its lines in place.
 * ParseBoxList creates the single group; the other passes start from the tree's first group and do
 * nothing when there is none. Line and character boxes go through ReadBox, so the passes work in
 * the flipped convention where top is the larger row number. They release or relink nodes while
 * walking, which is why the successor is read first.
 */
#include "layout/box_list_lines.h"

#include <algorithm>
#include <utility>

#include "base/engine_status.h"
#include "base/node_ops.h"

namespace engine {
namespace {

// Rows 10 to 30 of an image 100 high become top 89 and bottom 69. The units are unsigned, so only
// the far side needs a clamp: a row at or past the last one becomes 0.
BoxRect ReadBox(const uint16_t* p, int32_t width, int32_t height) {
    auto x = [width](uint16_t v) { return static_cast<int16_t>(std::min<int32_t>(v, width - 1)); };
    auto y = [height](uint16_t v) { return static_cast<int16_t>(std::max<int32_t>(height - 1 - v, 0)); };
    BoxRect box{x(p[0]), y(p[1]), x(p[2]), y(p[3])};
    // Edges given the wrong way round are put in order.
    if (box.left > box.right) std::swap(box.left, box.right);
    if (box.top < box.bottom) std::swap(box.top, box.bottom);
    return box;
}

}  // namespace

// At each turn of the loop `at` stands on the start of a record, and room() is asked before the
// units there are read. Nodes inserted before a NoNode return stay in the tree.
BoxListParse ParseBoxList(CCNodeTree* tree, const uint16_t* list, int32_t width, int32_t height) {
    if (list == nullptr || list[0] == kBoxListEnd) return BoxListParse::Empty;
    LayoutNode* group = CCNodeTree::InsertGroup(tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    if (group == nullptr) return BoxListParse::NoNode;
    uint32_t at = 0;
    auto room = [&at](uint32_t units) { return at + units <= kBoxListMaxUnits; };
    if (!room(4)) return BoxListParse::NoNode;
    LayoutNode* line = CCNodeTree::InsertLine(tree, group, nullptr, nullptr, ReadBox(list, width, height), 0);
    if (line == nullptr) return BoxListParse::NoNode;
    at = 4;
    LayoutNode* last = nullptr;
    for (;;) {
        if (!room(1)) return BoxListParse::NoNode;
        const uint16_t unit = list[at];
        if (unit == kBoxListEnd) return BoxListParse::Ok;
        if (unit == kBoxListLineEnd) {
            ++at;
            if (!room(1)) return BoxListParse::NoNode;
            if (list[at] == kBoxListEnd) return BoxListParse::Ok;
            if (!room(4)) return BoxListParse::NoNode;
            line = CCNodeTree::InsertLine(tree, group, line, nullptr, ReadBox(list + at, width, height), 0);
            if (line == nullptr) return BoxListParse::NoNode;
            at += 4;
            // The last character belongs to the line just closed, so it cannot be the predecessor
            // of one in the new line.
            last = nullptr;
            continue;
        }
        if (!room(5)) return BoxListParse::NoNode;
        LayoutNode* c = CCNodeTree::InsertChar(tree, line, last, nullptr, ReadBox(list + at, width, height), 0);
        if (c == nullptr) return BoxListParse::NoNode;
        const uint16_t code = list[at + 4];
        c->cand.count = 1;
        c->cand.codes[0] = code == 9 ? 32 : code;
        last = c;
        at += 5;
    }
}

// Equal left edges do not split. The new line is linked right after q, so the loop visits it next
// and can split it again: left edges 10, 40, 70, 5, 30, 2 end as 10 40 70, then 5 30, then 2.
// Splits made before a failure are kept.
int SplitLinesAtBackstep(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return 0;
    for (LayoutNode* q = group->child; q != nullptr; q = q->next) {
        if (q->child == nullptr) continue;
        LayoutNode* r = q->child->next;
        while (r != nullptr && r->box.left >= r->prev->box.left) r = r->next;
        if (r == nullptr) continue;
        LayoutNode* s = CCNodeTree::InsertLine(tree, group, q, q->next, r->box, 0);
        if (s == nullptr) return kStatusBadArgument;
        LayoutNode* after = nullptr;
        while (r != nullptr) {
            LayoutNode* next = r->next;
            RelinkNode(r, s, after, nullptr);
            after = r;
            r = next;
        }
        // q has lost its tail and s was created with its first character's box alone, so both
        // boxes are recomputed.
        CCNodeTree::UpdateBoxFromChildren(tree, q);
        CCNodeTree::UpdateBoxFromChildren(tree, s);
    }
    return 0;
}

void DropDuplicateLines(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return;
    LayoutNode* q = group->child;
    while (q != nullptr) {
        LayoutNode* nextQ = q->next;
        bool duplicate = false;
        for (LayoutNode* r = group->child; r != nullptr && !duplicate; r = r->next) {
            if (r == q) continue;
            if (!(q->box.left >= r->box.left && q->box.right <= r->box.right && q->box.bottom >= r->box.bottom &&
                  q->box.top <= r->box.top)) {
                continue;
            }
            // s is not reset for each character of q: both lines are swept once, which counts on
            // characters in left-edge order, as SplitLinesAtBackstep leaves them.
            const LayoutNode* s = r->child;
            for (const LayoutNode* c = q->child; c != nullptr && !duplicate; c = c->next) {
                if (c->cand.codes[0] <= 32) continue;
                while (s != nullptr) {
                    if (c->box.right < s->box.left) break;
                    const int32_t ow = std::min(c->box.right, s->box.right) - std::max(c->box.left, s->box.left) + 1;
                    const int32_t oh = std::min(c->box.top, s->box.top) - std::max(c->box.bottom, s->box.bottom) + 1;
                    const int32_t areaC = NodeBoxWidth(c->box) * NodeBoxHeight(c->box);
                    const int32_t areaS = NodeBoxWidth(s->box) * NodeBoxHeight(s->box);
                    // For two boxes of area 400, an overlap of 200 fails (400 is not above 400)
                    // and one of 220 passes.
                    if (ow > 0 && oh > 0 && 2 * ow * oh > std::min(areaC, areaS) &&
                        c->cand.codes[0] == s->cand.codes[0]) {
                        duplicate = true;
                        break;
                    }
                    s = s->next;
                }
            }
        }
        if (duplicate) CCNodeTree::ReleaseLine(tree, q);
        q = nextQ;
    }
}

void MergeRepeatedSpaces(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return;
    for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
        LayoutNode* c = line->child;
        while (c != nullptr) {
            LayoutNode* next = c->next;
            if (c->prev != nullptr && c->cand.codes[0] == 32 && c->prev->cand.codes[0] == 32) {
                LayoutNode* p = c->prev;
                p->box = BoxRect{std::min(p->box.left, c->box.left), std::max(p->box.top, c->box.top),
                                 std::max(p->box.right, c->box.right), std::min(p->box.bottom, c->box.bottom)};
                CCNodeTree::ReleaseChar(tree, c);
            }
            c = next;
        }
    }
}

void DropEdgeLines(CCNodeTree* tree, int32_t height) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return;
    LayoutNode* line = group->child;
    while (line != nullptr) {
        LayoutNode* nextLine = line->next;
        int32_t count = 0, edge = 0;
        LayoutNode* c = line->child;
        while (c != nullptr) {
            LayoutNode* next = c->next;
            const BoxRect b = c->box;
            // This is what four zero units look like after the flip. Such characters are left out
            // of the count that the line is judged by.
            if (b.left == 0 && b.right == 0 && b.top == height - 1 && b.bottom == height - 1) {
                CCNodeTree::ReleaseChar(tree, c);
            } else {
                ++count;
                if ((b.top == 0 && b.bottom == 0) || (b.top == height - 1 && b.bottom == height - 1)) ++edge;
            }
            c = next;
        }
        // Nine flat boxes of ten reach the limit (90 against 90); eight of nine do not (80 against
        // 81).
        if (count > 1 && 10 * edge >= 9 * count) CCNodeTree::ReleaseLine(tree, line);
        line = nextLine;
    }
}

}  // namespace engine
