#include <algorithm>
#include <cstdlib>

#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// Bracket pairing of the Japanese line rules: a bracket without its partner
// means the partner is hidden in a merged segment, which is divided into its
// boxes; an opening bracket directly followed by a closing one on an upright
// line is a zero read in two halves.
namespace engine::japanese {

namespace {

struct BracketScan {
    JapaneseLineState* s;
    int mode;
    bool sideways;

    uint16_t CodeAt(int pos) const { return SegCode(s->hyp.at(s->charPath[static_cast<size_t>(pos)])); }
    int BoxesAt(int pos) const { return s->hyp.LengthOf(s->charPath[static_cast<size_t>(pos)]); }

    // Walks j from y down to x + 1 and divides the first qualifying segment
    // whose box reads `code`; the growth of the path (0 none).
    template <typename Qualifies>
    int Search(uint16_t code, int x, int y, Qualifies&& qualifies) {
        for (int j = y; j > x && j >= 0; --j) {
            if (j >= s->charCount || !qualifies(j)) continue;
            const int before = s->charCount;
            if (SplitSegmentIntoBoxes(s, j, code, kSplitTallShapes) != 0) return s->charCount - before;
        }
        return 0;
    }
};

bool ReadsRound(uint16_t code) {
    return code == '0' || code == 'O' || code == 'o';
}

}  // namespace

void PairParentheses(JapaneseLineState* state) {
    if (state == nullptr || state->charCount > state->charPath.size()) return;
    for (int p = 0; p < state->charCount; ++p)
        if (!state->hyp.Valid(state->charPath[static_cast<size_t>(p)])) return;
    BracketScan scan{state, LineMode(*state), false};
    scan.sideways = scan.mode == 1 || scan.mode == 3;
    const uint16_t kTurnedOpen = Sjis(0x81DC), kTurnedClose = Sjis(0x81DD);
    const uint16_t kSix = Sjis(0x985A), kNo = Sjis(0x82CC);
    const uint16_t open = scan.mode == 1 ? kTurnedOpen : scan.mode == 3 ? kTurnedClose : '(';
    const uint16_t close = scan.mode == 1 ? kTurnedClose : scan.mode == 3 ? kTurnedOpen : ')';
    // Only segments of two boxes or more are divided: a single box gives no
    // piece to take the bracket.
    auto hiddenClose = [&](int j) {
        const int n = scan.BoxesAt(j);
        const uint16_t c = scan.CodeAt(j);
        return n >= 2 && (n <= 3 || scan.sideways) && !(scan.mode == 3 && c == kSix) && !ReadsRound(c) && c != kNo;
    };
    auto hiddenOpen = [&](int j) {
        const int n = scan.BoxesAt(j);
        const uint16_t c = scan.CodeAt(j);
        return n >= 2 && (n <= 2 || scan.sideways) && !(scan.mode == 1 && c == kSix) && !ReadsRound(c);
    };
    auto hiddenCloseAtEnd = [&](int j) {
        const int n = scan.BoxesAt(j);
        const uint16_t c = scan.CodeAt(j);
        return n >= 2 && (scan.sideways || (n <= 3 && !ReadsRound(c) && c != kNo));
    };
    int lastOpen = -1, lastClose = -1;
    int i = 0;
    while (i < state->charCount) {
        const uint16_t c = scan.CodeAt(i);
        if (c == open) {
            const uint16_t next = i + 1 < state->charCount ? scan.CodeAt(i + 1) : 0;
            bool zero = false;
            if (scan.mode == 0 && (next == close || next == ']')) {
                const BoxRect& a = state->hyp.at(state->charPath[static_cast<size_t>(i)]).box;
                const BoxRect& b = state->hyp.at(state->charPath[static_cast<size_t>(i + 1)]).box;
                const int32_t w = b.right - a.left + 1;
                const int32_t h = std::max(a.top, b.top) - std::min(a.bottom, b.bottom) + 1;
                zero = 10 * w <= 12 * h && (next != ']' || (std::abs(SegHeight(a) - SegHeight(b)) <= 3 && h > w));
            }
            if (zero) {
                MergePathPositions(state, i, i + 1, '0');
            } else {
                // The bracket moves back by the pieces a division put before it.
                if (lastOpen >= 0 && lastOpen < i - 1) i += scan.Search(close, lastOpen, i - 1, hiddenClose);
                lastOpen = i;
            }
        } else if (c == close) {
            if (lastOpen < 0) {
                if (scan.Search(open, lastClose, i - 1, hiddenOpen) != 0) {
                    lastClose = i - 1;
                    continue;  // the pieces now stand from i on
                }
                lastClose = i;
            } else {
                lastOpen = -1;
                lastClose = i;
            }
        }
        if (scan.sideways && (c == 'X' || c == 'x' || c == Sjis(0x98A7)) && scan.BoxesAt(i) == 2 && i > 0) {
            const uint16_t prev = scan.CodeAt(i - 1);
            if (prev != 'A' && prev != 'E') SplitSegmentIntoBoxes(state, i, close, kSplitTallShapes);
        }
        ++i;
    }
    if (lastOpen >= 0 && lastOpen < state->charCount - 1)
        scan.Search(close, lastOpen, state->charCount - 1, hiddenCloseAtEnd);
}

// Offered, not run (sideways lines): a closing mark without an opening one
// whose partner was read as ハ, 八 or へ (a narrow segment between it and the
// previous closing mark) gets the opening mark put first in that segment's
// candidates instead of a division.
void PromoteHiddenOpeningMark(JapaneseLineState* state) {
    if (state == nullptr || state->charCount > state->charPath.size()) return;
    const int mode = LineMode(*state);
    if (mode != 1 && mode != 3) return;
    for (int p = 0; p < state->charCount; ++p)
        if (!state->hyp.Valid(state->charPath[static_cast<size_t>(p)])) return;
    const uint16_t open = mode == 1 ? Sjis(0x81DC) : Sjis(0x81DD);
    const uint16_t close = mode == 1 ? Sjis(0x81DD) : Sjis(0x81DC);
    const uint16_t kHaKata = Sjis(0x836E), kEight = Sjis(0x94AA), kHe = Sjis(0x82D6);
    auto segAt = [&](int pos) -> cjk::SegmentHypothesis& {
        return state->hyp.at(state->charPath[static_cast<size_t>(pos)]);
    };
    int lastOpen = -1, lastClose = -1;
    for (int i = 0; i < state->charCount; ++i) {
        const uint16_t c = SegCode(segAt(i));
        if (c == open) {
            lastOpen = i;
        } else if (c == close) {
            if (lastOpen < 0) {
                for (int j = i - 1; j > lastClose; --j) {
                    cjk::SegmentHypothesis& seg = segAt(j);
                    const uint16_t sc = SegCode(seg);
                    if (2 * SegWidth(seg.box) <= SegHeight(seg.box) && (sc == kHaKata || sc == kEight || sc == kHe)) {
                        InsertCandidateCode(&seg.cand, open, 0);
                        break;
                    }
                }
            }
            lastOpen = -1;
            lastClose = i;
        }
    }
}

// Moves one box across the boundary of two neighbouring characters when the
// two new characters read as a known kana pair (a stroke read with the wrong
// neighbour: ニ, the mark of ガ, the mark of い, the stroke of に and は) and,
// for the first two, read better.
void ShiftSegmentBoundaries(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || (state->rotation != 0 && state->rotation != 2) ||
        state->charCount > state->charPath.size())
        return;
    for (int p = 0; p < state->charCount; ++p)
        if (!state->hyp.Valid(state->charPath[static_cast<size_t>(p)])) return;
    cjk::HypothesisStore& hyp = state->hyp;
    // The hypothesis over boxes first..last, recognised (state 2); -1 for
    // an empty or too long run, or a union failing `tooWide`.
    auto build = [&](int first, int last, auto tooWide) {
        const int h = first <= last ? hyp.IndexOfRange(first, last) : -1;
        if (h < 0) return -1;
        const uint16_t st = hyp.state(h);
        if (st != cjk::kHypRecognised && st != cjk::kHypChosen) hyp.SetUnionBox(h);
        if (tooWide(hyp.at(h).box)) return -1;
        RecognizeIfNeeded(state, h, cjk::kHypRecognised);
        return h;
    };
    auto never = [](const BoxRect&) { return false; };
    auto flat12 = [](const BoxRect& b) { return 12 * SegHeight(b) < 10 * SegWidth(b); };
    auto flat165 = [](const BoxRect& b) { return 165 * SegHeight(b) < 100 * SegWidth(b); };
    auto boxOf = [&](int j) -> const BoxRect& { return hyp.at(j).box; };
    const uint16_t kKa = Sjis(0x834A), kNiKata = Sjis(0x836A), kI = Sjis(0x82A2);
    const uint16_t kKo = Sjis(0x82B1), kYo = Sjis(0x82E6), kHa = Sjis(0x82CD), kNi = Sjis(0x82C9);
    for (int i = 0; i + 1 < state->charCount; ++i) {
        const int a = state->charPath[static_cast<size_t>(i)];
        const int b = state->charPath[static_cast<size_t>(i + 1)];
        const int a0 = hyp.StartOf(a), a1 = hyp.LastOf(a), b0 = hyp.StartOf(b), b1 = hyp.LastOf(b);
        const uint16_t c = SegCode(hyp.at(a)), d = SegCode(hyp.at(b));
        const int32_t oldSum = SegDistance(hyp.at(a)) + SegDistance(hyp.at(b));
        int na = -1, nb = -1;
        bool onlyWhenBetter = true;
        if (d == kNiKata && a1 > a0) {
            const BoxSize& s = state->boxSizes[static_cast<size_t>(a1)];
            if (3 * s.width < s.height && state->boxGaps[static_cast<size_t>(a1 - 1)] >= 2 && b1 - a1 <= 4) {
                nb = build(a1, b1, flat12);
                if (nb >= 0) na = build(a0, a1 - 1, never);
            }
        } else if (c == kKa && d != 0 && b1 > b0) {
            if (b0 - a0 <= 4 && boxOf(b0).bottom - boxOf(a0).bottom > 5) {
                na = build(a0, b0, flat12);
                if (na >= 0) nb = build(b0 + 1, b1, never);
            }
        } else if (d == '`' && ((state->kanjiWidth > 0 && 12 * state->kanjiWidth < 10 * SegWidth(hyp.at(a).box)) ||
                                (c == kI && SegHeight(hyp.at(a).box) < 3 * SegHeight(hyp.at(b).box)))) {
            // A single-box a leaves nothing before the moved box: the pair stays.
            if (b0 == b1 && a1 > a0 && boxOf(b0).top >= boxOf(a1).top - SegHeight(boxOf(a1)) / 4) {
                const int m = build(a1, b0, flat165);
                if (m >= 0 && SegCode(hyp.at(m)) == kI) {
                    na = build(a0, a1 - 1, never);
                    nb = m;
                    onlyWhenBetter = false;
                }
            }
        } else if ((d == kKo || d == kYo) && b0 == b1 && a1 > a0) {
            const BoxSize& s = state->boxSizes[static_cast<size_t>(a1)];
            if (s.height >= 2 * s.width) {
                const int m = build(a1, b0, flat12);
                const uint16_t want = d == kYo ? kHa : kNi;
                if (m >= 0 && SegCode(hyp.at(m)) == want && SegDistance(hyp.at(m)) <= 1999) {
                    na = build(a0, a1 - 1, never);
                    nb = m;
                    onlyWhenBetter = false;
                }
            }
        }
        if (na < 0 || nb < 0) continue;
        if (onlyWhenBetter && SegDistance(hyp.at(na)) + SegDistance(hyp.at(nb)) >= oldSum) continue;
        state->charPath[static_cast<size_t>(i)] = static_cast<uint16_t>(na);
        state->charPath[static_cast<size_t>(i + 1)] = static_cast<uint16_t>(nb);
    }
}

}  // namespace engine::japanese
