/*
 * Strips noise from a tree of groups, lines and characters by measuring bounding boxes. A pass
 * walks down to the characters, releases those that fail its tests, then releases emptied
 * containers on the way back up, because a container can only be judged empty once the walk below
 * it has ended. RemoveBySize and CleanLine hold the tests that several passes share. The image
 * dimensions taken at construction set the limits that depend on the page.
 */
#include "base/image/noise_filter.h"

#include <algorithm>
#include <cstdlib>

namespace engine {
namespace {

constexpr int kCharCountLimit = 500;

// Box edges are inclusive, hence the + 1: left 10 and right 19 give a width of 10. The cast keeps
// 16 unsigned bits, so the result is never negative.
int W(const LayoutNode* n) {
    return static_cast<uint16_t>(n->box.right - n->box.left + 1);
}
// Rows count upwards, so top is the larger edge: bottom 5 and top 24 give 20.
int H(const LayoutNode* n) {
    return static_cast<uint16_t>(n->box.top - n->box.bottom + 1);
}
int RectW(const LayoutNode* n) {
    return static_cast<int16_t>(n->box.right - n->box.left + 1);
}
// The absolute difference gives the same height whichever edge is larger.
int RectH(const LayoutNode* n) {
    return static_cast<int16_t>(std::abs(n->box.top - n->box.bottom) + 1);
}

// Visits a node and its following siblings, each one's next sibling saved
// before its visit, so a visit may release its node.
template <class F>
void ForEachFrom(LayoutNode* first, F f) {
    for (LayoutNode* n = first; n != nullptr;) {
        LayoutNode* next = n->next;
        f(n);
        n = next;
    }
}

template <class F>
void ForEachChild(LayoutNode* parent, F f) {
    ForEachFrom(parent->child, f);
}

template <class F>
void ForEachGroup(CCNodeTree* tree, F f) {
    ForEachFrom(tree->firstGroup, f);
}

}  // namespace

CRemoveNoiseFilter::CRemoveNoiseFilter(CHDBitmap* image) : m_dims(image) {}

void CRemoveNoiseFilter::ReleaseEmptyGroup(CCNodeTree* tree, LayoutNode* group) {
    if (group->child == nullptr) CCNodeTree::ReleaseGroup(tree, group);
}

int CRemoveNoiseFilter::RemoveWindowNoise(CCNodeTree* tree, uint16_t a, uint16_t b) {
    if (tree == nullptr) return 1;
    ForEachGroup(tree, [&](LayoutNode* group) {
        ForEachChild(group, [&](LayoutNode* line) {
            ForEachChild(line, [&](LayoutNode* c) {
                const int w = W(c), h = H(c);
                // A character goes when it fits the window, when one side is at least 20 times the
                // other (100 x 5 goes, 99 x 5 passes this test), or when both sides exceed 300.
                // One long side alone is not enough for the last test: 301 x 40 passes it.
                if ((w <= a && h <= b) || w >= 20 * h || h >= 20 * w || (w > 300 && h > 300)) {
                    CCNodeTree::ReleaseChar(tree, c);
                }
            });
            if (line->child == nullptr) CCNodeTree::ReleaseLine(tree, line);
        });
        ReleaseEmptyGroup(tree, group);
    });
    return 1;
}

int CRemoveNoiseFilter::Filter(CCNodeTree* tree) {
    if (tree == nullptr) return 1;
    uint16_t window = 2;
    RemoveWindowNoise(tree, window, window);
    // The loop ends even if the live count stays high. Whatever survives a pass has a shorter side
    // of at most 300 and a longer one under 20 times that, so a window of 6000 takes every
    // character left, and the emptied lines and groups go with them.
    while (tree->live > static_cast<int32_t>(tree->growth) && tree->firstGroup != nullptr) {
        window = static_cast<uint16_t>(window + 2);
        RemoveWindowNoise(tree, window, window);
    }
    return 1;
}

template <class Release>
void CRemoveNoiseFilter::RemoveBySize(CCNodeTree* tree, bool releaseEmptied, Release release) {
    if (tree == nullptr) return;
    ForEachGroup(tree, [&](LayoutNode* group) {
        ForEachChild(group, [&](LayoutNode* line) {
            // The line's own box is tested before its characters are looked at. The return below
            // only ends this line's visit, and the walk goes on with the next line.
            if (H(line) < 10 || W(line) < 10) {
                CCNodeTree::ReleaseLine(tree, line);
                return;
            }
            ForEachChild(line, [&](LayoutNode* c) {
                if (release(RectW(c), RectH(c))) CCNodeTree::ReleaseChar(tree, c);
            });
            if (releaseEmptied && line->child == nullptr) CCNodeTree::ReleaseLine(tree, line);
        });
        ReleaseEmptyGroup(tree, group);
    });
}

int CRemoveNoiseFilter::RemoveOutsizedChars(CCNodeTree* tree) {
    RemoveBySize(tree, true, [](int w, int h) { return w < 2 || h < 2 || w > 300 || h > 256; });
    return 1;
}

int CRemoveNoiseFilter::RemovePageSizedChars(CCNodeTree* tree) {
    // Both sides must come within 50 pixels of the page: on a 1000 x 1400 image a character goes
    // when it is wider than 950 and higher than 1350. As emptied lines stay, a group that still
    // holds one is not empty and stays too.
    RemoveBySize(tree, false,
                 [&](int w, int h) { return w < 2 || h < 2 || (w > m_dims.width - 50 && h > m_dims.height - 50); });
    return 1;
}

// Measures the line's mean character size first, then judges each character against it. A line
// that is empty on entry is left alone and reported as still there. After a false result the line
// pointer must not be used again.
bool CRemoveNoiseFilter::CleanLine(CCNodeTree* tree, LayoutNode* line, Core core) {
    if (line->child == nullptr) return true;
    int widthSum = 0, widthCount = 0, heightSum = 0, heightCount = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        // Sides of 1 or 2 pixels are left out of the means, so that specks do not drag down the
        // limit derived from them. Width and height are counted apart, so a thin stroke still adds
        // its long side.
        if (W(c) > 2) widthSum += W(c), ++widthCount;
        if (H(c) > 2) heightSum += H(c), ++heightCount;
    }
    if (widthCount == 0 && heightCount == 0) {
        CCNodeTree::ReleaseLine(tree, line);
        return false;
    }
    int meanWidth = widthCount != 0 ? widthSum / widthCount : 0;
    int meanHeight = heightCount != 0 ? heightSum / heightCount : 0;
    // With no usable side in one direction, the other mean stands in. Both cannot be missing here,
    // since that case released the line above.
    if (widthCount == 0) meanWidth = meanHeight;
    if (heightCount == 0) meanHeight = meanWidth;
    // With means of 20 and 30 and an image 40 high the limit is max(90, 80) = 90. A 100 x 10
    // stroke is then long and thin enough to go in each mode. A 200 x 30 one stays in Stroke mode,
    // because its thickness is not below the mean height of 30.
    const int limit = std::max(3 * std::max(meanWidth, meanHeight), 2 * m_dims.height);
    ForEachChild(line, [&](LayoutNode* c) {
        const int w = W(c), h = H(c);
        bool release = core != Core::NoSpeck && w <= 2 && h <= 2;
        if (!release && (w >= 6 * h || h >= 6 * w) && std::max(w, h) > limit) {
            release = core != Core::Stroke || std::min(w, h) < meanHeight;
        }
        // A character spanning the full image height is taken for a border only near the sides: at
        // a width of 500, when it starts left of column 100 or ends right of column 400.
        if (!release && c->box.bottom == 0 && c->box.top == m_dims.height - 1) {
            release = c->box.left < m_dims.width / 5 || c->box.right > m_dims.width * 4 / 5;
        }
        if (release) CCNodeTree::ReleaseChar(tree, c);
    });
    if (line->child == nullptr) {
        CCNodeTree::ReleaseLine(tree, line);
        return false;
    }
    return true;
}

