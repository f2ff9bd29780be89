// Uniting the pieces of broken glyphs on a West European line: the
// template's merge passes with this module's class sets, word limits and
// word check, and the letter rules its languages add.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "base/memory_shortage.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_context_support.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_split_support.h"
#include "modules/westeuro/westeuro_word_check.h"

namespace engine::westeuro {

using namespace modules::line_support;
using modules::MergeRules;
using modules::MergeTrial;

namespace {

// The longest word the merge passes check, and the letters they keep of it.
constexpr int kMaxMergeWordLength = 30;
constexpr int kMergeWordLetters = 31;
// The distance up to which a glyph and a cut-off arm read as one letter.
constexpr uint16_t kArmUnionDistance = 1899;
// The distance under which a piece cut off before an arm reads as a letter.
constexpr uint16_t kArmPieceLetterLimit = 2100;

// The distance up to which a letter and a mark apart over it read as one
// accented letter.
constexpr uint16_t kAccentUnionDistance = 2100;

// Class sets of the merge passes, by output code.
constexpr char kRightFragmentCodes[] = "lnvIV1`^)[]'<|";  // may be the right piece of a broken glyph
constexpr char kWordBreakCodes[] = "!@#$%&*=+;\"?";       // end a word for the merge passes
constexpr char kMergeableCodes[] = "cgijlopsuvwxzCGIOPSUVWXZ0179`()-_[]',./\\|";  // relax one score rule

// The codes of the classes flagged in a per-class table.
std::string CodesOf(const uint8_t* flags) {
    std::string codes;
    for (int c = 0; c < kClassCount; ++c)
        if (flags[c] != 0) codes.push_back(static_cast<char>(kClassAlphabet[c]));
    return codes;
}

const modules::GlyphRepairClasses& RepairClasses() {
    static const std::string fragments = CodesOf(kFragmentClassFlags);
    static const modules::GlyphRepairClasses classes = {
        .brokenLeft = fragments.c_str(),
        .brokenRight = kRightFragmentCodes,
        .wordSeparators = kWordBreakCodes,
        .looseLeft = kMergeableCodes,
    };
    return classes;
}

// Letters fold to lower case: "A"-"Z" and the Latin-1 capitals 0xC0-0xDE.
int Fold(int code) {
    return (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code <= 0xDE) ? code + 0x20 : code;
}

bool IsDigit(int code) {
    return code >= '0' && code <= '9';
}

// The small letter under the accent of a small Latin-1 letter with a mark
// over it, else 0.
uint16_t AccentBase(uint16_t code) {
    static constexpr char kBases[] = "aaaaaa__eeeeiiii_nooooo__uuuuy_y";
    return code >= 0xE0 && code <= 0xFF && kBases[code - 0xE0] != '_' ? static_cast<uint16_t>(kBases[code - 0xE0]) : 0;
}

uint16_t Letter(const modules::LangModule& module, const CharNode* n) {
    return CodeOf(module, n->classes[0]);
}

bool IsLetterCode(int code);

// An accented letter that reads well is whole: a mark beside it is no piece
// of it ("'î" read "T" in "l'île" lost the accent and the apostrophe).
constexpr int kWholeAccentedLetter = 1000;  // the distance it reads within

bool MarkBesideAccentedLetter(const MergeTrial& t) {
    const auto mark = [](int code) { return !IsLetterCode(code) && !IsDigit(code); };
    return (t.a >= 0xC0 && IsLetterCode(t.a) && t.J < kWholeAccentedLetter && mark(t.b)) ||
           (t.b >= 0xC0 && IsLetterCode(t.b) && t.K < kWholeAccentedLetter && mark(t.a));
}

// A long dash beside a digit (a number range), a double quote mark opening a
// word, a "t" over an "i" and a mark beside a well-read accented letter are no
// broken letters.
bool VetoGeometric(const modules::LangModule&, const MergeTrial& t) {
    const CharNode* r = t.r;
    if (MarkBesideAccentedLetter(t)) return true;
    if (t.a == '-' && Width(r) >= 10 && IsDigit(t.b)) return true;
    if (IsDigit(t.a) && t.b == '-' && Width(t.s) >= 10) return true;
    if (t.a == '"' && (r->prev == nullptr || r->prev->space)) return true;
    return t.overlap < 1 && t.a == 't' && t.b == 'i';
}

bool FoldsTo(const modules::LangModule& module, const CharNode* n, int letter) {
    return n != nullptr && !n->space && Fold(Letter(module, n)) == letter;
}

// Merges the scores alone do not allow: a "w" broken into "v" "v" beside
// another "w", and an "m" broken into "n" and "7".
bool LetterRule(const modules::LangModule& module, const MergeTrial& t) {
    if (t.p <= 2099 && Fold(t.c) == 'w' && Fold(t.a) == 'v' && Fold(t.b) == 'v' &&
        (FoldsTo(module, t.r->prev, 'w') || FoldsTo(module, t.t, 'w')))
        return true;
    return t.gap < 2 && t.m <= 1 && t.c == 'm' && t.b == '7' && t.a == 'n' && 9 * t.p < 5 * (t.J + t.K);
}

// A "w" with a full stop after it is left alone inside a run of "w"s (a web
// address), unless the stop is one of several dots.
bool IsLetterCode(int code) {
    return (code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') ||
           (code >= 0xC0 && code != 0xD7 && code != 0xF7);
}

bool DotBeforeLetter(const modules::LangModule& module, const MergeTrial& t);

bool RefuseMerge(const modules::LangModule& module, const MergeTrial& t) {
    if (DotBeforeLetter(module, t)) return true;
    if (Fold(t.a) != 'w' || (t.b != '.' && t.b != ',')) return false;
    const CharNode* p1 = t.r->prev;
    const CharNode* p2 = p1 != nullptr ? p1->prev : nullptr;
    if (!FoldsTo(module, p1, 'w') || !FoldsTo(module, p2, 'w')) return false;
    const CharNode* after = t.s->next;
    if (after == nullptr) return false;
    const uint16_t code = Letter(module, after);
    return after->space || (code != '.' && code != ',');
}

// A stroke and a full stop (or comma) read together as "L" when a letter
// follows the stop: in addresses and abbreviations ("beispiel.de") the stop
// separates letters, so the union must make a word the list knows.
bool DotBeforeLetter(const modules::LangModule& module, const MergeTrial& t) {
    const bool stroke = t.a == 'I' || t.a == 'l' || t.a == '|' || t.a == '1';
    if (t.c != 'L' || !stroke || (t.b != '.' && t.b != ',')) return false;
    const CharNode* after = t.s->next;
    if (after == nullptr || after->space || !IsLetterCode(Letter(module, after))) return false;
    MergeRules rules;
    rules.classes = &RepairClasses();
    rules.storedLetters = kMergeWordLetters;
    char text[modules::kMaxMergeWordText + 2] = {};
    int position = 0;
    const int n = modules::WordWithMergedPair(module, rules, t.r, text, &position);
    if (position < n) text[position] = 'l';
    return IsKnownWord(text) != 1;
}

// In slanted type two strokes "1" / "l" merge only by the letter rules.
bool LettersOnly(const LineContext& context, const MergeTrial& t) {
    return context.slant && (t.a == '1' || t.a == 'l') && (t.b == '1' || t.b == 'l');
}

int KnownWord(LineContext&, const char* text) {
    return IsKnownWord(text) == 1 ? 1 : 0;
}

// The passes read the module's line: the context carries the line, tree,
// slant and glyph size of this call while a pass runs.
class PassScope {
public:
    PassScope(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H, bool slanted)
        : m_context(context),
          m_line(context.line),
          m_tree(context.tree),
          m_slant(context.slant),
          m_width(context.glyphWidth),
          m_height(context.glyphHeight) {
        context.line = line, context.tree = tree, context.slant = slanted;
        context.glyphWidth = W, context.glyphHeight = H;
        if (context.module == nullptr) context.module = &const_cast<modules::LangModule&>(WestEuropeanModule::State());
    }
    ~PassScope() {
        m_context.line = m_line, m_context.tree = m_tree, m_context.slant = m_slant;
        m_context.glyphWidth = m_width, m_context.glyphHeight = m_height;
    }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    LineContext& m_context;
    CharNode* m_line;
    LayoutTree* m_tree;
    bool m_slant;
    int m_width, m_height;
};

// The union's first candidate behind nothing but strokes (a stem with its
// arm may still read as a capital I), or `count` when there is none.
int FirstBehindStrokes(const modules::LangModule& module, const CandidateList& list) {
    const int count = std::min<int>(list.count, modules::kCandidateSlots);
    int k = 0;
    while (k < count && CodeIn(CodeOf(module, list.classes[k]), "Il1|")) ++k;
    return k;
}

// A glyph before a cut-off arm that does not read better with it may hold
// the stem of the "r" and a letter before it ("ar" or "ær" read "m" at
// small screen sizes, the arm apart). Each column of the glyph's right two
// thirds is tried as a cut: the columns before it read alone, the rest read
// with the arm. The best cut whose first piece reads as a small letter and
// whose second reads "r", each better than the whole glyph, is taken: a new
// node before the glyph holds the first piece, the glyph takes the rest and
// the arm.
bool RecutBeforeArm(LineContext& context, LayoutTree* tree, CharNode* r, CharNode* s, const MergeRules& rules,
                    const split::Recognition& rec, int J) {
    const modules::LangModule& module = WestEuropeanModule::State();
    const int w = Width(r);
    if (2 * w < rec.H) return true;
    modules::CutPiece bestLeft;
    modules::GlyphUnion bestRight;
    int best = 0, bestK = 0;
    for (int c = std::max(2, w / 3); c <= w - 2; ++c) {
        modules::CutPiece left;
        if (!split::MakePiece(context, r, 0, c - 1, r->prev, r, rec, &left)) continue;
        if (left.score >= kArmPieceLetterLimit || left.score >= J || !IsSmallLatin1Letter(split::BestCode(left.list)))
            continue;
        BoxRect rest{};
        modules::line_support::NodeBitmap restBits;
        if (!EndsOnMemoryShortage(
                [&] { restBits = modules::CropBitmapColumns(r->bitmap, modules::BoxOf(r), c, w - 1, &rest); }))
            return false;
        if (!restBits) continue;
        modules::GlyphUnion u;
        if (!modules::RecogniseUnion(context, rest, BoxOf(s), restBits.get(), s->bitmap, r, s->next, &u, &rules))
            return false;
        const int k = FirstBehindStrokes(module, u.list);
        if (k == std::min<int>(u.list.count, modules::kCandidateSlots)) continue;
        const uint16_t p = u.list.distances[k];
        if (CodeOf(module, u.list.classes[k]) != 'r' || p > kArmUnionDistance || p >= J) continue;
        const int total = left.score + p;
        if (best != 0 && total >= best) continue;
        best = total, bestK = k;
        bestLeft = std::move(left);
        bestRight = std::move(u);
    }
    if (best == 0) return true;
    if (modules::InsertSplitPiece(tree, r, std::move(bestLeft)) == nullptr) return true;
    std::rotate(bestRight.list.classes, bestRight.list.classes + bestK, bestRight.list.classes + bestK + 1);
    std::rotate(bestRight.list.distances, bestRight.list.distances + bestK, bestRight.list.distances + bestK + 1);
    modules::TakeUnion(tree, r, std::move(bestRight), false, s, nullptr);
    return true;
}

// A letter's own arm read as a spacing grave beside it (the piece reads
// "`"): the letter with it reads as the same small letter among its
// candidates, under the whole-letter limit (an "r" whose thin arm a cut or
// the binarisation parted from its stem, "r`"; together they may read a
// capital "P" first). A grave never stands apart inside a word: the letter
// keeps its reading and the mark goes. The place of that letter among the
// union's candidates, or -1.
int ArmReadAsGrave(const modules::LangModule& module, const CharNode* r, const modules::GlyphUnion& u) {
    if (r->candidateCount == 0) return -1;
    const uint16_t own = CodeOf(module, r->classes[0]);
    if (own < 'a' || own > 'z') return -1;
    const int count = std::min<int>(u.list.count, modules::kCandidateSlots);
    for (int i = 0; i < count; ++i)
        if (CodeOf(module, u.list.classes[i]) == own) return u.list.distances[i] < kArmPieceLetterLimit ? i : -1;
    return -1;
}

}  // namespace

MergeRules WestEuropeanModule::GlyphMergeRules(int W, int H, const uint16_t* classMask, uint16_t classFlags) {
    MergeRules rules;
    rules.classes = &RepairClasses();
    rules.maxWordLength = kMaxMergeWordLength;
    rules.storedLetters = kMergeWordLetters;
    rules.checkWord = KnownWord;
    if (classMask != nullptr) {
        rules.recognize = [W, H, classMask, classFlags](LineContext& context, const uint8_t* bitmap, const BoxRect& box,
                                                        CandidateList* out) {
            return RecognizeBitmap(context, bitmap, box.left, box.top, box.right, box.bottom, out, W, H, classMask,
                                   classFlags) > 0;
        };
    }
    rules.wideMGuard = false;
    rules.extendedTrials = false;
    rules.wordMergeNeedsFit = false;
    rules.touchingLetterCeiling = 65535;
    rules.tripleRnNeedsScore = false;
    rules.atSignTripleLimit = 2699;
    rules.vetoGeometric = VetoGeometric;
    rules.letterRule = LetterRule;
    rules.refuseMerge = RefuseMerge;
    rules.lettersOnly = LettersOnly;
    return rules;
}

bool WestEuropeanModule::MergeBrokenGlyphsPass(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                               bool slanted, BITMAPPTR, const uint16_t* classMask, uint16_t classFlags,
                                               const uint8_t*) {
    PassScope scope(context, line, tree, W, H, slanted);
    return modules::MergeBrokenGlyphs(context, GlyphMergeRules(W, H, classMask, classFlags));
}

bool WestEuropeanModule::JoinCutArms(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                     const uint16_t* classMask, uint16_t classFlags) {
    if (line == nullptr) return true;
    PassScope scope(context, line, tree, W, H, context.slant);
    const modules::LangModule& module = State();
    const MergeRules rules = GlyphMergeRules(W, H, classMask, classFlags);
    for (CharNode* r = line->firstChild; r != nullptr; r = r->next) {
        CharNode* s = r->next;
        if (r->space || s == nullptr || s->space || r->bitmap == nullptr || s->bitmap == nullptr) continue;
        // r at least half the glyph height; s at most a third of it each
        // way, touching r or sharing a column with it and reaching past it,
        // its top no higher than r's and its bottom in r's upper half (an
        // apostrophe rises above the letter).
        // A piece read as a grave may be a larger arm, up to half the
        // letter's height and half the glyph height wide (ArmReadAsGrave).
        const bool small = 3 * Height(s) <= H && 3 * Width(s) <= H;
        const bool grave = s->candidateCount > 0 && CodeOf(module, s->classes[0]) == '`' &&
                           2 * Height(s) <= Height(r) && 2 * Width(s) <= H;
        if (2 * Height(r) < H || !(small || grave)) continue;
        if (s->left > r->right + 1 || s->right <= r->right) continue;
        if (s->top > r->top || 2 * s->bottom < r->top + r->bottom) continue;
        modules::GlyphUnion u;
        if (!modules::RecogniseUnion(context, BoxOf(r), BoxOf(s), r->bitmap, s->bitmap, r->prev, s->next, &u, &rules))
            return false;
        // The union's first small letter, behind nothing but strokes, read
        // better than r alone; else r may hold a letter before the stem.
        const int count = std::min<int>(u.list.count, modules::kCandidateSlots);
        const int J = modules::NodeScore(module, r);
        const int k = FirstBehindStrokes(module, u.list);
        const uint16_t c = k < count ? CodeOf(module, u.list.classes[k]) : 0;
        const uint16_t p = k < count ? u.list.distances[k] : 0;
        if (const int at = grave ? ArmReadAsGrave(module, r, u) : -1; at >= 0) {
            std::rotate(u.list.classes, u.list.classes + at, u.list.classes + at + 1);
            std::rotate(u.list.distances, u.list.distances + at, u.list.distances + at + 1);
            modules::TakeUnion(tree, r, std::move(u), false, s, nullptr);
            continue;
        }
        if (!small) continue;
        if (c < 'a' || c > 'z' || p > kArmUnionDistance || p >= J) {
            if (classMask != nullptr &&
                !RecutBeforeArm(context, tree, r, s, rules, split::Recognition{W, H, classMask, classFlags}, J))
                return false;
            continue;
        }
        std::rotate(u.list.classes, u.list.classes + k, u.list.classes + k + 1);
        std::rotate(u.list.distances, u.list.distances + k, u.list.distances + k + 1);
        modules::TakeUnion(tree, r, std::move(u), false, s, nullptr);
    }
    return true;
}

namespace {

// Of three neighbours, the one wholly above the other two, over the columns
// between them (a tilde or a ring over a letter the binarisation broke in
// two at a thin arch or bowl): its index, or -1. The two others are letter
// pieces side by side, at most a column apart, the mark no wider than they
// are together and centred over them, its foot no farther above theirs
// than half the glyph height.
int MarkOverTwoPieces(const CharNode* const (&n)[3], int H) {
    for (const CharNode* p : n)
        if (p == nullptr || p->space || p->bitmap == nullptr || p->candidateCount == 0) return -1;
    for (int m = 0; m < 3; ++m) {
        const CharNode* a = n[m == 0 ? 1 : 0];
        const CharNode* b = n[m == 2 ? 1 : 2];
        const CharNode* mark = n[m];
        const int bodyTop = std::max(a->top, b->top);
        if (mark->bottom <= bodyTop || 2 * (mark->bottom - bodyTop - 1) > H || 2 * Height(mark) > H) continue;
        if (b->left > a->right + 2 || b->right <= a->right || b->left <= a->left) continue;
        const int left = a->left, right = b->right, width = right - left + 1;
        if (Width(mark) > width + 1 || 2 * std::abs(mark->left + mark->right - left - right) > width) continue;
        // The mark reaches over the pieces' meeting columns.
        if (mark->left > a->right + 1 || mark->right < b->left - 1) continue;
        return m;
    }
    return -1;
}

// A union read first as `letter` with an accent the language uses, near
// enough.
bool ReadsAsAccented(const modules::LangModule& module, const modules::GlyphUnion& u, const uint16_t* classMask,
                     uint16_t letter) {
    if (u.list.count == 0) return false;
    const uint16_t cls = u.list.classes[0];
    return cls < kClassCount && kAccentedClasses[cls] != 0 && classMask[cls] != 0 &&
           AccentBase(CodeOf(module, cls)) == letter && u.list.distances[0] <= kAccentUnionDistance;
}

}  // namespace

bool WestEuropeanModule::JoinAccentsOverLetters(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                const uint16_t* classMask, uint16_t classFlags) {
    if (line == nullptr || classMask == nullptr) return true;
    PassScope scope(context, line, tree, W, H, context.slant);
    const modules::LangModule& module = State();
    const MergeRules rules = GlyphMergeRules(W, H, classMask, classFlags);
    for (CharNode* r = line->firstChild; r != nullptr && r->next != nullptr; r = r->next) {
        CharNode* s = r->next;
        if (r->space || s->space || r->bitmap == nullptr || s->bitmap == nullptr || r->candidateCount == 0 ||
            s->candidateCount == 0)
            continue;
        CharNode* body = r->bottom > s->top ? s : s->bottom > r->top ? r : nullptr;
        if (body == nullptr) continue;
        CharNode* mark = body == r ? s : r;
        const uint16_t letter = CodeOf(module, body->classes[0]);
        if (letter < 'a' || letter > 'z' || 2 * Height(mark) > H || Width(mark) > Width(body) + 1) continue;
        if (2 * std::abs(mark->left + mark->right - body->left - body->right) > Width(body)) continue;
        if (2 * (mark->bottom - body->top - 1) > H) continue;
        modules::GlyphUnion u;
        if (!modules::RecogniseUnion(context, BoxOf(body), BoxOf(mark), body->bitmap, mark->bitmap, r->prev, s->next,
                                     &u, &rules))
            return false;
        if (!ReadsAsAccented(module, u, classMask, letter)) continue;
        modules::TakeUnion(tree, body, std::move(u), true, mark, nullptr);
        r = body;
    }
    return true;
}

bool WestEuropeanModule::JoinAccentsOverBrokenLetters(LineContext& context, CharNode* line, LayoutTree* tree, int W,
                                                      int H, const uint16_t* classMask, uint16_t classFlags) {
    if (line == nullptr || classMask == nullptr) return true;
    PassScope scope(context, line, tree, W, H, context.slant);
    const modules::LangModule& module = State();
    const MergeRules rules = GlyphMergeRules(W, H, classMask, classFlags);
    for (CharNode* r = line->firstChild; r != nullptr; r = r->next) {
        CharNode* s = r->next;
        CharNode* t = s != nullptr ? s->next : nullptr;
        if (t == nullptr) break;
        const CharNode* const three[3] = {r, s, t};
        const int m = MarkOverTwoPieces(three, H);
        if (m < 0) continue;
        CharNode* mark = m == 0 ? r : m == 1 ? s : t;
        CharNode* a = m == 0 ? s : r;
        CharNode* b = m == 2 ? s : t;
        modules::GlyphUnion body;
        if (!modules::RecogniseUnion(context, BoxOf(a), BoxOf(b), a->bitmap, b->bitmap, r->prev, t->next, &body,
                                     &rules))
            return false;
        if (body.list.count == 0) continue;
        const uint16_t letter = CodeOf(module, body.list.classes[0]);
        if (letter < 'a' || letter > 'z') continue;
        modules::GlyphUnion u;
        if (!modules::RecogniseUnion(context, body.box, BoxOf(mark), body.bits.get(), mark->bitmap, r->prev, t->next,
                                     &u, &rules))
            return false;
        if (!ReadsAsAccented(module, u, classMask, letter)) continue;
        modules::TakeUnion(tree, r, std::move(u), true, s, t);
    }
    return true;
}

bool WestEuropeanModule::MergeGlyphsByWordCheck(LineContext& context, CharNode* line, LayoutTree* tree, int W, int H,
                                                bool slanted, BITMAPPTR, const uint16_t* classMask, uint16_t classFlags,
                                                const uint8_t*) {
    PassScope scope(context, line, tree, W, H, slanted);
    return modules::MergeByWordCheck(context, GlyphMergeRules(W, H, classMask, classFlags));
}

int WestEuropeanModule::WordFromNode(CharNode* node, CharNode** first, CharNode** after, char* text) {
    return modules::MergeWordFromNode(State(), GlyphMergeRules(0, 0, nullptr, 0), node, first, after, text);
}

void WestEuropeanModule::WordWithUnion(const CharNode* left, char* text, int* index, int* count) {
    *count = modules::WordWithMergedPair(State(), GlyphMergeRules(0, 0, nullptr, 0), left, text, index);
}

bool WestEuropeanModule::MergeImprovesWord(LineContext& context, const CharNode* left, const CharNode* right,
                                           int sameRowGap, int limit, const CandidateList& united) {
    if (context.module == nullptr) context.module = &const_cast<modules::LangModule&>(State());
    return modules::MergedWordTest(context, GlyphMergeRules(0, 0, nullptr, 0), left, right, sameRowGap, limit, united);
}

bool WestEuropeanModule::BothSmallMarks(const CharNode* left, const CharNode* right, int H) {
    return modules::IsQuotePair(State(), left, right, H);
}

}  // namespace engine::westeuro
