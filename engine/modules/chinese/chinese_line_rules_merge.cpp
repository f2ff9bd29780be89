// The later line rules: component pairs, dash runs, merges to a Chinese
// character's width, square lines, doubtful runs regrouped and hooks split.
#include <algorithm>
#include <cstdlib>
#include <initializer_list>

#include "base/chinese_numeral.h"
#include "modules/chinese/chinese_line.h"
#include "modules/chinese/chinese_line_rules.h"
#include "modules/chinese/chinese_line_rules_detail.h"
#include "modules/chinese/chinese_segment.h"

namespace engine::chinese {
using namespace rules_detail;
namespace {

bool IsSingleByte(uint16_t code) {
    return code != 0 && code < 256;
}
// Code 0 stands for an entry without a reading, so it never matches, even when a list holds 0.
bool IsAnyOf(uint16_t code, std::initializer_list<uint16_t> codes) {
    return code != 0 && std::find(codes.begin(), codes.end(), code) != codes.end();
}
bool IsRoundBracket(uint16_t code) {
    return code == '(' || code == ')';
}
// An index outside the line gives false, here and in EntryIsSingleByte, so the rules can ask about
// i - 1 or i + 2 at either end without a bounds check.
bool EntryIsDoubleByte(ChineseLineState* s, int i) {
    return i >= 0 && i < s->charCount && EntryCode(s, i) > 255;
}
bool EntryIsSingleByte(ChineseLineState* s, int i) {
    return i >= 0 && i < s->charCount && IsSingleByte(EntryCode(s, i));
}
// The best code of a merged hypothesis, 0 when it has none.
uint16_t HypCode(ChineseLineState* s, int h) {
    // A refused merge comes back as a negative index and must not reach hyp.at.
    if (h < 0) return 0;
    const cjk::SegmentHypothesis& m = s->hyp.at(h);
    return m.cand.count > 0 ? m.cand.codes[0] : 0;
}

// The quote and vertical-mark cases of MergeComponentPairs; true when
// entries i and i + 1 were merged.
bool MergeMarkPair(ChineseLineState* s, int i) {
    const bool gb = s->simplified != 0;
    const uint16_t x = EntryCode(s, i), y = EntryCode(s, i + 1);
    const int n = s->charCount;
    auto quoteMark = [&](uint16_t c) {
        if (IsAnyOf(c, {'\'', ',', '`'})) return true;
        return gb ? c == N(0xA1AF) : IsAnyOf(c, {N(0xA141), N(0xA1A5), N(0xA1A6)});
    };
    if (quoteMark(x) && quoteMark(y)) {
        // High against the entry before, or else against the entry after.
        auto highAgainst = [&](int mark, int other) {
            // Rows count upward (top is the larger value). The mark is high when its bottom lies
            // above the point 0.4 of the neighbour's height below its top: for a neighbour from 0
            // to 40 (height 41) the bottom must be 24 or more.
            const BoxRect& o = EntryBox(s, other);
            return 10 * EntryBox(s, mark).bottom > 10 * o.top - 4 * HeightOf(o);
        };
        const bool high = (i > 0 && highAgainst(i, i - 1)) || (i + 2 < n && highAgainst(i + 1, i + 2));
        // Both marks must also end within 4 rows of each other. Two marks that fail here return
        // false at once and never reach the vertical cases below.
        if (high && std::abs(EntryBox(s, i).bottom - EntryBox(s, i + 1).bottom) <= 4)
            return MergePathEntries(s, i, i + 1, 0) >= 0;
        return false;
    }
    if (!IsVerticalWriting(*s)) return false;
    const int32_t wx = EntryWidth(s, i), h = EntryHeight(s, i);
    if (IsAnyOf(x, {'9', '?'}) && IsAnyOf(y, {'.', ':'})) return MergePathEntries(s, i, i + 1, '?') >= 0;
    // A comma or apostrophe counts as the stroke of '!' only when it is more than three times as
    // wide as high, such as 16 by 5. The letters and digit that look like a bar need no such test.
    if (y == '.' && ((IsAnyOf(x, {'\'', ','}) && 3 * h < wx) || IsAnyOf(x, {'I', '1', 'l'})))
        return MergePathEntries(s, i, i + 1, '!') >= 0;
    const bool dot = x == '.' || (!gb && x == N(0xA440));
    const bool comma = IsAnyOf(y, {'\'', ','}) || (gb ? y == N(0xA1AF) : IsAnyOf(y, {N(0xA1A6), N(0xA141)}));
    if (dot && comma) {
        const int32_t wy = EntryWidth(s, i + 1), hy = EntryHeight(s, i + 1);
        const int32_t span = EntryBox(s, i + 1).right - EntryBox(s, i).left;
        // The second mark may be at most 3 smaller than the dot's height and width, and the pair
        // must span less than 1.2 times charSize: 35 passes for a charSize of 30, 36 does not. The
        // second mark's shape then picks the code: 12 wide and 8 high gives ';', 12 wide and 9
        // high gives ':'.
        if (wy + 3 >= h && wy + 3 >= wx && 12.0 * s->charSize > 10.0 * span)
            return MergePathEntries(s, i, i + 1, hy + 3 < wy ? ';' : ':') >= 0;
    }
    return false;
}

// Entries a and a + 1 are tall thin parts of one character (有 between
// 股 and 公).
bool TallNarrowPair(ChineseLineState* s, int a) {
    if (a < 0 || a + 1 >= s->charCount) return false;
    const int32_t ch = s->cjkHeight;
    // Each part must be higher than two thirds of cjkHeight, so at least 21 when that is 30. This
    // keeps punctuation from passing as half a character.
    if (3 * EntryHeight(s, a) <= 2 * ch || 3 * EntryHeight(s, a + 1) <= 2 * ch) return false;
    const BoxRect u = EntryUnion(s, a, a + 1);
    return 10 * WidthOf(u) < 13 * HeightOf(u);
}

}  // namespace

// One pass from left to right, testing the cases in a fixed order. Most cases end the step once
// their first code matches, whether or not a merge followed, so moving a case changes which later
// ones get a chance. Entries move left after a merge. Where the merge reaches back before i, the
// index is set to the merged entry, so the loop goes on with the entry after it and skips none.
void MergeComponentPairs(ChineseLineState* state) {
    if (state == nullptr || state->charCount < 5) return;
    ChineseLineState* s = state;
    const bool gb = s->simplified != 0;
    const uint16_t bei = gb ? N(0xB1B1) : N(0xA55F);   // 北
    const uint16_t you = gb ? N(0xD3D0) : N(0xA6B3);   // 有
    const uint16_t gu = gb ? N(0xB9C9) : N(0xAAD1);    // 股
    const uint16_t gong = gb ? N(0xB9AB) : N(0xA4BD);  // 公
    for (int i = 0; i + 1 < s->charCount; ++i) {
        const uint16_t x = EntryCode(s, i), y = EntryCode(s, i + 1);
        const int32_t h = EntryHeight(s, i);
        // Only a comma at least half as high as charSize is taken for a stroke; with a charSize of
        // 30 that means 15 rows or more. A smaller one goes on to the cases below as punctuation.
        if (gb && x == ',' && s->charSize <= 2.0f * h) {
            if (y == N(0xB4A8) || y == 't') MergePathEntries(s, i, i + 1, 0);
            continue;
        }
        bool paired = false;
        for (const ComponentPair& p : kComponentPairs) {
            // The table holds national codes while charPath readings are engine codes, so each
            // column passes through N before the comparison.
            if ((p.simplified != 0) != gb || y != N(p.second)) continue;
            if (x != N(p.first) && !(p.firstOther != 0 && x == N(p.firstOther))) continue;
            MergePathEntries(s, i, i + 1, N(p.result));
            paired = true;
            break;
        }
        if (paired) continue;
        if (IsAnyOf(x, {'J', 'j', '|'}) && IsAnyOf(y, {'k', 't'})) {
            const int16_t m = MergeCharacterEntries(s, i, i + 1, 0);
            // The pair becomes 北 when the joined shape itself reads so, or when neither outer
            // neighbour is a single-byte reading. Inside Latin text, "jk" or "jt" therefore stays
            // as it is unless the shape speaks for 北.
            if (m >= 0 && (HypCode(s, m) == bei || (!EntryIsSingleByte(s, i - 1) && !EntryIsSingleByte(s, i + 2))))
                MergePathEntries(s, i, i + 1, bei);
            continue;
        }
        if (!gb && x == N(0xAAEA) && i > 0) {  // 虎 with its narrow left part apart
            const int32_t wp = EntryWidth(s, i - 1), hp = EntryHeight(s, i - 1);
            // The left part must be narrower than 10/12 of its height, and both together less than
            // 1.2 times the height of the right part, so a full character standing before is not
            // swallowed.
            if (12 * wp < 10 * hp && 10 * (EntryBox(s, i).right - EntryBox(s, i - 1).left) < 12 * h &&
                MergePathEntries(s, i - 1, i, 0) >= 0)
                --i;
            continue;
        }
        const bool taiShe = gb ? IsAnyOf(x, {N(0xCCA8), N(0xC9E0)}) : IsAnyOf(x, {N(0xA578), N(0xA6DE)});
        if (taiShe && i > 1) {
            // Three entries become one here: a comma, a bar-like reading and the character at i.
            // The merged entry lands at i - 2.
            if (EntryCode(s, i - 2) == ',' && IsAnyOf(EntryCode(s, i - 1), {'1', 'I', 'l'}) &&
                MergePathEntries(s, i - 2, i, 0) >= 0)
                i -= 2;
            continue;
        }
        if (x == you) {
            // `at` follows 有 itself, which moves one place left when the pair before it merges.
            // With 股 at 2 and 有 at 5, merging 3 and 4 puts 有 at 4, and 公 is then looked for at 7.
            int at = i;
            if (i >= 3 && EntryCode(s, i - 3) == gu && TallNarrowPair(s, i - 2) &&
                MergePathEntries(s, i - 2, i - 1, 0) >= 0)
                at = i - 1;
            if (at + 3 < s->charCount && EntryCode(s, at + 3) == gong && TallNarrowPair(s, at + 1))
                MergePathEntries(s, at + 1, at + 2, 0);
            i = at;
            continue;
        }
        if (x == '\\' && i > 1) {
            const int32_t hp = EntryHeight(s, i - 1);
            // The shape wanted is a thin tall middle stroke with a low stroke on each side, both
            // under two thirds of its height: for a middle of 30 rows, less than 15 wide and with
            // sides below 20.
            const bool thinMiddle = 2 * EntryWidth(s, i - 1) < hp;
            if (thinMiddle && 15 * h < 10 * hp && 15 * EntryHeight(s, i - 2) < 10 * hp &&
                MergePathEntries(s, i - 2, i, 0) >= 0)
                i -= 2;
            continue;
        }
        // Double-byte readings are required on both sides, so a hyphen or full stop before a Latin
        // word is left alone.
        if (IsAnyOf(x, {'-', '.'}) && IsAnyOf(y, {'F', 'L', 'f'}) && EntryIsDoubleByte(s, i - 1) &&
            EntryIsDoubleByte(s, i + 2)) {
            const int16_t m = MergePathEntries(s, i, i + 1, 0);
            // Only the Big5 set has a code inserted, chosen by the letter; on the GB set the
            // merged reading stands.
            if (m >= 0 && !gb) InsertCandidateCode(&s->hyp.at(m).cand, y == 'L' ? N(0xA457) : N(0xA455), 0);
            continue;
        }
        if (MergeMarkPair(s, i)) continue;
        if (IsAnyOf(x, {'V', 'v'}) && IsAnyOf(y, {'V', 'v'})) MergePathEntries(s, i, i + 1, 'w');
    }
}

void MergeDashRuns(ChineseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr || state->flow != 0 || state->rotation != 0) return;
    ChineseLineState* s = state;
    // A piece may be half the typical height but at most 10 rows: typical 16 gives 8, typical 30
    // gives 10.
    const int32_t flat = std::min(static_cast<int32_t>(s->heightStat.typical * 0.5f), 10);
    // The widest a run may grow. A charSize of 30 and a cjkWidth of 28 give max(39, 31) = 39.
    const int32_t reach = std::max(static_cast<int32_t>(s->charSize * 13.0f / 10.0f), s->cjkWidth + 3);
    const BoxRect& line = s->lineNode->box;
    const int32_t centre2 = line.top + line.bottom;  // twice the centre
    auto dashPiece = [&](int i) {
        const BoxRect& b = EntryBox(s, i);
        if (HeightOf(b) > flat) return false;
        const int32_t mid2 = b.top + b.bottom;
        // The piece must lie nearer the line's centre than its bottom edge, which keeps out
        // underscores and full stops. In a line from 0 to 40 its middle must be above 10. Doubled
        // values avoid halving odd sums.
        return std::abs(mid2 - centre2) < std::abs(mid2 - 2 * line.bottom);
    };
    int start = -1;  // the open run's first entry
    BoxRect run{};
    // Closes the run start..end: the entry to go on from when it became one
    // dash (the one after it), else -1.
    auto close = [&](int end) {
        const int first = start;
        // The run counts as closed whatever follows, so a failed merge cannot leave an old start
        // behind.
        start = -1;
        if (end <= first) return -1;  // a single piece stays
        const int32_t w = WidthOf(run), h = HeightOf(run);
        // The joined box must be at least 1.5 times as wide as high: 9 wide for 6 high.
        if (10 * w < 15 * h) return -1;
        const int16_t m = MergePathEntries(s, first, end, '-');
        if (m < 0) return -1;
        const bool besideChinese = EntryIsDoubleByte(s, first - 1) || EntryIsDoubleByte(s, first + 1);
        // A dash as wide as a Chinese character, or one beside a double-byte reading, may be the
        // character 一, so that code is inserted too. Widths up to 15 stay plain dashes.
        if (w > 15 && (std::abs(w - s->cjkWidth) <= 3 || besideChinese))
            InsertCandidateCode(&s->hyp.at(m).cand, s->simplified ? N(0xD2BB) : N(0xA440), 0);
        return first + 1;
    };
    int i = 0;
    while (i < s->charCount) {
        // A run ends at an entry that is no flat piece or that would stretch it past `reach`.
        // After a merge the scan resumes at this same entry, now at first + 1. After a failed one
        // it falls through, and the entry may open a new run.
        if (start >= 0 && (!dashPiece(i) || EntryBox(s, i).right - run.left > reach)) {
            const int next = close(i - 1);
            if (next >= 0) {
                i = next;
                continue;
            }
        }
        if (dashPiece(i)) {
            if (start < 0) {
                start = i;
                run = EntryBox(s, i);
            } else {
                run = EntryUnion(s, start, i);
            }
        }
        ++i;
    }
    // A run still open at the line's end is left alone.
}

