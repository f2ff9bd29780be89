// Uniting the pieces of broken glyphs on a line of the second English
// module: the template's merge passes with this module's class sets, word
// limits, word check and recogniser, and its rule for a "T" and an "M"
// printed small and raised.
#include <cstdlib>
#include <cstring>
#include <string>

#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/english2/english2_repair_scope.h"

namespace engine::english2 {

using modules::MergeRules;
using modules::MergeTrial;
using modules::line_support::Height;

namespace {

// The merge passes look words of 2-14 letters up and keep 15 letters of a
// word.
constexpr int kMaxMergeWordLength = 14;
constexpr int kMergeWordLetters = 15;

// The letters of the alphabet outside `set`.
std::string LettersOutside(const char* set) {
    std::string letters;
    for (int c = 0; c < kClassCount; ++c) {
        const char code = static_cast<char>(kClassAlphabet[c] & 0xFF);
        if (std::strchr(set, code) == nullptr) letters.push_back(code);
    }
    return letters;
}

// Small raised "T" and "M" (a trademark sign) are pieces of one glyph when
// they sit high beside a glyph of full size: the "T"'s bottom is nearer to
// that glyph's middle row than to its bottom.
bool RaisedTrademark(const modules::LangModule&, const MergeTrial& t) {
    const CharNode* q = t.r;
    const CharNode* s = t.s;
    const int H = t.H;
    if (t.a != 'T' || t.b != 'M' || t.gap > 3 || 10 * Height(q) >= 9 * H || 10 * Height(s) >= 9 * H) return false;
    auto raisedBeside = [&](const CharNode* p) {
        if (p == nullptr || p->space || 2 * H >= 3 * Height(p)) return false;
        const uint16_t f = p->positionFlags;
        if (!(f == 2 || f == 4 || (f == 8 && 10 * Height(q) < 7 * Height(p)))) return false;
        return std::abs(q->bottom - (p->top + p->bottom) / 2) < std::abs(q->bottom - p->bottom);
    };
    return raisedBeside(q->prev) || raisedBeside(s);
}

int PlainListWord(LineContext&, const char* text) {
    return SecondEnglishModule::LookupWord(text, 0) == kWordFound ? 1 : 0;
}

bool ReadTrialGlyph(LineContext& context, const uint8_t* bitmap, const BoxRect& box, CandidateList* out, int W, int H) {
    const uint8_t classFlags = *static_cast<const uint8_t*>(context.trialData);
    return SecondEnglishModule::RecognizeBitmap(context, bitmap, box.left, box.top, box.right, box.bottom, out, W, H,
                                                classFlags);
}

const modules::SplitWordChecks kSplitWords = {
    .checkWord = PlainListWord,
    .nextWord = SecondEnglishModule::NextWord,
    .pieceWordBonus = SecondEnglishModule::SplitWordBonus,
};

}  // namespace

RepairScope::RepairScope(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H, bool slanted,
                         uint8_t classFlags)
    : context_(context),
      module_(context.module),
      line_(context.line),
      tree_(context.tree),
      slant_(context.slant),
      width_(context.glyphWidth),
      height_(context.glyphHeight),
      recognizer_(context.recognizeTrial),
      trialData_(context.trialData),
      splitWords_(context.splitWords),
      boxPosition_(context.boxPosition),
      classFlags_(classFlags) {
    if (context.module == nullptr) context.module = &SecondEnglishModule::State();
    context.line = line, context.tree = tree, context.slant = slanted;
    context.glyphWidth = W, context.glyphHeight = H;
    context.recognizeTrial = ReadTrialGlyph;
    context.trialData = &classFlags_;
    context.splitWords = &kSplitWords;
    context.boxPosition = SecondEnglishModule::PositionWordOfBox;
}

RepairScope::~RepairScope() {
    context_.module = module_;
    context_.line = line_, context_.tree = tree_, context_.slant = slant_;
    context_.glyphWidth = width_, context_.glyphHeight = height_;
    context_.recognizeTrial = recognizer_;
    context_.trialData = trialData_;
    context_.splitWords = splitWords_;
    context_.boxPosition = boxPosition_;
}

const modules::GlyphRepairClasses& SecondEnglishModule::RepairClasses() {
    // Rule 4 of the pair acceptance is eased for the left glyphs outside
    // its set; no class but the space ends a word.
    static const std::string eased = LettersOutside(sets::kMergeR4);
    static const modules::GlyphRepairClasses classes = {
        .brokenLeft = sets::kMergeLeft,
        .brokenRight = sets::kMergeRight,
        .wordSeparators = "",
        .looseLeft = eased.c_str(),
    };
    return classes;
}

MergeRules SecondEnglishModule::GlyphMergeRules() {
    MergeRules rules;
    rules.classes = &RepairClasses();
    rules.maxWordLength = kMaxMergeWordLength;
    rules.storedLetters = kMergeWordLetters;
    rules.checkWord = PlainListWord;
    // Trial glyphs are read through the pass's context (RepairScope).
    rules.extendedTrials = false;
    rules.offerGeometric = RaisedTrademark;
    rules.wordMergeNeedsFit = false;
    rules.tripleRnNeedsScore = false;
    rules.refuseRtAsN = false;
    return rules;
}

bool SecondEnglishModule::MergeBrokenGlyphsPass(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                bool slanted, BITMAPPTR, uint8_t classFlags) {
    const RepairScope scope(context, line, tree, W, H, slanted, classFlags);
    return modules::MergeBrokenGlyphs(context, GlyphMergeRules());
}

bool SecondEnglishModule::MergeGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                 bool slanted, BITMAPPTR, uint8_t classFlags) {
    const RepairScope scope(context, line, tree, W, H, slanted, classFlags);
    return modules::MergeByWordCheck(context, GlyphMergeRules());
}

bool SecondEnglishModule::MergedWordFound(LineContext& context, const CharNode* q, const CharNode* s, int rowGap,
                                          int limit, const CandidateList& merged) {
    modules::LangModule* module = context.module;
    if (context.module == nullptr) context.module = &State();
    const bool found = modules::MergedWordTest(context, GlyphMergeRules(), q, s, rowGap, limit, merged);
    context.module = module;
    return found;
}

}  // namespace engine::english2
