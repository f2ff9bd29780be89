/*
 * Removes groups whose size, line count and component texture do not look like text, then trims
 * the list to kMaxPageGroups. DropNonTextGroups works in stages that communicate through each
 * group's mark: a class per group, then a search for clusters of doubtful groups, then tests on
 * the shape and the lines of the survivors. Halfway through, the mark changes meaning from class
 * to line count, but 0 means release in both. Groups leave the tree only after all marks are
 * final, so the earlier stages see the complete list.
 */
#include <algorithm>
#include <cmath>

#include "base/node_box_geometry.h"
#include "base/node_ops.h"
#include "layout/group_ops.h"
#include "layout/grouping.h"
#include "layout/node_merge.h"

namespace engine {

namespace {

constexpr int32_t kRelease = 0;
constexpr int32_t kText = 1;
constexpr int32_t kDoubtful = 2;
constexpr int32_t kDoubtfulNear = 3;
constexpr int32_t kGeneralRule = -1;  // no class of its own: the general rule decides

// Class of a group with very large characters; kGeneralRule when the general
// rule decides.
int32_t ClassOfLargeGroup(const LayoutNode* g, int32_t cs, int32_t mx, int16_t sizeA) {
    // The caller comes here only when cs is above 5 * mx. With mx = 20 that is a character size
    // above 100, and huge begins above 200. For a group that is not huge, extreme stays 0.
    const bool huge = cs > 10 * mx;
    const bool sparse = huge && IsSparseGroup(g) != 0;
    int32_t n = 0, extreme = 0, maxCh = 0, wide = 0;
    for (const LayoutNode* l = g->child; l; l = l->next) {
        ++n;
        const auto ch = static_cast<int32_t>(CountChildren(l));
        const int32_t lcs = CalcLineCharSize(l);
        if (huge && (HasManyLargeChildren(l, sizeA) != 0 || (ch == 1 && lcs >= 10 * mx))) ++extreme;
        // Lines whose character size is a fifth of the group's or less do not count towards maxCh,
        // so a row of specks cannot make the group look rich in characters.
        if (cs < 5 * lcs) maxCh = std::max(maxCh, ch);
        if (2 * NodeWidth(l) >= NodeWidth(g)) ++wide;
    }
    // One or two extreme lines that each span at least half the group escape release here and go
    // on to the tests below.
    if (extreme == n && (n > 2 || wide != n)) return kRelease;
    if (n <= 5 && maxCh <= 5) return kDoubtful;
    // A huge group reaches the general rule in two ways: at least half its lines wide, fewer than
    // half extreme and the group not sparse, or at most two lines that are all both wide and
    // extreme.
    if (huge && !(2 * wide >= n && 2 * extreme < n && !sparse)) {
        if (!(n <= 2 && extreme == n && wide == n)) return kDoubtful;
    }
    return kGeneralRule;
}

// Texture test of one line: 1 when it counts as noise.
bool LineIsNoise(const LayoutNode* line, int32_t cap) {
    // With cap = 30, components of 360 pixels or more on either side are ignored, small means
    // under 20 on both sides and tiny under 10 on both.
    const int32_t s = cap / 3;
    int32_t cnt = 0, small = 0, tiny = 0;
    float sw = 0, sh = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        const int32_t w = NodeWidth(c), h = NodeHeight(c);
        if (w >= 12 * cap || h >= 12 * cap) continue;
        ++cnt;
        sw += static_cast<float>(w);
        sh += static_cast<float>(h);
        if (w < (2 * cap) / 3 && h < (2 * cap) / 3) {
            ++small;
            if (w < s && h < s) ++tiny;
        }
    }
    // Also reached when each component was skipped as oversized; returning here keeps the
    // divisions below from dividing by zero.
    if (cnt == 0) return true;
    sw /= static_cast<float>(cnt);
    sh /= static_cast<float>(cnt);
    float vw = 0, vh = 0;
    for (const LayoutNode* c = line->child; c; c = c->next) {
        const int32_t w = NodeWidth(c), h = NodeHeight(c);
        if (w >= 12 * cap || h >= 12 * cap) continue;
        vw += (static_cast<float>(w) - sw) * (static_cast<float>(w) - sw);
        vh += (static_cast<float>(h) - sh) * (static_cast<float>(h) - sh);
    }
    vw /= static_cast<float>(cnt);
    vh /= static_cast<float>(cnt);
    // Standard deviation over mean, so the thresholds do not depend on type size. Widths of 10 and
    // 30 give mean 20, deviation 10 and a ratio of 0.5, just under the 0.52 limit.
    const float cvW = std::sqrt(vw) / sw;
    const float cvH = std::sqrt(vh) / sh;
    const bool noiseLike = (100 * small >= 65 * cnt && cvW >= 0.52f && cvH >= 0.52f) ||
                           (cnt > 2 && 10 * tiny >= 5 * cnt) || (cnt <= 2 && tiny == cnt) ||
                           (cvW >= 0.75f && cvH >= 0.75f);
    // A line of 20 or more components needs at least 40% tiny ones to count as noise: of 25, 10
    // tiny pass (150 <= 150) and 9 do not (160 > 150).
    return noiseLike && (cnt < 20 || 10 * (cnt - tiny) <= 6 * cnt);
}

}  // namespace