// For each narrow entry the rule looks for a span of up to six entries that comes within 4 of the
// character width, then checks gaps, Latin context and height before merging. Only the first such
// span is judged; if it fails, the scan moves to the next entry.
void MergeToCharacterWidth(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0) return;
    ChineseLineState* s = state;
    const int32_t cw = s->cjkWidth;
    for (int i = 0; i + 1 < s->charCount; ++i) {
        if (IsRoundBracket(EntryCode(s, i)) || EntryWidth(s, i) >= cw || EntryWidth(s, i + 1) >= cw) continue;
        const int32_t left = EntryBox(s, i).left;
        auto spanTo = [&](int j) { return EntryBox(s, j).right - left + 1; };
        for (int j = i + 1; j < i + 6 && j < s->charCount; ++j) {
            if (EntryWidth(s, j) >= cw || spanTo(j) > cw + 4) break;
            if (std::abs(cw - spanTo(j)) > 4) continue;
            int end = j;
            const int k = j + 1;
            // One more entry is taken when it brings the span closer. With a cjkWidth of 30, a
            // span of 27 that grows to 31 misses by 1 instead of 3, so the longer one wins.
            if (k < i + 6 && k < s->charCount && EntryWidth(s, k) < cw && spanTo(k) <= cw + 4 &&
                std::abs(cw - spanTo(k)) < std::abs(cw - spanTo(j)))
                end = k;
            const int32_t span = spanTo(end);
            bool close = true;
            // Each gap may be a tenth of the span, rounded: 3 for a span of 30. One wider gap
            // rejects the whole span.
            for (int g = i; g < end; ++g) close = close && GapAfter(s, g) <= (span + 5) / 10;
            // Letters and digits that all read well, beside one more, are a
            // Latin word, not the pieces of a Chinese character.
            auto wellReadAlnum = [&](int g) {
                if (g < 0 || g >= s->charCount) return false;
                const uint16_t c = EntryCode(s, g);
                return (IsAsciiLetter(c) || (c >= '0' && c <= '9')) && IsGoodDistance(EntryDistance(s, g));
            };
            bool latinWord = wellReadAlnum(i - 1) || wellReadAlnum(end + 1);
            for (int g = i; g <= end; ++g) latinWord = latinWord && wellReadAlnum(g);
            if (close && !latinWord && std::abs(HeightOf(EntryUnion(s, i, end)) - s->cjkHeight) <= 4)
                MergePathEntries(s, i, end, 0);
            break;
        }
    }
}

