/*
 * Settles by size and position what the shape of a glyph leaves open: the case of letters that
 * look alike in both, and whether a comma is an apostrophe. PostProcessLatinRun sorts the line's
 * character nodes, then calls the steps one after another; the steps pass their results on through
 * the nodes, so each works on the first candidates left by the one before. The two Estimate
 * functions measure the line, and the two letter-case steps compare each box with the result.
 * PutFirst makes the changes for the steps written here.
 */
#include "modules/chinese/chinese_latin_run.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_phrase_step.h"
#include "postproc/linepost/cjk_line_rules.h"

namespace engine::chinese {
namespace {

// The characters stand across the line (turned): width and height change
// places.
bool Across(int32_t flow, int32_t rotation) {
    return (flow == 0 && (rotation == 1 || rotation == 3)) || (flow == 1 && (rotation == 0 || rotation == 2));
}
// The height of a character in its writing direction.
int32_t CharHeight(const LayoutNode* p, int32_t flow) {
    return flow == 1 ? p->box.right - p->box.left + 1 : std::abs(p->box.top - p->box.bottom) + 1;
}
uint16_t Code(const LayoutNode* p) {
    // 0 for a node without candidates; IsLetter and In both turn it down.
    return p->cand.count > 0 ? p->cand.codes[0] : 0;
}
bool IsLetter(uint16_t c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool In(uint16_t c, const char* set) {
    // strchr also finds the terminating null, so without the first test code 0 would count as a
    // member of each set.
    return c != 0 && c < 128 && std::strchr(set, static_cast<int>(c)) != nullptr;
}
constexpr const char* kUniqueCapitalsAndAscenders = "ABDEFGHJKLMNQRTYbdfhklt";
constexpr const char* kXHeightLetters = "acemnorsuvwxz";
constexpr const char* kSameShapeCapitals = "CUVWZ";

// Puts code c in front of p's candidates: swapped there when listed, else
// written over the first place (its distance kept).
void PutFirst(LayoutNode* p, uint16_t c) {
    const int n = std::min<int>(p->cand.count, kMaxCandidates);
    for (int i = 1; i < n; ++i) {
        if (p->cand.codes[i] != c) continue;
        std::swap(p->cand.codes[0], p->cand.codes[i]);
        // The distances are not swapped: dist[0] stays with the first place, and FixCaseByXHeight
        // goes on testing it after a change.
        std::swap(p->cand.aux[0], p->cand.aux[i]);
        return;
    }
    if (n > 0) p->cand.codes[0] = c;
}

}  // namespace

int32_t EstimateCapitalHeight(const LayoutNode* line, int32_t flow) {
    if (line == nullptr) return 0;
    const int32_t lineHeight = flow == 1 ? line->box.right - line->box.left + 1 : line->box.top - line->box.bottom + 1;
    int32_t tallest = 0;
    int64_t wideSum = 0, wideCount = 0, xSum = 0, xCount = 0;
    for (const LayoutNode* p = line->child; p != nullptr; p = p->next) {
        const uint16_t c = Code(p);
        const int32_t h = CharHeight(p, flow);
        // A capital alone among Chinese characters does not set the height.
        const bool besideLetter =
            (p->prev != nullptr && IsLetter(Code(p->prev))) || (p->next != nullptr && IsLetter(Code(p->next)));
        if (In(c, kUniqueCapitalsAndAscenders) && besideLetter) tallest = std::max(tallest, h);
        // Low double-byte characters such as 一 would pull the mean down.
        if (c > 255 && 2 * h >= lineHeight) {
            wideSum += h;
            ++wideCount;
        }
        if (In(c, kXHeightLetters)) {
            xSum += h;
            ++xCount;
        }
    }
    if (tallest > 0) return tallest;
    // Heights 38, 40 and 42 give 120 * 9 / 30 = 36.
    if (wideCount > 0) return static_cast<int32_t>(wideSum * 9 / (10 * wideCount));
    if (xCount > 0) return static_cast<int32_t>(xSum * 3 / (2 * xCount));
    return lineHeight;
}

void FixLatinLetterCase(LayoutNode* line, int32_t flow) {
    // A null line gives 0 and returns here, before line->child is read.
    const int32_t capital = EstimateCapitalHeight(line, flow);
    if (capital <= 0) return;
    for (LayoutNode* p = line->child; p != nullptr; p = p->next) {
        const uint16_t c = Code(p);
        const uint16_t upper = c >= 'a' && c <= 'z' ? static_cast<uint16_t>(c - 32) : c;
        if (!In(upper, kSameShapeCapitals)) continue;
        // At a capital height of 36, 29 is lower case (348 < 360) and 30 is upper case.
        const bool lower = 12 * CharHeight(p, flow) < 10 * capital;
        PutFirst(p, lower ? static_cast<uint16_t>(upper + 32) : upper);
    }
}

int32_t EstimateXHeight(const LayoutNode* line, int32_t flow) {
    if (line == nullptr) return 0;
    constexpr int kMaxCounted = 300;
    int32_t heights[kMaxCounted];
    int count = 0;
    for (const LayoutNode* p = line->child; p != nullptr && count < kMaxCounted; p = p->next) {
        if (!In(Code(p), kXHeightLetters) || p->cand.dist[0] >= 7500) continue;
        heights[count++] = CharHeight(p, flow);
    }
    if (count == 0) return 0;
    // The median: a letter misread as an x-height one does not move it.
    std::nth_element(heights, heights + count / 2, heights + count);
    // With an even count this is the upper of the two middle heights: 18, 20, 22, 40 give 22.
    return heights[count / 2];
}

void FixCaseByXHeight(LayoutNode* line, int32_t xHeight, int32_t flow) {
    if (line == nullptr || xHeight <= 0) return;
    for (LayoutNode* p = line->child; p != nullptr; p = p->next) {
        const uint16_t c = Code(p);
        if (!IsLetter(c) || p->cand.dist[0] >= 7500) continue;
        const int32_t h = CharHeight(p, flow);
        // Only letters whose lower case stands at the x-height: an ascender
        // or a descender makes a lower-case letter taller than it.
        const uint16_t lower = c >= 'A' && c <= 'Z' ? static_cast<uint16_t>(c + 32) : c;
        if (!In(lower, kXHeightLetters)) continue;
        // Between the two limits a letter keeps its case. At an x-height of 20 a capital of 21 is
        // lowered (210 < 220) and a small letter of 25 raised (250 > 240), while heights of 22 to
        // 24 change nothing.
        if (c >= 'A' && c <= 'Z' && 10 * h < 11 * xHeight) {
            PutFirst(p, static_cast<uint16_t>(c + 32));
        } else if (c >= 'a' && c <= 'z' && 10 * h > 12 * xHeight) {
            PutFirst(p, static_cast<uint16_t>(c - 32));
        }
    }
}

void FixRaisedCommas(LayoutNode* line, bool simplified) {
    if (line == nullptr) return;
    const uint16_t fullComma = cjk::CodeOfNational(simplified ? 0xA3AC : 0xA141);
    const uint16_t apostrophe = cjk::CodeOfNational(simplified ? 0xA3A7 : 0xA1A6);
    for (LayoutNode* p = line->child; p != nullptr; p = p->next) {
        const uint16_t c = Code(p);
        const LayoutNode* o = p->prev;
        if (o == nullptr || (c != ',' && c != fullComma)) continue;
        const int32_t height = std::abs(o->box.top - o->box.bottom) + 1;
        // After a character from 1 to 40 the height is 40, so a comma with its bottom at 21 or
        // above changes.
        if (p->box.bottom >= o->box.bottom + height / 2) PutFirst(p, c == ',' ? uint16_t('\'') : apostrophe);
    }
    // The short 'l' before a space that is a comma.
    ApplyCommaRules(simplified ? 2 : 1, line);
}

void PostProcessLatinRun(ChineseLineState* state) {
    if (state == nullptr || state->lineNode == nullptr || state->tree == nullptr) return;
    LayoutNode* line = state->lineNode;
    const int16_t code = state->simplified ? 2 : 1;
    // The steps below take prev and next as the neighbours in reading, so the list must be in
    // order first.
    cjk::SortLineCharsForOutput(line, state->flow, state->rotation);
    if (Across(state->flow, state->rotation)) {
        MergeDotPairs(state->tree, line);
        if (state->lineImage.header != nullptr) {
            RecogModeOptions options;
            options.language = code;
            options.outputSet = state->simplified ? 32 : 16;
            options.rotation = static_cast<uint8_t>(state->rotation);
            options.classFlags = state->classFlags;
            SplitStrokeNumerals(state->lineImage, options, state->tree, line);
        }
    }
    FixLatinLetterCase(line, state->flow);
    FixRaisedCommas(line, state->simplified != 0);
    // Measured after FixLatinLetterCase, so a C lowered there already counts as an x-height
    // letter.
    FixCaseByXHeight(line, EstimateXHeight(line, state->flow), state->flow);
    LayoutTree::SortChildrenByX(line, 1);
}

}  // namespace engine::chinese
