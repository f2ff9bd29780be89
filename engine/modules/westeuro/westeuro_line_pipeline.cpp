// The West European line pipeline: the order of the stages over one line's
// node tree, and the stages that are the module's own (the fragmentation
// test, the noise bands, the slant measure, the rescoring of joined glyphs
// and the tidying of spaces).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_shortage.h"
#include "modules/common/letter_case.h"
#include "modules/common/ligatures.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/shape_rules.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {
namespace {

using modules::LabelImage;
using modules::LangModule;
using modules::line_support::Height;
using modules::line_support::Width;

// The stroke distance up to which a glyph's strokes show the line's slant.
constexpr uint16_t kSlantStrokeDistance = 1799;
// Joined glyphs recognised worse than this are read again from one part.
constexpr uint16_t kRescoreDistance = 1900;

int ChildCount(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) ++n;
    return n;
}

bool IsClassOf(uint16_t cls, char code) {
    return cls < kClassCount && cls == CodeToClass(static_cast<uint8_t>(code));
}

bool IsDigitClass(uint16_t cls) {
    return cls >= 52 && cls <= 61;
}

bool IsMarkClass(uint16_t cls) {
    return cls >= 62 && cls <= 93;
}

}  // namespace

bool WestEuropeanModule::RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree, uint16_t classFlags,
                                           int16_t languageIndex) {
    if ((classFlags & 1) != 0 && static_cast<uint16_t>(languageIndex - 2) <= 13)
        classFlags = static_cast<uint16_t>(classFlags | (2u << languageIndex));
    context.languageIndex = languageIndex;
    // The recognition calls set the module; a caller that did not gets the
    // module-wide state.
    if (context.module == nullptr) context.module = const_cast<modules::LangModule*>(&State());
    context.tree = tree;
    context.image = image;
    uint16_t classMask[kClassCount];
    ClassLanguageMask(classMask, languageIndex);
    const uint8_t* wordList = MainWordList();
    const uint8_t* categories = State().categories;

    int32_t width = 0, height = 0;
    if (!modules::LineImageSize(image, &width, &height)) return false;
    if (!LayoutTree::Create(tree, 100, 50)) return false;
    CharNode* line = nullptr;
    bool s0 = false;
    uint16_t W = 0, H = 0;
    {
        // The largest buffer of the line, released once the node bitmaps
        // are cut.
        std::vector<uint16_t> labelStore(static_cast<size_t>(width) * height, 0);
        LabelImage labels{labelStore.data(), width, height, 0};
        line = modules::ExtractSortedLine(tree, &labels, image, false);
        if (line == nullptr) return false;

        const int fragmented = IsFragmentedLine(line);
        if (fragmented == 2) return false;
        if (fragmented == 1) {
            line = modules::FillPinholesAndExtract(tree, &labels, line, image);
            if (line == nullptr) return false;
        }
        context.line = line;

        int n = 0;
        LangModule::DropSpecks(tree, line, &n);
        MeasureGlyphSize(line, &W, &H);
        RemoveNoiseBands(tree, line, H / 4);
        s0 = LangModule::IsLineSlanted(context, labels.labels, width, height) != 0;
        MeasureGlyphSize(line, &W, &H);
        GroupComponentParts(line, tree, s0, labels.labels, width, W, H, n);
        RemoveNoiseBands(tree, line, H / 16);
        if (line->firstChild == nullptr) return false;
        if (!LangModule::BuildNodeBitmaps(line, labels.labels, width, height)) return false;
    }

    MeasureGlyphSize(line, &W, &H);
    context.glyphWidth = W, context.glyphHeight = H;
    if (const modules::LineGrey grey = modules::CurrentLineGrey();
        grey.pixels != nullptr && grey.width == width && grey.height == height) {
        modules::DropPaperGrain(context, grey);
        if (line->firstChild == nullptr) return false;
    }
    RecognizeAllComponents(context, line, tree, W, H, classMask, classFlags);
    modules::ReadLigatures(context, classFlags);
    const bool slanted = MeasureSlant(line);
    context.slant = slanted;
    InsertWordSpaces(line, tree, W, slanted);
    if (!EstimateLineMetrics(context, line, false, true, slanted)) return false;

    // The first run may shear a slanted glyph upright before cutting it.
    SplitTouchingGlyphs(context, tree, slanted, classMask, image, classFlags, wordList, true);
    SplitTouchingGlyphs(context, tree, slanted, classMask, image, classFlags, wordList, false);
    SplitTouchingGlyphs(context, tree, slanted, classMask, image, classFlags, wordList, false);

    MeasureGlyphSize(line, &W, &H);
    int w = std::max<int>(W, 2 * H / 3);
    context.glyphWidth = w, context.glyphHeight = H;
    MergeBrokenGlyphsPass(context, line, tree, w, H, slanted, image, classMask, classFlags, wordList);
    MergeBrokenGlyphsPass(context, line, tree, w, H, slanted, image, classMask, classFlags, wordList);

    JoinCutArms(context, line, tree, w, H, classMask, classFlags);
    RemeasureWordSpaces(line, tree, W, slanted);
    JoinAccentsOverLetters(context, line, tree, w, H, classMask, classFlags);
    if (!EstimateLineMetrics(context, line, true, true, slanted)) return false;
    JoinAccentsOverBrokenLetters(context, line, tree, w, H, classMask, classFlags);
    if (!ApplyShapeRules(context, tree, line, categories, H, static_cast<uint16_t>(w), slanted, classMask, image,
                         false))
        return false;

    MergeGlyphsByWordCheck(context, line, tree, w, H, slanted, image, classMask, classFlags, wordList);
    if (SplitGlyphsByWordCheck(context, line, tree, w, H, slanted, image, classMask, classFlags, wordList,
                               categories) &&
        !EstimateLineMetrics(context, line, true, true, slanted))
        return false;
    if (SplitBlobsOfUnknownWords(context, line, tree, w, H, classMask, classFlags) &&
        !EstimateLineMetrics(context, line, true, true, slanted))
        return false;
    // A word-check cut may part the stem of an "r" from the letter before
    // it; its arm, which stood apart, is joined to it again.
    JoinCutArms(context, line, tree, w, H, classMask, classFlags);
    RescoreMergedGlyphs(context, line, w, H, classMask, classFlags);
    if (!ApplyShapeRules(context, tree, line, categories, H, static_cast<uint16_t>(w), slanted, classMask, image, true))
        return false;
    if (!ApplyShapeRules(context, tree, line, categories, H, static_cast<uint16_t>(w), slanted, classMask, image, true))
        return false;
    TidySpaces(*context.module, tree, line, H, WordGapThreshold());

    PreferNativeLetters(line, slanted);
    CorrectWordsByDictionary(line, tree, context, slanted, wordList);
    NormalizeWordCase(line, tree, slanted, wordList);
    FixWebAddressMarks(line, tree, w);
    ItalianRaisedVowelRule(context, line);

    // From here on the glyphs hold Latin-1 codes.
    State().MapClassesToCodes(line);
    if (line->firstChild == nullptr) return false;
    AccentedIAsTheLinesDot(line);
    IDotOverTheLetterBefore(line);
    PortugueseTildeEndings(line, languageIndex);

    // Words are edited and parted by the word check: their letters first.
    const modules::LineConditions& conditions = context.conditions;
    CReadAsTheLinesE(line, languageIndex, conditions.known && (conditions.noisy || conditions.blurred));

    ApplyWordEditHypotheses(line, tree, wordList, languageIndex);
    SplitWordsAtCaseChange(line, tree, slanted, languageIndex);
    SplitRunTogetherWords(line, tree, slanted, languageIndex);
    SplitRunTogetherWords(line, tree, slanted, languageIndex);
    ApplyWordEditHypotheses(line, tree, wordList, languageIndex);
    if (!CheckPunctuationAndDigits(line, tree, languageIndex)) return false;
    SplitRunTogetherWords(line, tree, slanted, languageIndex);
    JoinWordsPartedAtLetterGaps(line, tree, languageIndex);
    // Parted words are looked up on their own.
    CReadAsTheLinesE(line, languageIndex, true);
    modules::CaseShownByHangAndHeight(line);
    // A word's first letter is raised where its sentence opens, never
    // lowered for its place: German writes its nouns with a capital, and
    // the word lists here do not tell names from words ("Québec").
    modules::NearTiesTakeTheCaseOfTheirPlace(line, nullptr, false);
    modules::SizeOnlyLettersTakeTheirCase(line);
    StemOfJAsSmallJ(line);
    return true;
}

