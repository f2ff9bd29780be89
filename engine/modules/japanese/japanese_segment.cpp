/*
 * Turns the boxes of a line into characters: it measures them, groups neighbours into runs of at
 * most six, reads the runs and picks those that form the character path. The hypothesis store in
 * the line state holds one record per run, whose state word tells whether its box is set, it has
 * been read or it has been chosen. PrepareHypotheses comes first, then ChooseSegmentation fills
 * searchPath and charSize, and RecognizeSegmentationPath turns that into charPath; the search also
 * needs the box sizes, gaps and shapes in the state. The lattice functions divide a range of boxes
 * again and deliver its runs last first, which LatticeBoxEntries reverses.
 */
#include "modules/japanese/japanese_segment.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "base/engine_status.h"
#include "base/image/mono_crop.h"
#include "modules/cjk/cjk_char_image.h"
#include "modules/japanese/japanese_context.h"
#include "modules/japanese/japanese_module.h"

namespace engine::japanese {

namespace {

using cjk::HeightOf;
using cjk::WidthOf;

using cjk::BestCode;
using cjk::BestDistance;

// The float value truncated to an integer.
int32_t Trunc(double v) {
    return static_cast<int32_t>(v);
}

bool InList(const uint16_t* codes, int count, uint16_t code) {
    return std::find(codes, codes + count, code) != codes + count;
}

// Thin marks: read on a piece about as tall as the line, they are more
// likely a stroke of a larger character.
constexpr uint16_t kThinMarks[] = {',', '-', '1', 'I', 'l', Sjis(0x815B), Sjis(0x88EA)};
// The same and '>', passed over when looking for a replacement.
constexpr uint16_t kThinMarksSkipped[] = {',', '-', '1', 'I', 'l', Sjis(0x815B), Sjis(0x88EA), '>'};
// Narrow kana and kanji, and the corner brackets, that carry no width
// penalty: り イ タ ト ド ヒ ミ メ リ レ 号 卜 「 」.
constexpr uint16_t kNarrowCharacters[] = {Sjis(0x82E8), Sjis(0x8343), Sjis(0x835E), Sjis(0x8367), Sjis(0x8368),
                                          Sjis(0x8371), Sjis(0x837E), Sjis(0x8381), Sjis(0x838A), Sjis(0x838C),
                                          Sjis(0x8D86), Sjis(0x966D), Sjis(0x8175), Sjis(0x8176)};
// Marks kept out of the sideways numeral re-check.
constexpr uint16_t kNotNumeralChecked[] = {Sjis(0x81C7), Sjis(0x81CA), Sjis(0x81DC), Sjis(0x81DD)};

// Takes the length from the array type, so a list can grow without a count to keep in step.
template <size_t N>
bool In(const uint16_t (&codes)[N], uint16_t code) {
    return InList(codes, static_cast<int>(N), code);
}

// The cut image of a hypothesis's box (vertical lines turned into the
// image's frame, the cut turned by the rotation); header null on failure.
BITMAPPTR CutHypothesis(const JapaneseLineState& state, const BoxRect& hypothesisBox) {
    // The turn into the image's frame changes the box in place, so it is done on a copy and the
    // stored box keeps the line's coordinates.
    BoxRect box = hypothesisBox;
    if (state.flow == 1 && state.lineImage.header != nullptr) {
        cjk::TransformBoxOrientation(BitmapHeight(&state.lineImage), BitmapWidth(&state.lineImage), &box, 1,
                                     cjk::CjkScript::kJapanese);
    }
    BITMAPPTR cut{};
    if (CropMirrorRotateBitmap(box, static_cast<int16_t>(state.rotation), &cut, state.lineImage) < 0) return {};
    return cut;
}

// Frees the cut on every way out of a scope. It must not be copied, since both copies would free
// the same header.
struct CutOwner {
    BITMAPPTR cut;
    ~CutOwner() { free(cut.header); }
};

// Reads the cut image into image (width, height, pixels) and hands it to the
// scripted reader; false when the box cannot be extracted.
template <typename Read>
bool ReadScripted(BITMAPPTR cut, const BoxRect& cutBox, cjk::CharImage* image, Read&& read) {
    cjk::BitmapRegion region(cut);
    if (!region.ExtractBox(cutBox)) return false;
    image->width = static_cast<uint16_t>(region.width());
    image->height = static_cast<uint16_t>(region.height());
    image->pixels = region.pixels();
    read();
    // The pixels belong to region, which ends with this call, so the image must not keep pointing
    // at them.
    image->pixels = nullptr;
    return true;
}

// Scores the cut of `record` (boxes first..last) against codes into its
// candidate list; the list stays when the cut fails.
void RescoreRecord(JapaneseLineState* state, cjk::SegmentHypothesis* record, int first, int last,
                   const uint16_t* codes) {
    // The record comes by pointer, not by index, so that a caller can score a scratch copy and
    // compare it before changing the stored one. The box range is passed along only for the
    // scripted scorer.
    CutOwner owner{CutHypothesis(*state, record->box)};
    if (owner.cut.header == nullptr) return;
    const int32_t w = BitmapWidth(&owner.cut);
    const int32_t h = BitmapHeight(&owner.cut);
    const BoxRect cutBox{0, static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), 0};
    cjk::CharImage image;
    image.flags = 0xD0;
    image.shape = SegmentShapeWord(w, h, Trunc(state->charSize));
    CandidateList result{};
    bool read = false;
    if (state->codeListScorer != nullptr) {
        read = ReadScripted(owner.cut, cutBox, &image,
                            [&] { state->codeListScorer->ScoreForCodes(image, codes, first, last, &result); });
    } else {
        read = ReadScripted(owner.cut, cutBox, &image,
                            [&] { JapaneseModule::ScoreCharImageForCodes(image, &result, codes); });
    }
    if (read) record->cand = result;
}

}  // namespace

