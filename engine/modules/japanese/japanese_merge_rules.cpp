#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The line rules that put pieces of one character back together: specks
// beside a character, the broken pieces of a dash and the last two pieces of
// a sideways line.
namespace engine::japanese {

namespace {

const cjk::SegmentHypothesis& SegmentAt(const JapaneseLineState& s, int pos) {
    return s.hyp.at(s.charPath[static_cast<size_t>(pos)]);
}

bool PathValid(const JapaneseLineState& s) {
    if (s.charCount > s.charPath.size()) return false;
    for (int p = 0; p < s.charCount; ++p)
        if (!s.hyp.Valid(s.charPath[static_cast<size_t>(p)])) return false;
    return true;
}

}  // namespace

// A speck much smaller than the line's kanji joins the double-byte
// character it nearly touches (gap below 4) when that one is nearer than the
// character on its other side.
void MergeSmallFragments(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || !PathValid(*state)) return;
    const int32_t kw = state->kanjiWidth, kh = state->kanjiHeight;
    int c = 0;
    while (c < state->charCount) {
        const cjk::SegmentHypothesis& seg = SegmentAt(*state, c);
        const int32_t w = SegWidth(seg.box), h = SegHeight(seg.box);
        const uint16_t code = SegCode(seg);
        const bool fragment =
            (w < 5 && h < 5) || (10 * w < 3 * kw && 10 * h < 3 * kh && code != '`' && code != Sjis(0x8142));
        if (!fragment) {
            ++c;
            continue;
        }
        int32_t leftGap = 9999, rightGap = 9999;
        if (c > 0 && SegCode(SegmentAt(*state, c - 1)) > 0xFF)
            leftGap = seg.box.left - SegmentAt(*state, c - 1).box.right;
        if (c + 1 < state->charCount && SegCode(SegmentAt(*state, c + 1)) > 0xFF)
            rightGap = SegmentAt(*state, c + 1).box.left - seg.box.right;
        if (leftGap < 4 && leftGap < rightGap) {
            // The merged entry takes position c - 1; the next position is c.
            if (MergePathPositions(state, c - 1, c, 0) >= 0) continue;
        } else if (rightGap < 4 && rightGap < leftGap) {
            MergePathPositions(state, c, c + 1, 0);
        }
        ++c;
    }
}

// On a long sideways line the last two narrow pieces that together are
// about a kanji wide are one character.
void MergeFinalPairSideways(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || state->rotation != 1 || state->charCount <= 7 ||
        state->kanjiWidth == 0 || !PathValid(*state))
        return;
    const int last = state->charCount - 1;
    const BoxRect& b = SegmentAt(*state, last - 1).box;
    const BoxRect& c = SegmentAt(*state, last).box;
    if (c.left - b.right <= 2 && SegWidth(b) < SegHeight(b) && SegWidth(c) < SegHeight(c) &&
        c.right - b.left + 1 < state->kanjiWidth + 5)
        MergePathPositions(state, last - 1, last, 0);
}

// Flat pieces at the line's middle height in a row no longer than 1.3
// pitches are one broken dash: merged as '-', with 一 second when wide.
void MergeDashPieces(JapaneseLineState* state) {
    if (state == nullptr || (state->rotation != 0 && state->rotation != 2) || state->lineNode == nullptr ||
        !PathValid(*state))
        return;
    const int32_t limit = std::min<int32_t>(10, static_cast<int32_t>(state->heightStat.typical * 0.5f));
    const int32_t join = static_cast<int32_t>(state->charSize * 13.0f / 10.0f);
    const BoxRect& line = state->lineNode->box;
    const int32_t lineMid = (line.top + line.bottom) / 2;
    const int32_t lineBottom = line.bottom;
    auto isDashPiece = [&](const BoxRect& b) {
        const int32_t mid = (b.top + b.bottom) / 2;
        return SegHeight(b) <= limit && std::abs(mid - lineMid) < std::abs(mid - lineBottom);
    };
    bool open = false;
    int first = 0, last = 0;
    int32_t left = 0, right = 0, top = 0, bottom = 0;
    bool flatPiece = false;
    for (int p = 0; p <= state->charCount; ++p) {
        if (p < state->charCount && isDashPiece(SegmentAt(*state, p).box)) {
            const BoxRect& b = SegmentAt(*state, p).box;
            const bool flat = 15 * SegHeight(b) <= 10 * SegWidth(b);
            if (open && b.right - left < join) {
                last = p;
                right = std::max<int32_t>(right, b.right);
                top = std::max<int32_t>(top, b.top);
                bottom = std::min<int32_t>(bottom, b.bottom);
                flatPiece = flatPiece || flat;
            } else {
                open = true;
                first = last = p;
                left = b.left;
                right = b.right;
                top = b.top;
                bottom = b.bottom;
                flatPiece = flat;
            }
            continue;
        }
        if (!open) continue;
        open = false;
        const int32_t w = right - left + 1, h = top - bottom + 1;
        if (last == first || !flatPiece || 15 * h > 10 * w) continue;
        const int merged = MergePathPositions(state, first, last, '-');
        if (merged < 0) continue;
        if (SegWidth(state->hyp.at(merged).box) > 15) InsertCandidateCode(&state->hyp.at(merged).cand, Sjis(0x88EA), 1);
        p = first + 1;  // the loop's step goes on two positions after the run's first
    }
}

