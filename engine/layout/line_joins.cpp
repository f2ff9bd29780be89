#include "layout/line_joins.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "base/box_geometry.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"
#include "layout/line_fragments.h"

namespace engine {
namespace {

constexpr uint16_t kRtl = 28;

bool Offered(const LineChain& h, const LineChain& o, int32_t body7, int32_t hLen, int32_t hH, int32_t th) {
    const int32_t oH = LineHeight(o);
    if (!BoxOverlap(h.box, o.box)) return false;
    if (10 * o.bodyHeight > body7 || LineLength(o) > hLen || o.refHeight == -1) return false;
    if (h.box.bottom < o.box.bottom - oH / 3 || 5 * oH < hH) return false;
    if (BoxContains(h.box, o.box) && 3 * oH >= 2 * th && 3 * oH < hH) return false;
    if (3 * oH < hH && 2 * o.bodyHeight > th) return false;
    return oH <= hH;
}

// The widest run of paper between the ink of neighbouring components of a
// horizontal line, left to right: its widest word gap.
int32_t WidestInnerGap(const LineChain& line) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const LineComponent* c = line.first; c; c = c->nextInLine) spans.emplace_back(c->box.left, c->box.right);
    std::sort(spans.begin(), spans.end());
    int32_t widest = 0, reached = spans.empty() ? 0 : spans.front().second;
    for (const auto& [left, right] : spans) {
        widest = std::max(widest, left - reached - 1);
        reached = std::max(reached, right);
    }
    return widest;
}

// The widest run of paper between two lines on one row that stand apart
// along it, where a small mark between them on their rows (a full stop or a
// hyphen the line builder left on its own: at most two pieces, no taller
// than half the smaller body) counts as ink. In type of one pitch a stop
// takes a whole letter's cell, and "a.m. and" would otherwise stand a word
// gap and a cell apart. `gap` (the paper between the two lines' boxes) when
// nothing stands between them.
int32_t GapBridgedByMarks(const LineWorkArea& work, const LineChain& a, const LineChain& b, int32_t gap) {
    const LineChain& left = a.box.right < b.box.left ? a : b;
    const LineChain& right = &left == &a ? b : a;
    if (left.box.right >= right.box.left) return gap;
    const int32_t top = std::min(a.box.top, b.box.top), bottom = std::max(a.box.bottom, b.box.bottom);
    const int32_t smallest = std::min(a.bodyHeight, b.bodyHeight);
    std::vector<std::pair<int32_t, int32_t>> marks;
    for (const LineChain* c = work.lines; c; c = c->next) {
        if (c == &a || c == &b || c->first == nullptr) continue;
        if (c->box.left <= left.box.right || c->box.right >= right.box.left) continue;
        if (c->box.top < top || c->box.bottom > bottom || c->count > 2 || 2 * LineHeight(*c) > smallest) continue;
        marks.emplace_back(c->box.left, c->box.right);
    }
    if (marks.empty()) return gap;
    std::sort(marks.begin(), marks.end());
    int32_t widest = 0, reached = left.box.right;
    for (const auto& [from, to] : marks) {
        widest = std::max(widest, from - reached);
        reached = std::max(reached, to);
    }
    return std::max(widest, right.box.left - reached);
}

// The word gap a line of type of one pitch implies: every glyph of such
// type stands centred in a cell of one width, so a word gap is a cell more
// than the paper between two letters of a word. The line's glyphs (at
// least three cells) must stand one cell apart, centre to centre, within a
// fifth of a cell, and the letter gap taken is the median one; 0 for a line
// that is not of one pitch.
int32_t OnePitchWordGap(const LineChain& line) {
    std::vector<std::pair<int32_t, int32_t>> spans;
    for (const LineComponent* c = line.first; c; c = c->nextInLine) spans.emplace_back(c->box.left, c->box.right);
    std::sort(spans.begin(), spans.end());
    // A glyph in pieces (the dot of an "i" over its stem) is one cell.
    std::vector<std::pair<int32_t, int32_t>> cells;
    for (const auto& span : spans) {
        if (!cells.empty() && span.first <= cells.back().second) {
            cells.back().second = std::max(cells.back().second, span.second);
            continue;
        }
        cells.push_back(span);
    }
    if (cells.size() < 3) return 0;
    std::vector<int32_t> advances, gaps;
    for (size_t i = 1; i < cells.size(); ++i) {
        advances.push_back((cells[i].first + cells[i].second - cells[i - 1].first - cells[i - 1].second) / 2);
        gaps.push_back(cells[i].first - cells[i - 1].second);
    }
    std::sort(advances.begin(), advances.end());
    std::sort(gaps.begin(), gaps.end());
    const int32_t cell = advances[advances.size() / 2];
    if (cell <= 0 || 5 * (advances.back() - cell) > cell || 5 * (cell - advances.front()) > cell) return 0;
    return cell + gaps[gaps.size() / 2];
}

}  // namespace

