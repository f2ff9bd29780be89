#include <algorithm>
#include <cstdlib>
#include <new>
#include <vector>

#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_line_rules.h"
#include "modules/japanese/japanese_rule_ops.h"
#include "modules/japanese/japanese_segment.h"

// The line rules that undo wrong merges of the segmentation: a run of narrow
// pieces read as Latin letters in an address, wide merged segments and
// merged numerals of a sideways line, a kanji read from two boxes that are
// two Latin letters. They divide the line again over the boxes concerned
// (the lattice) or split a segment at one of its box boundaries.
namespace engine::japanese {

namespace {

const cjk::SegmentHypothesis& SplitRuleSegAt(const JapaneseLineState& s, int pos) {
    return s.hyp.at(s.charPath[static_cast<size_t>(pos)]);
}

bool SplitRulePathValid(const JapaneseLineState& s) {
    if (s.charCount > s.charPath.size()) return false;
    for (int p = 0; p < s.charCount; ++p)
        if (!s.hyp.Valid(s.charPath[static_cast<size_t>(p)])) return false;
    return true;
}

bool SplitRuleSideways(const JapaneseLineState& s) {
    return s.flow == 0 && (s.rotation == 1 || s.rotation == 3);
}

bool SplitRuleSingleByte(uint16_t code) {
    return code >= 1 && code <= 0xFF;
}

// A single-byte code the lattice's Latin penalty applies to: not a digit,
// a parenthesis or a letter that looks like a digit or a stroke.
bool SplitRuleLatinLetter(uint16_t code) {
    return SplitRuleSingleByte(code) && CodeTypeOf(code) == kTypeSingleByte;
}

// The kanji of addresses: 郡 市 都 府 号 県 町 道 村 番 区.
bool SplitRuleAddressKanji(uint16_t code) {
    static constexpr uint16_t kAddress[11] = {0x8C53, 0x8E73, 0x9373, 0x957B, 0x8D86, 0x8CA7,
                                              0x92AC, 0x93B9, 0x91BA, 0x94D4, 0x8BE6};
    if (code <= 0xFF) return false;
    const uint16_t national = cjk::NationalOfCode(code);
    return std::find(std::begin(kAddress), std::end(kAddress), national) != std::end(kAddress);
}

// The lattice's division of boxes first..last (type mask 512 penalises
// Latin letters) as new path entries in line order; false when it gave
// none or had no memory.
bool SplitRuleLattice(JapaneseLineState* state, int first, int last, uint16_t typeMask, std::vector<uint16_t>* out) {
    if (!LatticeBoxEntries(state, first, last, typeMask, out)) return false;
    for (uint16_t h : *out)
        if (!state->hyp.Valid(h)) return false;
    return true;
}

// Positions from..from + replaced - 1 become `entries`; false (nothing
// changed) when the path would outgrow the line's boxes.
bool SplitRuleReplace(JapaneseLineState* state, int from, int replaced, const std::vector<uint16_t>& entries) {
    const int grown = state->charCount - replaced + static_cast<int>(entries.size());
    if (grown > state->boxCount) return false;
    int count = state->charCount;
    if (!cjk::ReplacePathEntries(&state->charPath, &count, from, replaced, entries)) return false;
    state->charCount = static_cast<uint16_t>(count);
    return true;
}

// Height of the line node's box (0 without one).
int32_t SplitRuleLineHeight(const JapaneseLineState& s) {
    return s.lineNode != nullptr ? SegHeight(s.lineNode->box) : 0;
}

int32_t SplitRuleBoxHeight(const JapaneseLineState& s, int box) {
    return s.boxSizes[static_cast<size_t>(box)].height;
}

}  // namespace

// In an address line (two or more address kanji) a run of narrow pieces in
// the first half read as Latin letters is a kanji or kana cut apart: the
// run is divided again with Latin readings penalised.
void ResegmentAddressLatinRun(JapaneseLineState* state) {
    if (state == nullptr || state->charCount <= 7 || !SplitRulePathValid(*state)) return;
    const int n = state->charCount;
    int latin = 0, firstLatin = -1, address = 0;
    for (int k = 0; k < n; ++k) {
        const uint16_t c = SegCode(SplitRuleSegAt(*state, k));
        if (k < n / 2 && SplitRuleLatinLetter(c)) {
            ++latin;
            if (firstLatin < 0) firstLatin = k;
        }
        if (k == n / 2 && latin == 0) return;
        if (SplitRuleAddressKanji(c)) ++address;
    }
    if (address < 2 || firstLatin < 0) return;
    auto narrow = [&](int p) {
        const BoxRect& b = SplitRuleSegAt(*state, p).box;
        return 4 * SegWidth(b) <= 3 * SegHeight(b);
    };
    int first = firstLatin, last = firstLatin;
    while (last + 1 < n && narrow(last + 1)) ++last;
    while (first - 1 >= 0 && narrow(first - 1)) --first;
    const int runLength = last - first + 1;
    if (runLength < 2) return;
    const int a = state->hyp.StartOf(state->charPath[static_cast<size_t>(first)]);
    const int b = state->hyp.LastOf(state->charPath[static_cast<size_t>(last)]);
    if (state->widthStat.second > state->charSize) state->charSize = state->widthStat.second;
    std::vector<uint16_t> entries;
    if (!SplitRuleLattice(state, a, b, 512, &entries)) return;
    if (static_cast<int>(entries.size()) == runLength) return;
    SplitRuleReplace(state, first, runLength, entries);
}

// On a sideways line a merged segment of at least half the line's height
// that is lower than the kanji (or, wide, wider than them) is divided again.
void ResegmentWideSidewaysSegments(JapaneseLineState* state) {
    if (state == nullptr || !SplitRuleSideways(*state) || state->kanjiWidth == 0 || state->charCount < 5 ||
        !SplitRulePathValid(*state))
        return;
    const int32_t lineHeight = SplitRuleLineHeight(*state);
    const int32_t c = std::max(state->digitHeight, state->latinHeight);
    const int32_t heightLimit = c != 0 ? (c + state->kanjiHeight) / 2 : state->kanjiHeight - 5;
    const int32_t widthLimit = state->kanjiWidth + 5;
    const uint16_t kHeart = Sjis(0x9053);  // 心
    for (int i = 0; i < state->charCount; ++i) {
        const int seg = state->charPath[static_cast<size_t>(i)];
        const cjk::SegmentHypothesis& rec = state->hyp.at(seg);
        const int boxes = state->hyp.LengthOf(seg);
        const uint16_t code = SegCode(rec);
        const int32_t w = SegWidth(rec.box), h = SegHeight(rec.box);
        if (boxes < 2 || code == 'm' || code == 'n' || 2 * h < lineHeight || 10 * h > 15 * w) continue;
        if (w < 2 * h && (code == kHeart || (boxes > 2 && code <= 0xFF))) continue;
        if (!(h <= heightLimit || w >= widthLimit)) continue;
        std::vector<uint16_t> entries;
        if (!SplitRuleLattice(state, state->hyp.StartOf(seg), state->hyp.LastOf(seg), 0, &entries)) continue;
        if (entries.size() > 1) SplitRuleReplace(state, i, 1, entries);
    }
}

// A kanji read from two boxes of about the same height that the lattice
// divides into Latin letters read confidently is those letters.
void SplitTwoBoxKanjiIntoLatin(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth == 0 || state->charCount < 5 || !SplitRulePathValid(*state)) return;
    const int32_t lineHeight = SplitRuleLineHeight(*state);
    const uint16_t kNorth = Sjis(0x966B);  // 北
    for (int i = 0; i < state->charCount; ++i) {
        const int seg = state->charPath[static_cast<size_t>(i)];
        const cjk::SegmentHypothesis& rec = state->hyp.at(seg);
        const uint16_t code = SegCode(rec);
        const int32_t w = SegWidth(rec.box), h = SegHeight(rec.box);
        if (state->hyp.LengthOf(seg) != 2 || code <= 0xFF || code == kNorth || 2 * h < lineHeight || 15 * w < 10 * h)
            continue;
        const int s = state->hyp.StartOf(seg);
        if (std::abs(SplitRuleBoxHeight(*state, s) - SplitRuleBoxHeight(*state, s + 1)) > 4) continue;
        std::vector<uint16_t> entries;
        if (!SplitRuleLattice(state, s, s + 1, 0, &entries) || entries.size() < 2) continue;
        bool letters = true;
        for (uint16_t e : entries) {
            const cjk::SegmentHypothesis& piece = state->hyp.at(e);
            const uint16_t pc = SegCode(piece);
            letters = letters && SplitRuleSingleByte(pc) && pc != '1' && pc != 'I' && pc != 'l' &&
                      SegDistance(piece) <= 2000 && (pc != ',' || 2 * SegHeight(piece.box) <= state->charSize);
        }
        if (letters) SplitRuleReplace(state, i, 1, entries);
    }
}