// Half-width pieces that make a kanji-sized character: a narrow tall
// single-byte piece between double-byte characters joins the neighbour it
// completes to the kanji size; then neighbouring single-byte pieces inside
// the line merge when the merged reading is clearly better than theirs.
void MergeHalfWidthPieces(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || !PathValid(*state)) return;
    const int32_t kw = state->kanjiWidth, kh = state->kanjiHeight;
    const int32_t u = kw < 30 ? 3 : kw / 10;
    auto singleByte = [](uint16_t c) { return c >= 1 && c <= 0xFF; };
    auto codeAt = [&](int p) { return SegCode(SegmentAt(*state, p)); };
    // Whether positions p and p + 1 together make one kanji-sized character.
    auto completes = [&](int p) {
        const BoxRect& a = SegmentAt(*state, p).box;
        const BoxRect& b = SegmentAt(*state, p + 1).box;
        const int32_t w = b.right - a.left + 1;
        const int32_t h = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) + 1;
        return b.left - a.right < u && std::abs(w - kw) <= 3 && std::abs(h - kh) <= 3;
    };
    int d = 0;
    while (d < state->charCount) {
        const cjk::SegmentHypothesis& seg = SegmentAt(*state, d);
        const uint16_t code = SegCode(seg);
        const int32_t w = SegWidth(seg.box), h = SegHeight(seg.box);
        const bool candidate = singleByte(code) && code != '(' && code != ')' && 2 * w <= kw && h >= 2 * w &&
                               (d == 0 || !singleByte(codeAt(d - 1))) &&
                               (d + 1 >= state->charCount || !singleByte(codeAt(d + 1)));
        if (candidate) {
            if (d > 0 && completes(d - 1)) {
                if (MergePathPositions(state, d - 1, d, 0) >= 0) continue;
            } else if (d + 1 < state->charCount && completes(d)) {
                MergePathPositions(state, d, d + 1, 0);
            }
        }
        ++d;
    }
    // Second pass: pairs that touch neither end of the line.
    for (int e = 1; e <= state->charCount - 3; ++e) {
        const cjk::SegmentHypothesis& a = SegmentAt(*state, e);
        const cjk::SegmentHypothesis& b = SegmentAt(*state, e + 1);
        if (!singleByte(SegCode(a)) || !singleByte(SegCode(b))) continue;
        const int32_t w = b.box.right - a.box.left + 1;
        const int32_t h = std::max(a.box.top, b.box.top) - std::min(a.box.bottom, b.box.bottom) + 1;
        if (12 * h < 10 * w) continue;
        const int32_t sum = SegDistance(a) + SegDistance(b);
        const int merged = MakeMergedSegment(state, e, e + 1, 0);
        if (merged < 0) continue;
        const cjk::SegmentHypothesis& m = state->hyp.at(merged);
        if (m.cand.count > 0 && 2 * SegDistance(m) < sum) MergePathPositions(state, e, e + 1, SegCode(m));
    }
}

