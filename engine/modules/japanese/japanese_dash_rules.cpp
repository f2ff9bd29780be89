#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The dashes and stroke numerals of a sideways line. Turned a quarter turn,
// the strokes of 一 二 三 ニ, the long-vowel mark and the dash stand upright
// as thin bars: the segmentation splits 二 into two bars, joins a bar to its
// neighbour or reads a broken dash as several pieces. The scan below forces
// 一 or '-' on tilde readings, splits bars off merged segments and merges
// runs of bar pieces; six passes over the path follow.
namespace engine::japanese {

namespace {

const uint16_t kDashOne = Sjis(0x88EA);    // 一
const uint16_t kDashTwo = Sjis(0x93F1);    // 二
const uint16_t kDashNi = Sjis(0x836A);     // ニ
const uint16_t kDashThree = Sjis(0x8E4F);  // 三
const uint16_t kDashEight = Sjis(0x94AA);  // 八
const uint16_t kDashHa = Sjis(0x836E);     // ハ
const uint16_t kDashSix = Sjis(0x985A);    // 六

bool DashIsDash(uint16_t c) {
    return c == '-' || c == kDashOne;
}
bool DashIsTwo(uint16_t c) {
    return c == kDashTwo || c == kDashNi;
}
bool DashIsEight(uint16_t c) {
    return c == kDashEight || c == kDashHa;
}

// The sideways line as the scan sees it: with rotation 3 the path is read
// from its end and left and right exchange (coordinates mirrored), so one
// description serves both turns.
struct DashScan {
    JapaneseLineState* s;
    int d;  // +1 rotation 1, -1 rotation 3
    int32_t E = 0, F = 0, reach = 0;