void CRemoveNoiseFilter::RemoveLineNoise(CCNodeTree* tree) {
    if (tree == nullptr) return;
    ForEachGroup(tree, [&](LayoutNode* group) {
        ForEachChild(group, [&](LayoutNode* line) { CleanLine(tree, line, Core::Line); });
        ReleaseEmptyGroup(tree, group);
    });
}

void CRemoveNoiseFilter::RemoveStrokeNoise(CCNodeTree* tree) {
    if (tree == nullptr) return;
    ForEachGroup(tree, [&](LayoutNode* group) {
        ForEachChild(group, [&](LayoutNode* line) { CleanLine(tree, line, Core::Stroke); });
        ReleaseEmptyGroup(tree, group);
    });
}

void CRemoveNoiseFilter::RemoveSpeckNoise(CCNodeTree* tree) {
    if (tree == nullptr) return;
    ForEachGroup(tree, [&](LayoutNode* group) {
        ForEachChild(group, [&](LayoutNode* line) {
            if (line->child == nullptr) return;
            int tiny = 0, small = 0;
            for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
                if (W(c) <= 2 && H(c) <= 2) ++tiny;
                if (W(c) <= 5 && H(c) <= 5) ++small;
            }
            // More than 10 characters that fit 5 x 5 but not 2 x 2 make the line start at the
            // coarser size.
            int s = small - tiny > 10 ? 5 : 2;
            // The sizes tried are 2, 5, 8 or 5, 8. The count that asks for another round belongs
            // to the whole tree, not to this line, so how hard a line is cleaned depends on the
            // lines visited before it.
            do {
                ForEachChild(line, [&](LayoutNode* c) {
                    if (W(c) <= s && H(c) <= s) CCNodeTree::ReleaseChar(tree, c);
                });
                s += 3;
            } while (tree->charCount > kCharCountLimit && s <= 10);
            if (line->child != nullptr) CleanLine(tree, line, Core::NoSpeck);
        });
        ReleaseEmptyGroup(tree, group);
    });
}

}  // namespace engine
