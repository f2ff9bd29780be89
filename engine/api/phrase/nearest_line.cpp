/*
 * Turns a point into the index of a text line by measuring it against the line and character boxes
 * of a layout tree. The strict and the loose choice share one walk over the tree, which keeps the
 * line whose character at the point's column has the smallest row gap. The choice over a base
 * stroke instead walks down to the lowest line that passes tests of height, reach and position,
 * and falls back on the loose choice. For some vertical trees it changes the caller's boxes in
 * place, so the turn before the choice and the turn back after it belong together.
 */
#include "api/phrase/nearest_line.h"

#include <algorithm>
#include <cstdlib>

#include "api/line/line_driver.h"
#include "base/engine_status.h"

namespace engine {
namespace {

// Both the starting best distance and the answer for a line that must not win: ChooseLine takes
// only a smaller distance, so such a line is never chosen.
constexpr int32_t kFar = 30000;
constexpr int32_t kNoEdge = 9999;
// Lines and characters lower than this are specks to the stroke choice.
constexpr int32_t kLeastCharHeight = 15;
// How far beside a line the point's column may lie.
constexpr int32_t kColumnReach = 60;
// Half width of the band around the column whose characters are "near".
constexpr int32_t kNearBand = 100;

int32_t Height(const BoxRect& b) {
    return b.top - b.bottom + 1;
}
int32_t Width(const BoxRect& b) {
    return b.right - b.left + 1;
}

// The point in a line's frame: a vertical line swaps the axes.
void LinePoint(const LayoutNode* line, int32_t x, int32_t y, int32_t height, int32_t* px, int32_t* py) {
    // Only the other case flips y into rows counted from the bottom: in an image 100 rows high, y
    // 0 becomes row 99. A vertical line's boxes run along y, so the two coordinates just change
    // places. The test is made per line, since each line has its own orientation.
    if (NodeFlowOrient(line) == kFlowVertical) {
        *px = y;
        *py = x;
    } else {
        *px = x;
        *py = height - 1 - y;
    }
}

int32_t VerticalGap(const BoxRect& b, int32_t py) {
    return py > b.top ? py - b.top : b.bottom - py;
}

int32_t NearerEdge(const BoxRect& b, int32_t px) {
    return std::min(std::abs(px - b.left), std::abs(px - b.right));
}

// The distance of the point to the line's character at its column;
// kOnCharacter when a character holds the point.
constexpr int32_t kOnCharacter = -1;
int32_t LineDistance(const LayoutNode* line, int32_t px, int32_t py, bool loose) {
    const LayoutNode* c = line->child;
    if (c == nullptr) return kFar;
    // Stops at the last character that starts at or before the column, or at the first one when
    // the point lies left of them all. This relies on the characters being in order of their left
    // edges.
    for (;;) {
        if (BoxContainsPoint(c->box, px, py)) return kOnCharacter;
        if (c->next != nullptr && px >= c->next->box.left) {
            c = c->next;
            continue;
        }
        break;
    }
    const BoxRect& box = c->box;
    if (box.left <= px && px <= box.right) return VerticalGap(box, py);
    const LayoutNode* chosen = c;
    // In a gap the loose choice compares the facing edges and the strict one the far edges. With
    // characters at 10..30 and 50..60 and the column at 38, loose weighs 12 against 8 and stays
    // left, while strict weighs 22 against 28 and moves right.
    if (c->next != nullptr) {
        const bool successor =
            loose ? (c->next->box.left - px) < (px - box.right) : (c->next->box.right - px) < (px - box.left);
        if (successor) chosen = c->next;
    }
    if (loose && NearerEdge(chosen->box, px) >= Height(line->box)) return kFar;
    return VerticalGap(chosen->box, py);
}

int32_t ChooseLine(LayoutTree* tree, int32_t x, int32_t y, const BITMAPPTR& image, bool loose) {
    if (tree == nullptr) return kStatusBadArgument;
    const int32_t height = PageHeight(image);
    int32_t best = kFar, result = kStatusNotFound, index = 0;
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        // The index advances in the loop header, so lines passed over by continue are still
        // counted and the result stays valid for the whole tree.
        for (LayoutNode* line = group->child; line != nullptr; line = line->next, ++index) {
            int32_t px = 0, py = 0;
            LinePoint(line, x, y, height, &px, &py);
            const BoxRect& b = line->box;
            bool qualifies = BoxContainsPoint(b, px, py);
            // The loose choice widens the line box by its own height on all four sides: a line at
            // rows 50..69 is 20 high and accepts rows 30..89.
            if (!qualifies && loose) {
                const int32_t h = Height(b);
                qualifies = b.left - h <= px && px <= b.right + h && b.bottom - h <= py && py <= b.top + h;
            }
            if (!qualifies) continue;
            const int32_t d = LineDistance(line, px, py, loose);
            if (d == kOnCharacter) return index;
            if (d < best) {
                best = d;
                result = index;
            }
        }
    }
    return result;
}

template <typename Fn>
void ForEachBox(LayoutTree* tree, Fn fn) {
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        fn(&group->box);
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
            fn(&line->box);
            for (LayoutNode* c = line->child; c != nullptr; c = c->next) fn(&c->box);
        }
    }
}

