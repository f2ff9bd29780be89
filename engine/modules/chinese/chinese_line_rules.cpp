/*
 * Repairs the recogniser's choice of characters by splitting path entries that swallowed a bracket
 * or several characters and merging entries that are pieces of one. The first charCount elements
 * of charPath are indices of hypotheses in hyp; the rules edit them in place, reuse readings
 * already stored and recognise other box ranges when needed. MeasureCharacterMetrics takes typical
 * sizes from the path, and the rules for oversize merges, stroke runs, specks and narrow pieces do
 * nothing while cjkWidth is 0, so measuring has to precede them. A split or merge shifts the later
 * entries, which is why the loops correct their index after a change.
 */
#include "modules/chinese/chinese_line_rules.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "base/chinese_numeral.h"
#include "modules/chinese/chinese_line_rules_detail.h"
#include "modules/chinese/chinese_segment.h"
#include "modules/cjk/cjk_char_class.h"
#include "modules/cjk/cjk_code_maps.h"

namespace engine::chinese {
using namespace rules_detail;
namespace {

// A round glyph cut down the middle looks like a pair of brackets, so entries read this way are
// kept out of the search for hidden brackets.
bool IsZeroLike(uint16_t code) {
    return code == '0' || code == 'O' || code == 'o';
}

// Reads single box k for a split: recognised now unless it already was.
const cjk::SegmentHypothesis& ReadSingleBox(ChineseLineState* s, int k) {
    // A box and its single-box hypothesis share the same index, so k serves for both. Setting the
    // state afterwards makes a second request return the stored reading instead of recognising
    // again.
    uint16_t& st = s->hyp.state(k);
    if (st == cjk::kHypUntouched || st == cjk::kHypBoxSet) {
        s->hyp.SetUnionBox(k);
        RecognizeSegment(s, k, static_cast<int32_t>(s->charSize), 0, true);
        st = cjk::kHypChosen;
    }
    return s->hyp.at(k);
}

bool Reads(const cjk::SegmentHypothesis& h, uint16_t code, int32_t below) {
    return h.cand.count > 0 && h.cand.codes[0] == code && h.cand.dist[0] < below;
}

// Replaces entry `entry` by the single boxes of its hypothesis. The entries
// never outnumber the boxes; a path that would is left as it is.
bool ReplaceBySingles(ChineseLineState* s, int entry) {
    const int h = s->charPath[static_cast<size_t>(entry)];
    const int first = s->hyp.StartOf(h);
    const int last = s->hyp.LastOf(h);
    const int added = last - first;
    if (added <= 0) return false;
    const int count = s->charCount;
    if (count + added > s->boxCount || static_cast<size_t>(count + added) > s->charPath.size()) return false;
    // All boxes are read before the path changes, so the new entries already have their readings
    // when a rule looks at them.
    for (int k = first; k <= last; ++k) ReadSingleBox(s, k);
    auto& path = s->charPath;
    // The ranges overlap and move right, so the copy runs from the end. If entry 3 of 10 covers
    // boxes 5 to 7, entries 4 to 9 move to 6 to 11 and entries 3 to 5 become 5, 6 and 7.
    std::copy_backward(path.begin() + entry + 1, path.begin() + count, path.begin() + count + added);
    for (int k = first; k <= last; ++k) path[static_cast<size_t>(entry + k - first)] = static_cast<uint16_t>(k);
    s->charCount = static_cast<uint16_t>(count + added);
    return true;
}

int FindSplitBox(ChineseLineState* s, int entry, uint16_t code, uint16_t shapeMask, int32_t below) {
    if (s == nullptr || entry < 0 || entry >= s->charCount) return -1;
    const int h = s->charPath[static_cast<size_t>(entry)];
    for (int k = s->hyp.StartOf(h); k <= s->hyp.LastOf(h); ++k) {
        // The shape test is cheap and comes first, so recognition is spent only on boxes of a
        // wanted shape. A mask of 0 turns the test off.
        if (shapeMask != 0 && (s->boxShapes[static_cast<size_t>(k)] & shapeMask) == 0) continue;
        if (Reads(ReadSingleBox(s, k), code, below)) return k;
    }
    return -1;
}

// The bracket tables: column 0 the round brackets (sideways, their vertical
// forms), the rest 0.
struct BracketTable {
    // open[k] and close[k] belong together, so a column found in one row names the partner in the
    // other.
    uint16_t open[5];
    uint16_t close[5];
};
BracketTable BracketsFor(const ChineseLineState& s) {
    const bool sideways = s.flow == 0 && s.rotation == 1;
    if (sideways && s.simplified)
        return {{N(0xA6E0), N(0xA6E8), N(0xA6E6), 0, 0}, {N(0xA6E1), N(0xA6E9), N(0xA6E7), 0, 0}};
    if (sideways) return {{N(0xA15F), N(0xA177), N(0xA16F), 0, 0}, {N(0xA160), N(0xA178), N(0xA170), 0, 0}};
    if (s.simplified) return {{'(', N(0xA1B8), N(0xA1B6), N(0xA1BA), 0}, {')', N(0xA1B9), N(0xA1B7), N(0xA1BB), 0}};
    return {{'(', N(0xA175), N(0xA16D), N(0xA179), 0}, {')', N(0xA176), N(0xA16E), N(0xA17A), 0}};
}
int ColumnOf(const uint16_t* row, uint16_t code) {
    // 0 fills the unused cells and must not match, or a code of 0 would pass for a bracket.
    if (code == 0) return -1;
    for (int k = 0; k < 5; ++k)
        if (row[k] == code) return k;
    return -1;
}

// Heights and widths of one group of entries.
struct SizeGroup {
    std::vector<int16_t> heights, widths;
    void Add(int32_t h, int32_t w) {
        heights.push_back(static_cast<int16_t>(h));
        widths.push_back(static_cast<int16_t>(w));
    }
    bool empty() const { return heights.empty(); }
    // Typical height and width (no shape exclusions), as integers.
    void Typical(int16_t* height, int16_t* width) const {
        const std::vector<uint16_t> shapes(heights.size(), 0);
        float t = 0.0f, second = 0.0f;
        const int n = static_cast<int>(heights.size());
        SizeStatistics(heights.data(), shapes.data(), n, &t, &second, kSizeHeights);
        *height = static_cast<int16_t>(t);
        SizeStatistics(widths.data(), shapes.data(), n, &t, &second, kSizeWidths);
        *width = static_cast<int16_t>(t);
    }
};

}  // namespace

// The box that reads the code only decides whether to split; the entry is then replaced by all its
// single boxes. On false the path is unchanged, though boxes tried on the way keep their readings.
bool SplitEntryAtCode(ChineseLineState* state, int entry, uint16_t code, uint16_t shapeMask) {
    if (FindSplitBox(state, entry, code, shapeMask, 2000) < 0) return false;
    return ReplaceBySingles(state, entry);
}

// neighbourCodes must point to five codes, with 0 as filler. Only the first box that reads the
// code is tried, and its neighbour, the box before it for side 1 and otherwise the one after, must
// lie in the same entry.
bool SplitEntryAtCodeWithNeighbour(ChineseLineState* state, int entry, uint16_t code, const uint16_t* neighbourCodes,
                                   uint16_t shapeMask, int side) {
    const int k = FindSplitBox(state, entry, code, shapeMask, 2000);
    if (k < 0 || neighbourCodes == nullptr) return false;
    const int h = state->charPath[static_cast<size_t>(entry)];
    const int beside = side == 1 ? k - 1 : k + 1;
    if (beside < state->hyp.StartOf(h) || beside > state->hyp.LastOf(h)) return false;
    const cjk::SegmentHypothesis& n = ReadSingleBox(state, beside);
    if (n.cand.count == 0) return false;
    bool matches = false;
    for (int j = 0; j < 5; ++j) matches = matches || (neighbourCodes[j] != 0 && neighbourCodes[j] == n.cand.codes[0]);
    return matches && ReplaceBySingles(state, entry);
}

// One pass keeps the pending opening bracket in open and openColumn and the last closing one in
// lastClose. A closing bracket without a partner looks back for a two-box entry that hides the
// opening one. An opening bracket still pending at the end is handled after the loop, searching
// from the line's end and accepting three-box entries as well.
void SplitBracketPairs(ChineseLineState* state) {
    if (state == nullptr) return;
    const BracketTable t = BracketsFor(*state);
    int open = -1, openColumn = -1, lastClose = -1;
    auto twoBoxCandidate = [&](int j) { return EntryBoxes(state, j) == 2 && !IsZeroLike(EntryCode(state, j)); };
    int i = 0;
    while (i < state->charCount) {
        const uint16_t x = EntryCode(state, i);
        const int ko = ColumnOf(t.open, x);
        const int kc = ColumnOf(t.close, x);
        if (ko >= 0) {
            // A zero read as two halves: '(' and ')' side by side.
            if (ko == 0 && i + 1 < state->charCount && EntryCode(state, i + 1) == t.close[0] &&
                MergePathEntries(state, i, i + 1, '0') >= 0) {
                ++i;
                continue;
            }
            if (open >= 0 && open < i - 1) {
                // The earlier bracket's partner merged into a character
                // between the two.
                for (int j = i - 1; j > open; --j) {
                    if (twoBoxCandidate(j) && SplitEntryAtCode(state, j, t.close[ko], kTallShapes)) {
                        ++i;  // the bracket moved one entry on
                        break;
                    }
                }
            }
            open = i;
            openColumn = ko;
        } else if (kc >= 0) {
            if (open < 0 || openColumn != kc) {
                bool split = false;
                // Stopping at the last closing bracket keeps the search out of the stretch that
                // bracket already ended.
                for (int j = i - 1; j > lastClose; --j) {
                    if (twoBoxCandidate(j) && SplitEntryAtCode(state, j, t.open[kc], kTallShapes)) {
                        split = true;
                        break;
                    }
                }
                if (split) {
                    // The split moved the closing bracket to i + 1, where it is met again; with
                    // this value it then looks back no further than entry i.
                    lastClose = i - 1;
                    continue;  // position i holds the next piece now
                }
                lastClose = i;
            } else {
                open = -1;
                lastClose = i;
            }
        }
        ++i;
    }
    if (open >= 0 && open + 1 < state->charCount) {
        for (int j = state->charCount - 1; j > open; --j) {
            const int boxes = EntryBoxes(state, j);
            if ((boxes == 2 || boxes == 3) && !IsZeroLike(EntryCode(state, j)) &&
                SplitEntryAtCode(state, j, t.close[openColumn], kTallShapes))
                break;
        }
    }
}

// Sorts the entries with a usable reading into groups by kind and takes a typical size from each.
// A group without entries leaves its sizes as they were, apart from the letter sizes, which can be
// reset at the end.
void MeasureCharacterMetrics(ChineseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr) return;
    const bool sidewaysText = state->flow == 0 && (state->rotation == 1 || state->rotation == 3);
    // Entries below half the line's height or half the expected character size, whichever is less,
    // are treated as marks and not measured.
    const int32_t minHeight =
        std::min<int32_t>(HeightOf(state->lineNode->box) / 2, static_cast<int32_t>(state->charSize / 2));
    SizeGroup cjkSingle, cjkMerged, digits, fullLetters, xLetters;
    try {
        for (int i = 0; i < state->charCount; ++i) {
            if (EntryDistance(state, i) >= 2000) continue;
            const uint16_t code = EntryCode(state, i);
            // These glyphs are thin strokes whose width says little about other letters or digits.
            if (code == '1' || code == 'I' || code == 'l') continue;
            const int32_t w = WidthOf(EntryBox(state, i));
            const int32_t h = HeightOf(EntryBox(state, i));
            if (h < minHeight) continue;
            // Drops boxes too slim or too flat for a whole character: 20 wide and 60 high fails on
            // h >= 3 * w. Text lying on its side swaps the two limits.
            if (!sidewaysText && (h >= 3 * w || w >= 2 * h)) continue;
            if (sidewaysText && (w >= 3 * h || h >= 2 * w)) continue;
            if (code >= 256) {
                (EntryBoxes(state, i) == 1 ? cjkSingle : cjkMerged).Add(h, w);
            } else if ((code >= '2' && code <= '9') || (code == '0' && 10 * h >= 15 * w)) {
                // A '0' counts only when it is at least one and a half times as high as wide; a
                // rounder one could be a letter O.
                digits.Add(h, w);
            } else if (cjk::LatinLetterHeightClass(code) == 8) {
                fullLetters.Add(h, w);
            } else if (cjk::LatinLetterHeightClass(code) == 2) {
                xLetters.Add(h, w);
            }
        }
    } catch (const std::bad_alloc&) {
        return;  // the sizes stay unmeasured; the rules that need them stay idle
    }
    if (!digits.empty()) digits.Typical(&state->digitHeight, &state->digitWidth);
    if (!cjkSingle.empty()) cjkSingle.Typical(&state->cjkHeight, &state->cjkWidth);
    if (!cjkMerged.empty()) {
        int16_t mh = 0, mw = 0;
        cjkMerged.Typical(&mh, &mw);
        const int32_t ch = state->cjkHeight, cw = state->cjkWidth;
        const int32_t margin = cw < 34 ? 5 : cw * 15 / 100;
        // Characters merged from several boxes set the size when there are no single-box ones,
        // when the single ones are narrower than 5/6 of their height and the merged ones
        // relatively wider, or when the merged ones are wider by less than the margin. With cw 40
        // the margin is 6, so merged widths of 41 to 45 win.
        if (cjkSingle.empty() || (12 * cw < 10 * ch && cw * mh < ch * mw) || (cw < mw && mw < cw + margin)) {
            state->cjkHeight = mh;
            state->cjkWidth = mw;
        }
    }
    if (!fullLetters.empty()) {
        fullLetters.Typical(&state->letterHeight, &state->letterWidth);
    } else if (!xLetters.empty()) {
        xLetters.Typical(&state->letterHeight, &state->letterWidth);
        // Only low letters were found, so the full size is estimated at a third more: 30 becomes
        // 39. In a line with rotation 1 the height of a letter runs along the box's width, so the
        // width is scaled instead.
        if (state->flow != 0 || state->rotation != 1) {
            state->letterHeight = static_cast<int16_t>(state->letterHeight * 133 / 100);
        } else {
            state->letterWidth = static_cast<int16_t>(state->letterWidth * 133 / 100);
        }
    }
    // A letter size below the digits' is not believed; 0 tells ResegmentOversizeMerges that it is
    // unknown.
    if (state->letterHeight < state->digitHeight) {
        state->letterHeight = 0;
        state->letterWidth = 0;
    }
}

