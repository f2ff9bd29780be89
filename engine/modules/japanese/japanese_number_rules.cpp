/*
 * Changes the segmentation of a recognised text line in place. A line is a path of indices into a
 * hypothesis store, where an entry covers one or more neighbouring boxes; the rules test readings,
 * distances and box geometry, then replace or merge path entries and keep charCount in step. The
 * rules that edit the path first check that it is valid, because the small accessors index without
 * checks. Hypotheses not yet read are recognised on demand. Ratios are written as integer
 * products, and box coordinates grow upward, so top is the larger value.
 */
#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "modules/cjk/cjk_char_class.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The line rules of the line's end: digits after the postal mark re-read,
// the separate dots of a sound mark joined to their kana, stretches of
// doubtful pieces cut again into kanji-wide characters, and runs of narrow
// symbols that together are one character wide joined.
namespace engine::japanese {

namespace {

// Unchecked access: pos must lie in 0..charCount-1 and the path must have passed NumRulePathValid.
// Use NumRuleCode to look at a neighbour that may not exist.
const cjk::SegmentHypothesis& NumRuleSeg(const JapaneseLineState& s, int pos) {
    return s.hyp.at(s.charPath[static_cast<size_t>(pos)]);
}

bool NumRulePathValid(const JapaneseLineState& s) {
    // charCount is kept apart from the vector's size, so it is compared first; the loop below
    // could otherwise read past the path.
    if (s.charCount > s.charPath.size()) return false;
    for (int p = 0; p < s.charCount; ++p)
        if (!s.hyp.Valid(s.charPath[static_cast<size_t>(p)])) return false;
    return true;
}

uint16_t NumRuleCode(const JapaneseLineState& s, int pos) {
    // Positions off either end give 0, which is neither single-byte nor double-byte below, so
    // callers can test neighbours at the line's ends without a bounds check.
    return pos >= 0 && pos < s.charCount ? SegCode(NumRuleSeg(s, pos)) : 0;
}
const BoxRect& NumRuleBox(const JapaneseLineState& s, int pos) {
    return NumRuleSeg(s, pos).box;
}
int32_t NumRuleW(const JapaneseLineState& s, int pos) {
    return SegWidth(NumRuleBox(s, pos));
}
int32_t NumRuleH(const JapaneseLineState& s, int pos) {
    return SegHeight(NumRuleBox(s, pos));
}

bool NumRuleSingleByte(uint16_t code) {
    return code >= 1 && code <= 0xFF;
}
bool NumRuleDoubleByte(uint16_t code) {
    return code > 0xFF;
}

bool NumRuleIsMark(uint16_t code) {
    return code == Sjis(0x81A7) || code == Sjis(0x8841);
}

// A run of digits after a mark ends at these (and at 'T' before 'E' or 'H').
bool NumRuleRunEnder(const JapaneseLineState& s, int pos) {
    const uint16_t c = NumRuleCode(s, pos);
    if (c == 'T') {
        // At the end of the line the next code is 0, so a final 'T' does not end the run.
        const uint16_t next = NumRuleCode(s, pos + 1);
        return next == 'E' || next == 'H';
    }
    static const uint16_t kEnders[6] = {'/', Sjis(0x9364), Sjis(0x938C), Sjis(0x91E5), Sjis(0x8D82), Sjis(0x81DE)};
    return std::find(std::begin(kEnders), std::end(kEnders), c) != std::end(kEnders);
}

// Puts the digit the piece most looks like first: '1' for a piece at least
// four times as tall as wide, else the best of '0'-'9' on a copy.
void NumRuleReadAsDigit(JapaneseLineState* state, int h) {
    cjk::SegmentHypothesis& rec = state->hyp.at(h);
    // A piece 5 wide and 20 high meets the limit exactly (20 >= 4 * 5) and becomes '1' without any
    // rescoring.
    if (SegHeight(rec.box) >= 4 * SegWidth(rec.box)) {
        InsertCandidateCode(&rec.cand, '1', 0);
        return;
    }
    static const uint16_t kDigits[11] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 0};
    // The rescoring works on the stored record, so that record is saved and put back afterwards.
    // Only the winning digit is then added, and the earlier candidates, box and distance survive.
    const cjk::SegmentHypothesis saved = rec;
    RescoreWithCodeList(state, h, kDigits);
    const uint16_t best = SegCode(state->hyp.at(h));
    state->hyp.at(h) = saved;
    // When no digit was found the record stays exactly as it was restored.
    if (best != 0) InsertCandidateCode(&state->hyp.at(h).cand, best, 0);
}

// Re-reads path position j after a mark of height markHeight: a single box
// tall enough becomes a digit; a merged segment is cut into its tall pieces,
// each read as a digit, and they replace it. The number of positions added.
int NumRuleReread(JapaneseLineState* state, int j, int32_t markHeight) {
    const uint16_t c = NumRuleCode(*state, j);
    if (IsDigitLikeCode(c)) return 0;
    const int seg = state->charPath[static_cast<size_t>(j)];
    const int32_t hj = NumRuleH(*state, j), wj = NumRuleW(*state, j);
    if (state->hyp.LengthOf(seg) == 1) {
        // The piece must exceed two thirds of the mark's height and 1.3 times its own width. After
        // a mark 30 high, a piece 26 high is forced to a digit only if it is at most 19 wide (260
        // > 247), so dashes and small marks stay as they are.
        if (3 * hj > 2 * markHeight && c != '(' && c != ')' && 10 * hj > 13 * wj) NumRuleReadAsDigit(state, seg);
        return 0;
    }
    const int s = state->hyp.StartOf(seg), e = state->hyp.LastOf(seg);
    std::vector<uint16_t> pieces;
    // The reserve covers the largest possible number of pieces, one for each box, so the later
    // push_back calls cannot throw. If it fails, the path is left untouched.
    try {
        pieces.reserve(static_cast<size_t>(e - s + 1));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int held = -1;
    for (int b = s; b <= e; ++b) {
        const BoxRect& box = state->hyp.at(b).box;
        const int32_t hb = SegHeight(box), wb = SegWidth(box);
        // A piece is closed by a box over three quarters of the segment's height, or by a low flat
        // one such as a dash. In a segment 40 high, a box 31 high qualifies, and so does one 12
        // high and 19 wide (36 < 40, 190 > 180).
        const bool ends = 4 * hb > 3 * hj || (3 * hb < hj && 10 * wb > 15 * hb);
        if (!ends) {
            // Other low boxes are fragments: the first one is remembered so that the next closing
            // box takes it and all boxes since into its piece.
            if (held < 0) held = b;
            continue;
        }
        const int first = held >= 0 ? held : b;
        held = -1;
        const int piece = state->hyp.IndexOfRange(first, b);
        if (piece < 0) continue;
        const uint16_t st = state->hyp.state(piece);
        // Ranges that were never read get their box and reading now; marking them chosen keeps a
        // later pass from recognising them again.
        if (st != cjk::kHypRecognised && st != cjk::kHypChosen) {
            state->hyp.SetUnionBox(piece);
            RecognizeSegment(state, piece, static_cast<int32_t>(state->charSize), 0, true);
            state->hyp.state(piece) = cjk::kHypChosen;
        }
        const cjk::SegmentHypothesis& rec = state->hyp.at(piece);
        const uint16_t pc = SegCode(rec);
        if (pc != '(' && pc != ')' && !IsDigitLikeCode(pc) && 10 * SegHeight(rec.box) > 13 * SegWidth(rec.box))
            NumRuleReadAsDigit(state, piece);
        pieces.push_back(static_cast<uint16_t>(piece));
    }
    // With fewer than two pieces there is nothing to split, so the merged segment keeps its place
    // in the path.
    if (pieces.size() < 2) return 0;
    // The path may not hold more entries than the line has boxes. With 9 characters and 10 boxes,
    // a cut into 3 pieces would give 11 entries and is refused.
    if (state->charCount - 1 + static_cast<int>(pieces.size()) > state->boxCount) return 0;
    int count = state->charCount;
    // The count is passed as a local copy, so charCount changes only once the replacement has
    // succeeded.
    if (!cjk::ReplacePathEntries(&state->charPath, &count, j, 1, pieces)) return 0;
    state->charCount = static_cast<uint16_t>(count);
    return static_cast<int>(pieces.size()) - 1;
}

}  // namespace

// True for kana in the rows that can carry a voiced or semi-voiced mark. The ranges also contain
// the forms that already carry one, and single-byte codes are refused before the conversion.
bool CanTakeSoundMark(uint16_t code) {
    if (code <= 0xFF) return false;
    const uint16_t n = cjk::NationalOfCode(code);
    return (n >= 0x82A9 && n <= 0x82C7) || (n >= 0x82CD && n <= 0x82DB) || (n >= 0x834A && n <= 0x8368) ||
           (n >= 0x836E && n <= 0x837C) || n == 0x8394;
}

// Digits of a postal code or telephone number after the mark 〒: the three
// positions after it, and the whole run up to its end when it is short, are
// read again against the digits; merged pieces are cut at their tall boxes.
void ReadDigitsAfterMark(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || state->rotation != 0 || !NumRulePathValid(*state)) return;
    int markPos = -1;
    int32_t markHalf = 0, markHeight = 0;
    // The extra pass at i == charCount has code 0 and closes a run that reaches the end of the
    // line. The count is read afresh on each pass because re-reading can lengthen the path.
    for (int i = 0; i <= state->charCount; ++i) {
        const int n = state->charCount;
        const uint16_t c = i < n ? NumRuleCode(*state, i) : 0;
        if (i < n && NumRuleIsMark(c)) {
            markPos = i;
            // Half the mark's width plus one is the gap that ends a run: a mark 30 wide allows
            // gaps up to 15.
            markHalf = NumRuleW(*state, i) / 2 + 1;
            markHeight = NumRuleH(*state, i);
            continue;
        }
        if (markPos < 0) continue;
        if (i <= markPos + 3 && i < n && !IsDigitLikeCode(c)) {
            // Skipping the added positions avoids reading new pieces twice, and they use up the
            // window of three. With the mark at 0, a position 1 cut into three moves i to 3, and
            // the next pass is already at position 4.
            i += NumRuleReread(state, i, markHeight);
        } else if (i == markPos + 4 && i < n - 1 && (c == Sjis(0x88EA) || c == '-') &&
                   10 * NumRuleW(*state, i) > 15 * NumRuleH(*state, i) && 3 * NumRuleH(*state, i) < markHeight) {
            // A bar in the fourth place that is wide and under a third of the mark's height is
            // taken as the hyphen of the number, so the piece after it is read as a digit too.
            NumRuleReread(state, i + 1, markHeight);
        } else if (i == n || NumRuleBox(*state, i).left - NumRuleBox(*state, i - 1).right >= markHalf ||
                   NumRuleRunEnder(*state, i)) {
            // A digit-like piece after a wide gap does not close the run; the mark stays active
            // until a piece that is no digit, or the line's end, does.
            if (i > markPos + 1 && !IsDigitLikeCode(c)) {
                const int oldMark = markPos;
                markPos = -1;
                // The limit admits runs of up to eight positions: with the mark at 0 and the run
                // ending before i = 9, the difference is 8 - 1 = 7.
                if ((i - 1) - (oldMark + 1) <= 7) {
                    int end = i - 1;
                    for (int j = oldMark + 1; j <= end; ++j) {
                        const int grown = NumRuleReread(state, j, markHeight);
                        // All three counters move by the growth: j passes the new pieces, end
                        // still names the run's last position, and i still names the piece that
                        // ended the run.
                        j += grown;
                        end += grown;
                        i += grown;
                    }
                }
            }
        }
    }
}