int WestEuropeanModule::IsFragmentedLine(const CharNode* line) {
    const int64_t n = ChildCount(line);
    const int64_t w = line ? line->right - line->left + 1 : 0;
    if (n > 1024) return 2;
    // More components than columns: noise, not text.
    if (14 * n >= 15 * w) return 2;
    // More than one component per 9.6 columns: print in separate dots.
    if (n >= 11 && 5 * w < 48 * n) return 1;
    return 0;
}

bool WestEuropeanModule::RemoveNoiseBands(LayoutTree* tree, CharNode* line, int gap) {
    if (line == nullptr) return false;
    if (line->firstChild == nullptr) return true;
    const int d = line->right - line->left + 1, e = line->top - line->bottom + 1;
    if (d <= 0 || e <= 0) return true;
    const int m = std::max(2, d / 128);
    std::vector<int32_t> profile;
    std::vector<CharNode*> slice;
    if (!EndsOnMemoryShortage([&] {
            profile.resize(static_cast<size_t>(e));
            slice.reserve(64);
        }))
        return false;
    CharNode* start = line->firstChild;
    for (int i = 0; i < m && start != nullptr; ++i) {
        const int end = line->left + static_cast<int>(static_cast<int64_t>(d) * (i + 1) / m);
        std::fill(profile.begin(), profile.end(), 0);
        slice.clear();
        CharNode* c = start;
        if (!EndsOnMemoryShortage([&] {
                for (; c != nullptr && c->right <= end; c = c->next) {
                    slice.push_back(c);
                    if (c->space || Width(c) * Height(c) < 7) continue;
                    for (int y = std::max(c->bottom - line->bottom, 0); y <= std::min(c->top - line->bottom, e - 1);
                         ++y)
                        profile[static_cast<size_t>(y)] += Width(c);
                }
            }))
            return false;
        start = c;
        auto inked = [&](int y) { return profile[static_cast<size_t>(y)] != 0; };

        // A band along the bottom, thinner than the text above its gap.
        int j = 0;
        while (j < e && !inked(j)) ++j;
        if (j == e) continue;
        int k = j;
        while (k < e && inked(k)) ++k;
        int l = k;
        while (l < e && !inked(l)) ++l;
        if (k - j < e - l && j < e / 8 && l - k > gap / 2 && 10 * (k - j) < 4 * e) {
            for (CharNode* s : slice)
                if (s->top - line->bottom <= k) LayoutTree::ReleaseChar(tree, s);
            continue;
        }

        // A band along the top, likewise; but not the dot of an "i" or "j"
        // among small letters, which stands as high as a band, a clear gap
        // over its letter: a mark no taller than a third of the line, no
        // wider than the narrow glyph under the middle of it (a stem, at
        // least twice as tall as the mark), within twice its height of it.
        // Nor the accent over a capital, which some faces set as high over
        // it ("\xDC" whose dots alone top a line of small letters): a mark
        // no wider than half the height of the glyph under it, with its
        // middle over the glyph's columns.
        auto overStem = [&](const CharNode* c) {
            if (c->space || 3 * Height(c) > e) return false;
            const int middle = c->left + c->right;
            for (const CharNode* b : slice) {
                if (b == c || b->space || b->top >= c->bottom || c->bottom - b->top > 2 * Height(c) ||
                    Height(b) < 2 * Height(c))
                    continue;
                if (Width(c) <= 2 * Height(c) && 3 * Width(b) <= 2 * Height(b) && Width(c) <= Width(b) &&
                    2 * std::abs(middle - b->left - b->right) <= Width(b))
                    return true;
                if (2 * Width(c) <= Height(b) && middle >= 2 * b->left && middle <= 2 * b->right) return true;
            }
            return false;
        };
        int T = e - 1;
        while (T > 0 && !inked(T)) --T;
        int G = T;
        while (G > 0 && inked(G)) --G;
        int P = G;
        while (P > 0 && !inked(P)) --P;
        if (T - G < P && e - T < e / 8 && G - P > gap && 10 * (T - G) < 4 * e) {
            std::vector<CharNode*> band;
            if (!EndsOnMemoryShortage([&] {
                    for (CharNode* s : slice)
                        if (s->top - line->bottom >= G && !overStem(s)) band.push_back(s);
                }))
                return false;
            for (CharNode* s : band) LayoutTree::ReleaseChar(tree, s);
        }
    }
    return true;
}

