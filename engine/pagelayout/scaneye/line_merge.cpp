// The main line merge of the grouping pass, and the operations that carry a
// merge out: fusing overlapping characters, moving a line into another and
// moving single characters (Thai).

#include <algorithm>
#include <cstdlib>

#include "base/data_file.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {

namespace {

// Positive for shared rows, negative for the vertical gap between the boxes: rows 10 to 30 and 20
// to 40 give 10. Tops are the larger coordinates.
int32_t RowOverlap(const LayoutNode* a, const LayoutNode* b) {
    return std::min(a->box.top, b->box.top) - std::max(a->box.bottom, b->box.bottom);
}

// Walks back from the last character of L to the first one taller than
// two thirds of hL (or L's first character).
const LayoutNode* WalkBack(const LayoutNode* last, int32_t hL) {
    const LayoutNode* e = last;
    while (e->prev != nullptr && 3 * BoxH(e) <= 2 * hL) e = e->prev;
    return e;
}

}  // namespace

// Orders the first line's characters by x, chains them into lines, then repeats MergeLinePass over
// the resulting group. Arabic ends after the chaining, and Thai first has its lines sorted by
// width, which sets the order in which the pass meets them.
int CGroupingScanEye::FormAndMergeLines(CCNodeTree* tree, CHDBitmap*) {
    LayoutNode* line = FirstLineOf(tree);
    if (line != nullptr) CCNodeTree::SortChildrenByX(tree, line, 1);
    ChainCharsIntoLines(tree);
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (languageWord == kScanEyeThai && group != nullptr) CCNodeTree::SortChildrenByWidth(tree, group, 0);
    if (languageWord != kScanEyeArabic) {
        // Every merge removes a line, but a Thai transfer can report a
        // change without removing one: the repetition is bounded.
        RepeatMergePass([&] { return MergeLinePass(tree); });
    }
    return 1;
}