int JapaneseLineState::PrepareHypotheses(const BoxRect* boxes, const int16_t* values) {
    const int status = cjk::PrepareLineHypotheses(boxCount, kMaxLineBoxes, boxes, values, &hyp, &searchPath, &charPath);
    if (status != kStatusOk) return status;
    // The vectors are sized but hold no valid entries yet; zero lengths keep readers out of them
    // until the search has run.
    searchPathLength = 0;
    charCount = 0;
    return kStatusOk;
}

// ---------------------------------------------------------------------------
// Box shapes and size statistics.

uint16_t BoxRelationBit(const BoxRect& b, const BoxRect& n) {
    // Coordinates grow upwards. For a neighbour from bottom 0 to top 39 the quarter is 10: a box
    // is raised with its bottom above 29, lowered with its top below 10, and in the middle when it
    // lies between those bands.
    const int32_t q = HeightOf(n) / 4;
    if (b.bottom > n.top - q) return kRaised;
    if (b.top < n.bottom + q) return kLowered;
    if (b.bottom > n.bottom + q && b.top < n.top - q) return kMiddle;
    return 0;
}

int16_t ClassifyBoxShapes(const LayoutNode* lineNode, int32_t flow, BoxSize* boxSizes, int16_t* boxGaps,
                          uint16_t* boxShapes, SizeStat* widthStat, SizeStat* heightStat, SizeStat* gapStat) {
    if (lineNode == nullptr) return 0;
    int count = 0;
    for (const LayoutNode* n = lineNode->child; n != nullptr; n = n->next) {
        // A line with more boxes than the cap returns here, before the statistics, so the three
        // results keep what the caller put in them.
        if (count >= kBoxCountCap) return static_cast<int16_t>(kBoxCountCap);
        const BoxRect& b = n->box;
        boxSizes[count] = BoxSize{WidthOf(b), HeightOf(b)};
        // Counts the free columns between two boxes: a right edge at 20 and a left edge at 24 give
        // 3, and an overlap gives a negative gap. The last box has no entry.
        if (n->next != nullptr) boxGaps[count] = static_cast<int16_t>(n->next->box.left - b.right - 1);
        uint16_t shape = BoxShapeClass(boxSizes[count].width, boxSizes[count].height);
        // The neighbour compared is the next box when flow is 1 and the previous one otherwise, so
        // one end of the line gets no relation bit.
        const LayoutNode* neighbour = flow == 1 ? n->next : n->prev;
        if (neighbour != nullptr) shape |= BoxRelationBit(b, neighbour->box);
        boxShapes[count] = shape;
        ++count;
    }
    if (count == 0) return 0;
    int16_t values[kBoxCountCap] = {};
    for (int i = 0; i < count; ++i) values[i] = static_cast<int16_t>(boxSizes[i].width);
    SizeStatistics(values, count, &widthStat->typical, &widthStat->second, 0);
    for (int i = 0; i < count; ++i) values[i] = static_cast<int16_t>(boxSizes[i].height);
    SizeStatistics(values, count, &heightStat->typical, &heightStat->second, 0);
    // Gaps of a few pixels are real measurements, so the limit of 5 is switched off for them. A
    // single box passes zero values and gets zero statistics.
    SizeStatistics(boxGaps, count - 1, &gapStat->typical, &gapStat->second, 1);
    return static_cast<int16_t>(count);
}

void SizeStatistics(const int16_t* values, int n, float* typical, float* second, int noSmallLimit) {
    *typical = 0.0f;
    *second = 0.0f;
    if (n <= 0 || values == nullptr) return;
    // Values up to 5 count as small; with noSmallLimit only zero and negative values do.
    const int32_t limit = noSmallLimit == 0 ? 5 : 0;
    int64_t sumLarge = 0, sumSmall = 0;
    int nLarge = 0, nSmall = 0;
    for (int i = 0; i < n; ++i) {
        if (values[i] > limit) {
            sumLarge += values[i];
            ++nLarge;
        } else {
            sumSmall += values[i];
            ++nSmall;
        }
    }
    // The small values weigh against the large ones: their sum is taken
    // off, not only left out.
    const float mean = nLarge >= 1 ? static_cast<float>(sumLarge - sumSmall) / static_cast<float>(nLarge)
                                   : static_cast<float>(sumSmall) / static_cast<float>(nSmall);
    // The truncated mean parts the values into a low and a high group, and a value equal to it
    // goes low. For 10, 10, 10, 30, 30 the mean is 18, so the group means are 10 and 30.
    const int32_t m = Trunc(mean);
    int64_t lowSum = 0, highSum = 0;
    int lowCount = 0, highCount = 0;
    for (int i = 0; i < n; ++i) {
        const int32_t v = values[i];
        if (v > m) {
            highSum += v;
            ++highCount;
        } else if (v > limit) {
            // The small values leave the low group (only those that are in
            // it: a mean pulled below the limit puts some in the high one).
            lowSum += v;
            ++lowCount;
        }
    }
    const float lowMean = lowCount > 0 ? static_cast<float>(lowSum) / static_cast<float>(lowCount) : 0.0f;
    const float highMean = highCount > 0 ? static_cast<float>(highSum) / static_cast<float>(highCount) : 0.0f;
    // With no value above the mean, ref becomes lowMean; the test below then holds and the plain
    // mean is the answer.
    const float ref = highMean != 0.0f ? highMean : lowMean;
    // Groups whose means lie within two thirds of each other, such as 20 and 30, count as one
    // size. Otherwise the larger group gives the typical value: 10, 10, 10, 30, 30 gives typical
    // 10 and second 30, while 10, 10, 30, 30, 30 gives 30 and no second.
    if (15.0f * lowMean >= 10.0f * ref) {
        *typical = mean;
    } else if (highCount > lowCount) {
        *typical = ref;
    } else {
        *typical = lowMean;
        *second = ref;
    }
}