bool WestEuropeanModule::MeasureSlant(const CharNode* line) {
    if (line == nullptr) return false;
    return modules::DetectSlant(State(), line, kSlantStrokeDistance);
}

void WestEuropeanModule::RescoreMergedGlyphs(LineContext& context, CharNode* line, int W, int H,
                                             const uint16_t* classMask, uint16_t classFlags) {
    if (line == nullptr) return;
    // A part that cannot be copied ends the pass.
    EndsOnMemoryShortage([&] {
        for (CharNode* g = line->firstChild; g != nullptr; g = g->next) {
            if (g->space || !g->joined || g->bitmap == nullptr || g->candidateCount == 0 ||
                g->distances[0] <= kRescoreDistance)
                continue;
            const uint16_t best = g->classes[0];
            const int w = Width(g), h = Height(g);
            if (2 * W >= 3 * w && (IsClassOf(best, 'i') || IsClassOf(best, 'j') || IsClassOf(best, ':') ||
                                   IsClassOf(best, ';') || IsClassOf(best, '?') || IsClassOf(best, '!')))
                continue;
            if (best < kClassCount && kAccentedClasses[best]) continue;

            // The lower part ends at the first blank row; the upper part
            // starts at the next row with ink.
            auto blankRow = [&](int y) {
                const uint8_t* row = g->bitmap + static_cast<size_t>(y) * w;
                return std::all_of(row, row + w, [](uint8_t b) { return b != 0; });
            };
            int lowerRows = 0;
            while (lowerRows < h && !blankRow(lowerRows)) ++lowerRows;
            if (lowerRows == h) continue;
            int upperStart = lowerRows;
            while (upperStart < h && blankRow(upperStart)) ++upperStart;
            if (upperStart == h) continue;

            const bool upper = h - upperStart >= lowerRows;
            const int firstRow = upper ? upperStart : 0;
            const int rows = upper ? h - upperStart : lowerRows;
            modules::line_support::NodeBitmap part =
                modules::line_support::NewNodeBitmap(static_cast<size_t>(w) * rows, 255);
            std::memcpy(part.get(), g->bitmap + static_cast<size_t>(firstRow) * w, static_cast<size_t>(w) * rows);
            const int v = static_cast<int>(std::count(part.get(), part.get() + static_cast<size_t>(w) * rows, 0));
            if (5 * v < 4 * g->pixelCount) return;

            const int bottom = g->bottom + firstRow, top = bottom + rows - 1;
            modules::CandidateList list;
            if (RecognizeBitmap(context, part.get(), g->left, top, g->right, bottom, &list, W, H, classMask,
                                classFlags) < 0)
                return;
            const uint16_t position = modules::ComputePositionClass(State(), g->left, top, g->right, bottom, g->prev,
                                                                    g->next, context.metrics, W, H, context.slant);
            const int count = std::min<int>(list.count, modules::kCandidateSlots);
            const uint16_t distance = FirstFittingDistance(list.classes, list.distances, count, position);
            if (distance >= g->distances[0]) continue;

            modules::line_support::SetNodeBitmap(g, std::move(part));
            g->bottom = static_cast<int16_t>(bottom);
            g->top = static_cast<int16_t>(top);
            g->candidateCount = static_cast<uint16_t>(count);
            std::memcpy(g->classes, list.classes, sizeof g->classes);
            std::memcpy(g->distances, list.distances, sizeof g->distances);
            g->status = list.status;
            g->pixelCount = v;
            g->positionFlags = position;
            EnforcePositionFit(context, g);
        }
    });
}