// Tries each line A against the lines B of the group and carries out accepted merges at once, B
// going into A. Geometry first decides whether a pair is worth testing (candidate) or already good
// enough (merge); candidates then go to the rule of the language. Returns 1 if a change was
// recorded, which is what keeps the caller repeating.
int CGroupingScanEye::MergeLinePass(CCNodeTree* tree) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    if (group == nullptr) return 0;
    const bool japanese = languageWord == kScanEyeJapanese;
    const bool arabic = languageWord == kScanEyeArabic;
    const bool thai = languageWord == kScanEyeThai;
    int changed = 0;
    LayoutNode* A = group->child;
    while (A != nullptr) {
        // Both successors are fetched before any merge, since a merge can release the line they
        // would be read from.
        LayoutNode* nextA = A->next;
        int32_t cA = 0, hA = 0, nA = 0;
        LineCharMetrics(A, &cA, &hA, &nA);
        LayoutNode* B = group->child;
        bool endWalk = false;
        while (B != nullptr && !endWalk) {
            LayoutNode* nextB = B->next;
            if (B == A || A->mark == kLineMarkNoPair || B->mark == kLineMarkNoPair) {
                B = nextB;
                continue;
            }
            int32_t cB = 0, hB = 0, nB = 0;
            LineCharMetrics(B, &cB, &hB, &nB);
            const int32_t oL = std::max(A->box.left, B->box.left), oR = std::min(A->box.right, B->box.right);
            const int32_t oT = std::min(A->box.top, B->box.top), oB = std::max(A->box.bottom, B->box.bottom);
            const int32_t area = (oR >= oL && oT >= oB) ? (oR - oL + 1) * (oT - oB + 1) : 0;
            // The gaps are negative where the ranges overlap. Columns 10 to 50 and 70 to 120 give
            // g = 20; a shared single column gives g = 0 and an overlap one column wide.
            const int32_t g = oL - oR, v = oB - oT;
            int32_t candidate = 0, merge = 0;
            if (area > 0) {
                candidate = 1;
            } else if (japanese && g <= 0 && v <= 5 && hA < 15 && nA == 1 && cA > cB) {
                candidate = BoxW(A->child) > 3 * BoxH(A->child) ? 1 : 0;
            } else if (g >= 0 && 10 * g < 35 * std::max(hA, hB)) {
                if (arabic) {
                    ArabicSideBySideCheck(A, B, hA, hB, nA, nB, &merge, &candidate);
                } else {
                    const int32_t M = std::max(hA, hB), m = std::min(hA, hB);
                    const LayoutNode* L = A->box.left < B->box.left ? A : B;
                    const LayoutNode* R = L == A ? B : A;
                    const int32_t hL = L == A ? hA : hB, hR = L == A ? hB : hA;
                    const LayoutNode* lastL = LastChild(L);
                    const LayoutNode* firstR = R->child;
                    if (lastL != nullptr && firstR != nullptr) {
                        // Heights within 20 percent of each other can merge directly, without the
                        // language rule, but only above 20. Lines that differ more can at best
                        // become candidates.
                        if (10 * M < 12 * m) {
                            if (m > 20) {
                                bool fail = false;
                                // Wide gaps are accepted only if the right line starts far enough
                                // from the image's right side: within the first four fifths of the
                                // width, or three quarters once the gap exceeds twice the height.
                                if (10 * g > 15 * M) {
                                    fail = g > 2 * M ? 4 * R->box.left > 3 * width : 5 * R->box.left > 4 * width;
                                }
                                if (!fail) {
                                    const LayoutNode* e = WalkBack(lastL, hL);
                                    // A first character of normal size must share more than 60
                                    // percent of the smaller height: heights 30 and 25 require an
                                    // overlap above 15. A small one, at most half of hR, needs
                                    // just some shared rows.
                                    const int32_t t =
                                        2 * BoxH(firstR) > hR ? std::min(BoxH(e), BoxH(firstR)) * 6 / 10 : 0;
                                    if (firstR->box.left - e->box.right < 5 * M && RowOverlap(e, firstR) > t) {
                                        merge = 1;
                                    }
                                }
                            }
                        } else if (10 * g < 15 * M) {
                            const LayoutNode* e = WalkBack(lastL, hL);
                            if (firstR->box.left - e->box.right < 3 * M &&
                                10 * RowOverlap(e, firstR) > 3 * std::min(BoxH(e), BoxH(firstR))) {
                                candidate = 1;
                            } else if (thai && firstR->box.left - lastL->box.right < M && 10 * BoxH(firstR) < 6 * hL &&
                                       10 * BoxW(firstR) < 6 * hL && 10 * BoxH(firstR) > 7 * BoxW(firstR) &&
                                       BoxH(firstR) > 10 && 2 * firstR->box.bottom > e->box.top + e->box.bottom &&
                                       10 * (firstR->box.bottom - e->box.top) < 2 * hL) {
                                candidate = 1;
                            } else if (thai && firstR->box.left - lastL->box.right < M && 10 * BoxH(lastL) < 6 * hR &&
                                       10 * BoxW(lastL) < 6 * hR && 10 * BoxH(lastL) > 7 * BoxW(lastL) &&
                                       BoxH(lastL) > 10 &&
                                       2 * lastL->box.bottom > firstR->box.top + firstR->box.bottom &&
                                       10 * (lastL->box.bottom - firstR->box.top) < 2 * hR) {
                                candidate = 1;
                            }
                        }
                    }
                }
            } else if (g < 0 && arabic) {
                if (std::min(nA, nB) == 1) candidate = 1;
            } else if (g < 0 && thai) {
                // The limits depend on which line has the larger c value. For hB 40, A may be 13
                // rows away and up to 48 high if cA is larger, but only 7 rows away and 32 high if
                // it is smaller.
                if (cA > cB && 100 * v < 35 * hB && 10 * hA <= 12 * hB) candidate = 1;
                if (cA < cB && 10 * v < 2 * hB && 10 * hA <= 8 * hB) candidate = 1;
            }
            if (candidate == 1) {
                // The language rule overwrites merge, so its answer replaces anything the geometry
                // set for a candidate.
                if (japanese) {
                    merge = JapaneseLinesMergeable(A, B, hA, hB, nA, nB);
                } else if (arabic) {
                    merge = ArabicLinesMergeable(A, B, hA, hB, nA, nB) & 1;
                } else if (thai) {
                    merge = ThaiLinesMergeable(A, B, hA, hB, nA, nB);
                    if (merge != 0 && g <= 0) {
                        int32_t f1 = 0, f2 = 0;
                        const int32_t k = LinePairDistance(A, B, hA, hB, &f1, &f2);
                        // Before two lines sharing columns are joined, a third line near them is
                        // looked for. If there is one, the line with fewer characters gives its
                        // characters to it instead, and A and B stay apart unless nothing could be
                        // moved.
                        LayoutNode* N = k > 0 ? FindNearLine(A, B, hA, hB, nA, nB, k) : nullptr;
                        if (N != nullptr) {
                            merge = 0;
                            int32_t cN = 0, hN = 0, nN = 0;
                            LineCharMetrics(N, &cN, &hN, &nN);
                            LayoutNode* S = nA <= nB ? A : B;
                            const int32_t hS = S == A ? hA : hB, nS = S == A ? nA : nB;
                            // S may be released by the transfer, so neither saved successor may
                            // still point to it.
                            if (nextA == S) nextA = S->next;
                            if (nextB == S) nextB = S->next;
                            const int r = TransferLineChars(tree, S, N, hS, hN, nS, nN);
                            if (r == 0) {
                                merge = 1;
                            } else if (S == A) {
                                changed = 1;
                                endWalk = true;
                                continue;
                            } else {
                                B = nextB;
                                continue;
                            }
                        }
                    }
                } else {
                    merge = LinesMergeable(A, B, hA, hB, nA, nB);
                }
            }
            if (merge != 0) {
                // B can be released below, so the outer walk must already point past it.
                if (nextA == B) nextA = B->next;
                const int r = thai ? TransferLineChars(tree, B, A, hB, hA, nB, nA) : MergeLineInto(tree, B, A);
                if (r > 0) {
                    // A has grown, and the remaining lines B in this walk are compared with its
                    // new measures.
                    LineCharMetrics(A, &cA, &hA, &nA);
                    changed = 1;
                }
            }
            B = nextB;
        }
        A = nextA;
    }
    return changed;
}