bool BoxesOverlapVertically(const BoxRect& a, const BoxRect& b) {
    // Takes the box with the lower top and asks whether that top reaches the bottom of the other;
    // sharing a single row counts as overlap.
    return a.top <= b.top ? a.top >= b.bottom : b.top >= a.bottom;
}

bool HeightRatioAtLeast3(const BoxRect& a, const BoxRect& b) {
    // The ratio uses edge differences, which are 0 for a box one row high, so such a box is
    // answered before the comparison.
    if (a.top == a.bottom || b.top == b.bottom) return true;
    const int32_t ha = std::abs(a.top - a.bottom), hb = std::abs(b.top - b.bottom);
    return std::max(ha, hb) >= 3 * std::min(ha, hb);
}

bool WidthRatioAtLeast3(const BoxRect& a, const BoxRect& b) {
    if (a.right == a.left || b.right == b.left) return true;
    const int32_t wa = std::abs(a.right - a.left), wb = std::abs(b.right - b.left);
    return std::max(wa, wb) >= 3 * std::min(wa, wb);
}

// ---------------------------------------------------------------------------
// Segment recognition and scoring.

const uint16_t kNumeralLikeCodes[16] = {
    Sjis(0x88EA), Sjis(0x93F1), Sjis(0x8E4F), Sjis(0x8E6C), Sjis(0x8CDC), Sjis(0x985A), Sjis(0x8EB5), Sjis(0x94AA),
    Sjis(0x8BE3), '0',          'o',          'O',          Sjis(0x836A), Sjis(0x836E), Sjis(0x815A), 0};

bool IsNumeralLikeCode(uint16_t code) {
    // Only 15 of the 16 entries are searched: the last is the zero that ends the list for the
    // scorer, which receives no count.
    return code != 0 && InList(kNumeralLikeCodes, 15, code);
}

bool IsDigitLikeCode(uint16_t code) {
    return (code >= '0' && code <= '9') || code == 'I' || code == 'O' || code == 'l' || code == 'o' ||
           code == Sjis(0x815A);
}

bool IsNotThinMark(uint16_t code) {
    return !In(kThinMarks, code);
}

uint16_t SegmentShapeWord(int32_t w, int32_t h, int32_t size) {
    const uint16_t base = cjk::SideShapeBits(w, h);
    // Small means both sides under half the character size, or both under 10 pixels whatever that
    // size is. At size 40 a piece of 18 by 19 is small and one of 18 by 25 is not.
    if ((2 * w < size && 2 * h < size) || (w < 10 && h < 10)) return static_cast<uint16_t>(base | cjk::kShapeSmall);
    return base;
}

int32_t SegmentScore(const JapaneseLineState& state, const BoxRect& box, uint16_t code, int32_t distance, int32_t w,
                     int32_t h) {
    int32_t penalty = 0;
    if (code < 256) {
        int32_t lineH = 0, raise = 0;
        if (state.lineNode != nullptr) {
            lineH = HeightOf(state.lineNode->box);
            raise = 3 * (box.bottom - state.lineNode->box.bottom);
        }
        // Raised means that the bottom edge sits at least two thirds of the line's height above
        // the line's bottom; it is tested on lines without rotation only.
        const bool raised = state.rotation == 0 && state.lineNode != nullptr && raise >= 2 * lineH;
        if (code == '+') {
            penalty = 150;
        } else if (code == '-') {
            // Cancels out a good distance: for any distance up to 2000 the sum is 2100, which the
            // last step turns into a score of 2200.
            if (raised) penalty = std::abs(2000 - distance) + 100;
        } else if (code == '.') {
            if (raised && h <= w + 2) penalty = std::abs(2000 - distance) + 100;
        }
    } else if (!In(kNarrowCharacters, code) && 10 * w < 7 * h) {
        // The narrower the piece, the higher the penalty: 20 wide and 40 high adds 300, so a
        // distance of 1000 scores 1300. A width of zero is taken as 1 to keep the division valid.
        penalty = 150 * h / std::max(w, 1);
    }
    // The penalty is a 16-bit value: held at its largest rather than wrapped
    // round to a bonus.
    penalty = std::min<int32_t>(penalty, std::numeric_limits<int16_t>::max());
    const int32_t score = distance + penalty;
    // Above 2000 the excess counts twice, without a jump at the limit: 2000 stays 2000 and 2200
    // becomes 2400.
    return score > 2000 ? 2 * score - 2000 : score;
}

