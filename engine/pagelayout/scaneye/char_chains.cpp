// Lines built by chaining each component to its best follower on the same
// text line, and the column-run merge of pieces of one character.

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/data_file.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// Turns the characters of one line into separate text lines by linking each to its best follower
// and splitting the line by link. ChainCharsIntoLines drives the steps: merge overlapping pieces,
// filter the edges to get a height h, label chains, split, fuse column runs, and sort again. A
// chain's label is kept in each character's mark, with 0 for unlabelled; the finders pass over
// labelled characters, so none joins two chains. The finders look forward in the list and the
// overlap merges stop at the first character beyond the box, so the list must run from left to
// right.
bool Tiny(const LayoutNode* n) {
    return BoxW(n) < 5 && BoxH(n) < 5;
}

bool CentreTest(const LayoutNode* a, const LayoutNode* b) {
    // One centre strictly inside the other's rows is enough, so a small mark beside a tall
    // character passes even if the tall one's centre misses the mark.
    const int32_t ca = CentreY(a), cb = CentreY(b);
    return (ca > b->box.bottom && ca < b->box.top) || (cb > a->box.bottom && cb < a->box.top);
}

// The common scan of the finders: unlabelled followers of c passing the
// centre test, starting before the gap limit, at least as far in x as in y;
// extra(p) may veto or end the scan (kEndScan ends, 0 skips, 1 takes part).
constexpr int kEndScan = -1;
template <class Limit, class Extra>
LayoutNode* ScanFollowers(const LayoutNode* c, Limit limit, Extra extra) {
    LayoutNode* best = nullptr;
    int32_t bestDist = 0;
    for (LayoutNode* p = c->next; p != nullptr; p = p->next) {
        if (p->mark != 0 || !CentreTest(c, p)) continue;
        const int e = extra(p);
        if (e < 0) break;
        if (e == 0) continue;
        // The limit can depend on p's own height, so a character too far away is skipped and does
        // not end the scan; a taller one further on may still qualify.
        if (p->box.left - c->box.right >= limit(p)) continue;
        if (std::abs(CentreX(c) - CentreX(p)) < std::abs(CentreY(c) - CentreY(p))) continue;
        const int32_t d = CharChainDistance(c, p);
        if (best == nullptr || d < bestDist) {
            best = p;
            bestDist = d;
        }
    }
    return best;
}

}  // namespace

// Vertical offset weighs five times as much as horizontal. A follower 30 across, 4 up and 6
// different in height costs 56, so one 45 across, level and 2 different wins with 47.
int32_t CharChainDistance(const LayoutNode* a, const LayoutNode* b) {
    return std::abs(CentreX(a) - CentreX(b)) + 5 * std::abs(CentreY(a) - CentreY(b)) + std::abs(BoxH(a) - BoxH(b));
}

LayoutNode* FindNextChar(const CGroupingScanEye&, const LayoutNode* c, int32_t) {
    return ScanFollowers(
        c, [c](const LayoutNode* p) { return 3 * std::max(BoxH(c), BoxH(p)); }, [](const LayoutNode*) { return 1; });
}

LayoutNode* FindNextCharThai(const CGroupingScanEye& g, const LayoutNode* c, int32_t h) {
    // When h itself is large for the image, the gap limit is tied to h and not just to the pair. A
    // character 60 high would allow 180, but with h = 40 the limit becomes 120.
    const bool capped = 100 * h > CharHeightCapPercent(g.height) * g.height;
    return ScanFollowers(
        c,
        [c, h, capped](const LayoutNode* p) {
            const int32_t lim = 3 * std::max(BoxH(c), BoxH(p));
            return capped ? std::min(lim, 3 * h) : lim;
        },
        [](const LayoutNode*) { return 1; });
}