// Joins a tall, narrow entry to its nearer two-byte neighbour when the pair makes a roughly square
// box, as with the left and right parts of one character read separately. Boxes 14 and 16 wide
// with 2 columns between them and a span of 30 give 32 * 100 / 30 = 106, inside the accepted 81 to
// 119.
void MergeNarrowHalves(ChineseLineState* state) {
    if (state == nullptr) return;
    const bool sideways = state->flow == 0 && state->rotation == 1;
    // Brackets are narrow by nature and would otherwise be pulled into the character beside them.
    auto excluded = [&](uint16_t code) {
        if (sideways) return code == N(0xA15F) || code == N(0xA160) || code == N(0xA1D0) || code == N(0xA6E1);
        return code == '(' || code == ')' || (state->simplified && (code == N(0xA1B6) || code == N(0xA1B7)));
    };
    for (int i = 0; i < state->charCount; ++i) {
        const uint16_t code = EntryCode(state, i);
        if (excluded(code)) continue;
        const int32_t w = WidthOf(EntryBox(state, i));
        const int32_t h = HeightOf(EntryBox(state, i));
        if (3.0 * h < 2.0 * state->charSize || 2 * w >= h) continue;
        const bool hasPrev = i > 0, hasNext = i + 1 < state->charCount;
        const bool prevWide = hasPrev && EntryCode(state, i - 1) > 255;
        const bool nextWide = hasNext && EntryCode(state, i + 1) > 255;
        if (!prevWide && !nextWide) continue;
        // 1000 rules a side out, because its entry is missing, is not a two-byte character or
        // differs by more than 4 in height.
        const int32_t gapPrev =
            prevWide && std::abs(HeightOf(EntryBox(state, i - 1)) - h) <= 4 ? GapAfter(state, i - 1) : 1000;
        const int32_t gapNext =
            nextWide && std::abs(HeightOf(EntryBox(state, i + 1)) - h) <= 4 ? GapAfter(state, i) : 1000;
        int first = -1;
        // Equal gaps do not tell which side the piece belongs to, so neither side is merged.
        if (gapPrev < gapNext && gapPrev <= 4) {
            first = i - 1;
        } else if (gapNext < gapPrev && gapNext <= 4) {
            first = i;
        }
        if (first < 0) continue;
        const BoxRect a = EntryBox(state, first), b = EntryBox(state, first + 1);
        const int32_t unionWidth = std::max(a.right, b.right) - std::min(a.left, b.left) + 1;
        const int32_t unionSpan = std::max(a.top, b.top) - std::min(a.bottom, b.bottom);
        if (unionSpan <= 0) continue;
        const int32_t ratio = unionWidth * 100 / unionSpan;
        if (std::abs(ratio - 100) < 20) {
            // A merge of more than six boxes is refused and changes nothing.
            if (MergePathEntries(state, first, first + 1, 0) >= 0) i = first;
        }
    }
}