// The dots of a voiced-sound mark read apart from their kana: a small piece
// at the kana's upper right (its upper left on a sideways line) joins it.
void AttachSoundMarks(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || (state->rotation != 0 && state->rotation != 1) ||
        !NumRulePathValid(*state))
        return;
    const uint16_t kKa = Sjis(0x834A), kMaru = Sjis(0x8142);
    for (int i = 0; i < state->charCount; ++i) {
        const uint16_t c = NumRuleCode(*state, i);
        if (!CanTakeSoundMark(c)) continue;
        const BoxRect kana = NumRuleBox(*state, i);
        const int32_t top = kana.top, bottom = kana.bottom, hK = NumRuleH(*state, i);
        const int32_t mK = (top + bottom) / 2;
        // Height, top and gap of a mark piece against the kana.
        auto markLike = [&](int p, int32_t gapFromRight) {
            const BoxRect& b = NumRuleBox(*state, p);
            // The piece must be under half the kana's height, with its top nearer the kana's top
            // than its middle. For a kana with top 140 and middle 120, a top of 131 passes (9 <
            // 11) and 130 does not (10 < 10). Overlapping boxes give a negative gap and pass.
            return 2 * SegHeight(b) < hK && std::abs(b.top - top) < std::abs(b.top - mK) && gapFromRight <= 5;
        };
        if (state->rotation == 1) {
            if (i < 1) continue;
            // On a sideways line the mark comes before its kana in the path, and only a piece read
            // as a dot or comma is accepted.
            const uint16_t pc = NumRuleCode(*state, i - 1);
            if ((pc == '.' || pc == ',') && markLike(i - 1, kana.left - NumRuleBox(*state, i - 1).right))
                MergePathPositions(state, i - 1, i, 0);
            continue;
        }
        if (i + 1 >= state->charCount) continue;
        const BoxRect& next = NumRuleBox(*state, i + 1);
        const int32_t h2 = SegHeight(next);
        // The width limit of 1.8 times the height lets two dots read as one piece through and
        // keeps flat bars out.
        if (markLike(i + 1, next.left - kana.right) && 10 * SegWidth(next) < 18 * h2) {
            int last = i + 1;
            if (i + 2 < state->charCount) {
                const uint16_t c2 = NumRuleCode(*state, i + 2);
                // The second dot may be a piece of its own; its gap is measured from the first
                // dot. A first piece read as kMaru is complete by itself and takes no second one.
                if ((c2 == ',' || c2 == '.' || c2 == '`') && NumRuleCode(*state, i + 1) != kMaru &&
                    markLike(i + 2, NumRuleBox(*state, i + 2).left - next.right))
                    last = i + 2;
            }
            MergePathPositions(state, i, last, 0);
        } else if (c == kKa) {
            // This one kana also takes a piece too large or too low for a mark, provided its
            // bottom lies nearer the kana's middle than its foot and the pair spans under 1.2
            // times the kana's height: less than 48 for a height of 40.
            if (std::abs(mK - next.bottom) < std::abs(bottom - next.bottom) && 10 * (next.right - kana.left) < 12 * hK)
                MergePathPositions(state, i, i + 1, 0);
        }
    }
}

