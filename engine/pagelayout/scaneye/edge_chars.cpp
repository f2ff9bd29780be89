// Components at the strip's borders that cannot be characters of the line:
// before lines are built (the edge filters) and at the ends of the kept line.

#include <algorithm>
#include <cstdlib>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// After a filter: an emptied first line goes, then an emptied first group.
void ReleaseEmptied(CCNodeTree* tree) {
    // Only the first line of the first group is looked at, which is the line the edge filters
    // release characters from. The line has to go before the group is tested, because the group
    // counts as empty only once its last line is gone.
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return;
    LayoutNode* line = group->child;
    if (line != nullptr && line->child == nullptr) CCNodeTree::ReleaseLine(tree, line);
    if (group->child == nullptr) CCNodeTree::ReleaseGroup(tree, group);
}

// Limits are multiples of the typical height H, except bLow, which is in tenths of it. With {2, 2,
// 6} and H = 30, rule A drops a component taller than 60, and rule B one wider than 60 and lower
// than 18.
struct EdgeRules {
    int32_t aFactor;  // rule A: right fifth and height > aFactor * H
    int32_t bWide;    // rule B: right fifth, width > bWide * H, 10 * height < bLow * H
    int32_t bLow;
};

// Walks the first line once and releases a component as soon as rule A, rule B or the caller's
// ruleC accepts it. H stays fixed during the walk, so a release does not shift the limits for
// later components.
template <class RuleC>
void ReleaseEdgeChars(const CGroupingScanEye& g, CCNodeTree* tree, int32_t H, EdgeRules rules, RuleC ruleC) {
    LayoutNode* line = FirstLineOf(tree);
    if (line == nullptr) return;
    const int32_t W = g.width;
    LayoutNode* c = line->child;
    while (c != nullptr) {
        // Read before the tests, because c may be released below.
        LayoutNode* next = c->next;
        const int32_t left = c->box.left, w = BoxW(c), h = BoxH(c);
        // Cross-multiplied to avoid the rounding of a division: with W = 100, a left edge of 81 is
        // in the right fifth and 80 is not.
        const bool rightFifth = 5 * left > 4 * W;
        const bool a = rightFifth && h > rules.aFactor * H;
        const bool b = rightFifth && w > rules.bWide * H && 10 * h < rules.bLow * H;
        if (a || b || ruleC(c, left, w, h)) CCNodeTree::ReleaseChar(tree, c);
        c = next;
    }
    ReleaseEmptied(tree);
}

}  // namespace

// The returned H is the estimate made before any release; it is not computed again for the
// characters that remain.
int32_t FilterEdgeChars(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t H = EstimateFirstLineCharHeight(g, tree);
    // The filter runs only when characters are large for the strip. In a strip 100 rows high H
    // must be above 30, in one of 400 rows above 60.
    if (!(100 * H > CharHeightCapPercent(g.height) * g.height)) return H;
    const bool korean = g.languageWord == kScanEyeKorean;
    ReleaseEdgeChars(g, tree, H, {2, 2, 6}, [&](const LayoutNode*, int32_t left, int32_t w, int32_t h) {
        // Rule C covers the last eighth of the strip and is off for Korean. With H = 40, a
        // component 51 high and 30 wide goes: it exceeds 1.25 H = 50 and 1.4 times its width = 42.
        return !korean && 8 * left > 7 * g.width && 100 * h > 125 * H && 10 * h > 14 * w;
    });
    return H;
}