LayoutNode* FindNextCharJapanese(const CGroupingScanEye& g, const LayoutNode* c, int32_t h) {
    LayoutNode* found = FindNextChar(g, c, h);
    if (found != nullptr || BoxH(c) > 14) return found;
    // Small components (marks, small kana): follow the line of a reference
    // character of full size behind them.
    const LayoutNode* ref = nullptr;
    for (const LayoutNode* p = c->prev; p != nullptr; p = p->prev) {
        // Looks back no further than three heights. Without a full-sized character of the same
        // chain there, the small component ends its chain.
        if (p->box.right < c->box.left - 3 * h) return nullptr;
        const int32_t ph = BoxH(p);
        // For h = 30 the reference must be over 20 and under 60 high. An equal mark means that it
        // belongs to the same chain as c.
        if (ph > std::max(20, 2 * h / 3) && (h <= 20 || ph < 2 * h) && p->mark == c->mark) {
            ref = p;
            break;
        }
    }
    if (ref == nullptr) return nullptr;
    LayoutNode* best = nullptr;
    int32_t bestDist = 0;
    for (LayoutNode* r = c->next; r != nullptr; r = r->next) {
        if (r->mark != 0 || BoxH(r) > 2 * h) continue;
        const int32_t gap = r->box.left - c->box.right;
        // In the last fifth of the image the gap must be under half of h; elsewhere it may go up
        // to h.
        if (5 * r->box.left > 4 * g.width && 2 * gap >= h) continue;
        // The centre, slope and distance are taken from ref, since the centre of a small mark says
        // little about the line. The gap alone is measured from c.
        if (!CentreTest(ref, r) || gap >= h) continue;
        if (std::abs(CentreX(ref) - CentreX(r)) < std::abs(CentreY(ref) - CentreY(r))) continue;
        const int32_t d = CharChainDistance(ref, r);
        if (best == nullptr || d < bestDist) {
            best = r;
            bestDist = d;
        }
    }
    return best;
}

LayoutNode* FindNextCharArabic(const CGroupingScanEye&, const LayoutNode* c, int32_t) {
    return ScanFollowers(
        c, [c](const LayoutNode* p) { return 3 * std::max(BoxH(c), BoxH(p)); },
        [c](const LayoutNode* q) {
            const int32_t hc = BoxH(c), hq = BoxH(q);
            const int32_t hmin = std::min(hc, hq), hmax = std::max(hc, hq);
            // A follower too unlike c in size ends the scan, leaving whatever was found before it.
            // Heights of 10 and 51 end it, and so do 6 and 91, while 6 and 90 do not.
            if ((hmax > 100 && hmin >= 30) || (hmax > 5 * hmin && hmin >= 15 && hmin < 30) ||
                (hmax > 5 * hmin && hmin >= 8 && hmin < 15) || (hmax > 15 * hmin && hmin < 8)) {
                return kEndScan;
            }
            const int32_t unionH = std::max(c->box.top, q->box.top) - std::min(c->box.bottom, q->box.bottom) + 1;
            const int32_t gap = q->box.left - c->box.right;
            if (2 * unionH > 3 * hmax || gap >= 3 * hmax) return 0;
            // Upright strokes link at short range: one 2 wide and 20 high allows a gap of at most
            // 6, three times the smaller width.
            const bool thin = BoxH(c) > 9 * BoxW(c) || BoxH(q) > 8 * BoxW(q);
            if (thin && gap > 3 * std::min(BoxW(c), BoxW(q))) return 0;
            return 1;
        });
}

namespace {

bool XOverlapMergeable(const LayoutNode* p, const LayoutNode* r) {
    const int32_t l = std::max(p->box.left, r->box.left), rr = std::min(p->box.right, r->box.right);
    if (!(l < rr)) return false;
    if (std::max(p->box.bottom, r->box.bottom) - std::min(p->box.top, r->box.top) >= 5) return false;
    const int32_t e = std::min(BoxW(p), BoxW(r));
    // From a narrower width of 10 on, about half of it must overlap; below that any overlap of at
    // least two columns will do. Widths 12 and 30 need rr - l of 6 or more.
    const int32_t t = e / 2 >= 5 ? e / 2 : 0;
    return rr - l >= t;
}

}  // namespace

// Works on the first line. As p's box grows, later characters are tested against the grown box,
// and the caller repeats the pass until it returns false. Each true result has removed a
// character, so the repetition ends.
bool MergeXOverlappingChars(CCNodeTree* tree) {
    LayoutNode* line = FirstLineOf(tree);
    if (line == nullptr) return false;
    bool merged = false;
    for (LayoutNode* p = line->child; p != nullptr; p = p->next) {
        if (Tiny(p)) continue;
        LayoutNode* r = p->next;
        while (r != nullptr) {
            LayoutNode* next = r->next;
            if (!Tiny(r)) {
                // No later character can reach p once this one starts beyond its right edge.
                if (r->box.left > p->box.right) break;
                if (XOverlapMergeable(p, r)) {
                    UniteNodeBox(p->box, r->box);
                    CCNodeTree::ReleaseChar(tree, r);
                    merged = true;
                }
            }
            r = next;
        }
    }
    return merged;
}