void MergeNarrowAlphanumeric(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0) return;
    ChineseLineState* s = state;
    const int32_t cw = s->cjkWidth, ch = s->cjkHeight;
    // Gaps must stay below this: 3 for narrow characters, 4 for a width of 45.
    const int32_t t = cw < 30 ? 3 : cw / 10;
    auto fits = [&](int a) {
        const BoxRect u = EntryUnion(s, a, a + 1);
        return GapAfter(s, a) < t && std::abs(WidthOf(u) - cw) <= 3 && std::abs(HeightOf(u) - ch) <= 3;
    };
    for (int i = 0; i < s->charCount; ++i) {
        const uint16_t code = EntryCode(s, i);
        if (!IsSingleByte(code) || IsRoundBracket(code)) continue;
        const int32_t w = EntryWidth(s, i), h = EntryHeight(s, i);
        // The entry must fill at most half a character's width and be at least twice as high as
        // wide.
        if (2 * w > cw || h < 2 * w) continue;
        // A single-byte neighbour on either side suggests a word or number, which must not be
        // broken up.
        if (EntryIsSingleByte(s, i - 1) || EntryIsSingleByte(s, i + 1)) continue;
        // The left neighbour is tried first. After that merge the joined entry sits at i - 1, so
        // the index steps back to keep the next entry from being skipped.
        if (i > 0 && fits(i - 1)) {
            if (MergePathEntries(s, i - 1, i, 0) >= 0) --i;
        } else if (i + 1 < s->charCount && fits(i)) {
            MergePathEntries(s, i, i + 1, 0);
        }
    }
}

