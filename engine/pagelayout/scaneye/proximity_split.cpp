// A second way to form text lines from a line of components: components
// that stand side by side at one height share a label, each line is split
// by label, the pieces of one character column are joined, and lines that
// overlap or interleave are merged again.

#include <algorithm>
#include <cstdlib>

#include "base/data_file.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

constexpr uint32_t kNoLabel = 999999;

int32_t Area(const LayoutNode* n) {
    return BoxW(n) * BoxH(n);
}

// Of a and b (either may be none), the one whose height is closer to H (a
// on ties); none when that one is lower than 2 H / 3 and `drop` holds.
const LayoutNode* CloserToHeight(const LayoutNode* a, const LayoutNode* b, int32_t H, bool drop) {
    const LayoutNode* choice = a;
    if (choice == nullptr || (b != nullptr && std::abs(BoxH(b) - H) < std::abs(BoxH(a) - H))) choice = b;
    if (choice != nullptr && drop && 3 * BoxH(choice) < 2 * H) choice = nullptr;
    return choice;
}

// Whether rows [bottom, top] lie within n's rows widened by 5 at both ends.
bool WithinRows(int32_t top, int32_t bottom, const LayoutNode* n) {
    return top <= n->box.top + 5 && bottom >= n->box.bottom - 5;
}

}  // namespace

bool CharsVerticallyRelated(const LayoutNode* a, const LayoutNode* b) {
    if (!(std::abs(CentreX(a) - CentreX(b)) < 3 * std::max(BoxH(a), BoxH(b)))) return false;
    const int32_t ya = CentreY(a), yb = CentreY(b);
    return (yb > a->box.bottom && yb < a->box.top) || (ya > b->box.bottom && ya < b->box.top);
}

int32_t CollectRelatedLabels(const LayoutNode* first, const LayoutNode* q, uint32_t* labels) {
    int32_t count = 0;
    uint32_t smallest = kNoLabel;
    for (const LayoutNode* c = first; c != nullptr; c = c->next) {
        if (!CharsVerticallyRelated(q, c)) continue;
        const auto label = static_cast<uint32_t>(c->mark);
        if (std::find(labels + 1, labels + 1 + count, label) == labels + 1 + count) labels[1 + count++] = label;
        smallest = std::min(smallest, label);
    }
    labels[0] = smallest;
    return count;
}

bool CGroupingScanEye::LabelRelatedChars(CCNodeTree* tree, LayoutNode* line) {
    int32_t n = 0;
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) c->mark = ++n;
    // labels[0] the smallest, then at most one entry per component.
    auto* labels = static_cast<uint32_t*>(ZeroAlloc(0, 2 * (n + 1) * static_cast<int32_t>(sizeof(uint32_t))));
    if (labels == nullptr) return false;
    for (const LayoutNode* q = line->child; q != nullptr; q = q->next) {
        const int32_t count = CollectRelatedLabels(line->child, q, labels);
        if (count == 0) continue;
        const uint32_t smallest = labels[0];
        for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
            const auto label = static_cast<uint32_t>(c->mark);
            if (std::find(labels + 1, labels + 1 + count, label) != labels + 1 + count) {
                c->mark = static_cast<int32_t>(smallest);
            }
        }
    }
    std::free(labels);
    // Without a node for every new line the split is incomplete: a failure
    // like the buffer's.
    return SplitLineByChainLabel(tree, line);
}