// Absorbs a small low piece O into the main piece M when both share columns. A dot with an upright
// stroke just beneath it is joined to that stroke first, so the two stay together. Like the plain
// merge, it is repeated until nothing changes.
bool MergeXOverlappingCharsArabic(CCNodeTree* tree) {
    LayoutNode* line = FirstLineOf(tree);
    if (line == nullptr) return false;
    bool merged = false;
    for (LayoutNode* p = line->child; p != nullptr; p = p->next) {
        if (Tiny(p)) continue;
        LayoutNode* r = p->next;
        while (r != nullptr) {
            LayoutNode* next = r->next;
            if (Tiny(r)) {
                r = next;
                continue;
            }
            if (r->box.left > p->box.right) break;
            if (!XOverlapMergeable(p, r)) {
                r = next;
                continue;
            }
            const int32_t wmin = std::min(BoxW(p), BoxW(r)), wmax = std::max(BoxW(p), BoxW(r));
            const LayoutNode* M;
            // When one piece is narrow or the widths are within a fifth of each other, width says
            // little, so the taller one is the main piece; otherwise the wider one is.
            if (wmin < 11 || 5 * wmax < 6 * wmin) {
                M = BoxH(p) > BoxH(r) ? p : r;
            } else {
                M = BoxW(r) > BoxW(p) ? r : p;
            }
            const LayoutNode* O = M == p ? r : p;
            // O may be at most a third of M's height: beside an M 36 high, 12 passes and 13 does
            // not. The smaller height must also be below 15.
            const bool considered = std::min(BoxH(p), BoxH(r)) < 15 && 3 * BoxH(O) <= BoxH(M) &&
                                    BoxW(O) / 8 <= 10 * BoxW(M) && BoxH(O) < 2 * BoxW(O);
            if (!considered) {
                r = next;
                continue;
            }
            LayoutNode* absorbed = r;
            // O is nearly square, like a dot. E is a stroke at least four times as high as wide
            // that crosses O's columns and starts at most 5 rows below O's bottom edge.
            if (2 * BoxH(O) < 3 * BoxW(O) && 2 * BoxW(O) < 3 * BoxH(O)) {
                LayoutNode* E = nullptr;
                for (LayoutNode* x = r->next; x != nullptr && x->box.left <= r->box.right; x = x->next) {
                    const bool overlapX = !(x->box.right < O->box.left || O->box.right < x->box.left);
                    if (BoxH(x) >= 4 * BoxW(x) && overlapX && x->box.top >= O->box.bottom - 5 &&
                        x->box.top <= O->box.bottom) {
                        E = x;
                        break;
                    }
                }
                if (E != nullptr) {
                    if (O == r) {
                        UniteNodeBox(r->box, E->box);
                        // E is about to be released, so next must move off it first. r then stays
                        // a character of its own, apart from p.
                        if (next == E) next = E->next;
                        CCNodeTree::ReleaseChar(tree, E);
                        merged = true;
                        r = next;
                        continue;
                    }
                    // Here p is the dot, so it takes the stroke and r is left unmerged for this
                    // round.
                    absorbed = E;
                }
            }
            if (absorbed == next) next = next->next;
            UniteNodeBox(p->box, absorbed->box);
            CCNodeTree::ReleaseChar(tree, absorbed);
            merged = true;
            r = absorbed == r ? next : r->next;
        }
    }
    return merged;
}

void CGroupingScanEye::ChainCharsIntoLines(CCNodeTree* tree) {
    if (languageWord == kScanEyeArabic) {
        // Runs before the edge filter, which therefore sees the merged boxes. Thai goes without
        // any overlap merge.
        while (MergeXOverlappingCharsArabic(tree)) {
        }
    } else if (languageWord != kScanEyeThai) {
        while (MergeXOverlappingChars(tree)) {
        }
    }
    int32_t h = 0;
    switch (languageWord) {
        case kScanEyeJapanese: h = FilterEdgeCharsJapanese(*this, tree); break;
        case kScanEyeArabic: h = FilterEdgeCharsArabic(*this, tree); break;
        case kScanEyeThai: h = FilterEdgeCharsThai(*this, tree); break;
        default: h = FilterEdgeChars(*this, tree); break;
    }
    LayoutNode* line = FirstLineOf(tree);
    if (line == nullptr) return;
    // The finders read 0 as free, so marks left from earlier use would hide characters from them.
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) c->mark = 0;
    int32_t chains = 0;
    for (LayoutNode* start = line->child; start != nullptr; start = start->next) {
        if (start->mark != 0) continue;
        start->mark = ++chains;
        LayoutNode* c = start;
        // Each step labels a character that was still free, so the loop runs out at the latest
        // when the line does.
        for (;;) {
            LayoutNode* f = nullptr;
            switch (languageWord) {
                case kScanEyeJapanese: f = FindNextCharJapanese(*this, c, h); break;
                case kScanEyeArabic: f = FindNextCharArabic(*this, c, h); break;
                case kScanEyeThai: f = FindNextCharThai(*this, c, h); break;
                default: f = FindNextChar(*this, c, h); break;
            }
            if (f == nullptr) break;
            f->mark = chains;
            c = f;
        }
    }
    SplitLineByChainLabel(tree, line);
    MergeColumnRuns(tree);
    for (LayoutNode* l = FirstLineOf(tree); l != nullptr; l = l->next) CCNodeTree::SortChildrenByX(tree, l, 1);
}

