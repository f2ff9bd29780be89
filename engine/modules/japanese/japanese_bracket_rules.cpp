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

}  // namespace engine::japanese