int32_t FilterEdgeCharsJapanese(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t H = EstimateFirstLineCharHeight(g, tree);
    if (!(100 * H > CharHeightCapPercent(g.height) * g.height)) return H;
    LayoutNode* line = FirstLineOf(tree);
    if (line == nullptr) return H;
    // One and a half times H, rounded down: H = 25 gives 37, so a gap of 38 is the first to end
    // the line.
    const auto limit = static_cast<int16_t>(3 * H / 2);
    const auto fifth = static_cast<int16_t>(4 * g.width / 5);
    LayoutNode* c = line->child;
    while (c != nullptr) {
        LayoutNode* n = c->next;
        // A wide gap before a component in the right fifth ends the line.
        if (n != nullptr && n->box.left > fifth && H > 20 && n->box.left - c->box.right > limit) {
            while (c->next != nullptr) CCNodeTree::ReleaseChar(tree, c->next);
            // c itself stays and is not put to the size rules below, since the walk ends here.
            break;
        }
        const int32_t left = c->box.left, w = BoxW(c), h = BoxH(c);
        const bool rightFifth = 5 * left > 4 * g.width;
        // The same three tests as in FilterEdgeChars, without the exception for Korean.
        if ((rightFifth && h > 2 * H) || (rightFifth && w > 2 * H && 10 * h < 6 * H) ||
            (8 * left > 7 * g.width && 100 * h > 125 * H && 10 * h > 14 * w)) {
            CCNodeTree::ReleaseChar(tree, c);
        }
        c = n;
    }
    ReleaseEmptied(tree);
    return H;
}

int32_t FilterEdgeCharsThai(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t H = EstimateThaiCharHeight(g, tree);
    // The height is stored on the group before the size check, so it is there even when nothing is
    // filtered.
    if (LayoutNode* group = CCNodeTree::FirstGroup(tree)) group->attr = static_cast<uint32_t>(H);
    if (!(H >= 20 && 100 * H > CharHeightCapPercent(g.height) * g.height)) return H;
    // Rule A is looser here, at three times H. Rule C ignores the position: with H = 20, a
    // component taller than 70 goes wherever it stands in the line.
    ReleaseEdgeChars(g, tree, H, {3, 2, 6},
                     [&](const LayoutNode*, int32_t, int32_t, int32_t h) { return 10 * h > 35 * H; });
    return H;
}

int32_t FilterEdgeCharsArabic(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t H = EstimateFirstLineCharHeight(g, tree);
    // The size condition differs from the other filters: H must exceed a fifth of the strip's
    // height, whatever that height is.
    if (g.languageWord != kScanEyeArabic || FirstLineOf(tree) == nullptr || !(5 * H > g.height)) return H;
    ReleaseEdgeChars(g, tree, H, {2, 3, 4}, [&](const LayoutNode*, int32_t left, int32_t w, int32_t h) {
        return 8 * left > 7 * g.width && 10 * h > 15 * H && h > 2 * w;
    });
    return H;
}