// Replaces characters that share columns by one character with their joint box. It sums character
// heights per column, splits the result into runs of filled columns and assigns characters to runs
// by their centre. Even a run with one character gets a new node, so pointers into the line are
// stale afterwards, and callers sort again because new characters go in at the head. If the
// allocation fails, the line stays as it was.
int CGroupingScanEye::FuseOverlappingChars(CCNodeTree* tree, LayoutNode* line) {
    if (line->child == nullptr) return 1;
    // Columns of the characters as they are, not of a line box that may be
    // stale.
    BoxRect span{0x7FFF, 0, -0x7FFF, 0x7FFF};
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) UniteNodeBox(span, c->box);
    const int32_t w = span.right - span.left + 1;
    auto* profile = static_cast<int32_t*>(ZeroAlloc(0, w * static_cast<int32_t>(sizeof(int32_t))));
    if (profile == nullptr) return 1;
    for (const LayoutNode* p = line->child; p != nullptr; p = p->next) {
        // Two columns are left out on each side of wider characters, so slight overlaps don't
        // fuse. Boxes 10 to 30 and 28 to 50 fill columns 12 to 27 and 30 to 47, which leaves two
        // separate runs.
        const int32_t margin = BoxW(p) > 5 ? 2 : 0;
        for (int32_t x = p->box.left + margin; x < p->box.right - margin; ++x) profile[x - span.left] += BoxH(p);
    }
    int32_t i = 0;
    while (i < w) {
        while (i < w && profile[i] == 0) ++i;
        if (i >= w) break;
        int32_t j = i;
        while (j < w && profile[j] != 0) ++j;
        BoxRect box{9999, 0, 0, 9999};
        bool member = false;
        LayoutNode* q = line->child;
        while (q != nullptr) {
            // Fetched now because q may be released in this round.
            LayoutNode* next = q->next;
            const int32_t cx = (q->box.left + q->box.right) / 2 - span.left;
            if (cx >= i && cx <= j) {
                UniteNodeBox(box, q->box);
                CCNodeTree::ReleaseChar(tree, q);
                member = true;
            }
            q = next;
        }
        if (member) CCNodeTree::InsertChar(tree, line, nullptr, line->child, box, 0);
        i = j;
    }
    std::free(profile);
    return 1;
}