// Three pieces of one kanji side by side (川, 小, 州): three tall single
// boxes, or two pieces inside the vertical span of a tall middle one, merged
// when the merged segment reads with a distance below 2000.
void MergeThreePieces(JapaneseLineState* state) {
    if (state == nullptr || state->charCount <= 2 || !PathValid(*state)) return;
    cjk::HypothesisStore& hyp = state->hyp;
    const int mode = LineMode(*state);
    auto shape = [&](int box) { return state->boxShapes[static_cast<size_t>(box)] & 0xFF; };
    auto tallClass = [](int cls) { return cls == kShapeVeryTall || cls == kShapeTall52; };
    for (int i = 0; i + 2 < state->charCount; ++i) {
        const int a = state->charPath[static_cast<size_t>(i)];
        const int b = state->charPath[static_cast<size_t>(i + 1)];
        const int c = state->charPath[static_cast<size_t>(i + 2)];
        const BoxRect& ab = hyp.at(a).box;
        bool candidate = false;
        int lastPos = i + 2;  // the path position of the third piece
        BoxRect third = hyp.at(c).box;
        if (hyp.LengthOf(a) == 1 && hyp.LengthOf(b) == 1 && hyp.LengthOf(c) == 1 && tallClass(shape(a)) &&
            shape(b) == kShapeVeryTall && shape(c) == kShapeVeryTall) {
            const int32_t ha = SegHeight(ab), hb = SegHeight(hyp.at(b).box), hc = SegHeight(third);
            candidate = mode == 3 ? ha + 4 >= hb : mode == 1 ? hc + 4 >= hb : true;
        }
        if (!candidate) {
            BoxRect middle;
            if (hyp.LengthOf(b) == 1 && tallClass(shape(b))) {
                middle = hyp.at(b).box;
            } else if (hyp.LengthOf(b) == 2) {
                middle = hyp.at(hyp.StartOf(b)).box;
                third = hyp.at(hyp.StartOf(b) + 1).box;
                lastPos = i + 1;
            } else {
                continue;
            }
            const int32_t e = SegHeight(middle) / 8;
            candidate = ab.top < middle.top - e && third.top < middle.top - e && middle.bottom + e < ab.bottom &&
                        middle.bottom + e < third.bottom;
        }
        if (!candidate) continue;
        const int32_t w = third.right - ab.left + 1;
        const int32_t h = std::max({ab.top, hyp.at(b).box.top, third.top}) -
                          std::min({ab.bottom, hyp.at(b).box.bottom, third.bottom}) + 1;
        if (w >= h && 10 * w >= 12 * h) continue;
        // The segment covering exactly the three pieces (at most six boxes).
        const int first = hyp.StartOf(a);
        const int last = hyp.LastOf(state->charPath[static_cast<size_t>(lastPos)]);
        const int merged = hyp.IndexOfRange(first, last);
        if (merged < 0) continue;
        const uint16_t st = hyp.state(merged);
        if (st != cjk::kHypRecognised && st != cjk::kHypChosen) {
            hyp.SetUnionBox(merged);
            RecognizeIfNeeded(state, merged, cjk::kHypRecognised);
        }
        if (SegDistance(hyp.at(merged)) > 1999) continue;
        MergePathPositions(state, i, lastPos, 0);
    }
}

// Narrow kana whose doubtful readings are left alone; 「 and 」 count as
// narrow as well.
constexpr uint16_t kNarrowKanaCodes[11] = {0x82E8, 0x8343, 0x835E, 0x8367, 0x8368, 0x8371,
                                           0x837E, 0x8381, 0x838A, 0x8D86, 0x966D};

bool IsNarrowKanaCode(uint16_t code) {
    const uint16_t national = cjk::NationalOfCode(code);
    return std::find(std::begin(kNarrowKanaCodes), std::end(kNarrowKanaCodes), national) !=
               std::end(kNarrowKanaCodes) ||
           national == 0x8175 || national == 0x8176;
}