void RecognizeSegment(JapaneseLineState* state, int hypothesis, int32_t size, uint16_t contextCode, bool scoreIt) {
    if (state == nullptr || !state->hyp.Valid(hypothesis)) return;
    cjk::SegmentHypothesis& hyp = state->hyp.at(hypothesis);
    CutOwner owner{CutHypothesis(*state, hyp.box)};
    // Without a cut the record keeps its former candidates and score.
    if (owner.cut.header == nullptr) return;
    const int32_t w = BitmapWidth(&owner.cut);
    const int32_t h = BitmapHeight(&owner.cut);
    const BoxRect cutBox{0, static_cast<int16_t>(h - 1), static_cast<int16_t>(w - 1), 0};
    cjk::CharImage image;
    image.flags = static_cast<uint16_t>(state->classFlags & 0xFF);
    image.setWord = 0;
    image.optionA = state->variant;
    image.optionB = 0;
    image.optionC = state->imageOption;
    image.optionD = 0;
    // The shape is measured on the turned cut against the size the caller gives, so the same box
    // can be small at one pitch and not at another.
    image.shape = SegmentShapeWord(w, h, size);
    if (state->classifier == nullptr) {
        RecognizeWithContext(cutBox, hyp.value, &hyp.cand, contextCode, owner.cut, &image);
    } else {
        // The stand-in sees the context only where the module's reading
        // would use one.
        const uint16_t context =
            (contextCode != 0 && (image.shape & cjk::kShapeAny) == 0 && IsUsableContextCode(contextCode)) ? contextCode
                                                                                                          : 0;
        const int first = state->hyp.StartOf(hypothesis);
        const int last = state->hyp.LastOf(hypothesis);
        CandidateList result{};
        if (ReadScripted(owner.cut, cutBox, &image,
                         [&] { state->classifier->Classify(image, context, first, last, &result); }))
            hyp.cand = result;
    }
    // Without scoreIt the candidate list is new but the score is still the old one.
    if (!scoreIt) return;
    uint16_t code = BestCode(hyp);
    const int32_t distance = BestDistance(hyp);
    // The mark must be higher than three quarters of the size and wider than five sixths of its
    // own height. At size 40 a piece 30 wide and 32 high qualifies; below size 21 the check is
    // off.
    if (size >= 21 && 4 * h > 3 * size && 10 * h < 12 * w && In(kThinMarks, code)) {
        // A thin mark as tall as the line: the first runner-up that is not
        // one takes its place.
        for (int k = 1; k < hyp.cand.count && k < kMaxCandidates; ++k) {
            if (In(kThinMarksSkipped, hyp.cand.codes[k])) continue;
            code = hyp.cand.codes[k];
            // Moves the runner-up to the front while the first distance stays, which matches the
            // score below: it too combines the new code with the old first distance. If no
            // runner-up qualifies, the mark stays first.
            InsertCandidateCode(&hyp.cand, code, 0);
            break;
        }
    }
    // The score takes the sides of the turned cut, not those of the box, so the narrowness test
    // sees the character as the reader did.
    hyp.score = SegmentScore(*state, hyp.box, code, distance, w, h);
}

void InsertCandidateCode(CandidateList* list, uint16_t code, int position) {
    if (list == nullptr || position < 0 || position >= kMaxCandidates) return;
    const int count = std::min<int>(list->count, kMaxCandidates);
    for (int i = 0; i < count; ++i) {
        if (list->codes[i] != code) continue;
        // A code already at or before the wanted position is left there, so inserting never moves
        // a candidate back.
        if (i <= position) return;
        // Moving C to the front of A, B, C with distances 100, 200, 300 gives C, A, B with 100,
        // 100, 200: the distance at the target position stays in place.
        for (int k = i; k > position; --k) {
            list->codes[k] = list->codes[k - 1];
            list->dist[k] = list->dist[k - 1];
        }
        list->codes[position] = code;
        return;
    }
    // A position past the end is pulled back to the end, so the list gets no hole: with two
    // entries, position 5 becomes 2.
    position = std::min(position, count);
    for (int k = kMaxCandidates - 1; k > position; --k) {
        list->codes[k] = list->codes[k - 1];
        list->aux[k] = list->aux[k - 1];
        list->dist[k] = list->dist[k - 1];
    }
    // The new code takes over the distance of the entry it pushes down. In a full list the last
    // entry drops out.
    list->codes[position] = code;
    list->count = static_cast<uint16_t>(std::min(count + 1, kMaxCandidates));
}

void RescoreWithCodeList(JapaneseLineState* state, int hypothesis, const uint16_t* codes) {
    if (state == nullptr || codes == nullptr || !state->hyp.Valid(hypothesis)) return;
    // Replaces the candidates only; the score and the state of the hypothesis are left alone.
    RescoreRecord(state, &state->hyp.at(hypothesis), state->hyp.StartOf(hypothesis), state->hyp.LastOf(hypothesis),
                  codes);
}