void WestEuropeanModule::TidySpaces(const modules::LangModule& module, LayoutTree* tree, CharNode* line, int H,
                                    int gapLimit) {
    if (line == nullptr) return;
    for (CharNode* s = line->firstChild; s != nullptr;) {
        CharNode* next = s->next;
        const CharNode* p = s->prev;
        const CharNode* n = s->next;
        if (!s->space || p == nullptr || n == nullptr) {
            s = next;
            continue;
        }
        const uint16_t a = p->classes[0], b = n->classes[0];
        const bool narrow = 2 * Width(s) < H;
        bool release = false;
        if (!p->space && !n->space && IsDigitClass(a) && IsDigitClass(b)) {
            release = (IsClassOf(a, '1') || IsClassOf(b, '1')) && narrow;
        } else if (!p->space && !n->space && IsMarkClass(a) && !IsClassOf(a, ')') && IsClassOf(b, '(')) {
            // A full stop or comma well below the bracket's height ends a
            // sentence before it: the space stays.
            const bool lowMark = (IsClassOf(a, '.') || IsClassOf(a, ',')) && 23 * Height(p) < 10 * Height(n);
            release = !lowMark && narrow;
        } else {
            release = ((!n->space && (IsClassOf(b, '.') || IsClassOf(b, ',') || IsClassOf(b, '-'))) ||
                       (!p->space && IsClassOf(a, '-'))) &&
                      !modules::KeepsWordGapBesideMark(module, s, H, gapLimit);
        }
        if (release) LayoutTree::ReleaseChar(tree, s);
        s = next;
    }
}

}  // namespace engine::westeuro