// Moves each chain into a new line of the same group and releases the old line once it is empty.
// If no new line can be made it returns false, and the components not yet moved stay in the old
// line; the boxes are rebuilt either way.
bool SplitLineByChainLabel(CCNodeTree* tree, LayoutNode* line) {
    LayoutNode* group = line->parent;
    bool complete = true;
    while (line->child != nullptr) {
        LayoutNode* q = line->child;
        LayoutNode* fresh = CCNodeTree::InsertLine(tree, group, nullptr, group->child, BoxRect{0, 0, 0, 0}, 0);
        if (fresh == nullptr) {
            // No node left: the components not yet placed stay where they are.
            complete = false;
            break;
        }
        fresh->box = BoxRect{0x7FFF, 0, 0, 0x7FFF};
        LayoutNode* r = q->next;
        while (r != nullptr) {
            LayoutNode* next = r->next;
            if (r->mark == q->mark) CCNodeTree::MoveNodeUnder(tree, line, r, fresh);
            r = next;
        }
        // q goes last because the walk starts at q->next, which needs q to be still in the old
        // line.
        CCNodeTree::MoveNodeUnder(tree, line, q, fresh);
    }
    if (line->child == nullptr) CCNodeTree::ReleaseLine(tree, line);
    CCNodeTree::RebuildLineBoxes(tree, group);
    return complete;
}

// Adds up character heights per column and fuses the components whose centres fall into one
// unbroken run of filled columns. A line whose profile cannot be allocated is left as it is, and
// the result is still true.
bool MergeColumnRuns(CCNodeTree* tree) {
    for (LayoutNode* group = CCNodeTree::FirstGroup(tree); group != nullptr; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
            if (line->child == nullptr) continue;
            // The profile spans the characters as they are, whatever the
            // line box says.
            BoxRect span{0x7FFF, 0, -0x7FFF, 0x7FFF};
            for (const LayoutNode* c = line->child; c != nullptr; c = c->next) UniteNodeBox(span, c->box);
            const int32_t w = span.right - span.left + 1;
            auto* profile = static_cast<int32_t*>(ZeroAlloc(0, w * static_cast<int32_t>(sizeof(int32_t))));
            if (profile == nullptr) continue;
            for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
                // The inset keeps characters apart that merely touch or overlap slightly. One over
                // columns 10 to 19 fills 12 to 16 and one over 18 to 30 fills 20 to 27, so the
                // empty columns between them separate the runs.
                const int32_t m = BoxW(c) >= 6 ? 2 : 0;
                for (int32_t x = c->box.left + m; x <= c->box.right - m - 1; ++x) profile[x - span.left] += BoxH(c);
            }
            int32_t i = 0;
            while (i < w) {
                while (i < w && profile[i] == 0) ++i;
                if (i >= w) break;
                int32_t e = i;
                while (e < w && profile[e] != 0) ++e;
                // An inverted box, so that uniting it with the first member gives that member's
                // own bounds.
                BoxRect box{0x7FFF, 0, 0, 0x7FFF};
                int members = 0;
                LayoutNode* c = line->child;
                while (c != nullptr) {
                    LayoutNode* next = c->next;
                    const int32_t cx = CentreX(c) - span.left;
                    // e is the first empty column after the run and still counts, so a centre just
                    // past the filled part belongs to it.
                    if (cx >= i && cx <= e) {
                        UniteNodeBox(box, c->box);
                        CCNodeTree::ReleaseChar(tree, c);
                        ++members;
                    }
                    c = next;
                }
                if (members > 0) {
                    // Put the fused character back; one made only of itself
                    // keeps its place in the count.
                    CCNodeTree::InsertChar(tree, line, nullptr, line->child, box, 0);
                }
                i = e;
            }
            // The profile is sized for this one line's span, so it is freed before the next line
            // allocates its own.
            std::free(profile);
        }
    }
    return true;
}

}  // namespace engine