// Narrow pieces that make a near-square character together: a doubtful
// narrow piece (or a kana glued to a thin neighbour) is joined with the
// neighbours on the side whose union is nearest to square, and a doubtful
// run is merged only when the merged reading beats the pieces'.
void MergeNarrowPieces(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || !PathValid(*state)) return;
    cjk::HypothesisStore& hyp = state->hyp;
    const int32_t kw = state->kanjiWidth, kh = state->kanjiHeight;
    const bool sideways = state->sidewaysLine != 0;
    const uint16_t openB = sideways ? Sjis(0x81DC) : '(';
    const uint16_t closeB = sideways ? Sjis(0x81DD) : ')';
    const uint16_t kOpenQuote = Sjis(0x8175), kCloseQuote = Sjis(0x8176);
    auto seg = [&](int p) -> const cjk::SegmentHypothesis& { return SegmentAt(*state, p); };
    auto bracketOrDigit = [&](uint16_t c) { return c == openB || c == closeB || c == '0' || (c >= '2' && c <= '9'); };
    enum Kind { kNone, kLeftGlued, kRightGlued, kVerified };
    for (int i = 0; i < state->charCount; ++i) {
        const cjk::SegmentHypothesis& me = seg(i);
        const uint16_t g = SegCode(me);
        const int32_t w = SegWidth(me.box), h = SegHeight(me.box);
        if (sideways && (g == '-' || IsNumeralLikeCode(g) || g == openB || g == closeB)) continue;
        if (g == kOpenQuote || g == kCloseQuote) continue;
        Kind kind = kNone;
        if (g > 0xFF && cjk::NationalOfCode(g) >= 0x8395 && w < kw && 2 * h > kh) {
            auto thinNeighbour = [&](int n, bool before) {
                const BoxRect& nb = seg(n).box;
                const int32_t gap = before ? me.box.left - nb.right : nb.left - me.box.right;
                return gap <= 2 && 2 * SegWidth(nb) < SegHeight(nb);
            };
            if (i > 0 && thinNeighbour(i - 1, true)) {
                if (!bracketOrDigit(SegCode(seg(i - 1)))) kind = kLeftGlued;
            } else if (i + 1 < state->charCount && thinNeighbour(i + 1, false)) {
                if (!bracketOrDigit(SegCode(seg(i + 1)))) kind = kRightGlued;
            }
        }
        if (kind == kNone) {
            if (!(10 * h > 12 * w)) continue;
            const int32_t score = me.score;
            bool candidate = score >= 2000;
            if (!candidate && g > 0xFF)
                candidate = !(IsNarrowKanaCode(g) && g != kOpenQuote && g != kCloseQuote && score < 1700);
            if (!candidate) continue;
            kind = kVerified;
        }
        // Extend from i while the union stays narrow (and within six boxes).
        auto extend = [&](int step, int* end) {
            BoxRect u = me.box;
            int added = 0;
            int p = i + step;
            *end = i;
            while (p >= 0 && p < state->charCount) {
                const BoxRect& nb = seg(p).box;
                BoxRect v = u;
                v.left = std::min(v.left, nb.left);
                v.right = std::max(v.right, nb.right);
                v.top = std::max(v.top, nb.top);
                v.bottom = std::min(v.bottom, nb.bottom);
                const int first = hyp.StartOf(state->charPath[static_cast<size_t>(std::min(p, i))]);
                const int last = hyp.LastOf(state->charPath[static_cast<size_t>(std::max(p, i))]);
                if (12 * SegHeight(v) <= 10 * SegWidth(v) || last - first + 1 > cjk::kMaxSegmentBoxes) break;
                u = v;
                ++added;
                *end = p;
                p += step;
            }
            return added == 0 ? 1000 : std::abs(100 - 100 * SegWidth(u) / SegHeight(u));
        };
        int leftEnd = i, rightEnd = i;
        const int32_t leftScore = kind == kRightGlued ? 1000 : extend(-1, &leftEnd);
        const int32_t rightScore = extend(+1, &rightEnd);
        if (leftScore == rightScore) continue;
        const int first = leftScore < rightScore ? leftEnd : i;
        const int last = leftScore < rightScore ? i : rightEnd;
        if (first == last) continue;
        if (kind == kVerified) {
            int64_t sum = 0;
            int terms = 0;
            for (int p = first; p <= last; ++p) {
                const cjk::SegmentHypothesis& s = seg(p);
                const uint16_t c = SegCode(s);
                if (c == '1' || c == 'I' || c == 'l') continue;
                const int32_t sw = SegWidth(s.box), sh = SegHeight(s.box);
                int32_t penalty = 0;
                if ((c == 0 || (c > 0xFF && c != kOpenQuote && c != kCloseQuote)) && 13 * sw < 10 * sh)
                    penalty = 300 * sh / sw;
                sum += s.score + penalty;
                ++terms;
            }
            const int b0 = hyp.StartOf(state->charPath[static_cast<size_t>(first)]);
            const int b1 = hyp.LastOf(state->charPath[static_cast<size_t>(last)]);
            const int merged = hyp.IndexOfRange(b0, b1);
            if (merged < 0) continue;
            const uint16_t st = hyp.state(merged);
            if (st != cjk::kHypRecognised && st != cjk::kHypChosen) {
                hyp.SetUnionBox(merged);
                hyp.at(merged).value = me.value;
                RecognizeIfNeeded(state, merged, cjk::kHypRecognised);
            }
            const cjk::SegmentHypothesis& m = hyp.at(merged);
            const uint16_t mc = SegCode(m);
            const int32_t mw = SegWidth(m.box), mh = SegHeight(m.box);
            const int32_t penalty = ((mc == 0 || mc > 0xFF) && 15 * mw < 10 * mh) ? 300 * mh / mw : 0;
            if (!(static_cast<int64_t>(terms) * (m.score + penalty) < sum)) continue;
        }
        MergePathPositions(state, first, last, 0);
    }
}

