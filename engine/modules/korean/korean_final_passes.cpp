#include "modules/korean/korean_final_passes.h"

#include <algorithm>
#include <cstddef>
#include <new>
#include <vector>

#include "base/code_table.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_module.h"

namespace engine::korean {
namespace {

// A KS X 1001 code as the candidate lists hold it (lead byte low).
constexpr uint16_t KfpKs(uint16_t national) {
    return static_cast<uint16_t>((national >> 8) | ((national & 0xFF) << 8));
}
constexpr uint16_t kKfpLeftSingleQuote = KfpKs(0xA1AE);
constexpr uint16_t kKfpRightSingleQuote = KfpKs(0xA1AF);
constexpr uint16_t kKfpRightDoubleQuote = KfpKs(0xA1B1);
constexpr uint16_t kKfpSyllableForFlatJ = KfpKs(0xB1D7);
// Double-byte marks that count as spaces between words.
constexpr uint16_t kKfpSpacingMarks[] = {KfpKs(0xA1A2), KfpKs(0xA1A3), KfpKs(0xA3AC), KfpKs(0xA1AE), KfpKs(0xA1AF),
                                         KfpKs(0xA1B0), KfpKs(0xA1B1), KfpKs(0xA1D2), KfpKs(0xA1D3)};
constexpr int kKfpMostCharacters = 128;
// Fewer syllable pairs than this say nothing of the line's pitch.
constexpr size_t kKfpFewestSyllablePairs = 4;

uint16_t KfpFirstCode(const LayoutNode* n) {
    return n != nullptr && n->cand.count > 0 ? n->cand.codes[0] : 0;
}
int KfpHeight(const LayoutNode* n) {
    return n->box.top - n->box.bottom + 1;
}
int KfpWidth(const LayoutNode* n) {
    return n->box.right - n->box.left + 1;
}
int KfpAbs(int v) {
    return v < 0 ? -v : v;
}

// The code becomes the node's first candidate: moved there when it is among
// the candidates, else inserted (a full list drops its last); the first
// distance stays where it was.
void KfpSetFirstCode(CandidateList* list, uint16_t code) {
    const int count = std::min<int>(list->count, kMaxCandidates);
    const uint16_t firstDistance = list->dist[0];
    int at = -1;
    for (int k = 0; k < count; ++k) {
        if (list->codes[k] == code) {
            at = k;
            break;
        }
    }
    if (at == 0) return;
    if (at < 0) {
        at = std::min(count, kMaxCandidates - 1);
        list->count = static_cast<uint16_t>(std::min(count + 1, kMaxCandidates));
    }
    for (int k = at; k > 0; --k) {
        list->codes[k] = list->codes[k - 1];
        list->aux[k] = list->aux[k - 1];
        list->dist[k] = list->dist[k - 1];
    }
    list->codes[0] = code;
    list->aux[0] = 0;
    list->dist[0] = count > 0 ? firstDistance : 0;
}

bool KfpIsSpacingMark(uint16_t code) {
    return std::find(std::begin(kKfpSpacingMarks), std::end(kKfpSpacingMarks), code) != std::end(kKfpSpacingMarks);
}

uint32_t KfpSpacingClass(const LayoutNode* n) {
    const uint16_t code = KfpFirstCode(n);
    if (code > 255 || code == ' ') {
        return n->attr == kKoreanSpacingMark || code == ' ' || KfpIsSpacingMark(code) ? kKoreanSpacingMark
                                                                                      : kKoreanSpacingDoubleByte;
    }
    if (n->attr == kKoreanSpacingMark) return kKoreanSpacingMark;
    return code == '.' ? kKoreanSpacingStop : kKoreanSpacingSingleByte;
}

// Means of the counted gaps (flag 0) up to b (plus one) and of those above b
// up to 3 b, with their numbers; a mean is 0 when it has no gap.
struct KfpGapMeans {
    int64_t small;
    int64_t large;
    int smallCount;
    int largeCount;
};

KfpGapMeans KfpMeansAround(const KoreanGapRecord* records, int count, int64_t b) {
    int64_t smallSum = 0, largeSum = 0;
    int smallCount = 0, largeCount = 0;
    for (int k = 0; k < count; ++k) {
        if (records[k].flag != 0) continue;
        const int g = records[k].gap;
        if (g <= b) {
            smallSum += g;
            ++smallCount;
        } else if (g <= 3 * b) {
            largeSum += g;
            ++largeCount;
        }
    }
    return {smallCount > 0 ? smallSum / smallCount + 1 : 0, largeCount > 0 ? largeSum / largeCount : 0, smallCount,
            largeCount};
}

}  // namespace

void FixPunctuationMarks(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->lineNode == nullptr) return;
    const float pitch = ctx->pitch;
    auto small = [pitch](const LayoutNode* n) { return 2.0f * static_cast<float>(KfpHeight(n)) < pitch; };
    uint16_t previousCode = 0;
    for (LayoutNode* x = ctx->lineNode->child; x != nullptr; x = x->next) {
        const uint16_t c = KfpFirstCode(x);
        LayoutNode* p = x->prev;
        LayoutNode* q = x->next;
        uint16_t code = 0;  // the new code; 0 none
        if ((c == '\'' || c == ',' || c == '.' || c == kKfpRightSingleQuote) && small(x)) {
            const LayoutNode* ref = nullptr;
            if (previousCode != 0 && p != nullptr && !small(p)) {
                ref = p;
            } else if (q != nullptr && !small(q)) {
                ref = q;
            }
            if (ref != nullptr) {
                const int middle = (ref->box.top + ref->box.bottom) / 2;
                const bool high = KfpAbs(x->box.top - ref->box.top) < KfpAbs(x->box.top - middle);
                if (high) {
                    if ((c < 256 || q == nullptr) && previousCode < 256) {
                        code = '\'';
                    } else {
                        code = kKfpRightSingleQuote;
                        for (int k = 0; k < x->cand.count && k < kMaxCandidates; ++k) {
                            if (x->cand.codes[k] == kKfpLeftSingleQuote || x->cand.codes[k] == kKfpRightSingleQuote) {
                                code = x->cand.codes[k];
                                break;
                            }
                        }
                    }
                } else if (c == kKfpRightSingleQuote || c == '\'') {
                    code = ',';
                }
            }
        } else if (c == '"' && previousCode > 255) {
            code = kKfpRightDoubleQuote;
        } else if (c == 'J' && KfpHeight(x) < KfpWidth(x)) {
            code = kKfpSyllableForFlatJ;
        } else if (c == '`' && small(x) && previousCode != 0 && p != nullptr && !small(p)) {
            const int middle = (p->box.top + p->box.bottom) / 2;
            if (KfpAbs(x->box.bottom - p->box.bottom) < KfpAbs(x->box.bottom - middle)) code = ',';
        } else if (c == '}') {
            code = ')';
        }
        if (code != 0 && code != c) KfpSetFirstCode(&x->cand, code);
        previousCode = code != 0 ? code : c;
    }
}