void MergeSquareLine(ChineseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr || state->charCount < 2) return;
    const BoxRect& line = state->lineNode->box;
    if (12 * HeightOf(line) < 10 * WidthOf(line)) return;
    MergePathEntries(state, 0, state->charCount - 1, 0);  // refused over six boxes
}

// Each run of doubtful entries is taken back to its boxes, cut greedily into groups near the
// character width, checked group by group and written over the old entries. Until the checks have
// passed, charPath is untouched, so a rejected run keeps its old reading.
void RegroupDoubtfulRuns(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0) return;
    ChineseLineState* s = state;
    const int32_t cw = s->cjkWidth, ch = s->cjkHeight;
    const bool gb = s->simplified != 0;
    const bool sideways = s->flow == 0 && (s->rotation == 1 || s->rotation == 3);
    auto material = [&](int i) {
        const uint16_t c = EntryCode(s, i);
        const int32_t w = EntryWidth(s, i), h = EntryHeight(s, i);
        if (c == 0) return false;
        if (c < 256) {
            // '1' is missing from the excluded digits on purpose of the test: like 'I' and 'l' it
            // may be a lone stroke.
            if (IsAnyOf(c, {'(', ')', '"', '0'}) || (c >= '2' && c <= '9')) return false;
            if (IsAsciiLetter(c)) return IsAnyOf(c, {'I', 'J', 'i', 'j', 'l'}) || 15 * w < 10 * h || 2 * h <= ch;
            return true;
        }
        // A double-byte reading already within 3 of the character width needs no regrouping, and a
        // single box wider than that has nothing to divide.
        if (std::abs(w - cw) <= 3 || (EntryBoxes(s, i) == 1 && w > cw)) return false;
        const uint16_t nat = cjk::NationalOfCode(c);
        if (gb ? IsAnyOf(nat, {0xA1B0, 0xA1B1, 0xA1B6, 0xA1B7}) : IsAnyOf(nat, {0xA1A7, 0xA1A8})) return false;
        return !(sideways && IsChineseNumeral(nat, gb));
    };
    // The run must end at the line's edge, a double-byte reading or a round bracket. Beside a
    // digit or Latin letter it is left alone.
    auto boundary = [&](int i) {
        if (i < 0 || i >= s->charCount) return true;
        const uint16_t c = EntryCode(s, i);
        return c > 255 || IsRoundBracket(c);
    };
    constexpr int kMaxGroups = 49;
    struct Group {
        int first, last;
    };
    Group groups[kMaxGroups];
    auto boxLeft = [&](int k) { return s->hyp.at(k).box.left; };
    auto boxRight = [&](int k) { return s->hyp.at(k).box.right; };
    for (int i = 0; i < s->charCount; ++i) {
        if (!material(i)) continue;
        int end = i;
        while (end + 1 < s->charCount && material(end + 1)) ++end;
        const int runFirst = i, runLast = end;
        // Set before the checks, so each `continue` below resumes after the run instead of
        // scanning part of it again.
        i = end;
        if (runLast == runFirst || !boundary(runFirst - 1) || !boundary(runLast + 1)) continue;
        const int firstBox = s->hyp.StartOf(s->charPath[static_cast<size_t>(runFirst)]);
        const int lastBox = s->hyp.LastOf(s->charPath[static_cast<size_t>(runLast)]);
        // Groups of boxes, each ending at the box that brings it closest to
        // the character width (six boxes at most).
        int count = 0;
        int g = firstBox;
        while (g <= lastBox) {
            int best = -1;
            int32_t bestMiss = 0;
            int stop = g;
            for (int b = g; b <= lastBox && b < g + cjk::kMaxSegmentBoxes; ++b) {
                const int32_t width = boxRight(b) - boxLeft(g) + 1;
                // The first box is exempt from the width limit: an over-wide box forms its own
                // group, and the loop still advances.
                if (width > cw + 3 && b > g) break;
                stop = b;
                const int32_t miss = std::abs(width - cw);
                // With cw 30 and widths of 12, 28, 31 and 45 as boxes are added, 28 misses by 2
                // and 31 by 1, and 45 ends the search, so the group closes at the third box. On a
                // tie the shorter group stays.
                if (miss <= 3 && (best < 0 || miss < bestMiss)) {
                    best = b;
                    bestMiss = miss;
                }
            }
            if (count == kMaxGroups) return;  // too many groups: the line stays as it is from here
            groups[count++] = {g, best >= 0 ? best : stop};
            g = (best >= 0 ? best : stop) + 1;
        }
        // The groups are written over the run's own entries, so more groups than entries would
        // overwrite what follows.
        if (count > runLast - runFirst + 1) continue;
        bool pass = true;
        for (int k = 0; k < count && pass; ++k) {
            const BoxRect u = s->hyp.UnionBox(groups[k].first, groups[k].last);
            const int32_t w = WidthOf(u), h = HeightOf(u);
            // A group more than 1.5 times as wide as high is no character: 31 by 20 fails.
            if (15 * h < 10 * w) pass = false;
            if (!pass || groups[k].last != groups[k].first + 1) continue;
            const BoxRect& a = s->hyp.at(groups[k].first).box;
            const BoxRect& b = s->hyp.at(groups[k].last).box;
            const int32_t wa = WidthOf(a), ha = HeightOf(a), wb = WidthOf(b), hb = HeightOf(b);
            // Two narrow uprights with a gap over an eighth of the group's width are separate
            // signs: in a group 32 wide, a gap of 5 fails.
            if (2 * wa < ha && 2 * wb < hb && 8 * (b.left - a.right) > w) pass = false;
            const BoxRect& tall = ha >= hb ? a : b;
            const BoxRect& low = ha >= hb ? b : a;
            const int32_t ht = HeightOf(tall);
            // A low box floating beside a thin upright, clear of both its ends by more than a
            // fifth of its height, looks like a dash next to a stroke. For an upright from 0 to
            // 39, a box from 15 to 22 fails the group.
            if (2 * HeightOf(low) < ht && 2 * WidthOf(tall) < ht && 5 * (tall.top - low.top) > ht &&
                5 * (low.bottom - tall.bottom) > ht)
                pass = false;
        }
        if (!pass) continue;
        auto& path = s->charPath;
        for (int k = 0; k < count; ++k) {
            const int h = s->hyp.IndexOfRange(groups[k].first, groups[k].last);
            uint16_t& st = s->hyp.state(h);
            // A hypothesis in another state has been worked on before and keeps the reading it
            // has; only a fresh one gets its box and is recognised.
            if (st == cjk::kHypUntouched || st == cjk::kHypBoxSet) {
                s->hyp.SetUnionBox(h);
                RecognizeSegment(s, h, static_cast<int32_t>(s->charSize), 0, true);
                st = cjk::kHypChosen;
            }
            path[static_cast<size_t>(runFirst + k)] = static_cast<uint16_t>(h);
        }
        const int removed = (runLast - runFirst + 1) - count;
        // Closes the hole the shorter run leaves; charCount must shrink with it, or stale entries
        // would remain at the end.
        std::copy(path.begin() + runLast + 1, path.begin() + s->charCount, path.begin() + runFirst + count);
        s->charCount = static_cast<uint16_t>(s->charCount - removed);
        i = runFirst + count - 1;
    }
}