LineComponent* RightmostComponent(const LineChain& line) {
    LineComponent* best = line.first;
    for (LineComponent* c = line.first; c; c = c->nextInLine)
        if (c->box.right > best->box.right) best = c;
    return best;
}

void AbsorbOverlappedLines(LineWorkArea* work) {
    const int32_t lastRow = work->height - 1;
    const int32_t th = work->charHeight;
    const int32_t m = std::max<int32_t>(work->charWidth, th);
    const int32_t limH = std::max(200, 10 * m);
    for (LineChain* h = work->lines; h;) {
        if (h->refHeight == -1 || LineHeight(*h) > limH) {
            h = h->next;
            continue;
        }
        int32_t body7 = 7 * h->bodyHeight;
        int32_t hLen = LineLength(*h);
        const int32_t hH = LineHeight(*h);
        const int32_t lim2 = 2 * std::max(th, hH);
        bool changed = false;
        auto offer = [&](LineChain* o) {
            if (!Offered(*h, *o, body7, hLen, hH, th)) return;
            LineComponent* v = nullptr;
            LineComponent* hz = nullptr;
            int16_t vDist = static_cast<int16_t>(std::min(lim2, 32767)), hDist = vDist;
            FindNeighbourComponents(work, o, h, &v, &hz, lim2, lastRow, &vDist, &hDist);
            if (AttachToNearest(work, o, v, hz, lastRow, vDist, hDist)) {
                changed = true;
                body7 = 7 * h->bodyHeight;
                hLen = LineLength(*h);
            }
        };
        for (LineChain* o = h->next; o;) {
            LineChain* n = o->next;
            if (o->box.top > h->box.bottom) break;
            offer(o);
            o = n;
        }
        for (LineChain* o = h->prev; o;) {
            LineChain* p = o->prev;
            if (o->box.bottom < h->box.top) break;
            offer(o);
            o = p;
        }
        // A line that took others in is visited again with its new box.
        if (!changed) h = h->next;
    }
}