// Decides which path entries bound the runs that ResplitByKanjiWidth cuts again. An entry is
// settled by a distinctive reading with a low distance, or by its width alone; narrow letters and
// '1' stay open, since a lone stroke may be part of a wider character.
bool IsSettledSegment(const cjk::HypothesisStore& hyp, int index, int32_t kanjiWidth, bool sideways) {
    if (!hyp.Valid(index)) return false;
    const cjk::SegmentHypothesis& rec = hyp.at(index);
    const uint16_t c = SegCode(rec);
    const int32_t w = SegWidth(rec.box), h = SegHeight(rec.box);
    if (c <= 0xFF) {
        if (c >= '0' && c <= '9') return c != '1';
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            if (c == 'I' || c == 'J' || c == 'i' || c == 'j' || c == 'l') return false;
            // An 'm' counts only when its height is at most 1.2 times its width: 24 by 20 passes,
            // 25 by 20 does not.
            if (c == 'm') return 10 * h <= 12 * w;
            return true;
        }
        return c == '(' || c == ')';
    }
    const uint16_t n = cjk::NationalOfCode(c);
    const int32_t d = SegDistance(rec);
    if (n <= 0x8394 && d < 2000) return true;
    if (n == 0x966D && d < 2000) return true;
    // Width alone settles a piece, whatever its distance: for kanji 30 wide, anything from 27 to
    // 33.
    if (std::abs(kanjiWidth - w) < 4) return true;
    // A single box cannot be divided by a new cut, so one already wider than a kanji is final.
    if (hyp.LengthOf(index) == 1 && w > kanjiWidth) return true;
    if (sideways && IsNumeralLikeCode(c) && w <= kanjiWidth + 3) return true;
    if (n == 0x94AA || n == 0x836E) return true;
    if (n == 0x82A2 && hyp.LengthOf(index) == 2) {
        const BoxRect& a = hyp.at(hyp.StartOf(index)).box;
        const BoxRect& b = hyp.at(hyp.StartOf(index) + 1).box;
        // Two boxes can form this kana only if the left stroke is at least 5 taller and reaches at
        // least 3 lower than the right one.
        return SegHeight(a) >= SegHeight(b) + 5 && b.bottom >= a.bottom + 3;
    }
    return false;
}