// Works on Big5 lines only and stops after the first successful split, so one call repairs at most
// one entry.
void SplitHookMisreadings(ChineseLineState* state) {
    if (state == nullptr || state->simplified) return;
    ChineseLineState* s = state;
    const uint16_t afterBracket[5] = {N(0xA141), N(0xA143), ',', '.', 0};
    const uint16_t afterTurn[5] = {N(0xA141), N(0xA1A6), ',', '\'', 0};
    for (int i = 0; i < s->charCount; ++i) {
        const uint16_t c = EntryCode(s, i);
        if (c == N(0xA463)) {  // 勺: 」 or 'J' with a comma or full stop before it
            if (SplitEntryAtCodeWithNeighbour(s, i, N(0xA176), afterBracket, kTallShapes, 1) ||
                SplitEntryAtCodeWithNeighbour(s, i, 'J', afterBracket, kTallShapes, 1))
                return;
        } else if (c == N(0xA458) && s->flow == 1) {  // 丫 in a column: ︶ and a comma after it
            // Here the mark is looked for after the turned bracket (side 2), and mask 0 admits a
            // box of whatever shape, since a turned bracket is not tall.
            if (SplitEntryAtCodeWithNeighbour(s, i, N(0xA160), afterTurn, 0, 2)) return;
        }
    }
}

}  // namespace engine::chinese