// The quarter turn reverses the order of characters along x, so each line is sorted again; the
// column searches depend on left-to-right order.
void TurnTree(LayoutTree* tree, int32_t a, int32_t b, int32_t angle) {
    ForEachBox(tree, [&](BoxRect* box) { TurnNodeBox(a, b, box, angle); });
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) LayoutTree::SortChildrenByX(line, 1);
    }
}

struct Mean {
    int64_t sum = 0;
    int32_t count = 0;
    void Add(int32_t v) {
        sum += v;
        ++count;
    }
    // An empty mean is 0, which ChooseOverStroke reads as "nothing measured" when it tests en and
    // bf.
    int32_t Value() const { return count > 0 ? static_cast<int32_t>(sum / count) : 0; }
};

// The typical character height of the tree.
int32_t TypicalCharHeight(LayoutTree* tree, int32_t topLimit, int32_t rightLimit) {
    auto clean = [&](const BoxRect& b) {
        return Height(b) >= kLeastCharHeight && b.left > 0 && b.bottom > 0 && b.top < topLimit && b.right < rightLimit;
    };
    auto meanOf = [&](auto keep) {
        Mean cleanMean, allMean;
        for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
            for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
                for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
                    if (!keep(c->box)) continue;
                    allMean.Add(Height(c->box));
                    if (clean(c->box)) cleanMean.Add(Height(c->box));
                }
            }
        }
        // Specks and characters touching the left or bottom edge count only when no clean
        // character was kept.
        return cleanMean.count > 0 ? cleanMean.Value() : allMean.Value();
    };
    const int32_t g1 = meanOf([](const BoxRect&) { return true; });
    bool any = false;
    // The second pass drops outliers. Clean heights 20, 22, 24 and 90 give a first mean of 39;
    // only heights above half and below twice that stay, so the result is 22. When none stays, the
    // first mean is returned.
    const int32_t g2 = meanOf([&](const BoxRect& b) {
        const bool keep = 2 * Height(b) > g1 && Height(b) < 2 * g1;
        any = any || keep;
        return keep;
    });
    return any ? g2 : g1;
}

bool EdgeNearColumn(const BoxRect& b, int32_t fx) {
    // One edge must lie strictly within the band, so a wide character that spans it with both
    // edges outside does not count as near.
    return (b.left > fx - kNearBand && b.left < fx + kNearBand) ||
           (b.right > fx - kNearBand && b.right < fx + kNearBand);
}

bool IsSmall(const BoxRect& b, int32_t lineHeight) {
    // Both sides must be under half the line height: at height 40 an 18 x 18 dot is small, but a
    // 30 x 4 dash is not.
    return 2 * Height(b) < lineHeight && 2 * Width(b) < lineHeight;
}