namespace {

// Limits for one line, derived from its character height a. k is a multiple of a for flat strokes,
// hi and lo are heights in tenths of a, and the three gaps are in pixels.
struct EndFrame {
    int32_t a, k, hi, lo, gapA, gapB, gapC;
};

// Rows count upward, so the shared span runs from the higher bottom to the lower top. Boxes
// spanning 10 to 30 and 20 to 25 give 5; a negative result means the boxes are apart vertically.
int32_t VerticalOverlap(const LayoutNode* a, const LayoutNode* b) {
    return std::min(a->box.top, b->box.top) - std::max(a->box.bottom, b->box.bottom);
}

// The border rules shared by both cleanups: 1 drop, else 0.
int BorderVerdict(const CGroupingScanEye& g, const LayoutNode* c, const EndFrame& f, int32_t hi) {
    const int32_t w = BoxW(c), h = BoxH(c);
    // The left border is decided first and returns, so a component that touches it and also the
    // top or bottom is judged by this branch alone.
    if (c->box.left == 0) {
        if (10 * h > hi * f.a) return 1;
        // At the left border a narrow piece goes even when it is not tall. With a = 26 it must be
        // under 20 wide and more than 3 columns from its neighbour.
        if (13 * w < 10 * f.a && c->next != nullptr && c->next->box.left - c->box.right > 3) return 1;
        return 0;
    }
    if (c->box.right == g.width - 1) return 10 * h > hi * f.a ? 1 : 0;
    if (c->box.bottom == 0 || c->box.top == g.height - 1) return 10 * h > hi * f.a ? 1 : 0;
    return 0;
}

// Tells whether c stands off from its neighbour n, by distance or by alignment. Alignment counts
// only if n is nearly full size: with a = 20, n must be taller than 16 and the tops or bottoms
// must differ by more than 10.
bool StrayAgainst(const LayoutNode* c, const LayoutNode* n, int32_t gap, int32_t a) {
    if (gap > a) return true;
    return 5 * BoxH(n) > 4 * a &&
           (2 * std::abs(c->box.top - n->box.top) > a || 2 * std::abs(c->box.bottom - n->box.bottom) > a);
}

// Walks the lines of the first group and asks verdict about each character. A verdict of 1 drops
// c. Verdicts 2 and 3 are treated alike: Thai drops c, Japanese drops c and everything after it,
// and other scripts keep it. A verdict may release characters before c freely, but if it releases
// those after c it must set stopLine.
template <class Verdict>
void CleanEnds(const CGroupingScanEye& g, CCNodeTree* tree, bool thai, Verdict verdict) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return;
    for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
        EndFrame f{};
        // A height already stored on the line takes precedence over a new estimate.
        f.a = line->attr != 0 ? static_cast<int32_t>(line->attr)
                              : (thai ? EstimateLineCharHeightByMean(line) : EstimateLineCharHeight(line));
        const int32_t Himg = g.height;
        // Lines that are small against the strip and of normal height are left alone. With a = 20,
        // a line is processed if the strip is under 100 rows or the line box is taller than 40;
        // for Thai the figures are 200 and 60.
        const bool process =
            thai ? (Himg < 10 * f.a || BoxH(line) > 3 * f.a) : (Himg < 5 * f.a || BoxH(line) > 2 * f.a);
        if (!process) continue;
        // A strip under three character heights gets stricter limits. With a = 30 and 80 rows, hi
        // is 15 and a thin stroke taller than 45 goes; with 120 rows hi is 18 and the limit is 54.
        f.k = Himg < 3 * f.a ? 3 : 4;
        if (thai) {
            f.hi = 24;
            f.lo = 18;
        } else {
            f.hi = Himg < 3 * f.a ? 15 : 18;
            f.lo = Himg < 3 * f.a ? 13 : 15;
        }
        // Below a height of 21 the value 9999 in effect turns the gap rules off. With a = 24 the
        // gaps are 36, 48 and 60.
        f.gapA = f.a < 21 ? 9999 : 3 * f.a / 2;
        f.gapB = f.a < 21 ? 9999 : 2 * f.a;
        f.gapC = f.a < 21 ? 9999 : 25 * f.a / 10;
        // The widest gap found so far in the inner part of this line. The verdicts update it
        // through a reference, and it starts again at 0 for each line.
        int32_t G = 0;
        LayoutNode* c = line->child;
        while (c != nullptr) {
            // Taken before the verdict runs, because c may be released; stopLine protects against
            // the case where this node is released too.
            LayoutNode* next = c->next;
            LayoutNode* prev = c->prev;
            // Measured from the nearest character still in the line, so it widens after a drop.
            // Boxes in adjoining columns give 1, not 0.
            const int32_t gap = prev != nullptr ? c->box.left - prev->box.right : 0;
            bool stopLine = false;
            const int v = verdict(line, c, prev, gap, f, G, tree, stopLine);
            if (v == 1) {
                CCNodeTree::ReleaseChar(tree, c);
            } else if (v == 2 || v == 3) {
                if (thai) {
                    CCNodeTree::ReleaseChar(tree, c);
                } else if (g.languageWord == kScanEyeJapanese) {
                    while (c->next != nullptr) CCNodeTree::ReleaseChar(tree, c->next);
                    CCNodeTree::ReleaseChar(tree, c);
                    break;
                }
            }
            if (stopLine) break;
            c = next;
        }
    }
    // Done once after all lines, so the verdicts above see the line boxes as they were while
    // characters were being dropped.
    CCNodeTree::RebuildLineBoxes(tree, group);
    if (group->child == nullptr) CCNodeTree::ReleaseGroup(tree, group);
}

}  // namespace