void CheckNumeralAlternative(JapaneseLineState* state, int hypothesis) {
    if (state == nullptr || !state->hyp.Valid(hypothesis)) return;
    cjk::SegmentHypothesis& hyp = state->hyp.at(hypothesis);
    const int32_t w = WidthOf(hyp.box);
    const int32_t h = HeightOf(hyp.box);
    // Looks only at pieces higher than half a character and from two to just under three times as
    // high as wide: for a width of 10, heights 20 to 29.
    if (!(2.0f * h > state->charSize && 2 * w <= h && h < 3 * w)) return;
    cjk::SegmentHypothesis copy = hyp;
    RescoreRecord(state, &copy, state->hyp.StartOf(hypothesis), state->hyp.LastOf(hypothesis), kNumeralLikeCodes);
    if (copy.cand.count == 0 || BestDistance(copy) >= BestDistance(hyp)) return;
    // InsertCandidateCode leaves the old distance in front, so the distances are set by hand: a
    // numeral at 600 beating a reading at 900 gives 600 and then 900.
    const uint16_t oldDistance = hyp.cand.count > 0 ? hyp.cand.dist[0] : 0xFFFF;
    InsertCandidateCode(&hyp.cand, copy.cand.codes[0], 0);
    if (hyp.cand.count > 1) hyp.cand.dist[1] = oldDistance;
    hyp.cand.dist[0] = copy.cand.dist[0];
}

int SpanHypothesisBox(const JapaneseLineState& state, int firstBox, int lastBox, cjk::SegmentHypothesis* out) {
    const int h = state.hyp.IndexOfRange(firstBox, lastBox);
    if (out == nullptr || h < 0) return 0;
    const uint16_t st = state.hyp.state(h);
    // Once a run has been read its own box and value are used. Before that its box may not be set,
    // so the union is worked out from the single boxes and the value comes from the first one.
    if (st == cjk::kHypRecognised || st == cjk::kHypChosen) {
        out->box = state.hyp.at(h).box;
        out->value = state.hyp.at(h).value;
    } else {
        out->box = state.hyp.UnionBox(firstBox, lastBox);
        out->value = state.hyp.at(firstBox).value;
    }
    return 1;
}

// ---------------------------------------------------------------------------
// Segmentation search, pitch choice and path recognition.