int16_t GapThreshold(const KoreanGapRecord* records, int count) {
    if (records == nullptr || count < 0) count = 0;
    int64_t sum = 0;
    int j = 0, below2 = 0;
    for (int k = 0; k < count; ++k) {
        if (records[k].flag != 0) continue;
        sum += records[k].gap;
        ++j;
        if (records[k].gap < 2) ++below2;
    }
    int64_t b;
    if (j == 0) {
        b = 1;
    } else if (j == 1) {
        b = sum + 1;
    } else if (j <= 10) {
        b = (sum / j) * (below2 + j) / j + 1;
    } else {
        b = sum / j;
    }
    const KfpGapMeans means = KfpMeansAround(records, count, b);
    const int64_t ms = means.small, ml = means.large;
    const int largeCount = means.largeCount;
    if (ms != 0 && ml != 0 && ml / ms > 0 && ml / ms <= 20) {
        const int64_t d = ms == 1 ? 2 : ms;
        const int64_t e = largeCount < 2 ? 3 * d / 2 : (d + 2 * ml) / 3 + 1;
        if (e >= 2 * d) b = std::min(e, 4 * d);
    }
    if (below2 > 0 && j < 3) b += 6;
    return static_cast<int16_t>(std::clamp<int64_t>(b, INT16_MIN, INT16_MAX));
}

int16_t CentreThreshold(const KoreanGapRecord* records, int count) {
    if (records == nullptr || count < 0) count = 0;
    int64_t sum = 0;
    int counted = 0;
    for (int k = 0; k < count; ++k) {
        if (records[k].flag != 0) continue;
        sum += records[k].gap;
        ++counted;
    }
    int64_t b = counted > 0 ? sum / counted : 1;
    const KfpGapMeans means = KfpMeansAround(records, count, b);
    const int64_t ms = means.small, ml = means.large;
    const int smallCount = means.smallCount, largeCount = means.largeCount;
    if (ms != 0 && ml != 0) {
        int64_t e;
        if (largeCount < 2) {
            e = ms * 12 / 10;
        } else if (largeCount < 2 * smallCount) {
            e = (ms + 2 * ml) / 3;
        } else {
            e = (ms + 3 * ml) / 4 + 5;
        }
        b = std::min(4 * ms, e);
    }
    if (count <= 5) b += 3;
    return static_cast<int16_t>(std::clamp<int64_t>(b, INT16_MIN, INT16_MAX));
}