int DropNonTextGroups(LayoutTree* tree, int16_t language, int16_t sizeA, int16_t sizeB, const BITMAPPTR* image) {
    // A page with a single group keeps it, whatever it looks like.
    if (tree->firstGroup == nullptr || tree->firstGroup->next == nullptr) return 1;
    const int16_t W = PageImageWidth(image), H = PageImageHeight(image);
    const int32_t mn = std::min(sizeA, sizeB), mx = std::max(sizeA, sizeB);
    const int32_t half = std::max<int32_t>(W, H) >> 1;
    const int32_t quarter = half >> 1;

    for (LayoutNode* g = tree->firstGroup; g; g = g->next) g->mark = kText;
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        const int32_t cs = NodeCharSize(g);
        const bool few = CountChildren(g) < 5;
        const bool bigCs = cs >= 3 * mx;
        if (cs > 5 * mx) {
            const int32_t c = ClassOfLargeGroup(g, cs, mx, sizeA);
            if (c >= 0) {
                g->mark = c;
                continue;
            }
        }
        const int32_t w = NodeWidth(g);
        if (!few || NodeHeight(g) >= quarter || (!bigCs && w >= 5 * cs)) {
            g->mark = kText;
        } else if (few && bigCs) {
            // Few lines of large type pass as text from a width of 3 character sizes, or from 2.5
            // if the group is no wider than half the page's longer side.
            g->mark = (w >= 3 * cs || (2 * w >= 5 * cs && w <= half)) ? kText : kDoubtful;
        } else {
            g->mark = kDoubtful;
        }
    }

    // Clusters of doubtful groups.
    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        if (g->mark < kDoubtful) continue;
        // The box grows with each group taken in, so a later group is measured against the whole
        // cluster so far and list order affects the result.
        BoxRect acc = g->box;
        int32_t near = 0;
        for (LayoutNode* q = g->next; q; q = q->next) {
            if (q->mark == kText) continue;
            BoxRect box = q->box;
            if (NodeFlowOrient(q) != NodeFlowOrient(g)) RotateBoxOutOfFrame(&box, NodeFlowOrient(q), W, H);
            // A group already marked for release counts as near at any distance and also widens
            // the box.
            if (q->mark == kRelease || (NodeBoxGapX(acc, box) <= quarter && NodeBoxGapY(acc, box) <= quarter)) {
                ++near;
                NodeBoxUnion(acc, box, &acc);
                if (q->mark == kDoubtful) q->mark = kDoubtfulNear;
            }
        }
        if (near > 2) g->mark = kRelease;
        // Settles the temporary kDoubtfulNear marks before the next g starts its own cluster.
        // Three neighbours release the whole cluster; with two, all of them return to doubtful.
        for (LayoutNode* q = g->next; q; q = q->next)
            if (q->mark == kDoubtfulNear) q->mark = near > 2 ? kRelease : kDoubtful;
    }

    // From here on the mark is a line count. A group without lines gets 0, which equals kRelease,
    // and is dropped too.
    for (LayoutNode* g = tree->firstGroup; g; g = g->next)
        if (g->mark != kRelease) g->mark = static_cast<int32_t>(CountChildren(g));

    for (LayoutNode* g = tree->firstGroup; g; g = g->next) {
        if (g->mark == kRelease) continue;
        if (g->box.top == g->box.bottom || g->box.left == g->box.right) {
            g->mark = kRelease;
            continue;
        }
        const auto lines = static_cast<int32_t>(CountChildren(g));
        if (language != kLanguageArabic && (lines == 1 || lines == 2)) {
            const int32_t cap = std::min<int32_t>(mn, 50);
            bool allNoise = true;
            // A single line that passes as text saves the group, and the remaining line is then
            // not tested.
            for (const LayoutNode* l = g->child; l && allNoise; l = l->next) allNoise = LineIsNoise(l, cap);
            if (allNoise) {
                g->mark = kRelease;
                continue;
            }
        }
        // A lone line whose group is at least as tall as its character size is exempt from this
        // thinness test.
        if (lines <= 3 && !(lines == 1 && NodeHeight(g) >= NodeCharSize(g))) {
            bool fewChars = true;
            for (const LayoutNode* l = g->child; l; l = l->next) fewChars = fewChars && CountChildren(l) <= 5;
            if (std::min(NodeWidth(g), NodeHeight(g)) < mn && fewChars) g->mark = kRelease;
        }
    }

    for (LayoutNode* g = tree->firstGroup; g;) {
        LayoutNode* next = g->next;
        if (g->mark == kRelease) LayoutTree::ReleaseGroup(tree, g);
        g = next;
    }
    if (tree->groupCount > kMaxPageGroups) {
        // Keeps the first kMaxPageGroups groups in the order the sort produces; the survivors stay
        // in that order.
        SortGroupsByArea(tree, 0);
        LayoutNode* g = tree->firstGroup;
        for (uint32_t i = 0; g && i < kMaxPageGroups; ++i) g = g->next;
        while (g) {
            LayoutNode* next = g->next;
            LayoutTree::ReleaseGroup(tree, g);
            g = next;
        }
    }
    return 1;
}

}  // namespace engine