// On a sideways line two digits or stroke numerals read as one wide
// character: an '8' or 's' of two boxes apart, or a wide segment whose half
// reads as a numeral, is divided.
void SplitWideNumeralsSideways(JapaneseLineState* state) {
    if (state == nullptr || !SplitRuleSideways(*state) || !SplitRulePathValid(*state)) return;
    static constexpr uint16_t kWhole[8] = {0x8B67, 0x9569, 0x837E, 0x8D86, 0x8D87, 0x81A7, 0x91E4, 0x89EF};
    cjk::HypothesisStore& hyp = state->hyp;
    const uint16_t kOne = Sjis(0x88EA);  // 一
    for (int k = 0; k < state->charCount; ++k) {
        const int seg = state->charPath[static_cast<size_t>(k)];
        const int s = hyp.StartOf(seg), e = hyp.LastOf(seg);
        if (e <= s) continue;
        const cjk::SegmentHypothesis& rec = hyp.at(seg);
        const uint16_t code = SegCode(rec);
        if ((code == '8' || code == 's') && e == s + 1 && state->boxGaps[static_cast<size_t>(s)] > 0) {
            if (SplitRuleReplace(state, k, 1, {static_cast<uint16_t>(s), static_cast<uint16_t>(s + 1)})) {
                MakeMergedSegment(state, k, k, 0);
                MakeMergedSegment(state, k + 1, k + 1, 0);
            }
            continue;
        }
        if (state->kanjiWidth >= state->kanjiHeight + 3) continue;
        const int32_t w = SegWidth(rec.box), h = SegHeight(rec.box);
        const uint16_t national = code > 0xFF ? cjk::NationalOfCode(code) : 0;
        if (std::find(std::begin(kWhole), std::end(kWhole), national) != std::end(kWhole) || h >= w ||
            IsNumeralLikeCode(code))
            continue;
        // The second half starts at the first box reaching past half the width.
        int cut = s + 1;
        if (e > s + 1) {
            const int32_t left = hyp.at(s).box.left;
            while (cut <= e && hyp.at(cut).box.right - left <= w / 2) ++cut;
            if (cut > e) continue;
        }
        if (state->boxGaps[static_cast<size_t>(cut - 1)] < 2) continue;
        const int halves[2] = {hyp.IndexOfRange(s, cut - 1), hyp.IndexOfRange(cut, e)};
        if (halves[0] < 0 || halves[1] < 0) continue;
        for (int half : halves) {
            const uint16_t st = hyp.state(half);
            if (st != cjk::kHypRecognised && st != cjk::kHypChosen) {
                cjk::SegmentHypothesis spanned;
                if (SpanHypothesisBox(*state, hyp.StartOf(half), hyp.LastOf(half), &spanned) == 0) continue;
                hyp.at(half).box = spanned.box;
                hyp.at(half).value = spanned.value;
                RecognizeIfNeeded(state, half, cjk::kHypChosen);
            }
            CheckNumeralAlternative(state, half);
        }
        auto numeral = [&](int half) {
            const uint16_t c = SegCode(hyp.at(half));
            return IsNumeralLikeCode(c) && SegDistance(hyp.at(half)) <= 1999 && c != kOne;
        };
        if (numeral(halves[0]) || numeral(halves[1]))
            SplitRuleReplace(state, k, 1, {static_cast<uint16_t>(halves[0]), static_cast<uint16_t>(halves[1])});
    }
}

