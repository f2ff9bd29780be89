/*
 * Reads numeral runs again on a line whose rotation is 1 or 3, changing the character path in
 * place. ReadSidewaysNumerals walks the path once and remembers the last postal mark, 話 and
 * opening arc. When a run behind one of them ends, its positions go to NumeralCheck with a mode
 * that picks the merging steps. NumeralCheck splits, merges and re-pairs path entries and returns
 * how far charCount moved; the walk adds that to its index, so it stays on the same character.
 */
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The numerals of addresses and telephone numbers on a sideways line: after
// the postal mark, after 話 (電話) and between arc marks, merged pieces are
// cut into their boxes and checked against the numeral-like codes, touching
// pieces joined, and pieces re-cut to the run's numeral pitch.
namespace engine::japanese {

namespace {

// Each accessor goes through charPath again on every call, so answers stay right after a merge or
// split. code() gives 0 outside the path, which lets callers ask for i - 1 and i + 1 freely; seg,
// box, h, w and boxes have no such check and need a position inside the path.
struct NumeralScan {
    JapaneseLineState* s;

    int n() const { return s->charCount; }
    bool has(int p) const { return p >= 0 && p < s->charCount; }
    int hyp(int p) const { return s->charPath[static_cast<size_t>(p)]; }
    const cjk::SegmentHypothesis& seg(int p) const { return s->hyp.at(hyp(p)); }
    uint16_t code(int p) const { return has(p) ? SegCode(seg(p)) : 0; }
    const BoxRect& box(int p) const { return seg(p).box; }
    int32_t h(int p) const { return SegHeight(box(p)); }
    int32_t w(int p) const { return SegWidth(box(p)); }
    int boxes(int p) const { return s->hyp.LengthOf(hyp(p)); }
    // Box edges are inclusive, so right 10 and left 11 are adjacent with no blank column;
    // overlapping boxes count as touching too. The last position touches nothing.
    bool touching(int p) const { return has(p + 1) && box(p).right + 1 >= box(p + 1).left; }
};

bool NumeralIsDash(uint16_t c) {
    return c == '-' || c == Sjis(0x88EA);
}

bool NumeralInList(const uint16_t* list, int count, uint16_t c) {
    return std::find(list, list + count, c) != list + count;
}

bool NumeralCanceller(uint16_t c) {
    static const uint16_t kList[9] = {'T',          Sjis(0x955C), Sjis(0x938C), Sjis(0x8B9E), Sjis(0x92BC),
                                      Sjis(0x92CA), Sjis(0x8DE3), Sjis(0x91E3), Sjis(0x91E4)};
    return NumeralInList(kList, 9, c);
}

bool NumeralLeftAlone(uint16_t c) {
    static const uint16_t kList[7] = {Sjis(0x8E73), Sjis(0x938C), Sjis(0x8B9E), Sjis(0x81A7), Sjis(0x91E4), 'X', 'x'};
    return NumeralInList(kList, 7, c);
}

bool NumeralMark(uint16_t c) {
    return c == Sjis(0x81A7) || c == Sjis(0x8841);
}

// Merges path positions a..b and checks the merged numeral; the merged
// position or -1.
int NumeralMergeChecked(NumeralScan& q, int a, int b) {
    // The merge result m goes on to CheckNumeralAlternative, while the caller gets a, the path
    // position the merged character now holds.
    const int m = MergePathPositions(q.s, a, b, 0);
    if (m < 0) return -1;
    CheckNumeralAlternative(q.s, m);
    return a;
}

// Merges touching neighbours from `from` while they lie before `end`; the
// number of positions removed.
int NumeralMergeTouching(NumeralScan& q, int from, int end) {
    int removed = 0;
    // After a merge k stays put, so the grown character is tried against its next neighbour. `end`
    // counts positions before any merge, hence the `- removed`. From 3 to 5 with all three
    // touching, two merges leave one character and the result is 2. The character at `end` can
    // itself be the right half of the last merge.
    for (int k = from; k < end - removed && q.has(k + 1);) {
        if (q.touching(k) && NumeralMergeChecked(q, k, k + 1) >= 0) {
            ++removed;
        } else {
            ++k;
        }
    }
    return removed;
}

// Checks positions F..L in mode 1-4; the change in charCount.
int NumeralCheck(NumeralScan& q, int F, int L, int mode) {
    JapaneseLineState* s = q.s;
    const int before = q.n();
    for (int k = F; k <= L && q.has(k); ++k) {
        const uint16_t c = q.code(k);
        if (NumeralLeftAlone(c) || IsNumeralLikeCode(c)) continue;
        const int len = q.boxes(k);
        if (len == 1) {
            if ((c >= '0' && c <= '9') || c == 'I' || c == 'l') continue;
            CheckNumeralAlternative(s, q.hyp(k));
            continue;
        }
        const int first = s->hyp.StartOf(q.hyp(k));
        bool gap = false;
        // A difference above 1 means at least one blank column: right 10 and left 12 leave column
        // 11 empty. A character whose boxes have no such gap stays whole.
        for (int b = first; b < first + len - 1; ++b)
            gap = gap || s->hyp.at(b + 1).box.left - s->hyp.at(b).box.right > 1;
        if (!gap) continue;
        if (SplitSegmentIntoBoxes(s, k, kSplitAnyReading, 0) == 0) continue;
        // The split puts one character per box at k..k + len - 1. Each is checked, then k moves to
        // the last of them and L grows by the same amount, so the rest of the run is still
        // covered.
        for (int p = k; p < k + len; ++p) CheckNumeralAlternative(s, q.hyp(p));
        k += len - 1;
        L += len - 1;
    }
    L = std::min(L, q.n() - 1);
    // Merging depends on the mode: 1 joins arc halves and specks, or touching pieces when the run
    // shows no numeral; 4 joins touching pieces up to the first numeral; 2 and 3 join nothing
    // here. A dash does not count as a numeral in this search.
    if (mode == 1) {
        int l = -1;
        for (int k = F; k <= L; ++k) {
            if (IsNumeralLikeCode(q.code(k)) && !NumeralIsDash(q.code(k))) {
                l = k;
                break;
            }
        }
        if (l >= 0) {
            const uint16_t open = Sjis(0x81DC), close = Sjis(0x81DD);
            if (s->rotation == 1 && F < L) {
                const bool both = q.code(F) == open && q.code(F + 1) == close;
                const bool one = q.code(F) == open || q.code(F + 1) == close;
                // The pair must be narrow for its height, about 1.5 times its width below the
                // taller piece. Edges 19 apart give 15 * 19 + 15 = 300, so the taller piece has to
                // be over 30 high.
                const bool small = 15 * (q.box(F + 1).right - q.box(F).left) + 15 < 10 * std::max(q.h(F), q.h(F + 1));
                if (both || (one && q.touching(F) && small)) {
                    if (NumeralMergeChecked(q, F, F + 1) >= 0) --L;
                }
            }
            for (int I = F; I < L;) {
                if (q.w(I) <= 5 && q.h(I) <= 5 && q.box(I).right + 3 >= q.box(I + 1).left &&
                    NumeralMergeChecked(q, I, I + 1) >= 0) {
                    --L;
                } else {
                    ++I;
                }
            }
        } else {
            L -= NumeralMergeTouching(q, F, L);
        }
    } else if (mode == 4) {
        int end = L;
        for (int k = F; k <= L; ++k) {
            if (IsNumeralLikeCode(q.code(k)) && !NumeralIsDash(q.code(k))) {
                end = k;
                break;
            }
        }
        L -= NumeralMergeTouching(q, F, end);
    }
    if (mode != 2) {
        const uint16_t kHa = Sjis(0x836E), kEight = Sjis(0x94AA), kFive = Sjis(0x8CDC);
        const uint16_t kSkip[4] = {Sjis(0x8E4F), Sjis(0x836A), Sjis(0x88EA), Sjis(0x93F1)};
        int32_t mainSum = 0, mainCount = 0, spareSum = 0, spareCount = 0;
        for (int k = F; k <= L && q.has(k); ++k) {
            const uint16_t c = q.code(k);
            // The pitch is measured on tall, narrow numerals: height over 1.7 times the width and
            // at least two thirds of charSize. 20 high and 11 wide passes (200 > 187), 20 by 12
            // does not (200 < 204).
            if (!IsNumeralLikeCode(c) || !(10 * q.h(k) > 17 * q.w(k)) || !(3.0f * q.h(k) >= 2.0f * s->charSize))
                continue;
            if (c == kHa || c == kEight || c == kFive) {
                spareSum += q.w(k);
                ++spareCount;
            } else if (!NumeralInList(kSkip, 4, c)) {
                mainSum += q.w(k);
                ++mainCount;
            }
        }
        // An integer mean, so widths 10, 11 and 13 give 11. The kHa, kEight and kFive widths are
        // used when no other numeral gave a pitch.
        int32_t p = mainCount > 0 ? mainSum / mainCount : 0;
        if (p == 0 && spareCount > 0) p = spareSum / spareCount;
        if (p >= 1) {
            s->numeralPitch = static_cast<int16_t>(p);
            for (int k = F; k <= L && q.has(k); ++k) {
                const uint16_t c = q.code(k);
                // Widths within 3 of the pitch are taken as right. The run's first character is
                // passed over below because both repairs need a left neighbour inside the run.
                if (NumeralIsDash(c) || !(2.0f * q.h(k) > s->charSize) || std::abs(q.w(k) - p) < 4) continue;
                if (k <= F) continue;
                if (q.w(k) < p) {
                    // A narrow piece joins its left neighbour if the two together come within 3 of
                    // the pitch. L and k both step back, so the loop's ++k lands on the character
                    // after the merged one.
                    if (std::abs(q.box(k).right + 1 - q.box(k - 1).left - p) <= 3 &&
                        NumeralMergeChecked(q, k - 1, k) >= 0) {
                        --L;
                        --k;
                    }
                } else if (q.boxes(k) >= 2) {
                    const int first = s->hyp.StartOf(q.hyp(k));
                    const int prevFirst = s->hyp.StartOf(q.hyp(k - 1));
                    const int last = s->hyp.LastOf(q.hyp(k));
                    // A wide character may have taken a box from its left neighbour. With pitch
                    // 12, a neighbour starting at 100 and a first box ending at 111 give 111 + 1 -
                    // 100 = 12, so that box moves over.
                    if (std::abs(s->hyp.at(first).box.right + 1 - q.box(k - 1).left - p) > 3) continue;
                    const int grown = s->hyp.IndexOfRange(prevFirst, first);
                    const int rest = s->hyp.IndexOfRange(first + 1, last);
                    // Both ranges are looked up before either path entry is written, so a range
                    // without an index leaves the pair as it was.
                    if (grown < 0 || rest < 0) continue;
                    s->charPath[static_cast<size_t>(k - 1)] = static_cast<uint16_t>(grown);
                    s->charPath[static_cast<size_t>(k)] = static_cast<uint16_t>(rest);
                    MakeMergedSegment(s, k - 1, k - 1, 0);
                    MakeMergedSegment(s, k, k, 0);
                    CheckNumeralAlternative(s, grown);
                    CheckNumeralAlternative(s, rest);
                }
            }
        }
    }
    return q.n() - before;
}

}  // namespace

// Numerals of a sideways line's address and telephone runs read again.
void ReadSidewaysNumerals(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || (state->rotation != 1 && state->rotation != 3) ||
        state->charCount < 5 || state->lineNode == nullptr)
        return;
    if (state->charCount > state->charPath.size()) return;
    // The accessors of NumeralScan do not test hypothesis indices, so one invalid entry ends the
    // pass before anything changes.
    for (int p = 0; p < state->charCount; ++p)
        if (!state->hyp.Valid(state->charPath[static_cast<size_t>(p)])) return;
    NumeralScan q{state};
    const BoxRect& line = state->lineNode->box;
    const int32_t W = SegWidth(line);
    // Characters are examined inside two thirds of the line's width: from the left for rotation 1,
    // from the right for rotation 3. For W = 300 that is 200 columns. The arc codes swap roles
    // between the rotations as well.
    const int32_t lo = state->rotation == 1 ? line.left : line.right - 2 * W / 3;
    const int32_t hi = state->rotation == 1 ? line.left + 2 * W / 3 : line.right;
    const uint16_t openArc = state->rotation == 1 ? Sjis(0x81DC) : Sjis(0x81DD);
    const uint16_t closeArc = state->rotation == 1 ? Sjis(0x81DD) : Sjis(0x81DC);
    const uint16_t kDen = Sjis(0x9364), kWa = Sjis(0x9862);
    static const uint16_t kNotSplit[5] = {Sjis(0x8DC0), Sjis(0x8BC7), Sjis(0x8BCA), Sjis(0x81A7), Sjis(0x94D4)};
    int markPos = -1, talkPos = -1, openPos = -1;
    int32_t markHalf = 0;
    for (int i = 0; i < q.n(); ++i) {
        if (!(q.box(i).left >= lo && q.box(i).right <= hi)) continue;
        const uint16_t c = q.code(i), pc = q.code(i - 1), nc = q.code(i + 1);
        if (NumeralCanceller(c)) openPos = -1;
        if (NumeralMark(c)) {
            markPos = i;
            markHalf = q.w(i) / 2 + 1;
            continue;
        }
        if (c == kWa) {
            talkPos = i;
            continue;
        }
        // A postal run ends at a gap of at least half the mark's width plus one (11 for a mark 20
        // wide), or at kDen. A gap directly after the mark, or one before a numeral-like code,
        // does not end it.
        if (markPos >= 0 && ((i > 0 && q.box(i).left - q.box(i - 1).right >= markHalf) || c == kDen)) {
            const bool goesOn = c != kDen && (i <= markPos + 1 || IsNumeralLikeCode(c));
            if (!goesOn) {
                const int F = markPos + 1, L = i - 1;
                markPos = -1;
                bool wideDigit = false;
                for (int k = F; k <= L; ++k) {
                    const uint16_t kc = q.code(k);
                    // A digit from 2 to 9, other than 8, that is wider than high speaks against
                    // sideways numerals, and the run is then left as it is.
                    wideDigit = wideDigit || (kc >= '2' && kc <= '9' && kc != '8' && q.w(k) > q.h(k));
                }
                if (L > F && !wideDigit) i += NumeralCheck(q, F, L, 3);
            }
        }
        if (c == openArc) {
            openPos = i;
            if (talkPos >= 0) {
                int F = talkPos + 1;
                if (q.code(F) == ':') ++F;
                const int L = i - 1;
                talkPos = -1;
                bool numeral = false;
                for (int k = F; k <= L; ++k) numeral = numeral || IsNumeralLikeCode(q.code(k));
                if (numeral) i += NumeralCheck(q, F, L, 4);
            } else if (markPos >= 0) {
                const int F = markPos + 1, L = i - 1;
                markPos = -1;
                if (F < L) i += NumeralCheck(q, F, L, 3);
            }
            // Set again because the check may have added or removed characters before the arc,
            // which moved i.
            openPos = i;
        } else if ((c == closeArc || c == 'V' || c == 'v') && openPos >= 0) {
            const int F = openPos + 1, L = i - 1;
            openPos = -1;
            // Runs of one to six characters between the arcs are checked; longer ones are left
            // alone.
            if (L - F <= 5 && F <= L) i += NumeralCheck(q, F, L, 1);
        } else if (q.boxes(i) >= 2 && !IsNumeralLikeCode(c) && !NumeralInList(kNotSplit, 5, c) &&
                   q.w(i) <= 2 * q.h(i)) {
            const bool P = IsNumeralLikeCode(pc), Q = IsNumeralLikeCode(nc);
            const bool mP = state->rotation == 1 && NumeralMark(pc);
            const bool mQ = state->rotation == 3 && NumeralMark(nc);
            // Both neighbours must look like part of a numeral, and at least one must pass
            // IsNumeralLikeCode or the mark test; the literal '1' and 'l' comparisons alone are
            // not enough. The mark is looked for before the character in rotation 1 and after it
            // in rotation 3.
            if ((P || mP || pc == '1' || pc == 'l') && (P || mP || Q || mQ) && (Q || mQ || nc == '1' || nc == 'l'))
                i += NumeralCheck(q, i, i, 2);
        }
    }
}

}  // namespace engine::japanese