namespace {

struct ResplitPiece {
    // Both ends are inclusive.
    int first, last;  // boxes
};

// The cut of boxes b0..b1 into kanji-wide pieces; empty when it is refused.
std::vector<ResplitPiece> ResplitCut(const JapaneseLineState& s, int b0, int b1, int32_t kw) {
    std::vector<ResplitPiece> pieces;
    int start = b0;
    bool pending = false;
    auto left = [&](int b) { return static_cast<int32_t>(s.hyp.at(b).box.left); };
    auto right = [&](int b) { return static_cast<int32_t>(s.hyp.at(b).box.right); };
    for (int k = b0; k <= b1; ++k) {
        const int32_t width = right(k) - left(start) + 1;
        if (std::abs(width - kw) <= 3) {
            if (!pending) {
                pieces.push_back({start, k});
                pending = true;
            } else {
                ResplitPiece& p = pieces.back();
                const int32_t before = std::abs(right(p.last) - left(p.first) + 1 - kw);
                const int32_t after = std::abs(right(k) - left(p.first) + 1 - kw);
                // The next box is added if it brings the width nearer to kw: 28 growing to 31 is
                // taken, 29 growing to 32 is not. The run's last box is added even when the fit
                // gets worse, so that it is not left over alone.
                if (after < before || k == b1) {
                    p.last = k;
                } else {
                    pending = false;
                    start = k;
                }
            }
        } else if (pending) {
            // The stored piece is finished, and box k opens the next one; its width is first
            // measured together with the following box.
            pending = false;
            start = k;
        } else if (width > kw && k > start) {
            // The width jumped past the target without coming near it, so the cut falls before box
            // k. The test k > start prevents an empty piece when one box alone is too wide.
            pieces.push_back({start, k - 1});
            start = k;
        }
        if (pieces.size() > 50) return {};
    }
    // Boxes after the last stored piece form a final one, however narrow, so the pieces cover the
    // whole run.
    if (!pending && start <= b1 && (pieces.empty() || pieces.back().last < start)) pieces.push_back({start, b1});
    return pieces;
}

// Step 4's shape tests: true when a piece cannot be one character.
bool ResplitRejects(const JapaneseLineState& s, const ResplitPiece& p) {
    const BoxRect u = s.hyp.UnionBox(p.first, p.last);
    const int32_t w = SegWidth(u);
    // A union wider than 1.2 times its height is refused: 37 by 30 is, 36 by 30 is not.
    if (10 * w > 12 * SegHeight(u)) return true;
    if (p.last - p.first != 1) return false;
    const BoxRect& a = s.hyp.at(p.first).box;
    const BoxRect& b = s.hyp.at(p.last).box;
    const int32_t ha = SegHeight(a), hb = SegHeight(b), wa = SegWidth(a), wb = SegWidth(b);
    // Two upright strokes apart by more than an eighth of the total width are taken as two
    // characters; for a width of 30 that is a gap of 4 or more.
    if (ha >= 2 * wa && hb >= 2 * wb && 8 * (b.left - a.right) > w) return true;
    const BoxRect& tall = ha >= hb ? a : b;
    const BoxRect& low = ha >= hb ? b : a;
    const int32_t ht = SegHeight(tall), hl = SegHeight(low);
    // A thin tall stroke beside a short box that keeps a fifth of the stroke's height clear above
    // and below looks like a stroke and a dash, not one character.
    return 2 * hl < ht && ht > 2 * SegWidth(tall) && low.top <= tall.top - ht / 5 && low.bottom >= tall.bottom + ht / 5;
}

// A '.' at the run's end that stands apart from the character beside it
// (the run's next or previous position) and sits in its middle rows.
bool ResplitLoneDot(const JapaneseLineState& s, int dot, int other, bool otherAfter) {
    if (NumRuleCode(s, dot) != '.' || NumRuleH(s, dot) <= 4) return false;
    const BoxRect& d = NumRuleBox(s, dot);
    const BoxRect& o = NumRuleBox(s, other);
    const int32_t gap = otherAfter ? o.left - d.right : d.left - o.right;
    const int32_t q = SegHeight(o) / 4;
    return gap > 3 && d.top <= o.top - q && d.bottom >= o.bottom + q;
}

// Handles the unsettled run a..b; the change in charCount.
int ResplitRun(JapaneseLineState* state, int a, int b) {
    const JapaneseLineState& s = *state;
    if (b - a + 1 < 2) return 0;
    // A single-byte neighbour on either side suggests that the run belongs to non-kanji text, so
    // it is left alone. Beyond the line's ends the code is 0 and does not block.
    if (NumRuleSingleByte(NumRuleCode(s, a - 1)) || NumRuleSingleByte(NumRuleCode(s, b + 1))) return 0;
    // Lone dots are trimmed from both ends and keep their own entries; the run must still have two
    // positions afterwards.
    if (ResplitLoneDot(s, a, a + 1, true)) ++a;
    if (b > a && ResplitLoneDot(s, b, b - 1, false)) --b;
    const int positions = b - a + 1;
    if (positions < 2) return 0;
    const int b0 = s.hyp.StartOf(s.charPath[static_cast<size_t>(a)]);
    const int b1 = s.hyp.LastOf(s.charPath[static_cast<size_t>(b)]);
    const std::vector<ResplitPiece> pieces = ResplitCut(s, b0, b1, s.kanjiWidth);
    // A cut may join positions or move their borders but not raise their number, so the returned
    // change is zero or negative.
    if (pieces.empty() || static_cast<int>(pieces.size()) > positions) return 0;
    for (const ResplitPiece& p : pieces) {
        // A piece the store has no hypothesis for leaves the run as it is.
        if (p.last - p.first + 1 > cjk::kMaxSegmentBoxes) return 0;
        if (ResplitRejects(s, p)) return 0;
    }
    std::vector<uint16_t> entries;
    for (const ResplitPiece& p : pieces) {
        const int h = state->hyp.IndexOfRange(p.first, p.last);
        if (h < 0) return 0;
        // Recognition results stay in the store even if the cut is refused further down; only the
        // path is left unchanged then.
        if (state->hyp.state(h) < cjk::kHypRecognised) {
            state->hyp.SetUnionBox(h);
            RecognizeSegment(state, h, static_cast<int32_t>(state->charSize), 0, true);
            state->hyp.state(h) = cjk::kHypChosen;
        }
        entries.push_back(static_cast<uint16_t>(h));
    }
    if (pieces.size() == 1 && pieces[0].last - pieces[0].first == 1) {
        const uint16_t c = SegCode(state->hyp.at(entries[0]));
        const int32_t gap = state->hyp.at(pieces[0].last).box.left - state->hyp.at(pieces[0].first).box.right;
        // Two strokes 8 or more apart that read as a slash shape are more likely separate pieces,
        // so this join is dropped.
        if ((c == '/' || c == Sjis(0x836D)) && gap >= 8) return 0;
    }
    int count = state->charCount;
    if (!cjk::ReplacePathEntries(&state->charPath, &count, a, positions, entries)) return 0;
    const int change = count - state->charCount;
    state->charCount = static_cast<uint16_t>(count);
    return change;
}

}  // namespace