int16_t SearchSegmentationPath(JapaneseLineState* state, uint16_t* states, uint16_t* path, float a, float b, float c) {
    const int n = state->boxCount;
    if (n < 1 || n > kMaxLineBoxes || state->hyp.boxCount() != n || states == nullptr || path == nullptr) return 0;
    // The thresholds are 1.3 and 0.7 times the gap c and 0.8 times the width a, rounded to whole
    // pixels. A gap of 4 gives 5 and 3, and a width of 30 gives 24.
    const int32_t gapLarge = Trunc(13.0f * c + 5) / 10;
    const int32_t gapSmall = Trunc(7.0f * c + 5) / 10;
    const int32_t narrow = Trunc(8.0f * a + 5) / 10;
    const int32_t tinyW = Trunc(a / 3);
    const int32_t tinyH = Trunc(b / 3);
    // A run may reach one and a half times the larger of width and height: 48 for 30 by 32.
    const int32_t spanLimit = Trunc(std::max(a, b)) * 3 / 2;
    auto gap = [&](int k) -> int32_t { return state->boxGaps[static_cast<size_t>(k)]; };
    auto w = [&](int k) -> int32_t { return state->boxSizes[static_cast<size_t>(k)].width; };
    auto hgt = [&](int k) -> int32_t { return state->boxSizes[static_cast<size_t>(k)].height; };
    auto box = [&](int k) -> const BoxRect& { return state->hyp.at(k).box; };

    // The first pass decides for each box whether it joins the one before it or opens a new group;
    // the second pass below turns these flags into runs and applies the limits on width and count.
    uint16_t flags[kBoxCountCap] = {};
    uint16_t group = 0;
    auto fresh = [&](uint16_t bits) {
        group = static_cast<uint16_t>((group + 1) & kFlagGroupMask);
        return static_cast<uint16_t>(group | bits);
    };
    const auto joined = [&] { return static_cast<uint16_t>(group | kFlagJoined); };
    for (int j = 1; j < n; ++j) {
        const int32_t g = gap(j - 1);
        const uint16_t shape = state->boxShapes[static_cast<size_t>(j)];
        uint16_t flag;
        // A tiny raised piece joins the box before it whatever the gap, so this test has to come
        // before the gap tests.
        if ((shape & kRaised) != 0 && w(j) < tinyW && hgt(j) < tinyH) {
            flag = joined();
        } else if (g >= gapLarge) {
            flag = fresh(w(j) < narrow ? kFlagWideGap | kFlagNarrow : kFlagWideGap);
        } else if (g < gapSmall) {
            flag = joined();
        } else if (w(j) >= narrow) {
            flag = fresh(0);
        } else if ((flags[j - 1] & kFlagNarrow) == 0) {
            // A narrow box after one not flagged narrow opens a group and carries the flag, which
            // lets a narrow box after it be considered as its other half. Joined boxes carry no
            // such flag.
            flag = fresh(kFlagNarrow);
        } else if (j == n - 1) {
            flag = joined();
        } else if (gap(j) >= gapLarge) {
            // From here both this box and the one before are narrow, and the gap between them is
            // middling. The next gap decides: a wide one leaves this box to its predecessor, a
            // small one gives it to its successor.
            flag = joined();
        } else if (gap(j) < gapSmall) {
            flag = fresh(kFlagNarrow);
        } else if (w(j + 1) >= narrow) {
            flag = joined();
        } else if (gap(j - 1) >= gap(j)) {
            // Between three narrow boxes the nearer neighbour wins, and equal gaps favour the next
            // box.
            flag = fresh(kFlagNarrow);
        } else {
            flag = joined();
        }
        flags[j] = flag;
    }

    const int32_t mark =
        state->lineNode != nullptr && state->lineNode->parent != nullptr ? state->lineNode->parent->mark : 0;
    const bool upright = state->rotation == 0 || state->rotation == 2;
    const int32_t wideMark = upright ? 1001 : 1002;
    const int32_t wideSide = upright ? 20 : 15;
    int count = 0;
    int s = 0, k = 1;
    // open is the union of the boxes in the current run; it becomes the run's box when the run is
    // closed.
    BoxRect open = box(0);
    auto close = [&] {
        // Runs are at most six boxes (k never passes 6), so the index stays
        // inside the store.
        const int h = state->hyp.Index(s, k);
        if (h < 0 || count >= n) return;
        path[count++] = static_cast<uint16_t>(h);
        // Only an untouched run gets its box here, so a run that already has a box or a reading is
        // not disturbed by a second search.
        if (states[h] == cjk::kHypUntouched) {
            state->hyp.at(h).box = open;
            states[h] = cjk::kHypBoxSet;
        }
    };
    for (int i = 1; i < n; ++i) {
        const BoxRect& bi = box(i);
        const int32_t uTop = std::max(open.top, bi.top);
        const int32_t uBottom = std::min(open.bottom, bi.bottom);
        const int32_t span = bi.right - box(s).left;
        bool closeIt = span >= spanLimit || k >= cjk::kMaxSegmentBoxes;
        // Under this mark, two parts that each reach wideSide on their longer side are kept apart
        // when together they are at least twice as wide as high.
        if (!closeIt && mark == wideMark && span >= 2 * (uTop - uBottom) && std::max(w(i), hgt(i)) >= wideSide) {
            const int32_t openSide = std::max(box(i - 1).right - box(s).left + 1, HeightOf(open));
            closeIt = openSide >= wideSide;
        }
        if (!closeIt && (flags[i] & kFlagJoined) == 0) closeIt = true;
        // Looks one box ahead: when the next box also wants to join but would make the run too
        // wide, this box goes with whichever neighbour is nearer. Very tall and raised pieces stay
        // with the run.
        if (!closeIt && i != n - 1 && (flags[i + 1] & kFlagJoined) != 0 &&
            box(i + 1).right - box(s).left >= spanLimit &&
            (state->boxShapes[static_cast<size_t>(i)] & (kShapeVeryTall | kRaised)) == 0 && gap(i) < gap(i - 1))
            closeIt = true;
        if (closeIt) {
            close();
            s = i;
            k = 1;
            open = bi;
        } else {
            ++k;
            open.top = static_cast<int16_t>(uTop);
            open.bottom = static_cast<int16_t>(uBottom);
            open.right = bi.right;
        }
    }
    // The loop closes a run only when another begins, so the last one is still open here.
    close();
    return static_cast<int16_t>(count);
}

namespace {

// Recognises the entries [begin, end) of a path at `size` (those not yet
// recognised) and returns their stretch score.
int64_t ScoreStretch(JapaneseLineState* state, const uint16_t* path, int begin, int end, int32_t size) {
    for (int k = begin; k < end; ++k) {
        const int h = path[k];
        if (!state->hyp.Valid(h)) continue;
        uint16_t& st = state->hyp.state(h);
        // A run that turns up in more than one path is read once, at the size that reached it
        // first; later passes reuse that score.
        if (st == cjk::kHypUntouched || st == cjk::kHypBoxSet) RecognizeSegment(state, h, size, 0, true);
        st = cjk::kHypRecognised;
    }
    return cjk::StretchScore(state->hyp, path, begin, end);
}

}  // namespace

int ChooseSegmentation(JapaneseLineState* state) {
    const int n = state->boxCount;
    if (n < 1 || state->hyp.boxCount() != n || static_cast<int>(state->searchPath.size()) < n) return 1;
    // The choice is driven through two callbacks: the first finds a path for a given width, height
    // and gap, the second reads and scores a stretch of such a path. The chosen path and pitch end
    // up in searchPath, searchPathLength and charSize.
    return cjk::ChooseBetweenPitches(
        state->hyp, n, state->searchPath, &state->searchPathLength, &state->charSize, state->widthStat,
        state->heightStat, state->gapStat,
        [&](uint16_t* states, uint16_t* path, float w, float h, float g) {
            return SearchSegmentationPath(state, states, path, w, h, g);
        },
        [&](const uint16_t* path, int begin, int end, int32_t pitch) {
            return ScoreStretch(state, path, begin, end, pitch);
        });
}