void CleanLineEnds(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t W = g.width;
    CleanEnds(g, tree, false,
              [&](LayoutNode*, LayoutNode* c, LayoutNode* prev, int32_t gap, const EndFrame& f, int32_t& G, CCNodeTree*,
                  bool&) {
                  const int32_t w = BoxW(c), h = BoxH(c);
                  int v = 0;
                  // A flat stroke, at least six times as wide as high, goes when it is wider than
                  // 3 or 4 character heights.
                  if (w >= 6 * h && w > f.k * f.a) return 1;
                  if (h >= 6 * w) {
                      if (10 * h > f.hi * f.a) return 1;
                      if (10 * h > f.lo * f.a) {
                          // A thin stroke between lo and hi goes only near an end of the line and
                          // only if it stands off. The first character is compared with the next
                          // one, the last two with the one before; a lone character has no
                          // neighbour to be compared with.
                          if (c->prev == nullptr && c->next != nullptr) {
                              if (StrayAgainst(c, c->next, c->next->box.left - c->box.right, f.a)) return 1;
                          } else if ((c->next == nullptr || c->next->next == nullptr) && c->prev != nullptr) {
                              if (StrayAgainst(c, c->prev, c->box.left - c->prev->box.right, f.a)) return 1;
                          }
                      }
                  }
                  // Only characters that start beyond the first fifth and end before the middle of
                  // the strip count, so G reflects the spacing inside the line and not at its
                  // ends.
                  if (5 * c->box.left > W && 2 * c->box.right < W && gap > f.gapA && gap > G) G = gap;
                  if (prev != nullptr) {
                      if (c->box.left > 4 * W / 5 && gap > f.gapA) {
                          v = 2;
                      } else if (c->box.left > 2 * W / 3 && gap > f.gapB) {
                          v = 3;
                      }
                      // A gap less than 1.2 times G passes as the line's own spacing. With G = 40,
                      // a gap of 47 is cancelled and one of 48 stands.
                      if (v != 0 && 10 * gap < 12 * G) v = 0;
                  }
                  if (v == 0) v = BorderVerdict(g, c, f, f.hi);
                  return v;
              });
}

