// Figures of line pairs (centre, character height, gaps and distances) and
// the tests that decide whether two candidate lines are one text line.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {}  // namespace

// Measures text lines and decides whether two of them belong together. LineCharMetrics supplies a
// line's centre row, character height and character count, and callers pass those figures on to
// the distance and merge tests as hA, hB, nA and nB. LinePairDistance sends a pair to one of two
// distance formulas, and FindNearLine uses it to look for a third line close by. MergeTest works
// on single characters instead and backs both public merge tests. Child lists must run from left
// to right, because the scans stop at the first character too far away, and a box's top is
// numerically larger than its bottom.
void CGroupingScanEye::LineCharMetrics(const LayoutNode* line, int32_t* centre, int32_t* heightOut,
                                       int32_t* count) const {
    int32_t n = 0, sum = 0;
    std::vector<int32_t> heights;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        sum += (c->box.top + c->box.bottom) / 2;
        heights.push_back(BoxH(c));
        ++n;
    }
    *centre = n > 0 ? sum / n : 0;
    *count = n;
    if (languageWord == kScanEyeThai) {
        *heightOut = EstimateLineCharHeightByMean(line);
    } else if (n == 0) {
        *heightOut = 0;
    } else {
        // Descending order makes index n / 4 an upper quartile, so a few tall boxes or many small
        // marks do not set the height. With 8 characters the third tallest is taken, and with 3 or
        // fewer the tallest.
        std::sort(heights.begin(), heights.end(), std::greater<>());
        *heightOut = heights[static_cast<size_t>(n / 4)];
    }
}

// Counts the free rows between two boxes: a box with bottom 20 above one with top 15 gives 20 - 15
// - 1 = 4. Directly adjoining boxes give 0 and shared rows give a negative value.
int32_t BoxVerticalGap(BoxRect a, BoxRect b) {
    return std::max(a.bottom, b.bottom) - std::min(a.top, b.top) - 1;
}

// Averages, over the characters of p that overlap q's box in x, the vertical gap to the nearest
// character of q. The mean is written whatever the result. True means the gap is positive, part of
// p lies outside q, and at least half of the counted characters met a small box, so the mean
// deserves a second opinion from the other side.
bool MeanGapToLine(const LayoutNode* p, const LayoutNode* q, int32_t h, int32_t* mean) {
    int32_t n = 0, counted = 0, small = 0, sum = 0;
    for (const LayoutNode* c = p->child; c != nullptr; c = c->next) {
        ++n;
        if (!NodeBoxOverlapX(c->box, q->box)) continue;
        const LayoutNode* firstHit = nullptr;
        const LayoutNode* lastHit = nullptr;
        const LayoutNode* best = nullptr;
        int32_t bestGap = 0x7FFF;
        const LayoutNode* d = q->child;
        // The walk never steps past the last character starting at or before c's right edge, so d
        // stays non-null once q has a child. The code for the no-hit case relies on that.
        while (d != nullptr) {
            if (NodeBoxOverlapX(c->box, d->box)) {
                if (firstHit == nullptr) firstHit = d;
                lastHit = d;
                const int32_t gap = BoxVerticalGap(c->box, d->box);
                if (gap < bestGap) {
                    bestGap = gap;
                    best = d;
                }
            }
            if (d->next != nullptr && c->box.right >= d->next->box.left) {
                d = d->next;
            } else {
                break;
            }
        }
        // Small means under half of h, for either c or its nearest partner; with h = 40 that is a
        // box of 19 rows or less.
        if (2 * BoxH(c) < h || (best != nullptr && 2 * BoxH(best) < h)) ++small;
        int32_t gap = 0;
        if (firstHit == nullptr) {
            // No character of q shares columns with c, so the neighbours on both sides of the hole
            // stand in. 0x7FFF remains only when q has no characters.
            gap = d != nullptr ? BoxVerticalGap(c->box, d->box) : 0x7FFF;
            if (d != nullptr && d->next != nullptr) gap = std::min(gap, BoxVerticalGap(c->box, d->next->box));
        } else if (bestGap <= 0 || (8 * BoxH(best) >= 5 * h && 8 * BoxH(c) >= 5 * h)) {
            // The direct gap is enough if the boxes touch or if both are at least 5/8 of h tall,
            // 25 rows for h = 40. Otherwise a small mark could overstate the distance, so
            // neighbours up to h columns away are also tried below.
            gap = bestGap;
        } else {
            gap = bestGap;
            for (const LayoutNode* e = firstHit->prev; e != nullptr && c->box.left - e->box.right <= h; e = e->prev) {
                gap = std::min(gap, BoxVerticalGap(c->box, e->box));
            }
            for (const LayoutNode* e = lastHit->next; e != nullptr && e->box.left - c->box.right <= h; e = e->next) {
                gap = std::min(gap, BoxVerticalGap(c->box, e->box));
            }
        }
        sum += gap;
        ++counted;
    }
    *mean = counted > 0 ? sum / counted : 0;
    return *mean > 0 && counted < n && 2 * small >= counted;
}