bool LinesInterleave(const LayoutNode* p, const LayoutNode* r, int32_t hp, int32_t hr) {
    const LayoutNode* S = hp < hr ? p : r;
    const LayoutNode* L = S == p ? r : p;
    const int32_t hS = std::min(hp, hr), H = std::max(hp, hr);
    int32_t nS = 0, fits = 0;
    bool tooTall = false;
    for (const LayoutNode* s = S->child; s != nullptr; s = s->next) {
        ++nS;
        bool fit = false;
        for (const LayoutNode* l = L->child; l != nullptr && l->box.left <= s->box.right; l = l->next) {
            const int32_t xov = std::min(s->box.right, l->box.right) - std::max(s->box.left, l->box.left) + 1;
            if (!(2 * xov >= std::min(BoxW(s), BoxW(l)))) continue;
            const int32_t top = std::max(s->box.top, l->box.top), bottom = std::min(s->box.bottom, l->box.bottom);
            if (10 * (top - bottom + 1) >= 13 * H) {
                tooTall = true;
                continue;
            }
            const LayoutNode* n = CloserToHeight(l->prev, l->next, H, l->prev != nullptr);
            if (n == nullptr || WithinRows(top, bottom, n)) fit = true;
        }
        if (fit) ++fits;
    }
    if (2 * fits > nS) return true;
    const LayoutNode* s = S->child;
    if (nS != 1 || tooTall || !(H > 3 * hS && H > 3 * BoxH(s))) return false;
    const LayoutNode* after = L->child;
    while (after != nullptr && after->box.left <= s->box.right) after = after->next;
    const LayoutNode* before = after != nullptr ? after->prev : LastChild(L);
    const LayoutNode* choice = CloserToHeight(before, after, H, true);
    return choice == nullptr || WithinRows(s->box.top, s->box.bottom, choice);
}

bool CGroupingScanEye::MergeInterleavedLines(CCNodeTree* tree, LayoutNode* group) {
    bool merged = false;
    for (LayoutNode* p = group->child; p != nullptr; p = p->next) {
        if (p->mark == kLineMarkNoPair) continue;
        int32_t areaP = Area(p);
        const int32_t hp = EstimateLineCharHeight(p);
        bool received = false;
        LayoutNode* r = p->next;
        while (r != nullptr) {
            LayoutNode* nextR = r->next;
            if (r->mark == kLineMarkNoPair) {
                r = nextR;
                continue;
            }
            const int32_t hr = EstimateLineCharHeight(r);
            const int32_t oL = std::max(p->box.left, r->box.left), oR = std::min(p->box.right, r->box.right);
            const int32_t oT = std::min(p->box.top, r->box.top), oB = std::max(p->box.bottom, r->box.bottom);
            const int32_t ov = (oR >= oL && oT >= oB) ? (oR - oL + 1) * (oT - oB + 1) : 0;
            const int32_t smaller = std::min(areaP, Area(r));
            bool candidate = false;
            if (8 * smaller < 10 * ov) {
                candidate = true;
            } else if (ov == 0) {
                const int32_t rows = oT - oB + 1;
                const int32_t lower = std::min(BoxH(p), BoxH(r));
                candidate = 8 * lower < 10 * rows && oL - oR < 3 * std::max(hp, hr) / 2;
            } else if (2 * ov >= smaller) {
                const LayoutNode* low = hp < hr ? p : r;
                const int32_t small = std::min(hp, hr), large = std::max(hp, hr);
                candidate = low->child != nullptr && low->child->next == nullptr && 25 * small < 10 * large;
            }
            if (candidate && LinesInterleave(p, r, hp, hr)) {
                while (r->child != nullptr) CCNodeTree::MoveNodeUnder(tree, r, r->child, p);
                CCNodeTree::ReleaseLine(tree, r);
                areaP = Area(p);
                received = true;
                merged = true;
            }
            r = nextR;
        }
        if (received) CCNodeTree::SortChildrenByX(tree, p, 1);
    }
    return merged;
}

bool CGroupingScanEye::SplitLinesByProximity(CCNodeTree* tree) {
    for (LayoutNode* group = CCNodeTree::FirstGroup(tree); group != nullptr; group = group->next) {
        LayoutNode* line = group->child;
        while (line != nullptr) {
            // The split puts its lines at the head of the group.
            LayoutNode* next = line->next;
            if (!LabelRelatedChars(tree, line)) return false;
            line = next;
        }
        MergeColumnRuns(tree);
        for (LayoutNode* l = group->child; l != nullptr; l = l->next) CCNodeTree::SortChildrenByX(tree, l, 1);
        // Every merge releases a line, so the repetition ends.
        while (MergeInterleavedLines(tree, group)) {
        }
    }
    return true;
}

}  // namespace engine