// Neighbouring narrow double-byte pieces whose run adds up to the kanji
// width and height, with no gap wider than a tenth of it, are one kanji.
void MergeToKanjiWidth(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || state->charCount <= 1 || !PathValid(*state)) return;
    const int32_t kw = state->kanjiWidth, kh = state->kanjiHeight;
    const uint16_t kPeriod = Sjis(0x8142);  // 。
    auto box = [&](int p) -> const BoxRect& { return SegmentAt(*state, p).box; };
    for (int i = 0; i + 1 < state->charCount; ++i) {
        const uint16_t c = SegCode(SegmentAt(*state, i));
        const uint16_t d = SegCode(SegmentAt(*state, i + 1));
        if (c == '(' || c == ')' || c == '`' || c == kPeriod || d == '`' || d == kPeriod) continue;
        const BoxRect& a = box(i);
        const BoxRect& b = box(i + 1);
        if (c == Sjis(0x8343) && d == Sjis(0x8367)) {  // イ ト
            const int32_t h = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) + 1;
            if (13 * h < 10 * (b.right - a.left + 1) && 13 * SegWidth(b) < 10 * SegWidth(a)) continue;
        }
        if (SegWidth(a) >= kw || SegWidth(b) >= kw) continue;
        const int windowEnd = std::min<int>(i + 5, state->charCount - 1);
        int last = -1;
        int32_t g = 0;
        for (int j = i + 1; j <= windowEnd; ++j) {
            if (SegWidth(box(j)) >= kw) break;
            g = box(j).right - a.left + 1;
            if (g > kw + 4) break;
            if (std::abs(kw - g) >= 5) continue;
            last = j;
            if (j + 1 <= windowEnd) {
                const int32_t g1 = box(j + 1).right - a.left + 1;
                if (std::abs(g1 - kw) < std::abs(g - kw)) {
                    last = j + 1;
                    g = g1;
                }
            }
            break;
        }
        if (last < 0) continue;
        bool close = true;
        int32_t top = a.top, bottom = a.bottom;
        for (int k = i + 1; k <= last && close; ++k) {
            close = box(k).left - box(k - 1).right <= (g + 5) / 10;
            top = std::max<int32_t>(top, box(k).top);
            bottom = std::min<int32_t>(bottom, box(k).bottom);
        }
        if (!close || c <= 0xFF || SegCode(SegmentAt(*state, last)) <= 0xFF) continue;
        if (std::abs(top - bottom + 1 - kh) <= 4) MergePathPositions(state, i, last, 0);
    }
}

// Offered, not run: a tall narrow piece (at least two thirds of the pitch
// high, less than half as wide as high) beside a double-byte character joins
// the nearer neighbour of about its height (within 4, gap below 5) when the
// two make a character within a fifth of square.
void MergeNarrowPairs(JapaneseLineState* state) {
    if (state == nullptr || !PathValid(*state)) return;
    const bool sideways = state->sidewaysLine != 0;
    const uint16_t openB = sideways ? Sjis(0x81DC) : '(';
    const uint16_t closeB = sideways ? Sjis(0x81DD) : ')';
    for (int i = 0; i < state->charCount; ++i) {
        const cjk::SegmentHypothesis& me = SegmentAt(*state, i);
        const uint16_t code = SegCode(me);
        const int32_t w = SegWidth(me.box), h = SegHeight(me.box);
        if (!(3 * h >= 2 * state->charSize) || !(2 * w < h) || code == openB || code == closeB) continue;
        const bool prevDouble = i > 0 && SegCode(SegmentAt(*state, i - 1)) > 0xFF;
        const bool nextDouble = i + 1 < state->charCount && SegCode(SegmentAt(*state, i + 1)) > 0xFF;
        if (!prevDouble && !nextDouble) continue;
        // The gap to neighbour n, or -1 when the pair does not make a square.
        auto pairGap = [&](int n) -> int32_t {
            if (n < 0 || n >= state->charCount) return -1;
            const BoxRect& a = SegmentAt(*state, std::min(i, n)).box;
            const BoxRect& b = SegmentAt(*state, std::max(i, n)).box;
            const BoxRect& other = SegmentAt(*state, n).box;
            const int32_t gap = b.left - a.right;
            if (std::abs(SegHeight(other) - h) > 4 || gap >= 5) return -1;
            const int32_t uw = b.right - a.left + 1;
            const int32_t uh = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) + 1;
            if (std::abs(100 - 100 * uw / uh) >= 20) return -1;
            return std::max<int32_t>(gap, 0);
        };
        const int32_t before = pairGap(i - 1), after = pairGap(i + 1);
        if (before >= 0 && (after < 0 || before <= after)) {
            if (MergePathPositions(state, i - 1, i, 0) >= 0) --i;
        } else if (after >= 0) {
            MergePathPositions(state, i, i + 1, 0);
        }
    }
}

}  // namespace engine::japanese