// Measures from the narrower line towards the wider one. Only if MeanGapToLine returns true is the
// reverse direction measured too, and then the smaller mean wins. On equal widths, a counts as the
// narrower line.
int32_t OverlappingLinesDistance(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t* first,
                                 int32_t* second) {
    const LayoutNode* W = BoxW(a) > BoxW(b) ? a : b;
    const LayoutNode* N = W == a ? b : a;
    const int32_t h = std::max(hA, hB);
    int32_t g = 0;
    if (MeanGapToLine(N, W, h, &g)) {
        int32_t other = 0;
        MeanGapToLine(W, N, h, &other);
        g = std::min(g, other);
    }
    *first = 0;
    *second = g;
    return g;
}

// Scores two lines standing side by side, where a lower result means closer. Rows shared at the
// facing ends count four times as much as columns between them: a gap of 10 with 20 shared rows
// gives 10 - 80 = -70, while 5 rows apart gives 10 + 20 = 30.
int32_t AdjacentLinesDistance(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t* gapOut,
                              int32_t* separation) {
    const LayoutNode* L = a->box.right <= b->box.left ? a : b;
    const LayoutNode* R = L == a ? b : a;
    const int32_t hL = L == a ? hA : hB, hR = L == a ? hB : hA;
    const LayoutNode* lastL = LastChild(L);
    const LayoutNode* firstR = R->child;
    if (lastL == nullptr || firstR == nullptr) {
        *gapOut = 0;
        *separation = 0;
        // A line without characters has no facing end, so the distance and both outputs are 0.
        return 0;
    }
    // Positive for shared rows, zero or negative when the boxes are apart, the opposite sign to
    // BoxVerticalGap.
    auto rows = [](const LayoutNode* x, const LayoutNode* y) {
        return std::min(x->box.top, y->box.top) - std::max(x->box.bottom, y->box.bottom);
    };
    const int32_t gap = firstR->box.left - lastL->box.right;
    int32_t best = rows(lastL, firstR);
    // The outermost characters share no rows, which a trailing dot or quote can cause. The search
    // then reaches inward on each side up to the nearest character taller than half its line, and
    // keeps the best row overlap found. If there is no such character, that side stays at its
    // outermost one.
    if (best <= 0) {
        const int32_t lim = 2 * std::max(hL, hR);
        const LayoutNode* endL = lastL;
        if (2 * BoxH(lastL) < hL) {
            for (const LayoutNode* e = lastL->prev; e != nullptr; e = e->prev) {
                if (2 * BoxH(e) > hL) {
                    endL = e;
                    break;
                }
            }
        }
        const LayoutNode* endR = firstR;
        if (2 * BoxH(firstR) < hR) {
            for (const LayoutNode* f = firstR->next; f != nullptr; f = f->next) {
                if (2 * BoxH(f) > hR) {
                    endR = f;
                    break;
                }
            }
        }
        for (const LayoutNode* e = lastL; e != nullptr; e = e->prev) {
            for (const LayoutNode* f = firstR; f != nullptr; f = f->next) {
                // Characters further along R lie further right, so the rest of the row can be
                // skipped.
                if (f->box.left - e->box.right > lim) break;
                best = std::max(best, rows(e, f));
                if (f == endR) break;
            }
            if (e == endL) break;
        }
    }
    *gapOut = gap;
    *separation = -best;
    return gap + 4 * -best;
}

// The two outputs depend on the branch. Lines overlapping in x give 0 and the vertical gap; lines
// side by side give the horizontal gap and the row separation.
int32_t LinePairDistance(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t* first,
                         int32_t* second) {
    if (NodeBoxOverlapX(a->box, b->box)) return OverlappingLinesDistance(a, b, hA, hB, first, second);
    return AdjacentLinesDistance(a, b, hA, hB, first, second);
}