// On a sideways line the strokes of 五, 三, ニ and 二 stand upright like
// separate bars; a segment read as one of them that is really several bars
// (by the count and heights of its tall boxes and its neighbours) is split
// into its boxes.
void SplitStrokeNumeralsSideways(JapaneseLineState* state) {
    if (state == nullptr || !SplitRuleSideways(*state) || !SplitRulePathValid(*state)) return;
    const uint16_t kFive = Sjis(0x8CDC), kThree = Sjis(0x8E4F), kNiKata = Sjis(0x836A), kTwo = Sjis(0x93F1);
    const uint16_t kOne = Sjis(0x88EA);
    const bool r1 = state->rotation == 1;
    for (int i = 0; i < state->charCount; ++i) {
        const int seg = state->charPath[static_cast<size_t>(i)];
        const int s = state->hyp.StartOf(seg), e = state->hyp.LastOf(seg);
        if (e <= s) continue;
        const uint16_t code = SegCode(state->hyp.at(seg));
        auto H = [&](int j) { return SplitRuleBoxHeight(*state, j); };
        auto gapAfter = [&](int j) { return static_cast<int32_t>(state->boxGaps[static_cast<size_t>(j)]); };
        int tall = 0;
        for (int j = s; j <= e; ++j) tall += H(j) > 10 ? 1 : 0;
        bool split = false;
        if (code == kFive) {
            split = tall >= 4;
        } else if (code == kThree) {
            if (tall >= 4) {
                split = true;
            } else if (tall == 2) {
                split = r1 ? !(H(s) + 2 < H(e)) : !(H(e) + 2 < H(s));
            } else {
                const int32_t a = r1 ? H(s) : H(e), b = r1 ? H(e) : H(s);
                if (!(a < b + 2 && H(s + 1) + 2 < b)) {
                    split = true;
                } else if (a + 2 < b) {
                    split = false;
                } else {
                    const int n = r1 ? i - 1 : i + 1;
                    bool dashBeside = false;
                    if (n >= 0 && n < state->charCount) {
                        const cjk::SegmentHypothesis& nb = SplitRuleSegAt(*state, n);
                        const uint16_t nc = SegCode(nb);
                        dashBeside =
                            (nc == '-' || nc == kOne) && SegHeight(nb.box) + 2 < SegHeight(state->hyp.at(seg).box);
                    }
                    if (dashBeside) {
                        split = true;
                    } else {
                        split = r1 ? !(gapAfter(s) < gapAfter(s + 1) + 3) : !(gapAfter(s + 1) < gapAfter(s) + 3);
                    }
                }
            }
        } else if (code == kNiKata || code == kTwo) {
            const bool separate = tall >= 3 || (r1 ? H(s) + 1 >= H(e) : H(e) + 1 >= H(s));
            const BoxRect& box = state->hyp.at(seg).box;
            split = separate || SegWidth(box) > SegHeight(box);
        }
        if (split) SplitSegmentIntoBoxes(state, i, kSplitAnyReading, 0);
    }
}