void RecognizeSegmentationPath(JapaneseLineState* state) {
    const int n = state->boxCount;
    if (n < 1 || state->hyp.boxCount() != n || static_cast<int>(state->charPath.size()) < n) return;
    const bool checkNumerals =
        state->flow == 0 && (state->rotation == 1 || state->rotation == 3) && state->searchPathLength > 5;
    uint16_t prev = 0;
    state->labelCharSize = 0;
    state->colonBox = -1;
    const int pathLength = std::min<int>(state->searchPathLength, n);
    for (int k = 0; k < pathLength; ++k) {
        const int h = state->searchPath[static_cast<size_t>(k)];
        if (!state->hyp.Valid(h)) continue;
        cjk::SegmentHypothesis& hyp = state->hyp.at(h);
        // Runs read during the pitch choice keep that reading, which was made without context.
        // Only the others are read here, with the previous character as context if its code is 256
        // or higher.
        if (state->hyp.state(h) != cjk::kHypRecognised)
            RecognizeSegment(state, h, Trunc(state->charSize), prev >= 256 ? prev : 0, true);
        uint16_t c = BestCode(hyp);
        const int32_t w = WidthOf(hyp.box);
        const int32_t ht = HeightOf(hyp.box);
        if (checkNumerals && 2.0f * ht > state->charSize && 2 * w <= ht && ht < 3 * w && !In(kNotNumeralChecked, c)) {
            cjk::SegmentHypothesis copy = hyp;
            RescoreRecord(state, &copy, state->hyp.StartOf(h), state->hyp.LastOf(h), kNumeralLikeCodes);
            if (copy.cand.count > 0 && BestDistance(copy) < BestDistance(hyp)) {
                // Only the code moves to the front. The first distance remains that of the former
                // reading, and it is the one tested just below.
                InsertCandidateCode(&hyp.cand, copy.cand.codes[0], 0);
                c = copy.cand.codes[0];
            }
        }
        // A doubtful character, at distance 2000 or more, is not passed on as context for the next
        // one.
        prev = BestDistance(hyp) < 2000 ? c : 0;
        // The first colon ends a label. The largest side among the double-byte characters before
        // it becomes the label size, leaving out sides of twice charSize or more: at size 30,
        // sides of 28, 31 and 70 give 31.
        if (c == ':' && state->colonBox == -1) {
            state->colonBox = static_cast<int16_t>(state->hyp.StartOf(h));
            int32_t largest = 0;
            for (int e = 0; e < k; ++e) {
                const int before = state->searchPath[static_cast<size_t>(e)];
                if (!state->hyp.Valid(before)) continue;
                const cjk::SegmentHypothesis& r = state->hyp.at(before);
                const int32_t side = std::max(WidthOf(r.box), HeightOf(r.box));
                if (BestCode(r) > 255 && side < 2.0f * state->charSize) largest = std::max(largest, side);
            }
            state->labelCharSize = static_cast<int16_t>(largest);
        }
        state->hyp.state(h) = cjk::kHypChosen;
    }
    // Collects the path from the states, not from searchPath, so it comes out in box order. At
    // most one run is taken per starting box, the shortest first, which keeps the count within the
    // number of boxes.
    int count = 0;
    for (int j = 0; j < n; ++j) {
        for (int length = 1; length <= cjk::kMaxSegmentBoxes; ++length) {
            const int h = state->hyp.Index(j, length);
            if (h >= 0 && state->hyp.state(h) == cjk::kHypChosen) {
                state->charPath[static_cast<size_t>(count++)] = static_cast<uint16_t>(h);
                break;
            }
        }
    }
    state->charCount = static_cast<uint16_t>(count);
}

// ---------------------------------------------------------------------------
// The lattice.

uint16_t CodeTypeOf(uint16_t code) {
    // The lowest bit exempts a code from the surcharge in SegmentBoxRange. With a mask of
    // kTypeDigit, '5' is charged and '1' is not; code 0 has no type bits and is not charged
    // either.
    if (code == 0) return 0;
    if (code >= 256) return (code == Sjis(0x8D86) || code == Sjis(0x94D4)) ? 0x101 : kTypeDoubleByte;
    if (code == '0' || code == '1') return kTypeDigit | 1;
    if (code >= '2' && code <= '9') return kTypeDigit;
    switch (code) {
        case '(':
        case ')':
        case 'O':
        case 'Q':
        case 'i':
        case 'l':
        case 'o': return kTypeSingleByte | 1;
        default: return kTypeSingleByte;
    }
}