// Looks among the siblings of the line with fewer characters, a on a tie, for a third line nearer
// to it than k. It returns the first match in list order, not the nearest, or null. That line must
// have a parent.
LayoutNode* CGroupingScanEye::FindNearLine(LayoutNode* a, LayoutNode* b, int32_t hA, int32_t hB, int32_t nA, int32_t nB,
                                           int32_t k) const {
    LayoutNode* S = nA > nB ? b : a;
    const int32_t hS = nA > nB ? hB : hA;
    const LayoutNode* O = S == a ? b : a;
    for (LayoutNode* q = S->parent->child; q != nullptr; q = q->next) {
        if (q == S || q == O) continue;
        if (!NodeBoxOverlapX(S->box, q->box)) continue;
        // This cheap box test comes first so that character metrics are computed only for lines
        // already within k rows.
        if (!(std::max(S->box.bottom, q->box.bottom) - std::min(S->box.top, q->box.top) < k)) continue;
        int32_t c = 0, hq = 0, n = 0, f = 0, s = 0;
        LineCharMetrics(q, &c, &hq, &n);
        if (LinePairDistance(q, S, hq, hS, &f, &s) < k) return q;
    }
    return nullptr;
}

// Reduces the first group to one line, favouring many tall characters near the middle row and a
// middle place in the vertical order. Every line is scored before one is released, since the table
// holds pointers to them all.
int CGroupingScanEye::KeepMostCentralLine(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr || group->child == nullptr) return 1;
    struct Figure {
        LayoutNode* line;
        int32_t centre, height, count, rank;
    };
    std::vector<Figure> table;
    for (LayoutNode* l = group->child; l != nullptr; l = l->next) {
        Figure f{l, 0, 0, 0, 0};
        LineCharMetrics(l, &f.centre, &f.height, &f.count);
        table.push_back(f);
    }
    const auto i = static_cast<int32_t>(table.size());
    int64_t sCount = 0, sHeight = 0, sCentre = 0, sRank = 0;
    for (Figure& f : table) {
        // Rank 1 is the topmost line, because larger centre values lie higher; equal centres share
        // a rank.
        f.rank = 1;
        for (const Figure& o : table) {
            if (&o != &f && o.centre > f.centre) ++f.rank;
        }
        sCount += f.count;
        sHeight += f.height;
        sCentre += f.centre;
        sRank += f.rank;
    }
    // A sum of 0 (lines without characters, centres all on row 0) leaves
    // its term out.
    auto part = [i](int32_t v, int64_t sum) {
        // Dividing by the mean puts counts, heights and rows on one scale. For two lines with 30
        // and 10 characters the terms are 30 * 2 / 40 = 1.5 and 0.5.
        return sum != 0 ? static_cast<float>(v) * static_cast<float>(i) / static_cast<float>(sum) : 0.0f;
    };
    const int32_t hh = height / 2;
    LayoutNode* chosen = table[0].line;
    float best = 0.0f;
    for (const Figure& f : table) {
        const float score = part(f.count, sCount) + part(f.height, sHeight) - part(std::abs(hh - f.centre), sCentre) -
                            part(std::abs(f.rank - i / 2), sRank);
        // Starting from 0 means that the first line stays chosen when no score is positive.
        if (score > best) {
            best = score;
            chosen = f.line;
        }
    }
    for (const Figure& f : table) {
        if (f.line != chosen) CCNodeTree::ReleaseLine(tree, f.line);
    }
    return 1;
}

namespace {

bool Tiny(const LayoutNode* n) {
    return BoxH(n) < 10 && BoxW(n) < 10;
}
// True above a height of 1.9 times the width: 20 rows by 10 columns passes, 19 by 10 does not.
bool Thin(const LayoutNode* n) {
    return 10 * BoxH(n) > 19 * BoxW(n);
}

}  // namespace