// The least centre distance between two syllables that makes a word space.
// Hangul syllables stand on a fixed pitch while their ink's side bearings
// vary (이 and 니 stand narrower in their cells than 한 or 를), so the
// distance between neighbouring syllables' centres tells a word space far
// better than the blank between them. A word space adds a sixth to a half
// of the syllable width to the pitch (less with tight tracking); the side
// bearings move a centre by less than a sixth. The line's pitch is the lower
// third of its syllable distances (a line has fewer word spaces than that);
// a space needs more than a sixth of the syllable width on top, so a line
// whose distances are all alike gets none. With fewer than four syllable
// pairs there is nothing to estimate the pitch from, and 1.3 syllable sizes
// stand in (the larger of the mean width and height, a syllable being about
// square but 이 or 니 narrow: a pitch is about 1.15 sizes, a pitch and a word
// space 1.4 or more).
int KfpLeastWordDistance(std::vector<int>* distances, int64_t syllableWidth, int64_t syllableHeight) {
    if (distances->size() < kKfpFewestSyllablePairs) {
        return static_cast<int>(std::clamp<int64_t>(std::max(syllableWidth, syllableHeight) * 13 / 10, 2, INT16_MAX));
    }
    const auto third = distances->begin() + static_cast<std::ptrdiff_t>((distances->size() - 1) / 3);
    std::nth_element(distances->begin(), third, distances->end());
    return static_cast<int>(std::clamp<int64_t>(*third + std::max<int64_t>(2, syllableWidth / 6) + 1, 2, INT16_MAX));
}

// The least centre distance of a word space read from how the line's
// syllable distances fall apart, for tightly tracked lines where a word
// space adds less than a sixth of the syllable width to the pitch: the
// distances are divided in two where the spread within the two groups is
// least, and the upper group are word spaces when it is smaller than the
// lower, its mean stands at least a tenth of the syllable width (3 pixels at
// least) above the lower's and the groups stand apart by four and a half
// times their spread (root mean square deviation within the groups): side
// bearings and cuts of touching syllables spread the distances too, and a
// line of one or two words has an upper group all the same. 0 when the
// distances do not fall apart so.
int KfpSplitWordDistance(std::vector<int> distances, int64_t syllableWidth) {
    const size_t n = distances.size();
    if (n < kKfpFewestSyllablePairs) return 0;
    std::sort(distances.begin(), distances.end());
    std::vector<int64_t> sums(n + 1, 0), squares(n + 1, 0);
    for (size_t k = 0; k < n; ++k) {
        sums[k + 1] = sums[k] + distances[k];
        squares[k + 1] = squares[k] + static_cast<int64_t>(distances[k]) * distances[k];
    }
    // Sums of squared deviations, times the group's size, of distances[a..b).
    auto deviation = [&](size_t a, size_t b) {
        const int64_t s = sums[b] - sums[a];
        return static_cast<int64_t>(b - a) * (squares[b] - squares[a]) - s * s;
    };
    size_t best = 0;
    double bestSpread = 0;
    // The lower group holds more than half of the distances (a line whose
    // syllables stand alternately a pixel left and right splits in halves).
    for (size_t split = n / 2 + 1; split < n; ++split) {
        if (distances[split] == distances[split - 1]) continue;
        const double spread = static_cast<double>(deviation(0, split)) / static_cast<double>(split) +
                              static_cast<double>(deviation(split, n)) / static_cast<double>(n - split);
        if (best == 0 || spread < bestSpread) {
            best = split;
            bestSpread = spread;
        }
    }
    if (best == 0) return 0;
    const double lowMean = static_cast<double>(sums[best]) / static_cast<double>(best);
    const double highMean = static_cast<double>(sums[n] - sums[best]) / static_cast<double>(n - best);
    const double separation = highMean - lowMean;
    const double variance = bestSpread / static_cast<double>(n);  // pooled over both groups
    if (separation < std::max(3.0, static_cast<double>(syllableWidth) / 10.0)) return 0;
    if (separation * separation < 20.25 * variance) return 0;
    return (distances[best - 1] + distances[best] + 1) / 2;
}