// Empties from before releasing it, so the pointer is dead for the caller. The characters are then
// sorted, fused and sorted again, as fusing disturbs the order.
int CGroupingScanEye::MergeLineInto(CCNodeTree* tree, LayoutNode* from, LayoutNode* to) {
    while (from->child != nullptr) CCNodeTree::MoveNodeUnder(tree, from, from->child, to);
    CCNodeTree::ReleaseLine(tree, from);
    CCNodeTree::SortChildrenByX(tree, to, 1);
    FuseOverlappingChars(tree, to);
    CCNodeTree::SortChildrenByX(tree, to, 1);
    return 1;
}

// Moves characters one by one where they fit the other line. It returns 0 if nothing moved, 1 if
// source ended up empty and was released, and 2 if some moved but source survives. Destination is
// never released. Both lines must be in x order, since a single cursor sweeps the receiving line.
int CGroupingScanEye::TransferLineChars(CCNodeTree* tree, LayoutNode* source, LayoutNode* destination, int32_t hSource,
                                        int32_t hDestination, int32_t nSource, int32_t nDestination) {
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    const auto f = static_cast<int32_t>(group != nullptr ? group->attr : 0);
    int32_t g = std::max(hSource, hDestination);
    const int32_t nTall = hSource > hDestination ? nSource : nDestination;
    const int32_t hh = height > 200 ? 15 : 30;
    const bool big = 100 * f >= hh * height;
    const int32_t k = std::min(f / 10, 4);
    // g is the reference height for the limits below. It falls back to the group's attr when the
    // lines' own height is out of proportion: with f = 30, a g of 19 becomes 30, and so does 43 if
    // big holds.
    if (3 * g < 2 * f) {
        g = f;
    } else if (big && (10 * g > 14 * f || (10 * g > 12 * f && nTall <= 5))) {
        g = f;
    }
    // Characters are always taken from the line with fewer of them, source on a tie. If that is
    // destination, the child lists are exchanged at the end.
    const bool swapped = nDestination < nSource;
    LayoutNode* X = swapped ? destination : source;
    LayoutNode* Y = swapped ? source : destination;
    bool moved = false;
    LayoutNode* s = Y->child;
    LayoutNode* t = nullptr;
    LayoutNode* r = X->child;
    while (r != nullptr) {
        LayoutNode* next = r->next;
        bool move = true;
        LayoutNode* best = nullptr;
        int32_t bestGap = 0x7FFF, bestOverlap = 0;
        while (s != nullptr && r->box.right >= s->box.left) {
            const auto w =
                static_cast<int16_t>(std::min(r->box.right, s->box.right) - std::max(r->box.left, s->box.left) + 1);
            if (w > 0) {
                const int32_t e = std::max(r->box.bottom, s->box.bottom) - std::min(r->box.top, s->box.top);
                // A later character replaces the best one only if it is vertically closer and
                // overlaps by more than half as many columns.
                if (e < bestGap && 2 * w > bestOverlap) {
                    best = s;
                    bestOverlap = w;
                    bestGap = e;
                }
            }
            t = s;
            s = s->next;
        }
        if (best != nullptr) {
            bool needMore = false;
            // A vertical gap under 0.30 of g is accepted outright, one from 0.33 needs more
            // evidence, and between them only tiny characters or those with a lower top do. With g
            // = 40, 11 passes, 12 and 13 depend on r, and 14 needs evidence.
            if (100 * bestGap >= 33 * g) {
                needMore = true;
            } else if (100 * bestGap >= 30 * g) {
                needMore = std::max(BoxW(r), BoxH(r)) <= k || r->box.top < best->box.top;
            }
            if (needMore) {
                move = false;
                // The cursor goes back so that the next character of X can also be compared with
                // this one.
                s = best;
                const int32_t u = std::max(r->box.top, best->box.top) - std::min(r->box.bottom, best->box.bottom) + 1;
                // Together the two are under 1.2 times g high, so they still fit into one
                // character.
                if (10 * u < 12 * g) {
                    move = true;
                } else if (6 * g < 10 * BoxH(r) && 10 * BoxH(r) < 24 * g) {
                    const int32_t cr = CentreY(r), cb = CentreY(best);
                    int32_t dr = 0, db = 0;
                    for (const LayoutNode* n : {best->prev, best->next}) {
                        if (n == nullptr) continue;
                        dr += std::abs(cr - CentreY(n));
                        db += std::abs(cb - CentreY(n));
                    }
                    // r moves if its centre lies nearer to best's neighbours than best's own does.
                    // Without neighbours both sums are 0 and r stays.
                    move = dr < db;
                }
            }
            if (move && 2 * r->box.top < best->box.top + best->box.bottom && big &&
                CharHangsBelowNeighbours(best, static_cast<uint32_t>(f)) != 0) {
                move = false;
            }
        } else {
            // With no shared columns, a neighbour within 2g on either side can still admit r,
            // provided it is under 2.4 times g high and less than 0.3 of g away vertically.
            const int32_t lo = r->box.left - 2 * g, hi = r->box.right + 2 * g;
            auto near = [&](const LayoutNode* x) {
                return 10 * BoxH(x) < 24 * g &&
                       10 * (std::max(r->box.bottom, x->box.bottom) - std::min(r->box.top, x->box.top)) < 3 * g;
            };
            bool found = false;
            while (t != nullptr && t->box.right >= lo) {
                if (near(t)) {
                    found = true;
                    break;
                }
                t = t->prev;
            }
            for (const LayoutNode* x = s; !found && x != nullptr && x->box.left <= hi; x = x->next) found = near(x);
            move = found;
        }
        if (move) {
            CCNodeTree::MoveNodeUnder(tree, X, r, Y);
            moved = true;
        }
        r = next;
    }
    if (moved) {
        CCNodeTree::SortChildrenByX(tree, Y, 1);
        FuseOverlappingChars(tree, Y);
        CCNodeTree::SortChildrenByX(tree, Y, 1);
        // The larger line did the collecting, but the caller expects the result in destination.
        // Exchanging the lists, with the parent pointers following, keeps that promise and leaves
        // source with what stayed behind, possibly nothing.
        if (swapped) {
            // The caller's destination takes the joined characters.
            LayoutNode* joined = source->child;
            LayoutNode* left = destination->child;
            source->child = left;
            destination->child = joined;
            for (LayoutNode* c = source->child; c != nullptr; c = c->next) c->parent = source;
            for (LayoutNode* c = destination->child; c != nullptr; c = c->next) c->parent = destination;
            CCNodeTree::SortChildrenByX(tree, source, 1);
            CCNodeTree::SortChildrenByX(tree, destination, 1);
        }
        CCNodeTree::UpdateBoxFromChildren(tree, source);
        CCNodeTree::UpdateBoxFromChildren(tree, destination);
    }
    if (source->child == nullptr) {
        CCNodeTree::ReleaseLine(tree, source);
        return 1;
    }
    return moved ? 2 : 0;
}

}  // namespace engine