int FacingComponentsAligned(const LineChain* p, const LineChain* q, const LineComponent* last, int32_t reach,
                            int32_t sizeLimit, int32_t* smallestAngle, uint16_t code, bool loneGlyphsAlign) {
    if (p == nullptr || q == nullptr || p->first == nullptr || q->first == nullptr) return 0;
    if (last == nullptr) last = RightmostComponent(*p);
    const LineComponent* f = q->first;
    if (CompWidth(*last) > 2 * reach && 10 * CompHeight(*last) > 8 * q->bodyHeight && p->bodyHeight > sizeLimit &&
        q->bodyHeight > sizeLimit)
        return 0;
    const bool rtl = code == kRtl;
    int32_t x1 = rtl ? last->box.right : last->centreX;
    int32_t x2 = rtl ? f->box.left : f->centreX;
    const int32_t tol = rtl ? 15 : 10;
    int32_t ta = 0, ba = 0;
    auto test = [&](int32_t t1, int32_t b1, int32_t t2, int32_t b2) {
        const int32_t dx = std::abs(x2 - x1);
        ta = SlopeDegrees(t1, t2, dx);
        ba = SlopeDegrees(b1, b2, dx);
        return std::abs(ta) <= tol && std::abs(ba) <= tol;
    };
    if (test(last->bandBottom - p->bodyHeight, last->bandBottom, f->bandBottom - q->bodyHeight, f->bandBottom))
        return 1;
    if (test(last->bandTop, last->bandTop + p->bodyHeight, f->bandTop, f->bandTop + q->bodyHeight)) return 1;
    if (test(last->box.top, last->box.bottom, f->box.top, f->box.bottom)) return 1;
    // A glyph standing alone (a figure, a capital, a tall letter or one
    // with a descender, a word gap from its neighbours) takes its whole
    // height for its body, so it reaches above or below the body of a line
    // of small letters beside it. It lines up with that line when it keeps
    // within the line's rows and stands on the line's baseline (a tall
    // glyph) or starts at the top of the line's body (a descender).
    if (loneGlyphsAlign && !rtl && (p->count == 1) != (q->count == 1)) {
        const bool lastAlone = p->count == 1;
        const LineChain& line = lastAlone ? *q : *p;
        const LineComponent& alone = lastAlone ? *last : *f;
        const LineComponent& facing = lastAlone ? *f : *last;
        const int32_t bodyTop = facing.bandBottom - line.bodyHeight;
        if (alone.box.top >= line.box.top && alone.box.bottom <= line.box.bottom &&
            (test(last->bandBottom, last->bandBottom, f->bandBottom, f->bandBottom) ||
             (lastAlone ? test(alone.box.top, alone.box.top, bodyTop, bodyTop)
                        : test(bodyTop, bodyTop, alone.box.top, alone.box.top))))
            return 1;
    }
    if (rtl) {
        x1 = last->centreX;
        x2 = f->centreX;
        if (test(last->box.top, last->box.bottom, f->box.top, f->box.bottom)) return 1;
    }
    if (smallestAngle) {
        const int32_t m = std::min(std::abs(ta), std::abs(ba));
        *smallestAngle = *smallestAngle == 0 ? m : std::min(*smallestAngle, m);
    }
    return 0;
}

int ArabicJoinCompatible(const LineChain& a, const LineChain& b) {
    if (BoxOverlapClassY(a.box, b.box, 80) == 0 || BoxOverlapClassY(b.box, a.box, 80) == 0) return 1;
    const int32_t ovL = std::max(a.box.left, b.box.left), ovR = std::min(a.box.right, b.box.right);
    if (ovR < ovL) return BoxOverlapClassY(a.box, b.box, 50) == 0 || BoxOverlapClassY(b.box, a.box, 50) == 0 ? 1 : 0;
    auto unionIn = [&](const LineChain& l, BoxRect* u) {
        bool any = false;
        for (LineComponent* c = l.first; c && c->box.left <= ovR; c = c->nextInLine) {
            if (c->box.right < ovL) continue;
            if (any) {
                BoxUnion(*u, c->box, u);
            } else {
                *u = c->box;
                any = true;
            }
        }
        return any;
    };
    BoxRect ua, ub;
    if (!unionIn(a, &ua) || !unionIn(b, &ub)) return 1;
    if (BoxOverlapY(ua, ub)) return 1;
    const int32_t hMax = std::max(BoxHeight(ua), BoxHeight(ub));
    const int32_t wMax = std::max(BoxWidth(ua), BoxWidth(ub));
    const int32_t bMax8 = 8 * std::max(a.bodyHeight, b.bodyHeight);
    return 10 * hMax > bMax8 && 10 * wMax > bMax8 ? 0 : 1;
}

void JoinAndTrackRightmost(LineWorkArea* work, LineChain* a, LineChain* b, LineComponent** rightmost) {
    MergeLineChains(work, a, b);
    if (*rightmost == nullptr) {
        *rightmost = RightmostComponent(*a);
        return;
    }
    for (LineComponent* c = (*rightmost)->nextInLine; c; c = c->nextInLine)
        if (c->box.right > (*rightmost)->box.right) *rightmost = c;
}