// The least gap beside a mark, letter or digit that makes a word space: more
// than a sixth of the syllable width wider than the line's typical syllable
// gap (their lower median), so that a closing quote or bracket set as close
// to the next syllable as the syllables stand to each other gets none. With
// fewer than four syllable pairs the gap thresholds decide alone.
int KfpLeastGapBesideMark(std::vector<int>* syllableGaps, int64_t syllableWidth) {
    if (syllableGaps->size() < kKfpFewestSyllablePairs) return 0;
    const auto middle = syllableGaps->begin() + static_cast<std::ptrdiff_t>((syllableGaps->size() - 1) / 2);
    std::nth_element(syllableGaps->begin(), middle, syllableGaps->end());
    return static_cast<int>(std::clamp<int64_t>(*middle + std::max<int64_t>(2, syllableWidth / 6) + 1, 0, INT16_MAX));
}

int InsertKoreanWordSpaces(LayoutTree* tree, LayoutNode* lineNode) {
    if (lineNode == nullptr) return 0;
    int total = 0;
    for (const LayoutNode* n = lineNode->child; n != nullptr; n = n->next) {
        if (++total > kKfpMostCharacters) return 1;
    }
    if (total == 0) return 1;
    std::vector<LayoutNode*> nodes;
    std::vector<KoreanGapRecord> edges, centres;
    std::vector<int> syllableDistances, syllableGaps;
    // The engine turns a failed allocation into a status at this boundary.
    try {
        nodes.reserve(static_cast<size_t>(total));
        edges.resize(static_cast<size_t>(total));
        centres.resize(static_cast<size_t>(total));
        syllableDistances.reserve(static_cast<size_t>(total));
        syllableGaps.reserve(static_cast<size_t>(total));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    int doubleByte = 0, others = 0;
    int64_t doubleWidth = 0, doubleHeight = 0, allWidth = 0;
    for (LayoutNode* n = lineNode->child; n != nullptr; n = n->next) {
        n->attr = KfpSpacingClass(n);
        nodes.push_back(n);
        allWidth += KfpWidth(n);
        if (n->attr == kKoreanSpacingDoubleByte) {
            ++doubleByte;
            doubleWidth += KfpWidth(n);
            doubleHeight += KfpHeight(n);
        } else {
            ++others;
        }
    }
    const int64_t typicalWidth = doubleByte > 0 ? doubleWidth / doubleByte : allWidth / total;
    const bool mostlyDoubleByte = others < doubleByte;
    const int records = total - 1;
    for (int k = 0; k < records; ++k) {
        const LayoutNode* p = nodes[static_cast<size_t>(k)];
        const LayoutNode* x = nodes[static_cast<size_t>(k) + 1];
        const bool p0 = p->attr == kKoreanSpacingDoubleByte, x0 = x->attr == kKoreanSpacingDoubleByte;
        const bool xStop = KfpFirstCode(x) == '.';
        const int gap = std::max(0, x->box.left - p->box.right);
        KoreanGapRecord& edge = edges[static_cast<size_t>(k)];
        edge.gap = static_cast<int16_t>(std::min(gap, static_cast<int>(INT16_MAX)));
        edge.flag = 0;
        if (mostlyDoubleByte && !(p0 && x0)) {
            if ((p0 && !x0 && !xStop) || (x0 && !p0)) {
                edge.flag = gap <= typicalWidth / 6 ? 1 : 0;
            } else {
                edge.flag = 1;  // neither double-byte, or a full stop after a double-byte character
            }
        }
        const int centreDistance = std::max(0, (x->box.left + x->box.right) / 2 - (p->box.left + p->box.right) / 2);
        KoreanGapRecord& centre = centres[static_cast<size_t>(k)];
        centre.gap = static_cast<int16_t>(std::min(centreDistance, static_cast<int>(INT16_MAX)));
        centre.flag = mostlyDoubleByte && !x0 && (!p0 || x->attr == kKoreanSpacingStop) ? 1 : 0;
    }
    const int t1 = GapThreshold(edges.data(), records);
    for (int k = 0; k < records; ++k) {
        if (nodes[static_cast<size_t>(k)]->attr == kKoreanSpacingDoubleByte &&
            nodes[static_cast<size_t>(k) + 1]->attr == kKoreanSpacingDoubleByte) {
            syllableDistances.push_back(centres[static_cast<size_t>(k)].gap);
            syllableGaps.push_back(edges[static_cast<size_t>(k)].gap);
        }
    }
    const int splitDistance = KfpSplitWordDistance(syllableDistances, typicalWidth);
    const int wordDistance =
        KfpLeastWordDistance(&syllableDistances, typicalWidth, doubleByte > 0 ? doubleHeight / doubleByte : 0);
    const int markGap = KfpLeastGapBesideMark(&syllableGaps, typicalWidth);
    for (int k = 0; k < records; ++k) {
        LayoutNode* p = nodes[static_cast<size_t>(k)];
        LayoutNode* x = nodes[static_cast<size_t>(k) + 1];
        const bool both0 = p->attr == kKoreanSpacingDoubleByte && x->attr == kKoreanSpacingDoubleByte;
        const int gap = edges[static_cast<size_t>(k)].gap;
        const int cd = centres[static_cast<size_t>(k)].gap;
        const bool space =
            both0 ? wordDistance <= cd || (splitDistance > 0 && splitDistance <= cd) : t1 < gap && markGap <= gap;
        // A space needs at least one blank column between the two.
        if (!space || x->box.left - p->box.right < 2) continue;
        BoxRect box;
        box.left = static_cast<int16_t>(p->box.right + 1);
        box.right = static_cast<int16_t>(x->box.left - 1);
        const int lowerTop = std::min(p->box.top, x->box.top);
        const int higherBottom = std::max(p->box.bottom, x->box.bottom);
        box.bottom = static_cast<int16_t>(higherBottom);
        box.top = static_cast<int16_t>(both0 ? lowerTop : std::max(lowerTop, higherBottom));
        if (box.top < box.bottom) box.top = box.bottom;
        LayoutNode* s = LayoutTree::InsertChar(tree, lineNode, p, x, box, 0);
        if (s == nullptr) continue;
        s->cand = CandidateList{};
        s->cand.count = 1;
        s->cand.codes[0] = ' ';
        s->cand.dist[0] = kKoreanSpaceDistance;
        s->attr = kKoreanSpacingMark;
    }
    return 1;
}

void InsertWordSpaces(KoreanLineContext* ctx) {
    if (ctx == nullptr) return;
    InsertKoreanWordSpaces(ctx->tree, ctx->lineNode);
}

// The formal endings -ㅂ니다 / -습니다: a syllable right before 니다 never
// ends in ㅁ or ㄹ (ㄹ drops before ㄴ), while ㅂ, the only final the ending
// takes, is their look-alike in every face at small sizes (입 read as 임, 합
// as 할, 습 as 슴). Such a syllable gets the same syllable with ㅂ as its
// first candidate. Needs the KS X 1001 code table (nothing changes without
// it).
namespace {

constexpr uint16_t kKfpUnicodeNi = 0xB2C8;  // 니
constexpr uint16_t kKfpUnicodeDa = 0xB2E4;  // 다
constexpr int kKfpFirstSyllable = 0xAC00;
constexpr int kKfpLastSyllable = 0xD7A3;
constexpr int kKfpFinalRieul = 8, kKfpFinalMieum = 16, kKfpFinalBieup = 17;
constexpr int kKfpFinals = 28;
constexpr int32_t kKfpKsSyllables = 2350;

uint16_t KfpUnicodeOf(uint16_t code) {
    return code > 0xFF ? KscCodeToUnicode(code) : 0;
}

// The candidate code of a Unicode syllable in KS X 1001 (whose syllables
// stand in Unicode order), 0 when the set lacks it.
uint16_t KfpKsSyllableCode(uint16_t unicode) {
    int32_t low = 0, high = kKfpKsSyllables - 1;
    while (low <= high) {
        const int32_t middle = (low + high) / 2;
        const uint16_t code = KoreanModule::ClassIndexToCode(middle);
        const uint16_t u = KscCodeToUnicode(code);
        if (u == unicode) return code;
        if (u < unicode) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    return 0;
}

}  // namespace

void FixFormalEndings(KoreanLineContext* ctx) {
    if (ctx == nullptr || ctx->lineNode == nullptr) return;
    for (LayoutNode* a = ctx->lineNode->child; a != nullptr; a = a->next) {
        const LayoutNode* ni = a->next;
        const LayoutNode* da = ni != nullptr ? ni->next : nullptr;
        if (da == nullptr || KfpUnicodeOf(KfpFirstCode(ni)) != kKfpUnicodeNi ||
            KfpUnicodeOf(KfpFirstCode(da)) != kKfpUnicodeDa) {
            continue;
        }
        const int u = KfpUnicodeOf(KfpFirstCode(a));
        if (u < kKfpFirstSyllable || u > kKfpLastSyllable) continue;
        const int finalIndex = (u - kKfpFirstSyllable) % kKfpFinals;
        if (finalIndex != kKfpFinalMieum && finalIndex != kKfpFinalRieul) continue;
        const uint16_t code = KfpKsSyllableCode(static_cast<uint16_t>(u - finalIndex + kKfpFinalBieup));
        if (code != 0) KfpSetFirstCode(&a->cand, code);
    }
}

}  // namespace engine::korean