// Finds entries of several boxes that are too low or too wide for one Chinese character and has
// their boxes segmented again. Lines of fewer than five entries are left alone.
void ResegmentOversizeMerges(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0 || state->charCount < 5) return;
    const int32_t ch = state->cjkHeight, cw = state->cjkWidth;
    const int32_t other = std::max(state->letterHeight, state->digitHeight);
    // A merge no higher than hT may be Latin letters or digits taken for one character. With ch 40
    // and other 30 the limit is 35; with neither letters nor digits measured it is 5 below the
    // Chinese height.
    const int32_t hT = state->letterHeight == 0 && state->digitHeight == 0 ? ch - 5 : (ch + other) / 2;
    const int32_t wT = cw + 5;
    const uint16_t xin = state->simplified ? N(0xD0C4) : N(0xA4DF);  // 心
    for (int i = 0; i < state->charCount; ++i) {
        const int boxes = EntryBoxes(state, i);
        if (boxes < 2) continue;
        const uint16_t code = EntryCode(state, i);
        if (code == 'm' || code == 'n' || (state->simplified && code == N(0xC3C5))) continue;
        const int32_t w = WidthOf(EntryBox(state, i));
        const int32_t h = HeightOf(EntryBox(state, i));
        if (2 * h < ch || 15 * w < 10 * h) continue;
        // 心 consists of separate strokes and is wide for its height, so it is tried only when at
        // least twice as wide as high. The same holds for single-byte readings made of three or
        // more boxes.
        if (!(w >= 2 * h || (code != xin && (boxes == 2 || code > 255)))) continue;
        if (!(h <= hT || w >= wT)) continue;
        const int hyp = state->charPath[static_cast<size_t>(i)];
        const int first = state->hyp.StartOf(hyp), last = state->hyp.LastOf(hyp);
        uint16_t path[cjk::kMaxSegmentBoxes];
        int16_t count = 0;
        // Fewer than two characters would leave the boxes merged as before, so the entry stays.
        if (ResegmentBoxRange(state, static_cast<int32_t>(state->charSize), path, &count, first, last, 0) < 0 ||
            count < 2)
            continue;
        const int added = count - 1;
        const int n = state->charCount;
        if (n + added > state->boxCount) continue;
        auto& p = state->charPath;
        std::copy_backward(p.begin() + i + 1, p.begin() + n, p.begin() + n + added);
        // The new characters come back last first and are therefore copied in reverse.
        for (int k = 0; k < count; ++k) p[static_cast<size_t>(i + k)] = path[count - 1 - k];
        state->charCount = static_cast<uint16_t>(n + added);
        // Steps over the new entries so that they are not segmented once more.
        i += added;
    }
}