int TryJoinLines(LineWorkArea* work, LineChain* a, LineChain* b, LineComponent** rightmost, int16_t reach,
                 int16_t nearGap, int16_t bodyLow, int16_t bodyHigh10, uint16_t code) {
    const int32_t th = work->charHeight;
    const int32_t Ha = LineHeight(*a), Hb = LineHeight(*b);
    if (a->first == nullptr || b->first == nullptr) return 0;
    if (!BoxOverlapY(a->box, b->box)) return 0;
    if (BoxOverlapClassY(a->box, b->box, 15) == 2 && BoxOverlapClassY(b->box, a->box, 15) == 2) return 0;
    auto wide = [](const LineComponent* c) { return CompWidth(*c) > 3 * CompHeight(*c); };
    if (Hb > 3 * Ha && Hb > 2 * th && !wide(a->first)) return 0;
    if (Ha > 3 * Hb && Ha > 2 * th && !wide(b->first)) return 0;
    int32_t gap = std::max(a->box.left, b->box.left) - std::min(a->box.right, b->box.right);
    if (code != kRtl && gap > nearGap && !work->finding.keepsLoneGlyphsApart)
        gap = GapBridgedByMarks(*work, *a, *b, gap);
    // Beyond the reach, two lines on one row still join when their
    // baselines and bodies meet and the gap between them is no wider than
    // the word gaps they already hold, or than the word gap their glyphs'
    // pitch implies (pieces of one word each hold no gap to measure): text
    // whose words stand far apart (type of one pitch, letter-spaced or
    // loosely justified lines) is one line, while the gutter between
    // columns is far wider than their words.
    const bool beyondReach = gap > reach;
    if (beyondReach) {
        if (work->finding.keepsFarLinesApart) return 0;
        const int32_t wordGap =
            work->finding.keepsLoneGlyphsApart
                ? std::max(WidestInnerGap(*a), WidestInnerGap(*b))
                : std::max({WidestInnerGap(*a), WidestInnerGap(*b), OnePitchWordGap(*a), OnePitchWordGap(*b)});
        if (code == kRtl || gap > 3 * reach / 2 || 4 * gap > 5 * wordGap) return 0;
    }
    const bool aLong = LineLength(*a) >= LineLength(*b);
    const LineChain& L = aLong ? *a : *b;
    const LineChain& S = aLong ? *b : *a;
    const bool rtl = code == kRtl;
    if (rtl) {
        if (LineWidth(S) < 3 * LineHeight(S) && LineHeight(S) > 3 * th && LineHeight(S) > 2 * LineHeight(L)) return 0;
        if (10 * S.bodyHeight >= 13 * L.bodyHeight && 10 * S.bodyHeight >= 18 * th && 10 * L.bodyHeight <= 7 * th)
            return 0;
        if (10 * L.bodyHeight >= 13 * S.bodyHeight && 10 * L.bodyHeight >= 18 * th && 10 * S.bodyHeight <= 7 * th)
            return 0;
        if (!ArabicJoinCompatible(*a, *b)) return 0;
    }
    bool textLike;
    if (!rtl && S.count == 1) {
        textLike = CompWidth(*S.first) > 3 * LineHeight(S);
    } else if (rtl && S.count <= 2) {
        textLike =
            2 * S.bodyHeight > th || 3 * S.bodyHeight > 2 * L.bodyHeight ? true : 2 * LineWidth(S) > 3 * LineHeight(S);
    } else {
        textLike = S.count >= 3;
    }
    // Lines that overlap along the row are kept apart, as lines one over
    // the other are, unless they stand on one row (each within two thirds
    // of the other's height): a run of touching
    // glyphs may start a line of its own under the mark that ends the line
    // before it, and each line would read the glyph they share. Lines
    // laid over each other for half their length, or of bodies a fifth
    // apart, are no such pieces.
    const bool oneRow = !work->finding.keepsOverlapsApart && BoxOverlapClassYBoth(a->box, b->box, 67) == 0 &&
                        BoxOverlapClassX(L.box, S.box, 50) != 0 && 5 * a->bodyHeight >= 4 * b->bodyHeight &&
                        5 * b->bodyHeight >= 4 * a->bodyHeight;
    if (BoxOverlapClassX(L.box, S.box, 10) == 0 && textLike && !oneRow) return 0;
    if (LineLength(L) <= L.bodyHeight) return 0;
    const bool longer = 7 * LineLength(L) > 10 * LineLength(S);
    const bool sizeOk = (longer && 10 * L.bodyHeight >= 8 * S.bodyHeight) ||
                        (longer && 10 * LineHeight(L) >= 8 * LineHeight(S)) ||
                        (!longer && 2 * S.bodyHeight < 3 * th && 2 * L.bodyHeight < 3 * th) ||
                        (!longer && rtl && S.bodyHeight <= 2 * th && L.bodyHeight <= 2 * th) ||
                        (S.count == 1 && S.bodyHeight <= 2 * L.bodyHeight);
    if (!sizeOk) return 0;
    if (gap <= nearGap) {
        bool now;
        if (!rtl) {
            now = BoxOverlapClassY(a->box, b->box, 80) == 0 || BoxOverlapClassY(b->box, a->box, 80) == 0;
        } else {
            now = (BoxOverlapClassY(a->box, b->box, 80) == 0 &&
                   (5 * b->bodyHeight < 4 * th || 2 * a->bodyHeight <= 5 * b->bodyHeight)) ||
                  (BoxOverlapClassY(b->box, a->box, 80) == 0 &&
                   (5 * a->bodyHeight < 4 * th || 2 * b->bodyHeight <= 5 * a->bodyHeight));
        }
        now = now || (8 * Hb <= 10 * Ha && 10 * Ha <= 12 * Hb) ||
              (8 * b->bodyHeight <= 10 * a->bodyHeight && 10 * a->bodyHeight <= 12 * b->bodyHeight) ||
              (LineHeight(S) < 20 && LineHeight(S) < LineHeight(L) && BoxOverlapClassY(L.box, S.box, 75) == 0);
        if (now) {
            JoinAndTrackRightmost(work, a, b, rightmost);
            return 1;
        }
    }
    int32_t angle = 0;
    int aligned;
    const bool aFirst = rtl ? a->box.right <= b->box.left : (*rightmost)->centreX <= b->first->centreX;
    if (aFirst) {
        aligned =
            FacingComponentsAligned(a, b, *rightmost, reach, 2 * th, &angle, code, !work->finding.keepsLoneGlyphsApart);
    } else {
        aligned =
            FacingComponentsAligned(b, a, nullptr, reach, 2 * th, &angle, code, !work->finding.keepsLoneGlyphsApart);
    }
    if (beyondReach && !aligned) return 0;
    if (!aligned && (10 * LineHeight(L) < 8 * LineHeight(S) || 2 * LineHeight(S) < LineHeight(L) || angle > 30 ||
                     BoxOverlapClassY(L.box, S.box, 30) != 0))
        return 0;
    const bool join =
        aligned ? bodyLow <= b->bodyHeight && 10 * b->bodyHeight <= bodyHigh10 : 2 * gap <= reach + nearGap;
    if (!join) return 0;
    JoinAndTrackRightmost(work, a, b, rightmost);
    return 1;
}