    int n() const { return s->charCount; }
    bool has(int p) const { return p >= 0 && p < s->charCount; }
    int hyp(int p) const { return s->charPath[static_cast<size_t>(p)]; }
    const cjk::SegmentHypothesis& seg(int p) const { return s->hyp.at(hyp(p)); }
    uint16_t code(int p) const { return has(p) ? SegCode(seg(p)) : 0; }
    int32_t h(int p) const { return SegHeight(seg(p).box); }
    int32_t w(int p) const { return SegWidth(seg(p).box); }
    int32_t top(int p) const { return seg(p).box.top; }
    int32_t bottom(int p) const { return seg(p).box.bottom; }
    int boxes(int p) const { return s->hyp.LengthOf(hyp(p)); }
    // Scan-order left and right edges.
    int32_t lm(const BoxRect& b) const { return d > 0 ? b.left : -b.right; }
    int32_t rm(const BoxRect& b) const { return d > 0 ? b.right : -b.left; }
    int32_t L(int p) const { return lm(seg(p).box); }
    int32_t R(int p) const { return rm(seg(p).box); }
    // The segment's first box in scan order.
    int firstBox(int p) const { return d > 0 ? s->hyp.StartOf(hyp(p)) : s->hyp.LastOf(hyp(p)); }
    const BoxRect& box(int b) const { return s->hyp.at(b).box; }
};

void DashForceOne(JapaneseLineState* s, int h, int32_t F) {
    cjk::SegmentHypothesis& rec = s->hyp.at(h);
    const uint16_t c = SegCode(rec);
    if ((c == '-' || c == '~') && 2 * F < 3 * SegHeight(rec.box)) InsertCandidateCode(&rec.cand, kDashOne, 0);
}

// Path position p becomes the two hypotheses `a` then `b` (path order), both
// recognised if needed. False (nothing changed) when the path is full.
bool DashSplitEntry(JapaneseLineState* s, int p, int a, int b) {
    if (a < 0 || b < 0 || s->charCount + 1 > s->boxCount || s->charCount + 1 > static_cast<int>(s->charPath.size()))
        return false;
    auto& path = s->charPath;
    std::copy_backward(path.begin() + p + 1, path.begin() + s->charCount, path.begin() + s->charCount + 1);
    path[static_cast<size_t>(p)] = static_cast<uint16_t>(a);
    path[static_cast<size_t>(p + 1)] = static_cast<uint16_t>(b);
    s->charCount = static_cast<uint16_t>(s->charCount + 1);
    MakeMergedSegment(s, p, p, 0);
    MakeMergedSegment(s, p + 1, p + 1, 0);
    return true;
}

// Moves the boundary between positions p and p + 1 (path order) so that
// the first keeps boxes up to `lastOfFirst`. False when either side would
// be empty or longer than six boxes.
bool DashMoveBoundary(JapaneseLineState* s, int p, int lastOfFirst) {
    const int a = s->hyp.StartOf(s->charPath[static_cast<size_t>(p)]);
    const int b = s->hyp.LastOf(s->charPath[static_cast<size_t>(p + 1)]);
    if (lastOfFirst < a || lastOfFirst >= b) return false;
    const int first = s->hyp.IndexOfRange(a, lastOfFirst);
    const int second = s->hyp.IndexOfRange(lastOfFirst + 1, b);
    if (first < 0 || second < 0) return false;
    s->charPath[static_cast<size_t>(p)] = static_cast<uint16_t>(first);
    s->charPath[static_cast<size_t>(p + 1)] = static_cast<uint16_t>(second);
    MakeMergedSegment(s, p, p, 0);
    MakeMergedSegment(s, p + 1, p + 1, 0);
    return true;
}

// Step 7: the first bar (scan order) of a segment of two or more boxes
// becomes an entry of its own. The position to go on from.
int DashSplitFirstBar(DashScan& q, int m) {
    JapaneseLineState* s = q.s;
    const int seg = q.hyp(m);
    const int first = s->hyp.StartOf(seg), last = s->hyp.LastOf(seg);
    if (last <= first) return m + q.d;
    const int bar = q.firstBox(m);
    const int32_t k = SegHeight(q.box(bar));
    if (!(2 * q.F < 3 * k || k < SegWidth(q.box(bar)))) return m + q.d;
    const int barHyp = s->hyp.IndexOfRange(bar, bar);
    const int restHyp = q.d > 0 ? s->hyp.IndexOfRange(first + 1, last) : s->hyp.IndexOfRange(first, last - 1);
    const bool split = q.d > 0 ? DashSplitEntry(s, m, barHyp, restHyp) : DashSplitEntry(s, m, restHyp, barHyp);
    if (!split) return m + q.d;
    DashForceOne(s, q.hyp(m), q.F);
    DashForceOne(s, q.hyp(m + 1), q.F);
    // Rotation 1: bar at m, rest at m + 1 (skipped); rotation 3: rest at m,
    // bar at m + 1, the rest skipped by going on at m - 1.
    return q.d > 0 ? m + 2 : m - 1;
}

// Step 6: the run of bar pieces around position m is merged. The position
// to go on from.
int DashRunMerge(DashScan& q, int m) {
    const int d = q.d;
    int first = m, last = m;
    int count = 1;
    const bool hasNext = q.has(m + d);
    for (int p = m - d; q.has(p); p -= d) {
        if (!DashIsDash(q.code(p)) || q.R(m) - q.L(p) > q.reach) break;
        if (hasNext && q.h(p) > q.h(m) + 3) {
            const int nx = m + d;
            if (!(q.R(nx) - q.L(p) <= q.reach && q.h(nx) > q.h(p) + 1)) break;
        }
        // No run takes more than two pieces taller than 10 pixels.
        if (q.h(p) > 10 && count + 1 > 2) break;
        if (q.h(p) > 10) ++count;
        first = p;
    }
    for (int p = m + d; q.has(p) && count < 3; p += d) {
        const uint16_t c = q.code(p);
        const bool speck = q.w(p) <= 4 && q.h(p) <= 7;
        if (!(DashIsDash(c) || DashIsTwo(c) || speck)) break;
        if (q.R(p) - q.L(first) > q.reach) break;
        if (p != m + d && !(q.h(p) > q.h(p - d))) break;
        if (q.h(p) > 10 && count + 1 > 2) break;
        if (q.h(p) > 10) ++count;
        last = p;
    }
    const int runLength = (last - first) * d + 1;
    if (runLength == 2 && q.boxes(first) == 1 && q.boxes(last) == 1) {
        if (q.h(last) <= q.h(first) + 2) return m + d;
    } else {
        const int p = first - d;
        if (q.has(p) && DashIsDash(q.code(p)) && runLength >= 2) {
            const int second = first + d;
            int32_t X = 0;
            const uint16_t before = q.code(p - d), after = q.code(last + d);
            if (IsNumeralLikeCode(before) && !DashIsDash(before)) {
                X = q.w(p - d);
            } else if (IsNumeralLikeCode(after) && !DashIsDash(after)) {
                X = q.w(last + d);
            }
            if (X > 0 && q.h(p) - q.h(second) < 2 && std::abs(q.R(second) - X - q.L(p) + 1) < 4) first = p;
        }
    }
    const int lo = std::min(first, last), hi = std::max(first, last);
    if (lo == hi) return m + d;
    // A run over more than six boxes has no hypothesis: it stays apart.
    if (MergePathPositions(q.s, lo, hi, 0) < 0) return m + d;
    const int mp = lo;
    const int nx = mp + d;
    if (3 * q.h(mp) < 2 * q.F && q.has(nx) && q.boxes(nx) >= 2 && q.boxes(mp) + 1 <= cjk::kMaxSegmentBoxes) {
        const int b = q.firstBox(nx);
        const BoxRect& bb = q.box(b);
        const BoxRect& mb = q.seg(mp).box;
        const int32_t overlap = std::min(bb.top, mb.top) - std::max(bb.bottom, mb.bottom) + 1;
        if (3 * SegWidth(bb) < 2 * q.E && SegWidth(bb) < SegHeight(bb) && q.rm(bb) - q.lm(mb) < q.reach &&
            overlap >= 5) {
            // Path order: rotation 1 the merged entry is first, rotation 3
            // the next entry (at mp - 1) is.
            if (d > 0) {
                DashMoveBoundary(q.s, mp, b);
            } else {
                DashMoveBoundary(q.s, mp - 1, b - 1);
            }
        }
    }
    return d > 0 ? mp + 1 : mp - 1;
}

// The scan, one position; the position to go on from.
int DashScanStep(DashScan& q, int m) {
    JapaneseLineState* s = q.s;
    const int d = q.d;
    const int32_t h = q.h(m), w = q.w(m);
    const uint16_t t = q.code(m);
    if (d > 0 && t == Sjis(0x8E6D) && q.boxes(m) >= 2 && w > h) {
        const int seg = q.hyp(m);
        const int first = s->hyp.StartOf(seg), last = s->hyp.LastOf(seg);
        if (DashSplitEntry(s, m, s->hyp.IndexOfRange(first, last - 1), s->hyp.IndexOfRange(last, last))) return m + 1;
        return m + 1;
    }
    if (t == '~') InsertCandidateCode(&s->hyp.at(q.hyp(m)).cand, 2 * q.F < 3 * h ? kDashOne : '-', 0);
    if (3 * h < 2 * q.F && (2 * w < h || (q.boxes(m) == 2 && w < h))) return DashRunMerge(q, m);
    if ((DashIsDash(t) || t == '~') && 17 * w < 10 * h) {
        if (h < q.F - 2) return DashRunMerge(q, m);
        const int nx = m + d;
        if (q.has(nx)) {
            const uint16_t nc = q.code(nx);
            const bool enclosed = q.top(nx) >= q.top(m) && q.bottom(m) >= q.bottom(nx);
            if (DashIsDash(nc) && enclosed && q.h(nx) >= h + 4) return DashRunMerge(q, m);
            if (DashIsTwo(nc) && enclosed && q.h(nx) > h) return DashRunMerge(q, m);
        }
        return m + d;
    }
    if (w >= h && (DashIsTwo(t) || t == kDashThree) && q.E < q.F) return DashSplitFirstBar(q, m);
    if (DashIsTwo(t)) {
        const int sb = q.firstBox(m);
        const int32_t k = SegHeight(q.box(sb));
        const int seg = q.hyp(m);
        const int following = sb + d;
        const bool hasFollowing = following >= s->hyp.StartOf(seg) && following <= s->hyp.LastOf(seg);
        const int32_t kf = hasFollowing ? SegHeight(q.box(following)) : 0;
        if (hasFollowing && kf <= k) return DashSplitFirstBar(q, m);
        if (SegWidth(q.box(sb)) > k) return DashSplitFirstBar(q, m);
        if (q.E + 3 < w && hasFollowing && kf <= k + 1) return DashSplitFirstBar(q, m);
        if (h + 4 <= q.F && q.code(m + d) == kDashOne) return DashRunMerge(q, m);
    }
    return m + d;
}

BoxRect DashUnion(const DashScan& q, int a, int b) {
    BoxRect u = q.seg(a).box;
    const BoxRect& v = q.seg(b).box;
    u.right = v.right;
    u.top = std::max(u.top, v.top);
    u.bottom = std::min(u.bottom, v.bottom);
    return u;
}

void DashNumeralCheck(DashScan& q) {
    JapaneseLineState* s = q.s;
    for (int i = 0; i < q.n(); ++i) {
        const uint16_t c = q.code(i);
        if (!(DashIsDash(c) || (DashIsTwo(c) && q.boxes(i) == 1))) continue;
        const int32_t h = q.h(i);
        if (2.0f * static_cast<float>(h) > s->charSize && h < 3 * q.w(i))
            RescoreWithCodeList(s, q.hyp(i), kNumeralLikeCodes);
    }
}

void DashJoins(DashScan& q) {
    JapaneseLineState* s = q.s;
    const bool r1 = q.d > 0;
    for (int i = 0; i < q.n(); ++i) {
        const uint16_t u = q.code(i);
        const int p = i - 1, nx = i + 1;
        const uint16_t qc = q.code(nx);
        if (!q.has(nx)) continue;
        if ((u == '-' || u == '.' || u == kDashOne) && !DashIsTwo(qc)) {
            if (q.has(p) && DashIsDash(q.code(p)) && DashIsDash(qc)) {
                const int32_t span10 = (q.seg(nx).box.right - q.seg(p).box.left + 1) * 10;
                const bool join = r1 ? q.h(nx) >= q.h(i) + 4 && q.h(nx) >= q.h(p) + 4 && span10 < 14 * q.h(nx)
                                     : q.h(p) >= q.h(i) + 4 && q.h(p) >= q.h(nx) + 4 && span10 < 14 * q.h(p);
                if (join) MergePathPositions(s, p, nx, 0);
            }
        } else if ((DashIsDash(u) && DashIsTwo(qc)) || (DashIsTwo(u) && DashIsDash(qc))) {
            const bool taller = r1 ? q.h(nx) >= q.h(i) + 4 : q.h(i) >= q.h(nx) + 4;
            const BoxRect un = DashUnion(q, i, nx);
            if (taller && !(14 * SegHeight(un) <= 10 * SegWidth(un))) MergePathPositions(s, i, nx, 0);
        } else if (r1 && u > 0xFF && cjk::NationalOfCode(u) >= 0x889F && DashIsDash(qc) && q.w(i) < q.h(i) &&
                   q.h(nx) >= q.h(i) + 7 && 10 * q.h(nx) < 15 * s->kanjiHeight) {
            const int32_t W = q.seg(nx).box.right + 1 - q.seg(i).box.left;
            if (10 * W < 14 * q.h(nx) && W < 2 * s->kanjiWidth) MergePathPositions(s, i, nx, 0);
        }
    }
}

void DashHandOverToTwo(DashScan& q) {
    JapaneseLineState* s = q.s;
    if (q.d < 0) return;
    for (int i = 0; i + 1 < q.n(); ++i) {
        if (!DashIsTwo(q.code(i + 1)) || q.boxes(i) < 2 || !(q.w(i) > q.h(i))) continue;
        if (q.boxes(i + 1) + 1 > cjk::kMaxSegmentBoxes) continue;
        const int lastBox = s->hyp.LastOf(q.hyp(i));
        const BoxRect& lb = q.box(lastBox);
        if (!(3 * SegWidth(lb) < SegHeight(lb))) continue;
        if ((q.seg(i + 1).box.right - lb.left + 1) * 10 < 13 * q.h(i + 1)) DashMoveBoundary(s, i, lastBox - 1);
    }
}

void DashPairJoins(DashScan& q) {
    JapaneseLineState* s = q.s;
    const bool r1 = q.d > 0;
    for (int i = 0; i + 1 < q.n(); ++i) {
        const uint16_t ca = q.code(i), cb = q.code(i + 1);
        // The codes as rotation 1 sees them: a before b.
        const uint16_t x = r1 ? ca : cb, y = r1 ? cb : ca;
        const BoxRect un = DashUnion(q, i, i + 1);
        const int32_t uw = SegWidth(un), uh = SegHeight(un);
        if (DashIsDash(x) && DashIsEight(y)) {
            if (10 * uw <= 12 * uh && 5 * (q.seg(i + 1).box.left - q.seg(i).box.right - 1) <= uw) {
                const int m = MergePathPositions(s, i, i + 1, 0);
                if (m >= 0) {
                    static const uint16_t kSixEight[3] = {kDashSix, kDashEight, 0};
                    RescoreWithCodeList(s, m, kSixEight);
                }
            }
        } else if (DashIsDash(x) && y == 'T') {
            if (10 * uw < 15 * uh) MergePathPositions(s, i, i + 1, Sjis(0x81A7));
        } else if (DashIsTwo(ca) && DashIsEight(cb) && r1) {
            if (10 * uw < 14 * uh && !(q.boxes(i) >= 2 && q.h(i) <= q.h(i + 1) + 3))
                MergePathPositions(s, i, i + 1, kDashSix);
        } else if (DashIsEight(ca) && DashIsTwo(cb) && !r1) {
            if (q.h(i) + 3 < q.h(i + 1) || q.boxes(i + 1) == 1) MergePathPositions(s, i, i + 1, kDashSix);
        }
    }
}

void DashHiddenOpening(DashScan& q) {
    JapaneseLineState* s = q.s;
    const uint16_t open = q.d > 0 ? Sjis(0x81DC) : Sjis(0x81DD);
    const uint16_t close = q.d > 0 ? Sjis(0x81DD) : Sjis(0x81DC);
    static const uint16_t kHidden[4] = {kDashEight, Sjis(0x82D6), Sjis(0x906C), kDashHa};
    int lastOpen = -1, lastClose = -1;
    for (int i = 0; i < q.n(); ++i) {
        const uint16_t c = q.code(i);
        if (c == open) {
            lastOpen = i;
        } else if (c == close) {
            if (lastOpen < 0) {
                for (int k = lastClose + 1; k < i; ++k) {
                    const uint16_t kc = q.code(k);
                    if (18 * q.w(k) <= 10 * q.h(k) &&
                        std::find(std::begin(kHidden), std::end(kHidden), kc) != std::end(kHidden)) {
                        InsertCandidateCode(&s->hyp.at(q.hyp(k)).cand, open, 0);
                        break;
                    }
                }
            }
            lastOpen = -1;
            lastClose = i;
        }
    }
}

void DashTouchingPairs(DashScan& q) {
    JapaneseLineState* s = q.s;
    if (s->numeralPitch != 0) return;
    for (int i = 0; i + 1 < q.n(); ++i) {
        const BoxRect& a = q.seg(i).box;
        const BoxRect& b = q.seg(i + 1).box;
        const uint16_t ca = q.code(i), cb = q.code(i + 1);
        if (!(b.left - a.right < 2 && b.right + 1 - a.left < q.reach)) continue;
        if (!(std::min(a.top, b.top) - std::max(a.bottom, b.bottom) > 0)) continue;
        if (ca == Sjis(0x8BE3) && DashIsDash(cb)) continue;
        if (ca == Sjis(0x81DC) && (cb == '0' || cb == 'O' || cb == 'o' || cb == Sjis(0x815A))) continue;
        if (IsNumeralLikeCode(ca) && cb == Sjis(0x81DD) && std::abs(q.h(i) - q.h(i + 1)) < 6) continue;
        // The merged segment is compared with its new neighbour next.
        if (MergePathPositions(s, i, i + 1, 0) >= 0) --i;
    }
}

bool DashPathValid(const JapaneseLineState& s) {
    if (s.charCount > s.charPath.size()) return false;
    for (int p = 0; p < s.charCount; ++p)
        if (!s.hyp.Valid(s.charPath[static_cast<size_t>(p)])) return false;
    return true;
}

}  // namespace

void FixDashesSideways(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || (state->rotation != 1 && state->rotation != 3)) return;
    SplitStrokeNumeralsSideways(state);
    if (!DashPathValid(*state)) return;
    DashScan q{state, state->rotation == 1 ? 1 : -1};
    if (state->kanjiWidth != 0) {
        q.E = state->kanjiWidth;
        q.F = state->kanjiHeight;
    } else {
        q.E = std::max(state->latinWidth, state->digitWidth);
        if (q.E == 0) return;
        q.F = std::max(state->latinHeight, state->digitHeight);
    }
    q.reach = q.E + 5;
    for (int m = q.d > 0 ? 0 : q.n() - 1; q.has(m);) m = DashScanStep(q, m);
    DashNumeralCheck(q);
    DashJoins(q);
    DashHandOverToTwo(q);
    DashPairJoins(q);
    DashHiddenOpening(q);
    DashTouchingPairs(q);
}

}  // namespace engine::japanese