// Recovers 圳, 洲, 州 and 小, whose separate strokes were read as a run of narrow entries.
// MergeCharacterEntries supplies a trial reading of the joined boxes, and MergePathEntries follows
// only when that reading is one of the expected characters.
void MergeStrokeRuns(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0) return;
    const int32_t ch = state->cjkHeight, cw = state->cjkWidth;
    const bool gb = state->simplified != 0;
    const uint16_t zhen = gb ? N(0xDBDA) : N(0xA660);   // 圳
    const uint16_t zhouW = gb ? N(0xD6DE) : N(0xAC77);  // 洲
    const uint16_t zhou = gb ? N(0xD6DD) : N(0xA67B);   // 州
    const uint16_t xiao = gb ? N(0xD0A1) : N(0xA470);   // 小
    auto w = [&](int i) { return WidthOf(EntryBox(state, i)); };
    auto h = [&](int i) { return HeightOf(EntryBox(state, i)); };
    auto narrow = [&](int i) { return 2 * w(i) < h(i); };
    // Starts at 1 because the test for 小 looks at entry i - 1.
    for (int i = 1; i < state->charCount; ++i) {
        if (!narrow(i) || EntryCode(state, i) == ':' || 2 * h(i) <= ch) continue;
        // The run grows while the next entry is narrow or at most two thirds of the Chinese
        // height. It is used only with two or more entries and when the line ends or a two-byte
        // character follows; otherwise the loop jumps past it.
        int last = i;
        while (last + 1 < state->charCount && !(!narrow(last + 1) && 3 * h(last + 1) > 2 * ch)) ++last;
        const bool endsLine = last + 1 == state->charCount;
        if (last - i + 1 < 2 || !(endsLine || EntryCode(state, last + 1) > 255)) {
            i = last;
            continue;
        }
        const uint16_t lastCode = EntryCode(state, last);
        if (h(last) > 3 * w(last) && lastCode != '(' && lastCode != ')') {
            const int32_t right = EntryBox(state, last).right;
            int start = 0;
            // Goes left until the distance to the run's right edge exceeds one character width.
            // The entry that crosses this limit is included when it is at most half a width wide,
            // as a side stroke would be: with cw 40 an entry of 12 joins and one of 36 stays out.
            // If none crosses it, start remains 0, the first entry of the line.
            for (int j = i; j >= 0; --j) {
                if (right - EntryBox(state, j).left > cw) {
                    start = 2 * w(j) > cw ? j + 1 : j;
                    break;
                }
            }
            if (start <= last && last - start + 1 <= 5) {
                const int16_t merged = MergeCharacterEntries(state, start, last, 0);
                if (merged >= 0) {
                    const cjk::SegmentHypothesis& m = state->hyp.at(merged);
                    const uint16_t code = m.cand.count > 0 ? m.cand.codes[0] : 0;
                    if (code != 0 && (code == zhen || code == zhouW || code == zhou) &&
                        MergePathEntries(state, start, last, code) >= 0) {
                        // The merged entry now stands at start, and the loop goes on with the one
                        // after it.
                        i = start;
                        continue;
                    }
                }
            }
        } else if (last == i + 1 && 3 * h(last) < 2 * h(i) && std::abs(h(i - 1) - h(last)) <= 4) {
            // 小 shows as a tall stroke between two low ones of similar height: heights 14, 34 and
            // 15 pass, with 45 < 68 and a difference of 1.
            const int16_t merged = MergeCharacterEntries(state, i - 1, last, 0);
            if (merged >= 0 && state->hyp.at(merged).cand.count > 0 && state->hyp.at(merged).cand.codes[0] == xiao &&
                MergePathEntries(state, i - 1, last, xiao) >= 0) {
                i = i - 1;
                continue;
            }
        }
        i = last;
    }
}