int JoinLinesPass(LineWorkArea* work, uint16_t code) {
    int result = 0;
    const int32_t th = work->charHeight;
    const int32_t m5 = 5 * std::max<int32_t>(th, work->charWidth);
    for (LineChain* h = work->lines; h;) {
        if (h->refHeight < 0 || h->first == nullptr) {
            h = h->next;
            continue;
        }
        int joined = 0;
        bool forward = false;
        if (h->next) {
            const int32_t reach = std::max<int32_t>(th, std::min<int32_t>(m5, LineCharSize(*h)));
            const int16_t reach16 = static_cast<int16_t>(std::min(reach, 32767));
            const int16_t nearGap = static_cast<int16_t>(std::max(5, reach >> 2));
            const int16_t bodyLow = static_cast<int16_t>(h->bodyHeight >> 1);
            const int16_t bodyHigh10 = static_cast<int16_t>(std::min(15 * h->bodyHeight, 32767));
            LineComponent* rightmost = RightmostComponent(*h);
            for (LineChain* o = h->next; o;) {
                if (o->box.top > h->box.bottom) break;
                if (TryJoinLines(work, h, o, &rightmost, reach16, nearGap, bodyLow, bodyHigh10, code)) {
                    forward = true;
                    o = h->next;
                    // h may have moved up the list; go on after it.
                    continue;
                }
                o = o->next;
            }
            if (forward && h->prev) {
                for (LineChain* o = h->prev; o;) {
                    if (o->box.bottom < h->box.top) break;
                    if (TryJoinLines(work, h, o, &rightmost, reach16, nearGap, bodyLow, bodyHigh10, code)) {
                        joined = 1;
                        o = h->prev;
                        continue;
                    }
                    o = o->prev;
                }
            }
        }
        if (joined) {
            result = 1;
            continue;
        }
        h = h->next;
    }
    return result;
}

}  // namespace engine