namespace {

// Solves the lattice over the costs of boxes firstBox..lastBox and writes the
// runs' hypotheses (last first); the best total or -1.
int32_t SolveRange(JapaneseLineState* state, const std::vector<int64_t>& costs, uint16_t* path, int16_t* count,
                   int firstBox, int lastBox, bool recognise, int32_t size) {
    std::vector<cjk::LatticeRun> runs;
    const int64_t best = cjk::SolveSegmentLattice(lastBox - firstBox + 1, costs.data(), &runs);
    if (best < 0) return -1;
    cjk::HypothesisStore& hyp = state->hyp;
    int written = 0;
    for (const cjk::LatticeRun& run : runs) {
        // The solver counts from the start of the range, so firstBox is added back before the run
        // is looked up in the store.
        const int h = hyp.Index(firstBox + run.start, run.length);
        if (h < 0 || written > lastBox - firstBox) continue;
        // With recognise set, a chosen run that was not read while the costs were built is read
        // now. Without it the path may hold runs that have no reading yet.
        if (recognise && (hyp.state(h) == cjk::kHypUntouched || hyp.state(h) == cjk::kHypBoxSet)) {
            hyp.SetUnionBox(h);
            RecognizeSegment(state, h, size, 0, true);
            hyp.state(h) = cjk::kHypRecognised;
        }
        path[written++] = static_cast<uint16_t>(h);
    }
    *count = static_cast<int16_t>(written);
    // The total is 64 bits wide and is held at the largest 32-bit value, so it cannot wrap to a
    // negative number and look like a failure.
    return static_cast<int32_t>(std::min<int64_t>(best, std::numeric_limits<int32_t>::max()));
}

bool GoodRange(const JapaneseLineState* state, const uint16_t* path, const int16_t* count, int firstBox, int lastBox) {
    return state != nullptr && path != nullptr && count != nullptr && firstBox >= 0 && lastBox >= firstBox &&
           lastBox < state->boxCount && state->hyp.boxCount() == state->boxCount;
}

// Sizes costs to the lattice of boxes firstBox..lastBox, every run
// impossible; false when there is no memory.
bool MakeLatticeCosts(std::vector<int64_t>* costs, int firstBox, int lastBox) {
    try {
        // Starting every run as impossible keeps the solver away from runs that would reach past
        // lastBox, whose cells are not filled in.
        costs->assign(static_cast<size_t>(lastBox - firstBox + 1) * cjk::kMaxSegmentBoxes, cjk::kLatticeImpossible);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace

int32_t SegmentBoxRange(JapaneseLineState* state, int32_t size, uint16_t* path, int16_t* count, int firstBox,
                        int lastBox, uint16_t typeMask) {
    std::vector<int64_t> costs;
    if (!GoodRange(state, path, count, firstBox, lastBox) || !MakeLatticeCosts(&costs, firstBox, lastBox)) return -1;
    cjk::HypothesisStore& hyp = state->hyp;
    const int32_t spanLimit = size * 3 / 2;
    for (int s = firstBox; s <= lastBox; ++s) {
        // Runs starting at s are read first, because the loop below turns their stored scores into
        // costs.
        cjk::ReadRunsFrom(hyp, s, lastBox, spanLimit, [&](int h) { RecognizeSegment(state, h, size, 0, true); });
        for (int length = 1; length <= cjk::kMaxSegmentBoxes && s + length - 1 <= lastBox; ++length) {
            const cjk::SegmentHypothesis& rec = hyp.at(hyp.Index(s, length));
            const uint16_t type = CodeTypeOf(BestCode(rec));
            const bool penalised = (type & typeMask) != 0 && (type & 1) == 0;
            // A score counts once per box, so divisions into different numbers of runs compare
            // fairly: one run of three boxes at 900 costs 2700 and loses to three singles at 700,
            // which cost 2100. The surcharge of 500 is multiplied too, so it adds 1000 to a run of
            // two.
            costs[static_cast<size_t>(s - firstBox) * cjk::kMaxSegmentBoxes + length - 1] =
                static_cast<int64_t>(length) * (rec.score + (penalised ? 500 : 0));
        }
    }
    return SolveRange(state, costs, path, count, firstBox, lastBox, true, size);
}

int32_t SegmentBoxRangeByWidth(JapaneseLineState* state, int32_t size, uint16_t* path, int16_t* count, int firstBox,
                               int lastBox) {
    std::vector<int64_t> costs;
    if (!GoodRange(state, path, count, firstBox, lastBox) || !MakeLatticeCosts(&costs, firstBox, lastBox)) return -1;
    const cjk::HypothesisStore& hyp = state->hyp;
    for (int s = firstBox; s <= lastBox; ++s) {
        for (int length = 1; length <= cjk::kMaxSegmentBoxes && s + length - 1 <= lastBox; ++length) {
            // Uses nothing but the box edges, so this division reads no images. At size 40 a run
            // 35 wide scores 25, and from 60 on a run counts as too wide.
            const int64_t width = hyp.at(s + length - 1).box.right - hyp.at(s).box.left + 1;
            const int64_t score =
                2 * width >= 3 * static_cast<int64_t>(size) ? cjk::kTooWideScore : (width - size) * (width - size);
            costs[static_cast<size_t>(s - firstBox) * cjk::kMaxSegmentBoxes + length - 1] = length * score;
        }
    }
    return SolveRange(state, costs, path, count, firstBox, lastBox, false, size);
}

bool LatticeBoxEntries(JapaneseLineState* state, int first, int last, uint16_t typeMask,
                       std::vector<uint16_t>* entries) {
    std::vector<uint16_t> buffer;
    try {
        // One slot per box is enough even when no boxes are joined.
        buffer.assign(static_cast<size_t>(last - first + 1), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int16_t m = 0;
    if (SegmentBoxRange(state, static_cast<int32_t>(state->charSize), buffer.data(), &m, first, last, typeMask) < 0 ||
        m < 1 || m > static_cast<int>(buffer.size()))
        return false;
    try {
        // The runs lie last first in the front of the buffer, so reading it backwards from slot m
        // - 1 restores line order: 7, 5, 2 becomes 2, 5, 7. entries is not touched before the
        // division has succeeded.
        entries->assign(buffer.rend() - m, buffer.rend());
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

}  // namespace engine::japanese
