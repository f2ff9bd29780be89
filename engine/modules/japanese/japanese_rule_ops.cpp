/*
 * Edits the character path of a line and measures the typical sizes of its characters. Merge and
 * split both work on indices into the hypothesis store: they read a run of boxes that has no
 * reading yet, then overwrite a stretch of charPath and adjust charCount. A reading stays with its
 * hypothesis, so a later edit that reaches the same run finds it again. The size estimate walks
 * the finished path, sorts confident readings into lists by kind of character and writes the
 * typical values into the line state.
 */
#include "modules/japanese/japanese_rule_ops.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_segment.h"

namespace engine::japanese {

namespace {

const uint16_t kEllipsis = Sjis(0x8163);  // …
const uint16_t kRo = Sjis(0x838D);        // ロ

// Checks the position against both charCount and the vector, then the stored index, so callers can
// index charPath and the store without further tests.
bool ValidPosition(const JapaneseLineState& s, int pos) {
    return pos >= 0 && pos < s.charCount && pos < static_cast<int>(s.charPath.size()) &&
           s.hyp.Valid(s.charPath[static_cast<size_t>(pos)]);
}

int32_t Trunc(double v) {
    return static_cast<int32_t>(v);
}

// Height classes of the Latin letters: 2 x-height, 8 ascender or
// descender, 4 't', 16 'g', 32 'j' and 'Q', 0 the rest.
int LetterHeightClass(uint16_t code) {
    static constexpr uint8_t kLower[26] = {2, 8, 0, 8, 2, 8, 16, 8, 0, 32, 8, 0, 2,
                                           2, 0, 8, 8, 2, 0, 4,  0, 0, 0,  0, 8, 0};
    static constexpr uint8_t kUpper[26] = {8, 8, 0, 8,  8, 8, 8, 8, 0, 8, 8, 0, 8,
                                           8, 0, 8, 32, 8, 0, 8, 0, 0, 0, 0, 8, 0};
    if (code >= 'a' && code <= 'z') return kLower[code - 'a'];
    if (code >= 'A' && code <= 'Z') return kUpper[code - 'A'];
    return -1;
}

}  // namespace

void RecognizeIfNeeded(JapaneseLineState* state, int h, uint16_t newState) {
    if (state == nullptr || !state->hyp.Valid(h)) return;
    const uint16_t st = state->hyp.state(h);
    // A hypothesis that already has a reading keeps its state too: asking for kHypChosen does not
    // promote one that is kHypRecognised.
    if (st == cjk::kHypRecognised || st == cjk::kHypChosen) return;
    RecognizeSegment(state, h, Trunc(state->charSize), 0, true);
    state->hyp.state(h) = newState;
}

int MakeMergedSegment(JapaneseLineState* state, int firstPos, int lastPos, uint16_t code) {
    if (state == nullptr || firstPos > lastPos || !ValidPosition(*state, firstPos) || !ValidPosition(*state, lastPos))
        return -1;
    const int s = state->hyp.StartOf(state->charPath[static_cast<size_t>(firstPos)]);
    const int e = state->hyp.LastOf(state->charPath[static_cast<size_t>(lastPos)]);
    // Boxes 3 to 8 make six and pass; boxes 3 to 9 make seven and are refused.
    if (e < s || e - s + 1 > cjk::kMaxSegmentBoxes) return -1;
    const int h = state->hyp.IndexOfRange(s, e);
    if (h < 0) return -1;
    const uint16_t st = state->hyp.state(h);
    if (st != cjk::kHypRecognised && st != cjk::kHypChosen) {
        // The union box has to be set before the reading, because RecognizeSegment cuts the image
        // by the box stored in the record.
        state->hyp.SetUnionBox(h);
        RecognizeIfNeeded(state, h, cjk::kHypChosen);
    }
    if (code != 0) {
        cjk::SegmentHypothesis& rec = state->hyp.at(h);
        InsertCandidateCode(&rec.cand, code, 0);
        if (code == kEllipsis) {
            rec.cand.dist[0] = 1000;
            rec.score = 1000;
        }
    }
    return h;
}

int MergePathPositions(JapaneseLineState* state, int firstPos, int lastPos, uint16_t code) {
    const int h = MakeMergedSegment(state, firstPos, lastPos, code);
    if (h < 0) return -1;
    const int removed = lastPos - firstPos;
    auto& path = state->charPath;
    path[static_cast<size_t>(firstPos)] = static_cast<uint16_t>(h);
    // Closes the hole behind the merged entry. Merging positions 2 to 4 of 10 moves entries 5 to 9
    // down to 3 to 7 and leaves charCount at 8.
    std::copy(path.begin() + lastPos + 1, path.begin() + state->charCount, path.begin() + firstPos + 1);
    state->charCount = static_cast<uint16_t>(state->charCount - removed);
    return h;
}

int SplitSegmentIntoBoxes(JapaneseLineState* state, int pos, uint16_t code, uint16_t shapeMask) {
    if (state == nullptr || !ValidPosition(*state, pos)) return 0;
    const int seg = state->charPath[static_cast<size_t>(pos)];
    const int first = state->hyp.StartOf(seg);
    const int length = state->hyp.LengthOf(seg);
    if (length < 2) return 0;
    // The path never holds more entries than the line has boxes.
    if (state->charCount + length - 1 > static_cast<int>(state->charPath.size())) return 0;
    const bool anyDistance = code == Sjis(0x81DC) || code == Sjis(0x81DD);
    bool found = false;
    // Stops at the first box that passes the test. Boxes read on the way keep their reading and
    // the state kHypChosen even when the division is then refused.
    for (int j = first; j < first + length && !found; ++j) {
        if (shapeMask != 0 && (state->boxShapes[static_cast<size_t>(j)] & shapeMask) == 0) continue;
        RecognizeIfNeeded(state, j, cjk::kHypChosen);
        const cjk::SegmentHypothesis& box = state->hyp.at(j);
        const uint16_t c = SegCode(box);
        const int32_t d = SegDistance(box);
        if (code == kSplitAnyReading) {
            found = true;
        } else if (anyDistance) {
            found = c == code;
        } else if (code == 0) {
            found = d < 2000;
        } else {
            found = c == code && d < 2000;
        }
    }
    if (!found) return 0;
    // The search may have stopped early or skipped boxes by shape, so the remaining ones are read
    // before they enter the path.
    for (int j = first; j < first + length; ++j) RecognizeIfNeeded(state, j, cjk::kHypChosen);
    auto& path = state->charPath;
    // Copies from the back because the ranges overlap to the right. With pos 2, length 3 and
    // charCount 6, entries 3 to 5 move to 5 to 7 and the boxes fill 2 to 4.
    std::copy_backward(path.begin() + pos + 1, path.begin() + state->charCount,
                       path.begin() + state->charCount + length - 1);
    // The first indices of the store are the single boxes themselves, so a box number serves
    // directly as a path entry.
    for (int k = 0; k < length; ++k) path[static_cast<size_t>(pos + k)] = static_cast<uint16_t>(first + k);
    state->charCount = static_cast<uint16_t>(state->charCount + length - 1);
    return 1;
}

// The typical sizes of digits, kanji, kana and Latin letters on the line,
// from the confidently read characters of the path.
void EstimateCharClassSizes(JapaneseLineState* state) {
    if (state == nullptr) return;
    const int n = state->charCount;
    enum { kDigitH, kDigitW, kTallH, kTallW, kShortH, kShortW, kKanjiH, kKanjiW, kMergedH, kMergedW, kKanaH, kKanaW };
    std::vector<int16_t> block;
    try {
        // Twelve lists of n values share one block, list L starting at L * n; no list can outgrow
        // its part, since a path entry is filed at most once. Without memory the sizes in the
        // state stay as they were.
        block.assign(static_cast<size_t>(12) * static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return;
    }
    int counts[12] = {};
    auto file = [&](int hList, int wList, int32_t h, int32_t w) {
        block[static_cast<size_t>(hList * n + counts[hList]++)] = static_cast<int16_t>(h);
        block[static_cast<size_t>(wList * n + counts[wList]++)] = static_cast<int16_t>(w);
    };
    const int32_t minHeight = Trunc((state->charSize + 1.0f) * 0.5f);
    const bool sideways = state->sidewaysLine != 0;
    for (int p = 0; p < n; ++p) {
        const int idx = state->charPath[static_cast<size_t>(p)];
        if (!state->hyp.Valid(idx)) continue;
        const cjk::SegmentHypothesis& seg = state->hyp.at(idx);
        const uint16_t code = SegCode(seg);
        const int32_t h = SegHeight(seg.box);
        const int32_t w = SegWidth(seg.box);
        if (SegDistance(seg) > 1999 || code == '1' || code == 'I' || code == 'l' || code == 0 || h < minHeight)
            continue;
        // Upright, a box 20 wide passes up to 59 high; a sideways line swaps the two limits.
        const bool aspect = sideways ? (w < 3 * h && h < 2 * w) : (h < 3 * w && w < 2 * h);
        if (!aspect) continue;
        if (code < 0x100) {
            // A zero counts as a digit only from 1.5 times as high as wide, such as 30 by 20. A
            // rounder one falls through to the letter classes and matches none.
            if ((code >= '2' && code <= '9') || (code == '0' && 10 * h >= 15 * w)) {
                file(kDigitH, kDigitW, h, w);
            } else {
                const int cls = LetterHeightClass(code);
                if (cls == 8) {
                    file(kTallH, kTallW, h, w);
                } else if (cls == 2 && code >= 'a') {
                    file(kShortH, kShortW, h, w);
                }
            }
        } else if (cjk::NationalOfCode(code) >= 0x889F) {
            // A kanji is about square: a reading much wider than high is two
            // touching characters read as one and would double the width.
            if (10 * w > 13 * h) continue;
            if (state->hyp.LengthOf(idx) == 1) {
                file(kKanjiH, kKanjiW, h, w);
            } else {
                file(kMergedH, kMergedW, h, w);
            }
        } else if (code != kRo) {
            file(kKanaH, kKanaW, h, w);
        }
    }
    auto stat = [&](int list, int noSmallLimit, float* second) {
        float typical = 0.0f, sec = 0.0f;
        SizeStatistics(block.data() + static_cast<size_t>(list) * n, counts[list], &typical, &sec, noSmallLimit);
        if (second != nullptr) *second = sec;
        return typical;
    };
    auto i16 = [](float v) { return static_cast<int16_t>(Trunc(v)); };
    if (counts[kDigitH] > 0) {
        state->digitHeight = i16(stat(kDigitH, 0, nullptr));
        state->digitWidth = i16(stat(kDigitW, 0, nullptr));
    }
    if (counts[kKanaH] > 0) {
        state->kanaHeight = i16(stat(kKanaH, 0, nullptr));
        state->kanaWidth = i16(stat(kKanaW, 0, nullptr));
    }
    if (counts[kKanjiH] > 0) {
        float secondH = 0.0f, secondW = 0.0f;
        const float a = stat(kKanjiH, 1, &secondH);
        const float b = stat(kKanjiW, 0, &secondW);
        state->kanjiHeight = i16(a);
        state->kanjiWidth = i16(b);
        const float c = secondW, d = secondH;
        if (c > 0.0f) {
            // Second sizes within a fifth of each other describe a nearly square character and
            // win: 30 wide and 28 high replace the typical pair. Without a second height, the
            // second width wins when it is closer to the typical height, as 29 is against 15 for a
            // height of 30.
            if (d > 0.0f && 10.0f * std::max(c, d) < 12.0f * std::min(c, d)) {
                state->kanjiHeight = i16(d);
                state->kanjiWidth = i16(c);
            } else if (d <= 0.0f && std::abs(c - a) < std::abs(b - a)) {
                state->kanjiWidth = i16(c);
            }
        }
    }
    if (counts[kMergedH] > 0) {
        const int32_t hm = Trunc(stat(kMergedH, 1, nullptr));
        const int32_t wm = Trunc(stat(kMergedW, 0, nullptr));
        const int32_t kh = state->kanjiHeight, kw = state->kanjiWidth;
        // The tolerance is 15 percent of the width but at least 5: 5 for a width of 33, 6 for 40.
        const int32_t t = 15 * kw <= 499 ? 5 : 15 * kw / 100;
        // Kanji of several boxes can only raise the sizes. They count when no one-box kanji was
        // found, when the one-box size is narrow and theirs is relatively wider (30 by 40 against
        // 38 by 40), or when they are wider by less than the tolerance.
        if (counts[kKanjiH] == 0 || (12 * kw < 10 * kh && hm * kw < kh * wm) || (kw < wm && wm < kw + t)) {
            if (hm > kh) state->kanjiHeight = static_cast<int16_t>(hm);
            if (wm > kw) state->kanjiWidth = static_cast<int16_t>(wm);
        }
    }
    state->kanjiWidth = std::max(state->kanjiWidth, state->kanaWidth);
    state->kanjiHeight = std::max(state->kanjiHeight, state->kanaHeight);
    if (counts[kTallH] > 0) {
        state->latinHeight = i16(stat(kTallH, 0, nullptr));
        state->latinWidth = i16(stat(kTallW, 0, nullptr));
    } else if (counts[kShortH] > 0) {
        const float sh = stat(kShortH, 0, nullptr);
        const float sw = stat(kShortW, 0, nullptr);
        // Without tall letters the size is scaled up from the x-height: 21 gives 27.93, stored as
        // 27. On a sideways line the width takes the scaling.
        state->latinHeight = i16(sideways ? sh : sh * 133.0f / 100.0f);
        state->latinWidth = i16(sideways ? sw * 133.0f / 100.0f : sw);
    }
    // A Latin height below the digit height is rejected, and the width is cleared with it so that
    // the pair stays consistent.
    if (state->latinHeight < state->digitHeight) {
        state->latinHeight = 0;
        state->latinWidth = 0;
    }
}

}  // namespace engine::japanese