// Gives a stray dot or fragment back to the nearer two-byte neighbour when the gap is at most 3.
// With equal gaps it remains an entry of its own.
void MergeSpecks(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0) return;
    const int32_t ch = state->cjkHeight, cw = state->cjkWidth;
    for (int i = 0; i < state->charCount; ++i) {
        const int32_t w = WidthOf(EntryBox(state, i));
        const int32_t h = HeightOf(EntryBox(state, i));
        // Small means a few pixels outright, or under three tenths of the Chinese size both ways:
        // at most 11 by 11 for characters of 40 by 40.
        if (!((w <= 4 && h < 5) || (10 * w < 3 * cw && 10 * h < 3 * ch))) continue;
        const int32_t gapPrev = i > 0 && EntryCode(state, i - 1) > 255 ? GapAfter(state, i - 1) : 9999;
        const int32_t gapNext = i + 1 < state->charCount && EntryCode(state, i + 1) > 255 ? GapAfter(state, i) : 9999;
        if (gapPrev <= 3 && gapPrev < gapNext) {
            // After a merge to the left the next unvisited entry has moved to i, so the index
            // steps back to avoid missing it.
            if (MergePathEntries(state, i - 1, i, 0) >= 0) --i;
        } else if (gapNext <= 3 && gapNext < gapPrev) {
            MergePathEntries(state, i, i + 1, 0);
        }
    }
}