void CleanLineEndsThai(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t W = g.width;
    CleanEnds(
        g, tree, true,
        [&](LayoutNode* line, LayoutNode* c, LayoutNode* prev, int32_t gap, const EndFrame& f, int32_t& G,
            CCNodeTree* t, bool& stopLine) {
            const int32_t w = BoxW(c), h = BoxH(c), a = f.a;
            if (w >= 6 * h && w > f.k * a) return 1;
            // Thin strokes are settled here by height alone and never reach the gap or border
            // rules.
            if (h >= 6 * w) return 10 * h > 18 * a ? 1 : 0;
            // True when at least one empty column follows c, or when nothing follows.
            const bool nextApart = c->next == nullptr || c->next->box.left - c->box.right > 1;
            if (c->box.left > 4 * W / 5) {
                if (10 * h > 30 * a) return 1;
                if (10 * h > 25 * a && 3 * w < h && gap > 1 && nextApart) return 1;
                // A wide gap between two sizeable characters that share less than half of the
                // lower one's height marks the end of the text: c and all that follows goes.
                if (prev != nullptr && gap > a && 3 * h > 2 * a && 3 * BoxH(prev) > 2 * a &&
                    2 * VerticalOverlap(c, prev) < std::min(h, BoxH(prev))) {
                    while (c->next != nullptr) CCNodeTree::ReleaseChar(t, c->next);
                    // The node CleanEnds holds as next has just been released, so the walk must
                    // not go on.
                    stopLine = true;
                    return 1;
                }
            } else {
                if (c->box.right < W / 5 && 10 * h > 30 * a) return 1;
                if (c->box.left < W / 5 && 10 * h > 25 * a && 3 * w < h && (prev == nullptr || gap > 1) && nextApart) {
                    return 1;
                }
                LayoutNode* n = c->next;
                // The mirror case at the left end: everything before c goes, and c with it. The
                // walk can continue, because next is still in the line.
                if (c->box.left < W / 5 && n != nullptr && n->box.left - c->box.right > a && 3 * h > 2 * a &&
                    3 * BoxH(n) > 2 * a && 2 * VerticalOverlap(c, n) < std::min(h, BoxH(n))) {
                    while (line->child != c) CCNodeTree::ReleaseChar(t, line->child);
                    return 1;
                }
            }
            if (5 * c->box.left > W && 3 * c->box.right < 2 * W && 2 * gap > a && gap > G) G = gap;
            int v = 0;
            if (prev != nullptr) {
                if (c->box.left > 4 * W / 5 && gap > f.gapA) {
                    v = 2;
                } else if (c->box.left > 2 * W / 3 && gap > f.gapB) {
                    v = 3;
                }
                // A gap of at least gapC stands whatever G is. With a = 30 and G = 70, a gap of 74
                // is cancelled and one of 75 is not.
                if (v != 0 && 10 * gap < 12 * G && gap < f.gapC) v = 0;
            }
            if (v == 0) v = BorderVerdict(g, c, f, 24);
            return v;
        });
}

void CleanLineEndsArabic(const CGroupingScanEye& g, CCNodeTree* tree) {
    const int32_t W = g.width;
    CleanEnds(g, tree, false,
              [&](LayoutNode* line, LayoutNode* c, LayoutNode* prev, int32_t gap, const EndFrame& f, int32_t& G,
                  CCNodeTree*, bool&) {
                  const int32_t w = BoxW(c), h = BoxH(c), a = f.a;
                  // A stroke about as tall as the line within 2 a of one of
                  // its ends: a border or a cut neighbour, not a letter.
                  if (h > 3 * a && h >= BoxH(line) - 10 && 2 * w < h &&
                      (c->box.left < std::min<int32_t>(line->box.left + 2 * a, line->box.right) ||
                       c->box.right > std::max<int32_t>(line->box.right - 2 * a, line->box.left))) {
                      return 1;
                  }
                  // A stroke must be ten times as high as wide to count as thin here, against six
                  // in the other two cleanups.
                  if (h >= 10 * w) {
                      if (10 * h > f.hi * a) return 1;
                      if (10 * h > f.lo * a) {
                          if (c->prev == nullptr && c->next != nullptr) {
                              if (StrayAgainst(c, c->next, c->next->box.left - c->box.right, a)) return 1;
                          } else if ((c->next == nullptr || c->next->next == nullptr) && c->prev != nullptr) {
                              if (StrayAgainst(c, c->prev, c->box.left - c->prev->box.right, a)) return 1;
                          }
                      }
                  }
                  if (5 * c->box.left > W && 2 * c->box.right < W && gap > f.gapA && gap > G) G = gap;
                  int v = 0;
                  if (prev != nullptr) {
                      if (c->box.left > 4 * W / 5 && gap > f.gapA) {
                          v = 2;
                      } else if (c->box.left > 2 * W / 3 && gap > f.gapB) {
                          v = 3;
                      }
                      if (v != 0 && 10 * gap < 12 * G) v = 0;
                  }
                  // A right-side gap verdict keeps c and skips the border rules.
                  return v == 0 ? BorderVerdict(g, c, f, f.hi) : 0;
              });
}

}  // namespace engine