// Stretches of doubtful pieces between settled characters are cut again
// into pieces as wide as the line's kanji.
void ResplitByKanjiWidth(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || !NumRulePathValid(*state)) return;
    const bool sideways = state->sidewaysLine != 0;
    int open = -1;
    for (int o = 0; o <= state->charCount; ++o) {
        // The position past the end counts as settled, which closes a run that reaches the line's
        // end. It is tested first because charPath has no entry there.
        const bool settled =
            o == state->charCount ||
            IsSettledSegment(state->hyp, state->charPath[static_cast<size_t>(o)], state->kanjiWidth, sideways);
        if (settled) {
            // The change keeps o on the settled piece that ended the run: for a run at 3..6 cut
            // down to two entries, o goes from 7 to 5.
            if (open >= 0) o += ResplitRun(state, open, o - 1);
            open = -1;
        } else if (open < 0) {
            open = o;
        }
    }
}

// Runs of narrow single-byte pieces (brackets, marks, doubtful readings)
// that together are about one kanji wide are read as one character.
void MergeNarrowSymbolRuns(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || state->flow != 0 || state->rotation != 0 ||
        !NumRulePathValid(*state))
        return;
    const int32_t kw = state->kanjiWidth, kh = state->kanjiHeight;
    auto symbol = [](uint16_t c) { return cjk::IsSingleByteSymbolCode(c); };
    for (int i = 0; i < state->charCount; ++i) {
        const int n = state->charCount;
        const uint16_t c = NumRuleCode(*state, i);
        if (!NumRuleSingleByte(c) || NumRuleW(*state, i) >= kw) continue;
        // A distance above 2000 marks a doubtful reading, which may start a run by itself. A clear
        // reading must be a symbol and needs support from the pieces that follow.
        if (SegDistance(NumRuleSeg(*state, i)) <= 2000) {
            if (!symbol(c)) continue;
            const uint16_t nc = NumRuleCode(*state, i + 1), nnc = NumRuleCode(*state, i + 2);
            bool takes = false;
            if ((c == '[' || c == '{') && NumRuleSingleByte(nc) && NumRuleDoubleByte(nnc)) {
                takes = true;
            } else if (symbol(nc)) {
                // Repeated dots, question marks and exclamation marks are ordinary punctuation,
                // and a ')' or a following '(' is a real bracket; neither starts a join.
                const bool repeated = c == nc && (c == '.' || c == '?' || c == '!');
                takes = !repeated && c != ')' && nc != '(';
            } else {
                takes = (nc == 0 || NumRuleSingleByte(nc)) && symbol(nnc) && nnc != ')';
            }
            if (!takes) continue;
        }
        const int32_t rightI = NumRuleBox(*state, i).right;
        // The run first grows left from piece i within kw, then right with 4 more to spare,
        // measured from its new left edge. With kw 30 and a right edge at 100, left edges down to
        // 70 are accepted.
        int e = i;
        while (e - 1 >= 0 && NumRuleSingleByte(NumRuleCode(*state, e - 1)) &&
               rightI - NumRuleBox(*state, e - 1).left <= kw)
            --e;
        int j = i;
        while (j + 1 < n && NumRuleSingleByte(NumRuleCode(*state, j + 1)) &&
               NumRuleBox(*state, j + 1).right - NumRuleBox(*state, e).left <= kw + 4)
            ++j;
        if (e >= j) {
            // When no single-byte neighbour fits, the previous piece is tried whatever its code,
            // if the pair stays within 2 pixels of the kanji's width and height.
            if (i > 0 && rightI - NumRuleBox(*state, i - 1).left < kw + 3) {
                const BoxRect& p = NumRuleBox(*state, i - 1);
                const BoxRect& q = NumRuleBox(*state, i);
                const int32_t span = std::max(p.top, q.top) - std::min(p.bottom, q.bottom) + 1;
                if (span < kh + 3) e = i - 1;
            }
            if (e >= j) continue;
        }
        // A run of dots is the ellipsis pass's to join, not a character.
        // A run of small marks only (the dots of an ellipsis, quotes,
        // commas) is punctuation for the context passes, not a character.
        bool marks = true;
        for (int p = e; p <= j && marks; ++p) {
            const uint16_t pc = NumRuleCode(*state, p);
            // A mark counts as small up to a quarter of the larger kanji dimension: 8 high for 32.
            marks = (pc == '.' || pc == ',' || pc == '\'' || pc == '`') && 4 * NumRuleH(*state, p) <= std::max(kh, kw);
        }
        if (marks) continue;
        // The joined reading is made and judged before the path is changed, so each continue below
        // can still keep the pieces apart.
        const int m = MakeMergedSegment(state, e, j, 0);
        if (m < 0) continue;
        const uint16_t mc = SegCode(state->hyp.at(m));
        if (mc == '/' || mc == Sjis(0x836D) || mc == Sjis(0x8176)) {
            if (j - e == 1 && NumRuleBox(*state, j).left - NumRuleBox(*state, e).right > 7) continue;
        } else if ((mc == 'L' || mc == Sjis(0x82B5)) && SegDistance(state->hyp.at(m)) >= 2001 &&
                   NumRuleCode(*state, e) == ')') {
            // A poor match for these two shapes that starts with ')' may be a bracket followed by
            // a small low mark. The rest is read without the bracket, and the bracket stays
            // separate if that rest is under half the character size both ways and its bottom lies
            // below the bracket's middle.
            const int rest = MakeMergedSegment(state, e + 1, j, 0);
            if (rest >= 0) {
                const BoxRect& rb = state->hyp.at(rest).box;
                const BoxRect& eb = NumRuleBox(*state, e);
                if (state->charSize > 2.0f * SegWidth(rb) && state->charSize > 2.0f * SegHeight(rb) &&
                    2 * rb.bottom < eb.top + eb.bottom) {
                    if (SegDistance(state->hyp.at(rest)) > 2000)
                        InsertCandidateCode(&state->hyp.at(rest).cand, Sjis(0x8142), 0);
                    if (e + 1 < j) MergePathPositions(state, e + 1, j, 0);
                    continue;
                }
            }
        }
        // After a join the path is shorter, so i returns to the merged entry and the loop goes on
        // with the piece after it.
        if (MergePathPositions(state, e, j, 0) >= 0) i = e;
    }
}

void MergeSquareLine(JapaneseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr || state->charCount == 1 || state->charCount == 0 ||
        !NumRulePathValid(*state))
        return;
    const BoxRect& line = state->lineNode->box;
    if (12 * SegHeight(line) < 10 * SegWidth(line)) return;
    BoxRect all = NumRuleBox(*state, 0);
    // The left edge comes from the first piece and the right edge from the last, so the path must
    // run from left to right.
    all.right = NumRuleBox(*state, state->charCount - 1).right;
    for (int p = 0; p < state->charCount; ++p) {
        all.top = std::max(all.top, NumRuleBox(*state, p).top);
        all.bottom = std::min(all.bottom, NumRuleBox(*state, p).bottom);
    }
    if (12 * SegHeight(all) >= 10 * SegWidth(all)) MergePathPositions(state, 0, state->charCount - 1, 0);
}

// Reads nothing and changes nothing; the result is a constant 0.
int IdleLineRule(JapaneseLineState* /*state*/) {
    return 0;
}

}  // namespace engine::japanese