// Joins a narrow entry with neighbours on one side when the joined box costs less than its pieces
// did on average. The cost is the hypothesis score plus a penalty for an unlikely shape, so a
// lower value is better.
void MergeNarrowPieces(ChineseLineState* state) {
    if (state == nullptr || state->cjkWidth == 0 || state->cjkHeight == 0) return;
    const int32_t ch = state->cjkHeight, cw = state->cjkWidth;
    // The rule judges by squareness, which is no guide when the Chinese size itself is not nearly
    // square: at height 36 a width below 30 ends it here.
    if (12 * cw < 10 * ch || 12 * ch < 10 * cw) return;
    const bool sideways = state->flow == 0 && (state->rotation == 1 || state->rotation == 3);
    const bool gb = state->simplified != 0;
    // In text lying on its side, a dash or a numeral of flat strokes such as 一 stands as a narrow
    // box and must not be taken for a piece.
    auto sidewaysSkip = [&](uint16_t code) {
        return code == '-' || code == (gb ? N(0xA6E1) : N(0xA160)) ||
               (code > 255 && IsChineseNumeral(cjk::NationalOfCode(code), gb));
    };
    auto alnum = [](uint16_t code) {
        return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z') || (code >= 'a' && code <= 'z');
    };
    auto unionBox = [&](int a, int b) {
        BoxRect u = EntryBox(state, a);
        for (int k = a + 1; k <= b; ++k) {
            const BoxRect& x = EntryBox(state, k);
            u.left = std::min(u.left, x.left);
            u.right = std::max(u.right, x.right);
            u.top = std::max(u.top, x.top);
            u.bottom = std::min(u.bottom, x.bottom);
        }
        return u;
    };
    auto narrowBox = [](const BoxRect& b) { return 10 * WidthOf(b) < 12 * HeightOf(b); };
    auto squareness = [](const BoxRect& b) { return std::abs(WidthOf(b) * 100 / HeightOf(b) - 100); };
    for (int i = 0; i < state->charCount; ++i) {
        const uint16_t code = EntryCode(state, i);
        if (sideways && sidewaysSkip(code)) continue;
        const BoxRect& b = EntryBox(state, i);
        const int32_t w = WidthOf(b), h = HeightOf(b);
        const int32_t gapPrev = i > 0 ? GapAfter(state, i - 1) : 9999;
        const int32_t gapNext = i + 1 < state->charCount ? GapAfter(state, i) : 9999;
        // A dot with clear space on both sides is left as a mark of its own.
        if (w <= 4 && h <= 4 && gapPrev >= 4 && gapNext > 3) continue;
        if (12 * w >= 10 * h) continue;
        // A single-byte reading with a score below 2000 is accepted as the narrow letter, digit or
        // sign it claims to be.
        if (code < 256 && EntryHyp(state, i).score < 2000) continue;
        // Each side is extended from i while the joined box stays narrower than 1.2 times its
        // height, and the side that ends nearer to a square is chosen. A union 29 wide and 30 high
        // deviates by 100 - 96 = 4. Equal deviations change nothing, which covers the case of 1000
        // on both sides when no neighbour could be added.
        int left = i, right = i;
        while (left > 0 && narrowBox(unionBox(left - 1, i))) --left;
        while (right + 1 < state->charCount && narrowBox(unionBox(i, right + 1))) ++right;
        const int32_t devLeft = left < i ? squareness(unionBox(left, i)) : 1000;
        const int32_t devRight = right > i ? squareness(unionBox(i, right)) : 1000;
        if (devLeft == devRight) continue;
        const int first = devLeft < devRight ? left : i;
        const int last = devLeft < devRight ? i : right;
        int64_t before = 0;
        int d = 0;
        for (int k = first; k <= last; ++k) {
            const uint16_t c = EntryCode(state, k);
            // These readings add neither cost nor count. If the range holds nothing else, d and
            // before stay 0 and the final comparison fails, so two thin strokes are not merged on
            // this evidence.
            if (c == '1' || c == 'l') continue;
            const BoxRect& e = EntryBox(state, k);
            const int32_t ew = WidthOf(e), eh = HeightOf(e);
            // A piece 10 wide and 30 high is charged 30 * 300 / 10 = 900 on top of its score;
            // letters and digits may be narrow without charge.
            const int32_t penalty = (c < 256 && alnum(c)) ? 0 : (13 * ew < 10 * eh ? eh * 300 / ew : 0);
            before += EntryHyp(state, k).score + penalty;
            ++d;
        }
        const int firstBox = state->hyp.StartOf(state->charPath[static_cast<size_t>(first)]);
        const int lastBox = state->hyp.LastOf(state->charPath[static_cast<size_t>(last)]);
        const int merged = state->hyp.IndexOfRange(firstBox, lastBox);
        if (merged < 0) continue;  // more than six boxes
        // The joined range is recognised only if no earlier step did so. It is marked as
        // recognised, not chosen, because the comparison below may still reject it.
        uint16_t& st = state->hyp.state(merged);
        if (st == cjk::kHypUntouched || st == cjk::kHypBoxSet) {
            state->hyp.SetUnionBox(merged);
            RecognizeSegment(state, merged, static_cast<int32_t>(state->charSize), 0, true);
            st = cjk::kHypRecognised;
        }
        const cjk::SegmentHypothesis& m = state->hyp.at(merged);
        const uint16_t mc = m.cand.count > 0 ? m.cand.codes[0] : 0;
        const int32_t mw = WidthOf(m.box), mh = HeightOf(m.box);
        int32_t penalty = 0;
        if (!(mc < 256 && alnum(mc))) {
            // The joined box is charged when it is more than one and a half times as high as wide,
            // or otherwise when it is wider than 1.2 Chinese character widths.
            if (15 * mw < 10 * mh) {
                penalty = mh * 300 / mw;
            } else if (12 * cw < 10 * mw) {
                penalty = mw * 300 / mh;
            }
        }
        // Multiplying by d compares against the average of the pieces without a division: two
        // pieces costing 1500 and 1300 sum to 2800, so the joined box must cost less than 1400.
        if ((static_cast<int64_t>(penalty) + m.score) * d < before && MergePathEntries(state, first, last, 0) >= 0)
            i = first;
    }
}

}  // namespace engine::chinese