// Offered, not run: on a line of few large kanji, narrow pieces adding up
// to at most the kanji width are merged when one reads double-byte and the
// merged segment is about as tall as the kanji.
void MergeLargeKanjiPieces(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth <= 59 || state->charCount > 4 || !SplitRulePathValid(*state)) return;
    const int32_t kw = state->kanjiWidth, kh = state->kanjiHeight;
    for (int i = 0; i < state->charCount; ++i) {
        const BoxRect& bi = SplitRuleSegAt(*state, i).box;
        if (!(3 * SegWidth(bi) < 2 * kw)) continue;
        int last = state->charCount - 1;
        for (int j = i + 1; j < state->charCount; ++j) {
            if (SplitRuleSegAt(*state, j).box.right - bi.left > kw) {
                last = j;
                break;
            }
        }
        if (2 * kw < 3 * SegWidth(SplitRuleSegAt(*state, last).box)) --last;
        if (last <= i) continue;
        bool doubleByte = false;
        for (int p = i; p <= last; ++p) doubleByte = doubleByte || SegCode(SplitRuleSegAt(*state, p)) > 0xFF;
        if (!doubleByte) continue;
        const int merged = MakeMergedSegment(state, i, last, 0);
        if (merged < 0 || !(4 * SegHeight(state->hyp.at(merged).box) > 3 * kh)) continue;
        MergePathPositions(state, i, last, SegCode(state->hyp.at(merged)));
    }
}

// Offered, not run: a merged double-byte segment between single-byte
// neighbours is divided into its boxes when one of them reads confidently.
void SplitIsolatedKanjiSegments(JapaneseLineState* state) {
    if (state == nullptr || !SplitRulePathValid(*state)) return;
    for (int i = 0; i < state->charCount; ++i) {
        const int seg = state->charPath[static_cast<size_t>(i)];
        if (state->hyp.LengthOf(seg) < 2 || SegCode(state->hyp.at(seg)) <= 0xFF) continue;
        if (i > 0 && !SplitRuleSingleByte(SegCode(SplitRuleSegAt(*state, i - 1)))) continue;
        if (i + 1 < state->charCount && !SplitRuleSingleByte(SegCode(SplitRuleSegAt(*state, i + 1)))) continue;
        if (SplitSegmentIntoBoxes(state, i, 0, 0) != 0) ++i;
    }
}

}  // namespace engine::japanese