// The line's character at the column, or null.
const LayoutNode* CharAtColumn(const LayoutNode* line, int32_t fx, int32_t lineHeight) {
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (c->box.left <= fx && fx <= c->box.right) return c;
    }
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (c->next != nullptr && fx >= c->next->box.left) continue;
        const LayoutNode* s = c;
        // Between two characters the one with the closer facing edge is taken, the left one on a
        // tie. Beyond either end of the line it is the end character, and the reach test below may
        // still reject it.
        if (c->next != nullptr && (c->next->box.left - fx) < (fx - c->box.right)) s = c->next;
        if (NearerEdge(s->box, fx) > std::min(lineHeight, kColumnReach)) return nullptr;
        return s;
    }
    return nullptr;
}

// A small character at the column gives way to the nearest character of
// normal size on either side within reach.
const LayoutNode* SkipSmall(const LayoutNode* s, int32_t fx, int32_t lineHeight) {
    if (!IsSmall(s->box, lineHeight)) return s;
    const LayoutNode* p = s->prev;
    while (p != nullptr && IsSmall(p->box, lineHeight)) p = p->prev;
    const LayoutNode* q = s->next;
    while (q != nullptr && IsSmall(q->box, lineHeight)) q = q->next;
    const int32_t k = p != nullptr ? NearerEdge(p->box, fx) : kNoEdge;
    const int32_t l = q != nullptr ? NearerEdge(q->box, fx) : kNoEdge;
    const int32_t reach = std::min(lineHeight, kColumnReach);
    // On equal distance the previous character wins. When neither neighbour is within reach the
    // small one is returned, and ChooseOverStroke then passes over the line.
    if (k < kNoEdge && k <= l && k < reach) return p;
    if (l < kNoEdge && l < k && l < reach) return q;
    return s;
}

int32_t ChooseOverStroke(LayoutTree* tree, int32_t fx, int32_t topLimit, int32_t rightLimit,
                         const BaseStrokeBox& stroke) {
    const bool hasStroke = stroke.left >= 0;
    const int32_t g = TypicalCharHeight(tree, topLimit, rightLimit);
    int32_t result = kStatusNotFound, n = 0, previousHeight = 0;
    const LayoutNode* accepted = nullptr;
    for (LayoutNode* group = tree->firstGroup; group != nullptr; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr; line = line->next, ++n) {
            const BoxRect& lb = line->box;
            if (Height(lb) < kLeastCharHeight || Width(lb) < kLeastCharHeight) continue;
            const bool over = (lb.left <= fx && fx <= lb.right) || (fx <= lb.left && lb.left - fx < kColumnReach) ||
                              (fx >= lb.right && fx - lb.right < kColumnReach);
            if (!over) continue;

            bool nearStroke = false;
            // Near means that the line, and a character of it beside the column, come down to
            // within 3 and 2 rows above the stroke's top, or lower. Otherwise en and bf stay 0,
            // which switches off the refusals that depend on them.
            if (hasStroke && lb.bottom - 3 <= stroke.top) {
                for (const LayoutNode* c = line->child; c != nullptr && !nearStroke; c = c->next) {
                    nearStroke = EdgeNearColumn(c->box, fx) && c->box.bottom - 2 <= stroke.top;
                }
            }
            Mean tall, all;
            for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
                all.Add(Height(c->box));
                if (Height(c->box) >= kLeastCharHeight) tall.Add(Height(c->box));
            }
            const int32_t hl = tall.count > 0 ? tall.Value() : all.Value();
            int32_t en = 0, bf = 0;
            if (nearStroke) {
                Mean nearAll, nearTall, farTall;
                for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
                    const int32_t h = Height(c->box);
                    if (EdgeNearColumn(c->box, fx)) {
                        nearAll.Add(h);
                        if (h >= kLeastCharHeight) nearTall.Add(h);
                    } else if (h >= kLeastCharHeight) {
                        farTall.Add(h);
                    }
                }
                // The tall characters speak for the near ones only when there are at least three
                // and they exceed 60 percent: 4 of 6 qualify, 3 of 5 do not.
                en =
                    nearTall.count >= 3 && 10 * nearTall.count > 6 * nearAll.count ? nearTall.Value() : nearAll.Value();
                bf = farTall.Value();
            }

            const LayoutNode* s = CharAtColumn(line, fx, hl);
            if (s == nullptr) continue;
            s = SkipSmall(s, fx, hl);
            // A later line must have its character strictly lower than the accepted one, so the
            // walk ends with the lowest line that passed, whatever the order of the list.
            if (accepted != nullptr && s->box.bottom >= accepted->box.bottom) continue;
            if (IsSmall(s->box, hl)) continue;
            bool refused = false;
            if (hasStroke) {
                // Refuses a character reaching 5 or more rows below the stroke's top, and a line
                // whose near characters average under 75 percent of its far tall ones (14 against
                // 20). The last clause refuses a short line, or one without far tall characters,
                // whose near height is under 70 percent of the typical, but only after a line
                // above 70 percent was accepted; previousHeight starts at 0, so it cannot refuse
                // the first.
                refused = stroke.top - s->box.bottom >= 5 || (en > 0 && bf > 0 && 100 * en < 75 * bf) ||
                          ((Width(lb) < 300 || bf == 0) && en > 0 && 10 * en < 7 * g && 10 * previousHeight > 7 * g);
            } else {
                // Without a stroke, a line under half the typical height is refused, as is a
                // character more than three times as wide as both its own height and the typical
                // one.
                refused = 2 * hl < g || (Width(s->box) > 3 * Height(s->box) && Width(s->box) > 3 * g);
            }
            if (refused) continue;
            result = n;
            accepted = s;
            previousHeight = hl;
        }
    }
    return result;
}

}  // namespace