// Accepts a tiny box with a character over 15 rows tall when their gap vg is below 30 % of the
// pair's height v. A mark wholly above must be nearly square and closer than 15 rows or half the
// character's height, so 12 for one 24 rows tall. In other positions the gap must be under 7.
bool MarkPairRule(const LayoutNode* c, const LayoutNode* m, int32_t v, int32_t vg) {
    if (!(10 * vg < 3 * v)) return false;
    auto test = [vg](const LayoutNode* small, const LayoutNode* big) {
        if (small->box.bottom > big->box.top) {
            return std::abs(BoxW(small) - BoxH(small)) <= 3 && vg < std::min(15, BoxH(big) / 2);
        }
        return vg < 7;
    };
    if (Tiny(c) && BoxH(m) > 15) return test(c, m);
    if (Tiny(m) && BoxH(c) > 15) return test(m, c);
    return false;
}

namespace {

// The character test shared by the default and the Japanese merge tests.
int MergeTest(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA, int32_t nB, bool japanese) {
    // Walks the characters of the line with fewer of them, b on a tie, and counts in e those that
    // fit the other line as parts of one text line. With japanese set, MarkPairRule and a rule for
    // flat bars join in, and taller pairs are allowed.
    const LayoutNode* P = nA < nB ? a : b;
    const LayoutNode* Q = P == a ? b : a;
    const int32_t h = std::max(hA, hB);
    const int32_t nmin = std::min(nA, nB);
    int16_t e = 0;
    for (const LayoutNode* c = P->child; c != nullptr; c = c->next) {
        const LayoutNode* t = nullptr;
        const LayoutNode* m = Q->child;
        bool shared = false;
        bool matched = false;
        while (m != nullptr && !(m->box.left > c->box.right)) {
            const bool share =
                static_cast<int16_t>(std::min(c->box.right, m->box.right) - std::max(c->box.left, m->box.left) + 1) > 0;
            if (share) {
                shared = true;
                const int32_t uTop = std::max(c->box.top, m->box.top), uBottom = std::min(c->box.bottom, m->box.bottom);
                const int32_t v = uTop - uBottom + 1;
                const int32_t vg = NodeBoxGapY(c->box, m->box);
                // v is the height of the two boxes taken together. Below 1.3 h, under 39 rows for
                // h = 30, the pair could still be one character or a character with its mark.
                if (10 * v < 13 * h) {
                    if (vg <= 5) {
                        matched = true;
                    } else if (japanese ? MarkPairRule(c, m, v, vg)
                                        : (((Tiny(c) && Thin(m)) || (Tiny(m) && Thin(c))) && 10 * vg < 3 * v)) {
                        matched = true;
                    } else {
                        // D is a reference character beside m, taller than 2/3 h and within 2 h
                        // columns of c. The nearest on each side is considered, and the one closer
                        // to h in height wins, the left one on a tie.
                        const LayoutNode* D = nullptr;
                        for (const LayoutNode* x = m->prev; x != nullptr && x->box.right >= c->box.left - 2 * h;
                             x = x->prev) {
                            if (3 * BoxH(x) > 2 * h) {
                                D = x;
                                break;
                            }
                        }
                        for (const LayoutNode* x = m->next; x != nullptr && x->box.left <= c->box.right + 2 * h;
                             x = x->next) {
                            if (3 * BoxH(x) > 2 * h) {
                                if (D == nullptr || std::abs(BoxH(x) - h) < std::abs(BoxH(D) - h)) D = x;
                                break;
                            }
                        }
                        const bool smallPair = BoxH(c) < 15 && BoxW(c) < 15 && BoxH(m) < 15 && BoxW(m) < 15;
                        // Two small boxes, such as the dots of a colon, pass if together they stay
                        // within D's rows, with up to 4 rows of overhang at either end.
                        if (smallPair && D != nullptr && uTop < D->box.top + 5 && uBottom > D->box.bottom - 5) {
                            matched = true;
                        } else if (japanese && BoxW(c) > 3 * BoxH(c) && BoxW(m) > 3 * BoxH(m) && nmin == 1 &&
                                   BoxW(c) < BoxW(m) && BoxW(m) < 2 * BoxW(c) &&
                                   10 * (std::max(c->box.right, m->box.right) - std::min(c->box.left, m->box.left) +
                                         1) >
                                       12 * v) {
                            matched = true;
                        } else if (D != nullptr &&
                                   (std::abs(uTop - D->box.top) <= 7 || std::abs(uBottom - D->box.bottom) <= 7)) {
                            if (vg <= 10 || 10 * v <= 12 * h || 3 * BoxH(m) <= 2 * h) {
                                matched = true;
                            }
                        } else if (D != nullptr && BoxH(D) < h + 3 && v < h && uTop < D->box.top &&
                                   uBottom > D->box.bottom) {
                            matched = true;
                        } else if (BoxH(c) < h) {
                            const LayoutNode* found = nullptr;
                            // Without a match through D, another character up to 3 h columns away
                            // may vouch for the pair if it is under 1.2 h tall and spans the
                            // pair's rows with the same slack.
                            auto fits = [&](const LayoutNode* s) {
                                return 10 * BoxH(s) < 12 * h && uTop < s->box.top + 5 && uBottom > s->box.bottom - 5;
                            };
                            for (const LayoutNode* s = t; s != nullptr && s->box.right >= c->box.left - 3 * h;
                                 s = s->prev) {
                                if (fits(s)) {
                                    found = s;
                                    break;
                                }
                            }
                            if (found == nullptr) {
                                for (const LayoutNode* s = m; s != nullptr && s->box.left <= c->box.right + 3 * h;
                                     s = s->next) {
                                    if (fits(s)) {
                                        found = s;
                                        break;
                                    }
                                }
                            }
                            if (found != nullptr) {
                                if (japanese) {
                                    matched = true;
                                } else {
                                    ++e;
                                }
                            }
                        }
                    }
                } else if (10 * v < (japanese ? 18 : 14) * h && 13 * h <= 10 * v) {
                    if (japanese) {
                        matched = MarkPairRule(c, m, v, vg);
                    } else if (10 * vg < 3 * v) {
                        matched = (Tiny(c) && Thin(m) && 3 * (c->box.bottom - m->box.top) < BoxH(m)) ||
                                  (Tiny(m) && Thin(c) && 3 * (m->box.bottom - c->box.top) < BoxH(c));
                    }
                }
                // A dot or accent resting on a character at most 5 rows away
                // belongs to it however tall the pair is (the dot of a j,
                // whose descender makes the pair taller than 1.4 h).
                if (!matched && 10 * v >= 13 * h && vg >= 0 && vg <= 5 && Tiny(c) != Tiny(m)) matched = true;
                if (matched) {
                    ++e;
                    break;
                }
            }
            t = m;
            m = m->next;
        }
        // A character that shared columns with the other line has had its chance above. From here
        // on t is the neighbour to the left and m the one to the right, either of them null at an
        // end of Q.
        if (shared || matched) continue;
        // c stands in a horizontal gap of Q.
        const LayoutNode* stop = m;
        int32_t g = 0x7FFFFFFF;
        if (t != nullptr && 10 * BoxH(t) < 15 * h) g = std::min(g, NodeBoxGapY(c->box, t->box));
        if (stop != nullptr && 10 * BoxH(stop) < 15 * h) g = std::min(g, NodeBoxGapY(c->box, stop->box));
        // Sharing rows with a neighbour under 1.5 h tall is enough here. If neither neighbour
        // qualifies, g keeps its huge start value and only the test for small characters remains.
        if (g < 0) {
            ++e;
            continue;
        }
        if (2 * BoxH(c) < h) {
            // A tiny mark may float up to 5 rows away from a character, while a larger small one
            // has to share rows with it.
            const int32_t limit = Tiny(c) ? 5 : -1;
            auto fits = [&](const LayoutNode* s) {
                return 10 * BoxH(s) < 15 * h && NodeBoxGapY(c->box, s->box) <= limit;
            };
            bool found = false;
            for (const LayoutNode* s = t; s != nullptr && s->box.right >= c->box.left - 2 * h && !found; s = s->prev) {
                found = fits(s);
            }
            for (const LayoutNode* s = stop; s != nullptr && s->box.left <= c->box.right + 2 * h && !found;
                 s = s->next) {
                found = fits(s);
            }
            if (found) ++e;
        }
    }
    // More than half of the shorter line must fit: 3 of 4 characters, or the only one. An empty
    // line never merges, as 0 > 0 is false.
    return 2 * e > nmin ? 1 : 0;
}

}  // namespace

int CGroupingScanEye::LinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB, int32_t nA,
                                     int32_t nB) const {
    return MergeTest(a, b, hA, hB, nA, nB, false);
}

int CGroupingScanEye::JapaneseLinesMergeable(const LayoutNode* a, const LayoutNode* b, int32_t hA, int32_t hB,
                                             int32_t nA, int32_t nB) const {
    return MergeTest(a, b, hA, hB, nA, nB, true);
}

}  // namespace engine