bool BoxContainsPoint(const BoxRect& box, int32_t x, int32_t y) {
    return box.left <= x && x <= box.right && box.bottom <= y && y <= box.top;
}

int32_t NearestLineToPoint(LayoutTree* tree, int32_t x, int32_t y, const BITMAPPTR& image) {
    return ChooseLine(tree, x, y, image, false);
}

int32_t NearestLineToPointLoose(LayoutTree* tree, int32_t x, int32_t y, const BITMAPPTR& image) {
    return ChooseLine(tree, x, y, image, true);
}

void TurnNodeBox(int32_t a, int32_t b, BoxRect* box, int32_t angle) {
    if (box == nullptr) return;
    if (angle == 90 || angle == 270) {
        // The swap makes a turn by 270 with the sizes exchanged use the same mapping as the turn
        // by 90. That mapping undoes itself: with b = 300, columns 10..30 become 269..289 and then
        // 10..30 again.
        if (angle == 270) std::swap(a, b);
        const BoxRect old = *box;
        box->left = static_cast<int16_t>(b - 1 - old.right);
        box->right = static_cast<int16_t>(b - 1 - old.left);
        box->top = static_cast<int16_t>(a - 1 - old.bottom);
        box->bottom = static_cast<int16_t>(a - 1 - old.top);
    }
    if (box->left > box->right) std::swap(box->left, box->right);
    if (box->top < box->bottom) std::swap(box->top, box->bottom);
}

int32_t NearestLineOverStroke(LayoutTree* tree, int32_t flow, int32_t x, int32_t y, uint32_t modeMask,
                              const BITMAPPTR& image, const BaseStrokeBox& stroke) {
    if (tree == nullptr) return kStatusBadArgument;
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    // These two language codes skip the stroke rules and leave the tree unturned.
    if (language == 28 || language == 33) return NearestLineToPointLoose(tree, x, y, image);
    const int32_t width = PageWidth(image), height = PageHeight(image);
    const bool vertical = flow == 32;
    const bool turn = vertical && (modeMask & 0x400000u) == 0;
    if (turn) TurnTree(tree, width, height, 90);
    const int32_t fx = vertical ? y : x;
    // For vertical flow the limits change places, because box columns then run along the picture's
    // height.
    const int32_t result = ChooseOverStroke(tree, fx, vertical ? width : height, vertical ? height : width, stroke);
    // The tree must be restored before the fallback below, which measures the point against the
    // unturned boxes.
    if (turn) TurnTree(tree, height, width, 270);
    return result >= 0 ? result : NearestLineToPointLoose(tree, x, y, image);
}

}  // namespace engine
