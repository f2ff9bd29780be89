// The Arabic module's letter recognition and closing passes on hand-built
// nodes: the candidate lists of each shape, the ligature thresholds, the
// separators kept by width, the word script, the two-part letters, the
// structure promotions, the marks deciding among letters of one body and
// the ligatures taken apart into letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "modules/arabic/arabic_module.h"
#include "modules/common/line_recognition.h"
#include "packed_line_image.h"
#include "testkit/text_render.h"

namespace engine::arabic {
namespace {

// A line of hand-built Arabic nodes; candidates given by their codes.
struct PassLine {
    LayoutTree tree;
    CharNode* line = nullptr;
    PassLine() {
        UseArabicNodes(&tree);
        EXPECT_TRUE(LayoutTree::Create(&tree, 100, 50));
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, {0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, {0, 0, 0, 0}, 0);
    }
    ~PassLine() { LayoutTree::Destroy(&tree); }
    ArabicCharNode* Add(int16_t left, int16_t right, uint8_t kind, std::initializer_list<uint16_t> codes = {},
                        int16_t top = 30, int16_t bottom = 10) {
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        CharNode* n = LayoutTree::InsertChar(&tree, line, last, nullptr, {left, top, right, bottom}, left);
        EXPECT_NE(n, nullptr);
        ArabicCharNode* a = AsArabic(n);
        a->partKind = kind;
        int i = 0;
        for (uint16_t code : codes) {
            const int cls = ArabicModule::ClassOfCode(code);
            n->classes[i] = cls >= 0 ? static_cast<uint16_t>(cls) : code;
            n->distances[i] = static_cast<uint16_t>(1000 + 100 * i);
            ++i;
        }
        n->candidateCount = static_cast<uint16_t>(i);
        return a;
    }
    ArabicCharNode* Separator(int16_t left, int16_t right) {
        ArabicCharNode* s = Add(left, right, kMarkPart);
        s->space = 1;
        s->candidateCount = 1;
        s->classes[0] = 32;
        return s;
    }
    std::vector<CharNode*> Children() const {
        std::vector<CharNode*> v;
        for (CharNode* c = line->firstChild; c; c = c->next) v.push_back(c);
        return v;
    }
};

// Gives part p the ink of box b of a rendered text as its image (rows from
// the bottom, 0 ink); false without memory.
bool GiveInk(ArabicCharNode* p, const testkit::RenderedText& r, const testkit::InkBox& b) {
    const size_t w = static_cast<size_t>(b.width()), h = static_cast<size_t>(b.height());
    p->bitmap = static_cast<uint8_t*>(std::malloc(w * h));
    if (p->bitmap == nullptr) return false;
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x)
            p->bitmap[(h - 1 - y) * w + x] =
                r.bits.ink(b.left + static_cast<int>(x), b.top + static_cast<int>(y)) ? 0 : 255;
    return true;
}

std::vector<uint16_t> Codes(const std::vector<uint16_t>& classes, int n) {
    std::vector<uint16_t> v;
    for (int i = 0; i < n; ++i) v.push_back(kClassAlphabet[classes[static_cast<size_t>(i)]]);
    return v;
}

TEST(ArabicRecognition, CandidateListsByShapeAndOptions) {
    PassLine t;
    // typical 20 x 20: a part at most 10 high is low; wide above 10.
    ArabicCharNode* lowNarrow = t.Add(0, 5, kLetterPart, {}, 14, 10);
    ArabicCharNode* lowWide = t.Add(10, 25, kLetterPart, {}, 14, 10);
    ArabicCharNode* tall = t.Add(30, 35, kLetterPart, {}, 30, 10);
    EXPECT_EQ(ArabicModule::ShapeCodeOf(lowNarrow, 20, 20), kShapeLowNarrow);
    EXPECT_EQ(ArabicModule::ShapeCodeOf(lowWide, 20, 20), kShapeLowWide);
    EXPECT_EQ(ArabicModule::ShapeCodeOf(tall, 20, 20), 0x1);
    tall->markCount = 1;
    EXPECT_EQ(ArabicModule::ShapeCodeOf(tall, 20, 20), 0x10);
    lowNarrow->markCount = 2;  // marks are not looked at for a low part
    EXPECT_EQ(ArabicModule::ShapeCodeOf(lowNarrow, 20, 20), kShapeLowNarrow);
    const struct {
        uint8_t form;
        bool marked;
        uint16_t code;
    } forms[] = {{1, false, 0x2}, {2, false, 0x4}, {3, false, 0x8}, {1, true, 0x20}, {2, true, 0x40}, {3, true, 0x80}};
    for (const auto& f : forms) {
        tall->form = f.form;
        tall->markCount = f.marked;
        EXPECT_EQ(ArabicModule::ShapeCodeOf(tall, 20, 20), f.code) << int(f.form);
    }
    tall->partKind = kMarkPart;
    EXPECT_EQ(ArabicModule::ShapeCodeOf(tall, 20, 20), 0);

    std::vector<uint16_t> classes(kClassCount);
    // Low parts: marks, guillemets, HAMZA, ARABIC-INDIC ZERO and the comma;
    // low line, equals and tilde only when wide.
    int n = ArabicModule::SelectCandidateClasses(kShapeLowNarrow, classes.data(), 7);
    EXPECT_EQ(Codes(classes, n),
              (std::vector<uint16_t>{'`', '^', '*', '-', '\'', '"', ',', '.', 0x00AB, 0x00BB, 0xFE80, 0x0660, 0x060C}));
    n = ArabicModule::SelectCandidateClasses(kShapeLowWide, classes.data(), 7);
    EXPECT_EQ(n, 16);
    EXPECT_EQ(Codes(classes, n)[8], '_');
    // Digits only: no positional Arabic list keeps a class; an isolated part
    // may still be a digit; the stand-alone marks whatever the options.
    const struct {
        uint16_t shape;
        uint8_t options;
        int count;
    } counts[] = {{0x1, 7, 116}, {0x2, 7, 18},  {0x4, 7, 22},  {0x8, 7, 25}, {0x10, 7, 37}, {0x20, 7, 14},
                  {0x40, 7, 14}, {0x80, 7, 26}, {0x100, 0, 6}, {0, 7, 241},  {0x2, 2, 0},   {0x40, 2, 0},
                  {0x1, 2, 10},  {0x10, 4, 6},  {0x1, 1, 88},  {0, 2, 10},   {0x3, 7, 116}, {0x1000, 1, 3}};
    for (const auto& c : counts)
        EXPECT_EQ(ArabicModule::SelectCandidateClasses(c.shape, classes.data(), c.options), c.count)
            << std::hex << c.shape << " " << int(c.options);
    n = ArabicModule::SelectCandidateClasses(0x1, classes.data(), 2);
    EXPECT_EQ(Codes(classes, n).front(), '0');
    EXPECT_EQ(Codes(classes, n).back(), '9');
    // ClassOfCode is the inverse of the alphabet.
    for (int c = 0; c < kClassCount; ++c) EXPECT_EQ(ArabicModule::ClassOfCode(kClassAlphabet[c]), c);
    EXPECT_EQ(ArabicModule::ClassOfCode(0x0627), kNoClass);
}

// With digits only asked for, a joined letter part has no class left to be
// read as and becomes a space; an isolated part may still read as a digit.
TEST(ArabicRecognition, DigitsOnlyLeaveJoinedPartsAsSpaces) {
    LineContext context;
    ASSERT_TRUE(ArabicModule::CreateClassifiers(&context));
    const struct {
        uint8_t form, options;
        bool space;
    } cases[] = {{1, 2, true}, {2, 2, true}, {3, 2, true}, {0, 2, false}, {1, 7, false}};
    for (const auto& k : cases) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 11, kLetterPart, {}, 29, 10);
        p->form = k.form;
        p->bitmap = static_cast<uint8_t*>(std::malloc(12 * 20));
        ASSERT_NE(p->bitmap, nullptr);
        for (int i = 0; i < 12 * 20; ++i) p->bitmap[i] = (i % 12) < 4 ? 0 : 255;  // a stem
        const int16_t found = ArabicModule::RecognizeNode(context, p, 12, 20, k.options);
        EXPECT_EQ(found < 0, k.space) << int(k.form) << " " << int(k.options);
        EXPECT_EQ(p->space != 0, k.space) << int(k.form);
        if (k.space) {
            EXPECT_EQ(p->candidateCount, 1);
            EXPECT_EQ(p->classes[0], 32);
        } else if (k.options == 2) {
            EXPECT_GE(ArabicModule::CodeAt(p, 0), '0');
            EXPECT_LE(ArabicModule::CodeAt(p, 0), '9');
        }
    }
    ArabicModule::DestroyClassifiers(&context);
}

TEST(ArabicRecognition, LigatureThresholdsAndWhoIsTried) {
    const struct {
        int32_t S, L;
        bool taken;
    } cases[] = {{2500, 1799, true}, {2500, 1800, false}, {2801, 1800, true}, {3299, 2299, false},
                 {3300, 2299, true}, {4000, 2300, false}, {2499, 1799, false}};
    for (const auto& c : cases) EXPECT_EQ(TakesLigature(c.S, c.L), c.taken) << c.S << " " << c.L;
    // A medial part (even at 1,901), a part scoring under 1,901 and a mark
    // are not tried: their check is cleared; without a usable classifier
    // none is taken.
    PassLine t;
    ArabicCharNode* medial = t.Add(0, 9, kLetterPart, {0xFE92});
    medial->form = 2;
    medial->distances[0] = 1901;
    ArabicCharNode* good = t.Add(10, 19, kLetterPart, {0xFE91});
    good->form = 1;
    good->distances[0] = 1900;
    ArabicCharNode* mark = t.Add(20, 29, kMarkPart, {'.'});
    mark->distances[0] = 5000;
    LineContext context;
    ASSERT_TRUE(ArabicModule::CreateClassifiers(&context));
    EXPECT_TRUE(ArabicModule::RecognizeLigatures(context, t.line));
    EXPECT_EQ(medial->ligatureCheck, 0);
    EXPECT_EQ(good->ligatureCheck, 0);
    EXPECT_EQ(mark->ligatureCheck, 0);
    ArabicModule::DestroyClassifiers(&context);
}

TEST(ArabicClosingPasses, SeparatorThresholdFloorWawAndDigitOne) {
    // Widths 10 everywhere: no width lies above the mean (big is the mean),
    // the threshold is 10 and every separator is released.
    {
        PassLine t;
        for (int i = 0; i < 4; ++i) {
            t.Add(static_cast<int16_t>(20 * i), static_cast<int16_t>(20 * i + 9), kLetterPart, {0xFE8D});
            t.Separator(static_cast<int16_t>(20 * i + 10), static_cast<int16_t>(20 * i + 19));
        }
        ArabicModule::PruneSeparators(&t.tree, t.line, 30);
        for (CharNode* c : t.Children()) EXPECT_FALSE(c->space);
    }
    // Narrow gaps only: the 8-pixel floor keeps a 9-wide gap and drops the
    // 1- and 3-wide ones; a kept separator fills its gap.
    {
        PassLine t;
        t.Add(0, 9, kLetterPart, {0xFE8D});
        t.Separator(10, 10);
        t.Add(11, 20, kLetterPart, {0xFE8D});
        t.Separator(21, 23);
        t.Add(24, 30, kLetterPart, {0xFE8D});
        t.Separator(33, 41);
        t.Add(43, 50, kLetterPart, {0xFE8D}, 28, 12);
        ArabicModule::PruneSeparators(&t.tree, t.line, 30);
        const auto c = t.Children();
        ASSERT_EQ(c.size(), 5u);
        EXPECT_TRUE(c[3]->space);
        EXPECT_EQ(c[3]->left, 31);
        EXPECT_EQ(c[3]->right, 42);
        EXPECT_EQ(c[3]->top, 28);
        EXPECT_EQ(c[3]->bottom, 12);
    }
    // Before WAW a separator counts a little wider; after the digit 1 it
    // counts narrower. Six gaps of 2, two of 30 and the one looked at (13:
    // threshold 13; 15: threshold 13).
    const struct {
        int16_t width;
        uint16_t before, after;
        bool kept;
    } cases[] = {
        {13, 0xFE8D, 0xFE90, false}, {13, 0xFE8D, 0xFEED, true}, {15, 0xFE8D, 0xFE90, true}, {15, '1', 0xFE90, false}};
    for (const auto& k : cases) {
        PassLine t;
        int16_t x = 0;
        auto letter = [&](uint16_t code, int16_t w) {
            t.Add(x, static_cast<int16_t>(x + w - 1), kLetterPart, {code});
            x = static_cast<int16_t>(x + w);
        };
        auto gap = [&](int16_t w) {
            t.Separator(x, static_cast<int16_t>(x + w - 1));
            x = static_cast<int16_t>(x + w);
        };
        for (int16_t w : {2, 2, 2, 2, 2, 2, 30, 30}) {
            letter(0xFE8D, 8);
            gap(w);
        }
        letter(k.before, 8);
        const int16_t at = x;
        gap(k.width);
        letter(k.after, 40);
        ArabicModule::PruneSeparators(&t.tree, t.line, 30);
        bool found = false;
        for (CharNode* c : t.Children()) found |= c->space && c->left == at;
        EXPECT_EQ(found, k.kept) << k.width << " " << std::hex << k.before << " " << k.after;
    }
    // A line without tall letters (ascender height 15, letters 40 rows
    // high): its word gaps of 31 and 32 still count, so the 8-wide gap before
    // a WAW inside a word goes and the word gaps stay.
    {
        PassLine t;
        int16_t x = 0;
        for (int16_t w : {3, 31, 4, 32, 3, 8}) {
            t.Add(x, static_cast<int16_t>(x + 19), kLetterPart, {w == 8 ? uint16_t{0xFEAE} : uint16_t{0xFEB9}}, 45, 6);
            x = static_cast<int16_t>(x + 20);
            t.Separator(x, static_cast<int16_t>(x + w - 1));
            x = static_cast<int16_t>(x + w);
        }
        t.Add(x, static_cast<int16_t>(x + 19), kLetterPart, {0xFEEE}, 45, 6);
        ArabicModule::PruneSeparators(&t.tree, t.line, 15);
        std::vector<int> kept;
        for (CharNode* c : t.Children())
            if (c->space) kept.push_back(CharWidth(c));
        EXPECT_EQ(kept, (std::vector<int>{31, 32}));
    }
}

TEST(ArabicClosingPasses, GapOnAnAlefsOpenSideIsNoWordGapForBeingWiderThanJoins) {
    // Narrow gaps after letters that join nothing (2-8), one of 11 and word
    // gaps of 22 and 23, then the gap looked at before the letter on its
    // right. Split at the mean the 11s go with the word gaps (threshold 10);
    // the gap on an ALEF's left is held to the split between the 11s and the
    // word gaps (14): the article's ALEF stays with its LAM. Elsewhere the
    // threshold stays, and a word gap beside an ALEF still counts.
    const struct {
        int16_t width;
        uint16_t right;
        bool kept;
    } cases[] = {
        {11, '|', false}, {11, 0xFE8D, false}, {11, 0xFE8E, false}, {11, 0xFE90, true}, {22, '|', true}, {22, 0xFE8D, true},
    };
    for (const auto& k : cases) {
        PassLine t;
        int16_t x = 0;
        auto letter = [&](uint16_t code) {
            t.Add(x, static_cast<int16_t>(x + 7), kLetterPart, {code});
            x = static_cast<int16_t>(x + 8);
        };
        for (int16_t w : {2, 3, 5, 7, 8, 11, 22, 23}) {
            letter(0xFEDF);
            t.Separator(x, static_cast<int16_t>(x + w - 1));
            x = static_cast<int16_t>(x + w);
        }
        letter(0xFEDF);
        const int16_t at = x;
        t.Separator(x, static_cast<int16_t>(x + k.width - 1));
        x = static_cast<int16_t>(x + k.width);
        letter(k.right);
        ArabicModule::PruneSeparators(&t.tree, t.line, 30);
        bool found = false;
        for (CharNode* c : t.Children()) found |= c->space && c->left == at;
        EXPECT_EQ(found, k.kept) << k.width << " " << std::hex << k.right;
    }
}

// A stroke or sign inside another part's box is a broken piece of that
// letter and joins it; one beside it, or a part as wide as it, stays.
TEST(ArabicClosingPasses, StrokeInsideAnotherPartJoinsIt) {
    const struct {
        int16_t left, right, top, bottom;  // the piece read as a backslash
        uint16_t code;
        size_t parts;  // left afterwards
    } cases[] = {
        {2, 10, 32, 18, '\\', 1},    // inside the lam-alef's box
        {2, 10, 32, 18, 0x0661, 1},  // read as digit one
        {2, 10, 32, 18, 0xFEB3, 2},  // a letter: not a piece
        {30, 38, 32, 18, '\\', 2},   // beside it
        {2, 10, 44, 18, '\\', 2},    // above its top
    };
    for (const auto& k : cases) {
        PassLine t;
        t.Add(0, 23, kLetterPart, {0xFEFC}, 40, 10);
        t.Add(k.left, k.right, kLetterPart, {k.code}, k.top, k.bottom);
        ArabicModule::UniteEnclosedStrokes(&t.tree, t.line);
        const auto c = t.Children();
        ASSERT_EQ(c.size(), k.parts) << k.left << " " << std::hex << k.code;
        EXPECT_EQ(ArabicModule::CodeAt(c[0], 0), 0xFEFC);
        EXPECT_EQ(c[0]->right, 23);
    }
}

TEST(ArabicClosingPasses, WordScriptAndPunctuationByPosition) {
    // Ten Arabic parts and one read as l with ALEF fourth: ALEF is swapped
    // in (classes only, the distances stay).
    {
        PassLine t;
        for (int i = 0; i < 10; ++i)
            t.Add(static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i + 9), kLetterPart, {0xFE91});
        ArabicCharNode* l = t.Add(100, 103, kLetterPart, {'l', 'I', '1', 0xFE8D, '|'});
        l->form = 3;
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(l, 0), 0xFE8D);
        EXPECT_EQ(ArabicModule::CodeAt(l, 3), 'l');
        EXPECT_EQ(l->distances[0], 1000);
    }
    // Mostly ambiguous isolated glyphs with Arabic-Indic digits: the
    // ambiguous ones become digits when one is among their first three; a
    // glyph after a separator carries the word on.
    {
        PassLine t;
        ArabicCharNode* a = t.Add(0, 3, kLetterPart, {0x0661});
        ArabicCharNode* b = t.Add(5, 8, kLetterPart, {'l', 0x0661, 'I'});
        ArabicCharNode* c = t.Add(10, 13, kLetterPart, {0xFE8D, 'l', 0x0661});
        t.Separator(14, 30);
        ArabicCharNode* d = t.Add(31, 34, kLetterPart, {0x0660, '.', 0x0665});
        ArabicCharNode* e = t.Add(36, 39, kLetterPart, {'1', '7', 0x0667});
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(a, 0), 0x0661);
        EXPECT_EQ(ArabicModule::CodeAt(b, 0), 0x0661);
        EXPECT_EQ(ArabicModule::CodeAt(c, 0), 0x0661);
        EXPECT_EQ(ArabicModule::CodeAt(d, 0), 0x0660);
        EXPECT_EQ(ArabicModule::CodeAt(e, 0), 0x0667);
    }
    // In an Arabic word a mark, a Latin letter, a bracket or a digit one
    // read first gives way to an Arabic form when that is the one close
    // candidate (within two and a half times the distance), not when it is
    // farther.
    struct CloseCase {
        uint16_t first;
        int distance;
        bool promoted;
    };
    for (const CloseCase& c : {CloseCase{'+', 2400, true}, CloseCase{'+', 2500, false}, CloseCase{'(', 2400, true},
                               CloseCase{')', 2500, false}, CloseCase{'1', 2400, true}, CloseCase{'L', 2400, true}}) {
        PassLine t;
        for (int i = 0; i < 4; ++i)
            t.Add(static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i + 9), kLetterPart, {0xFE91});
        ArabicCharNode* r = t.Add(40, 45, kLetterPart, {c.first, 0xFEAD, '<'});
        r->distances[0] = 1000;
        r->distances[1] = static_cast<uint16_t>(c.distance);
        r->distances[2] = 2100;
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(r, 0), c.promoted ? 0xFEAD : c.first) << c.first << " " << c.distance;
    }
    // A bracket after an Arabic word (its leftmost part) stays when it is
    // as tall as the line's tall letters; a short one is a REH.
    for (const auto& [bracketTop, kept] : {std::pair{49, true}, std::pair{24, false}}) {
        PassLine t;
        ArabicCharNode* r = t.Add(0, 4, kLetterPart, {')', 0xFEAD}, static_cast<int16_t>(bracketTop), 4);
        for (int i = 1; i < 4; ++i)
            t.Add(static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i + 9), kLetterPart, {0xFE91});
        t.Add(40, 43, kLetterPart, {0xFE8D}, 50, 10);
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(r, 0), kept ? ')' : 0xFEAD) << bracketTop;
    }
    // A Latin word keeps its letters; an Arabic look-alike in it takes the
    // Latin candidate.
    {
        PassLine t;
        t.Add(0, 5, kLetterPart, {'T'});
        t.Add(6, 10, kLetterPart, {'e'});
        ArabicCharNode* x = t.Add(11, 15, kLetterPart, {0xFEE9, 'o', 'e'});
        x->form = 3;
        t.Add(16, 20, kLetterPart, {'t'});
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(x, 0), 'o');
    }
    // Plain strokes (digit one, a bar, a bracket) take the script of the
    // word's other parts: ALEFs and REHs among Arabic letters, digits only
    // among digits. Parts left to right, the first candidates given; a
    // bracket is 11 rows high, the others 21.
    struct StrokeCase {
        std::vector<std::vector<uint16_t>> parts;
        std::vector<uint16_t> expected;
    };
    const StrokeCase strokeCases[] = {
        // ALEF DAL ALEF read as digit one, THAL, digit one.
        {{{0x0661, '|', 0xFE8D}, {0xFEAB}, {0x0661, '|', 0xFE8D}}, {0xFE8D, 0xFEAB, 0xFE8D}},
        // REH ALEF REH ZAIN LAM-ALEF ALEF read as brackets and bars.
        {{{')', 0xFEAD}, {'|', 'l', 0xFE8D}, {')', 0xFEAD}, {0xFEAF}, {0xFEF7}, {'|', 0xFE8D}},
         {0xFEAD, 0xFE8D, 0xFEAD, 0xFEAF, 0xFEF7, 0xFE8D}},
        // LAM MEEM and a digit one with no ALEF among its candidates: the
        // digit is drawn as ALEF's stroke.
        {{{0xFEDF}, {0xFEE4}, {0x0661, 'I', 'l', '|', '\\', 0xFE8D}}, {0xFEDF, 0xFEE4, 0xFE8D}},
        // A number with a digit that looks like nothing else stays one.
        {{{0x0661, 0xFE8D}, {0x0662, 0xFEAD}, {0x0661, 0xFE8D}}, {0x0661, 0x0662, 0x0661}},
    };
    for (const StrokeCase& k : strokeCases) {
        PassLine t;
        std::vector<ArabicCharNode*> nodes;
        int16_t x = 0;
        for (const auto& codes : k.parts) {
            const bool shortPart = codes[0] == ')';
            ArabicCharNode* n = t.Add(x, static_cast<int16_t>(x + 5), kLetterPart, {}, shortPart ? 20 : 30, 10);
            for (size_t i = 0; i < codes.size(); ++i) {
                const int cls = ArabicModule::ClassOfCode(codes[i]);
                n->classes[i] = cls >= 0 ? static_cast<uint16_t>(cls) : codes[i];
                n->distances[i] = static_cast<uint16_t>(1000 + 100 * i);
            }
            n->candidateCount = static_cast<uint16_t>(codes.size());
            nodes.push_back(n);
            x = static_cast<int16_t>(x + 8);
        }
        ArabicModule::HarmoniseWordScript(t.line);
        for (size_t i = 0; i < nodes.size(); ++i)
            EXPECT_EQ(ArabicModule::CodeAt(nodes[i], 0), k.expected[i]) << std::hex << k.parts[0][0] << " part " << i;
    }
    // A tall bracket with no Arabic form among its candidates, at a word's
    // start: on the baseline an ALEF, reaching well below it a bracket.
    for (const auto& [bottom, want] : {std::pair<int, uint16_t>{10, 0xFE8D}, std::pair<int, uint16_t>{2, '['}}) {
        PassLine t;
        for (int i = 0; i < 3; ++i) {
            ArabicCharNode* n =
                t.Add(static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i + 9), kLetterPart, {0xFE91}, 40, 10);
            n->meanBaseline = 12;
        }
        ArabicCharNode* b = t.Add(32, 35, kLetterPart, {'[', 'I', 0x0662}, 40, static_cast<int16_t>(bottom));
        b->meanBaseline = 12;
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(b, 0), want) << bottom;
    }
    // A bar or an l alone between word gaps beside an Arabic word: standing
    // on the baseline as tall as the letters, an ALEF; reaching below the
    // baseline, a digit one, or between Latin words, as read.
    struct LoneCase {
        uint16_t code;
        int16_t bottom;
        uint16_t neighbour;
        uint16_t want;
    };
    for (const LoneCase& k : {LoneCase{'|', 10, 0xFEDF, 0xFE8D}, LoneCase{'l', 10, 0xFEDF, 0xFE8D},
                              LoneCase{'|', 2, 0xFEDF, '|'}, LoneCase{'1', 10, 0xFEDF, '1'},
                              LoneCase{'|', 10, 'a', '|'}}) {
        PassLine t;
        for (int i = 0; i < 3; ++i) {
            ArabicCharNode* n = t.Add(static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i + 9), kLetterPart,
                                      {k.neighbour}, 40, 10);
            n->meanBaseline = 12;
        }
        t.Separator(30, 36);
        ArabicCharNode* b = t.Add(37, 40, kLetterPart, {k.code, 'I', 0x0662}, 40, k.bottom);
        b->meanBaseline = 12;
        t.Separator(41, 47);
        ArabicModule::HarmoniseWordScript(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(b, 0), k.want) << k.code << " " << k.bottom << " " << k.neighbour;
    }
    // An ALEF alone between word gaps joins the Arabic word on its left when
    // that gap is the narrower or it starts the line; a wider gap on the
    // left, or a Latin word there, keeps the space.
    struct JoinCase {
        int16_t alefLeft;  // the word on the left ends at 29
        bool wordOnRight;  // a word from 60 on
        uint16_t leftCode;
        bool joined;
    };
    for (const JoinCase& k : {JoinCase{35, true, 0xFEDF, true}, JoinCase{35, false, 0xFEDF, true},
                              JoinCase{50, true, 0xFEDF, false}, JoinCase{35, true, 'a', false}}) {
        PassLine t;
        for (int i = 0; i < 3; ++i)
            t.Add(static_cast<int16_t>(10 * i), static_cast<int16_t>(10 * i + 9), kLetterPart, {k.leftCode});
        t.Separator(30, static_cast<int16_t>(k.alefLeft - 1));
        t.Add(k.alefLeft, static_cast<int16_t>(k.alefLeft + 3), kLetterPart, {0xFE8D});
        if (k.wordOnRight) {
            t.Separator(static_cast<int16_t>(k.alefLeft + 4), 59);
            t.Add(60, 69, kLetterPart, {0xFEAD});
        }
        const size_t before = t.Children().size();
        ArabicModule::JoinLoneAlef(&t.tree, t.line);
        EXPECT_EQ(t.Children().size(), k.joined ? before - 1 : before) << k.alefLeft << " " << k.wordOnRight;
        EXPECT_EQ(ArabicModule::FirstCode(t.Children()[3]), k.joined ? 0xFE8D : modules::kSpaceCode);
    }
    // Punctuation by position: the apostrophe on the baseline is a stop, a
    // raised one stays; the preset class wins.
    {
        PassLine t;
        ArabicCharNode* low = t.Add(0, 3, kLetterPart, {'\''}, 14, 10);
        low->meanBaseline = 10;
        ArabicCharNode* high = t.Add(5, 8, kLetterPart, {'\''}, 30, 25);
        high->meanBaseline = 10;
        ArabicCharNode* preset = t.Add(10, 13, kLetterPart, {'l'}, 30, 25);
        preset->presetClass = '"';
        ArabicCharNode* dash = t.Add(15, 30, kLetterPart, {0x0660, '-'}, 14, 12);
        dash->meanBaseline = 10;
        ArabicModule::FixPunctuationByPosition(t.line, 3);
        EXPECT_EQ(ArabicModule::CodeAt(low, 0), '.');
        EXPECT_EQ(ArabicModule::CodeAt(high, 0), '\'');
        EXPECT_EQ(ArabicModule::CodeAt(preset, 0), '"');
        EXPECT_EQ(ArabicModule::CodeAt(dash, 0), '-');
    }
}

TEST(ArabicClosingPasses, TwoPartLettersAndStructure) {
    // A final part and a tall narrow medial part beside it: one lam-alef
    // part, U+FEFC with no mark, U+FEFA with one mark below.
    for (const auto& [marks, side, want] : {std::tuple{0, 0, 0xFEFC}, std::tuple{1, 1, 0xFEFA}}) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 12, kLetterPart, {0xFEDE}, 40, 10);
        p->form = 3, p->aspect = 1, p->extent = 2, p->columnCrossings = 1, p->rowCrossings = 0;
        p->markCount = marks, p->markSide = static_cast<uint8_t>(side);
        ArabicCharNode* n = t.Add(13, 16, kLetterPart, {0xFE8E}, 40, 10);
        n->form = 2, n->aspect = 2, n->extent = 2;
        ArabicModule::MergeTwoPartLetters(&t.tree, t.line, nullptr, 3, 5);
        ASSERT_EQ(t.Children().size(), 1u);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), want);
        EXPECT_EQ(p->right, 16);
        EXPECT_EQ(p->ligatureCheck, 0);
    }
    // Three united parts are SEEN, with marks SHEEN, in the part's form.
    {
        PassLine t;
        ArabicCharNode* seen = t.Add(0, 20, kLetterPart, {0xFE8D});
        seen->partCount = 3, seen->form = 1;
        ArabicCharNode* sheen = t.Add(30, 50, kLetterPart, {0xFEB6});
        sheen->partCount = 3, sheen->form = 0, sheen->markCount = 1;
        ArabicModule::PromoteByStructure(t.line, 3, 30, 5, 5);
        EXPECT_EQ(ArabicModule::CodeAt(seen, 0), 0xFEB3);
        EXPECT_EQ(ArabicModule::CodeAt(sheen, 0), 0xFEB6);  // already SHEEN: kept
        EXPECT_EQ(sheen->ligatureCheck, 0);
    }
    // ALEF WITH HAMZA BELOW without the depth goes back to ALEF when ALEF is
    // among the first four candidates, not when it is fifth.
    for (const auto& [at, back] : {std::pair{3, true}, std::pair{4, false}}) {
        PassLine t;
        std::vector<uint16_t> codes = {0xFE87, 'l', 'I', '1', '|'};
        codes.insert(codes.begin() + at, 0xFE8D);
        ArabicCharNode* p = t.Add(0, 4, kLetterPart, {}, 40, 10);
        for (size_t i = 0; i < codes.size(); ++i)
            p->classes[i] = static_cast<uint16_t>(ArabicModule::ClassOfCode(codes[i]));
        p->candidateCount = static_cast<uint16_t>(codes.size());
        p->meanBaseline = 12;
        ArabicModule::PromoteByStructure(t.line, 2, 30, 5, 5);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), back ? 0xFE8D : 0xFE87) << at;
    }
}

TEST(ArabicClosingPasses, UnmarkedGhainIsAinWhenAinIsClose) {
    // GHAIN's dot is a mark of its own: a medial GHAIN reading of a part with
    // no mark gives way to the medial AIN within 1.5 times its distance.
    struct GhainCase {
        int marks, ainDistance;
        uint16_t want;
    };
    for (const GhainCase& c : {GhainCase{0, 1400, 0xFECC}, GhainCase{0, 1500, 0xFED0}, GhainCase{1, 1100, 0xFED0}}) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 12, kLetterPart, {0xFED0, 0xFED4, 0xFECC});
        p->form = 2, p->markCount = c.marks;
        p->distances[2] = static_cast<uint16_t>(c.ainDistance);
        ArabicModule::SettleDotlessAin(t.line);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), c.want) << c.marks << " " << c.ainDistance;
    }
}

TEST(ArabicClosingPasses, MarksDecideAmongLettersOfOneBody) {
    // Marks 4 x 4. Each row: the candidates (1000, 1100, 1200, ...), the
    // part's form, its marks (width, height, below) and the first code after
    // the pass.
    struct Mark {
        int16_t width, height;
        bool below;
        int16_t left = 2;
    };
    struct MarkCase {
        const char* name;
        std::vector<uint16_t> codes;
        uint8_t form;
        std::vector<Mark> marks;
        uint16_t want;
    };
    const MarkCase rows[] = {
        {"one dot over a tooth: NOON, not YEH WITH HAMZA", {0xFE8B, 0xFEE7}, 1, {{4, 4, false}}, 0xFEE7},
        {"a tall sign over a tooth: YEH WITH HAMZA stays", {0xFE8B, 0xFEE7}, 1, {{5, 7, false}}, 0xFE8B},
        {"two dots above: TEH over NOON", {0xFEE8, 0xFE98}, 2, {{4, 4, false}, {4, 4, false}}, 0xFE98},
        {"two touching dots above: TEH", {0xFEE8, 0xFE98}, 2, {{9, 4, false}}, 0xFE98},
        {"one dot above at the end: neither agrees", {0xFEF0, 0xFEF2}, 3, {{4, 4, false}}, 0xFEF0},
        {"two dots below at the end: YEH, not ALEF MAKSURA", {0xFEF0, 0xFEF2}, 3, {{4, 4, true}, {4, 4, true}}, 0xFEF2},
        {"no mark on a lam-alef: no hamza", {0xFEF8, 0xFEFC}, 3, {}, 0xFEFC},
        {"no mark on a tooth: nothing agrees, nothing moves", {0xFE98, 0xFEE8}, 2, {}, 0xFE98},
        {"another body that agrees is passed over", {0xFE8C, 0xFED4, 0xFEE8}, 2, {{4, 4, false}}, 0xFEE8},
        {"a dot over HAH: KHAH", {0xFEA4, 0xFEA8}, 2, {{4, 4, false}}, 0xFEA8},
        {"a letter of its own body is left", {0xFEE4, 0xFEC0}, 2, {{4, 4, false}}, 0xFEE4},
        {"two dots below, FEH read: YEH", {0xFED4, 0xFEF4}, 2, {{4, 4, true}, {4, 4, true}}, 0xFEF4},
        {"one wide mark below, FEH read: not surely two dots", {0xFED4, 0xFEF4}, 2, {{8, 4, true}}, 0xFED4},
        {"YEH beyond 1.3 times", {0xFED4, 0xFED0, 0xFEE8, 0xFE98, 0xFEF4}, 2, {{4, 4, true}, {4, 4, true}}, 0xFED4},
        {"two dots below a final tooth read as BEH: YEH", {0xFE90, 0xFEF2}, 3, {{4, 4, true}, {4, 4, true}}, 0xFEF2},
        {"one dot below a final YEH: touching dots may look like one", {0xFEF2, 0xFE90}, 3, {{4, 4, true}}, 0xFEF2},
        {"no mark on FEH, which always has its dot: AIN", {0xFED4, 0xFECC}, 2, {}, 0xFECC},
        {"no mark on FEH, no dotless letter close: FEH stays", {0xFED4, 0xFED8}, 2, {}, 0xFED4},
        {"a dot-sized mark over ALEF: its hamza", {0xFE8E, 0xFE84}, 3, {{4, 4, false}}, 0xFE84},
        {"a small mark over a lam-alef's alef: hamza, not madda", {0xFEFC, 0xFEF6, 0xFEF8}, 3, {{5, 3, false}}, 0xFEF8},
        {"a small mark over a lam-alef's lam: no sign", {0xFEFC, 0xFEF6, 0xFEF8}, 3, {{5, 3, false, 8}}, 0xFEFC},
        {"two dots over a final KAF: TEH MARBUTA", {0xFEDA, 0xFE94}, 3, {{4, 4, false}, {4, 4, false}}, 0xFE94},
        {"two dots under a medial LAM: YEH", {0xFEE0, 0xFED4, 0xFEF4}, 2, {{4, 4, true}, {4, 4, true}}, 0xFEF4},
        {"two dots over KAF, TEH MARBUTA beyond 1.3 times",
         {0xFEDA, 0xFEEA, 0xFEAE, 0xFEEE, 0xFE94},
         3,
         {{4, 4, false}, {4, 4, false}},
         0xFEDA},
        {"one wide mark over KAF: not surely two dots", {0xFEDA, 0xFE94}, 3, {{9, 4, false}}, 0xFEDA},
        {"two dots over KAF and one under: KAF stays",
         {0xFEDA, 0xFE94},
         3,
         {{4, 4, false}, {4, 4, false}, {4, 4, true}},
         0xFEDA},
    };
    for (const MarkCase& r : rows) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 12, kLetterPart, {}, 30, 10);
        for (size_t i = 0; i < r.codes.size(); ++i) {
            p->classes[i] = static_cast<uint16_t>(ArabicModule::ClassOfCode(r.codes[i]));
            p->distances[i] = static_cast<uint16_t>(1000 + 100 * i);
        }
        p->candidateCount = static_cast<uint16_t>(r.codes.size());
        p->form = r.form;
        p->ownBox = {0, 30, 12, 10};
        ArabicCharNode** tail = &p->nextMark;
        for (const Mark& m : r.marks) {
            const int16_t bottom = m.below ? 2 : 34;
            ArabicCharNode* mark = t.Add(m.left, static_cast<int16_t>(m.left + m.width - 1), kMarkPart, {},
                                         static_cast<int16_t>(bottom + m.height - 1), bottom);
            mark->markSide = m.below ? 1 : 0;
            *tail = mark;
            tail = &mark->nextMark;
            ++p->markCount;
        }
        ArabicModule::SettleByMarks(t.line, 4, 4);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), r.want) << r.name;
    }
    // A part united from two (SAD's or DAD's bowl and tooth) is decided the
    // same way: no mark, no DAD.
    {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 40, kLetterPart, {0xFEC0, 0xFEBC});
        p->form = 2, p->partCount = 2;
        ArabicModule::SettleByMarks(t.line, 4, 4);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), 0xFEBC);
    }
    // A candidate that agrees is taken within 1.6 times the first distance
    // only.
    for (const auto& [distance, want] : {std::pair{1590, 0xFEE7}, std::pair{1600, 0xFE8B}}) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 12, kLetterPart, {0xFE8B, 0xFEE7});
        p->form = 1;
        p->distances[1] = static_cast<uint16_t>(distance);
        ArabicCharNode* dot = t.Add(2, 5, kMarkPart, {}, 37, 34);
        p->nextMark = dot, p->markCount = 1;
        ArabicModule::SettleByMarks(t.line, 4, 4);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), want) << distance;
    }
}

TEST(ArabicClosingPasses, BarePartTooNarrowForSadIsMeem) {
    // A medial part without marks read as FEH (which always has its dot);
    // SAD and MEEM are the dotless readings near it. Tall height 30: SAD's
    // medial bowl is at least 0.85 of it.
    struct NarrowCase {
        const char* name;
        int16_t width;
        uint16_t sadDistance, meemDistance;
        int32_t tallHeight;
        uint16_t want;
    };
    const NarrowCase cases[] = {
        {"narrow: MEEM", 25, 2206, 2269, 30, 0xFEE4},
        {"wide enough: SAD", 26, 2206, 2269, 30, 0xFEBC},
        {"MEEM beyond 1.1 times SAD's distance", 25, 1900, 2090, 30, 0xFEBC},
        {"MEEM beyond 1.3 times the first distance", 25, 2206, 2382, 30, 0xFEBC},
        {"no tall height given: SAD", 25, 2206, 2269, 0, 0xFEBC},
    };
    for (const NarrowCase& c : cases) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, static_cast<int16_t>(c.width + 5), kLetterPart,
                                  {0xFED4, 0xFEBC, 0xFED0, 0xFEC0, 0xFEE4});
        p->form = 2, p->partCount = 1;
        p->ownBox = {3, 24, static_cast<int16_t>(3 + c.width - 1), 10};
        const uint16_t distances[] = {1832, c.sadDistance, static_cast<uint16_t>(c.sadDistance + 10),
                                      static_cast<uint16_t>(c.sadDistance + 20), c.meemDistance};
        std::copy(std::begin(distances), std::end(distances), p->distances);
        ArabicModule::SettleByMarks(t.line, 4, 4, c.tallHeight);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), c.want) << c.name;
    }
}

TEST(ArabicClosingPasses, NarrowSadOrLowTahIsMeemWhenMeemIsClose) {
    // Tall height 30, baseline at row 10: a single part read as SAD or TAH,
    // MEEM of the same form second. `width` is the part's own width
    // (joining strokes left out), `rise` its top above the baseline.
    struct SadCase {
        uint16_t code;
        uint8_t form;
        int16_t width, rise;
        int parts;
        uint16_t meemDistance, want;
    };
    const SadCase cases[] = {
        {0xFEBB, 1, 20, 14, 1, 1090, 0xFEE3},  // initial, narrower than 0.7 of the tall height
        {0xFEBB, 1, 21, 14, 1, 1090, 0xFEBB},  // initial, wide enough
        {0xFEBC, 2, 25, 14, 1, 1090, 0xFEE4},  // medial: narrower than 0.85
        {0xFEBC, 2, 26, 14, 1, 1090, 0xFEBC}, {0xFEBB, 1, 20, 14, 2, 1090, 0xFEBB},  // bowl and tooth united: SAD
        {0xFEBB, 1, 20, 14, 1, 1100, 0xFEBB},                                        // MEEM too far
        {0xFEC4, 2, 30, 14, 1, 1090, 0xFEE4},                                        // TAH without its stroke
        {0xFEC4, 2, 30, 15, 1, 1090, 0xFEC4},  // TAH's stroke half the tall height
    };
    for (const SadCase& c : cases) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, static_cast<int16_t>(c.width + 5), kLetterPart,
                                  {c.code, static_cast<uint16_t>(0xFEE1 + (c.code - 0xFEB9) % 4)});
        p->form = c.form, p->partCount = c.parts, p->meanBaseline = 10;
        p->ownBox = {3, static_cast<int16_t>(10 + c.rise), static_cast<int16_t>(3 + c.width - 1), 10};
        p->distances[1] = c.meemDistance;
        ArabicModule::SettleNarrowSad(t.line, 30);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), c.want) << std::hex << c.code << std::dec << " " << c.width << " "
                                                      << c.rise << " " << c.parts << " " << c.meemDistance;
    }
}

TEST(ArabicClosingPasses, QafOnTheBaselineIsTehMarbuta) {
    // Tall height 28, baseline at row 13: a part read as QAF at a word's
    // end, TEH MARBUTA of its form second, falling `bottom` rows deep.
    struct QafCase {
        uint16_t code;
        int16_t bottom;
        uint16_t tehMarbutaDistance, want;
    };
    const QafCase cases[] = {
        {0xFED6, 10, 1290, 0xFE94},  // on the baseline: TEH MARBUTA
        {0xFED5, 10, 1290, 0xFE93},  // isolated the same way
        {0xFED6, 7, 1290, 0xFE94},   // less than a quarter of the tall height below it
        {0xFED6, 6, 1290, 0xFED6},   // a quarter below it: QAF's bowl
        {0xFED6, 0, 1290, 0xFED6},   // deep: QAF
        {0xFED6, 10, 1300, 0xFED6},  // TEH MARBUTA too far
    };
    for (const QafCase& c : cases) {
        PassLine t;
        ArabicCharNode* p =
            t.Add(0, 30, kLetterPart, {c.code, static_cast<uint16_t>(c.code == 0xFED5 ? 0xFE93 : 0xFE94)}, 44, c.bottom);
        p->form = c.code == 0xFED5 ? 0 : 3, p->meanBaseline = 13;
        p->distances[1] = c.tehMarbutaDistance;
        ArabicModule::SettleShallowQaf(t.line, 28);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), c.want)
            << std::hex << c.code << std::dec << " " << c.bottom << " " << c.tehMarbutaDistance;
    }
    // TEH MARBUTA ends a word: a letter on the part's left keeps QAF, a
    // separator does not.
    for (const bool separator : {false, true}) {
        PassLine t;
        if (separator)
            t.Separator(0, 8);
        else
            t.Add(0, 8, kLetterPart, {0xFEE2});
        ArabicCharNode* p = t.Add(10, 40, kLetterPart, {0xFED6, 0xFE94}, 44, 10);
        p->form = 3, p->meanBaseline = 13;
        ArabicModule::SettleShallowQaf(t.line, 28);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), separator ? 0xFE94 : 0xFED6) << separator;
    }
}

TEST(ArabicClosingPasses, TwoUnmarkedTeethOfOneBodyAreSeen) {
    // A medial part on the left (columns 0-9), the part on its right (six
    // columns, `gap` columns further).
    struct TeethCase {
        uint16_t left, right;
        int16_t gap;
        int marks;  // on the right part
        int label;  // of the right part (the left one's is 5)
        uint8_t rightForm;
        uint16_t want;  // the left part's code afterwards, 0: nothing united
    };
    const TeethCase cases[] = {
        {0xFE98, 0xFE9B, 1, 0, 5, 1, 0xFEB3},  // TEH and THEH read for SEEN's teeth
        {0xFE92, 0xFEE8, 0, 0, 5, 2, 0xFEB4},  // medial: medial SEEN
        {0xFE98, 0xFE9B, 2, 0, 5, 1, 0},       // a joining stroke between them
        {0xFE98, 0xFE97, 1, 1, 5, 1, 0},       // a tooth with its dots
        {0xFE98, 0xFE9B, 1, 0, 6, 1, 0},       // another body
        {0xFEE4, 0xFE9B, 1, 0, 5, 1, 0},       // MEEM is no tooth
    };
    for (const TeethCase& k : cases) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 9, kLetterPart, {k.left});
        const int16_t at = static_cast<int16_t>(10 + k.gap);
        ArabicCharNode* n = t.Add(at, static_cast<int16_t>(at + 5), kLetterPart, {k.right});
        p->form = 2, n->form = k.rightForm;
        p->label = 5, n->label = k.label;
        p->ownBox = {0, 30, 9, 10};
        n->ownBox = {at, 30, static_cast<int16_t>(at + 5), 10};
        n->markCount = k.marks;
        ArabicModule::UniteDotlessTeeth(&t.tree, t.line, nullptr);
        const auto c = t.Children();
        ASSERT_EQ(c.size(), k.want != 0 ? 1u : 2u) << std::hex << k.left << " " << k.right;
        EXPECT_EQ(ArabicModule::CodeAt(c[0], 0), k.want != 0 ? k.want : k.left);
        if (k.want == 0) continue;
        EXPECT_EQ(AsArabic(c[0])->form, k.rightForm);
        EXPECT_EQ(c[0]->right, at + 5);
    }
}

TEST(ArabicClosingPasses, ThreeUnmarkedTeethOfOneBodyAreSeenOrSheen) {
    // Tall height 30, mean baseline 10: three medial parts of one body at
    // columns 20-29, 30-39 and 40-49 (the last `gap` columns further on),
    // each a tooth 8 columns wide rising 10 rows, drawn in label 5 on a
    // baseline stroke that joins them, and (`bodyOnLeft`) a WAW of the same
    // body at columns 5-19; the table changes one thing at a time.
    enum Middle { kTooth, kCup, kLoop };
    struct TeethCase {
        const char* name;
        int middleMarks;
        uint8_t middleSide, leftForm, rightForm;
        bool bodyOnLeft;
        int outerMarks;
        Middle middle;
        int16_t middleRise, gap;
        uint16_t want;  // the first tooth's code afterwards, 0: nothing united
    };
    const TeethCase cases[] = {
        {"medial SEEN", 0, 0, 2, 2, false, 0, kTooth, 10, 0, 0xFEB4},
        {"initial SEEN", 0, 0, 2, 1, false, 0, kTooth, 10, 0, 0xFEB3},
        {"SHEEN's dots above", 2, 0, 2, 2, false, 0, kTooth, 10, 0, 0xFEB8},
        {"left tooth taken as final, a WAW on its left", 0, 0, 3, 2, true, 0, kTooth, 10, 0, 0xFEB4},
        {"left tooth final, ending the body", 0, 0, 3, 2, false, 0, kTooth, 10, 0, 0},
        {"dots below the middle", 1, 1, 2, 2, false, 0, kTooth, 10, 0, 0},
        {"a dot on an outer tooth", 0, 0, 2, 2, false, 1, kTooth, 10, 0, 0},
        {"a cup: its rows cross twice, no loop", 0, 0, 2, 2, false, 0, kCup, 10, 0, 0xFEB4},
        {"a loop", 0, 0, 2, 2, false, 0, kLoop, 10, 0, 0},
        {"a middle tooth half the tall height", 0, 0, 2, 2, false, 0, kTooth, 15, 0, 0xFEB4},
        {"a tall middle part", 0, 0, 2, 2, false, 0, kTooth, 20, 0, 0},
        {"a short joining stroke between them", 0, 0, 2, 2, false, 0, kTooth, 10, 4, 0xFEB4},
        {"a long joining stroke between them", 0, 0, 2, 2, false, 0, kTooth, 10, 8, 0},
    };
    for (const TeethCase& k : cases) {
        constexpr int kWidth = 70, kHeight = 40;
        std::vector<uint16_t> store(kWidth * kHeight, 0);
        const auto ink = [&](int x, int y) { store[static_cast<size_t>(y) * kWidth + x] = 5; };
        for (int x = 5; x < 50 + k.gap; ++x) ink(x, 10);
        PassLine t;
        if (k.bodyOnLeft) {
            ArabicCharNode* waw = t.Add(5, 19, kLetterPart, {0xFEEE});
            waw->form = 0, waw->label = 5, waw->rowCrossings = 1;
        }
        ArabicCharNode* parts[3];
        for (int i = 0; i < 3; ++i) {
            const int16_t left = static_cast<int16_t>(20 + 10 * i + (i == 2 ? k.gap : 0));
            const int16_t rise = i == 1 ? k.middleRise : 10;
            parts[i] =
                t.Add(left, static_cast<int16_t>(left + 9), kLetterPart, {0xFEE8}, static_cast<int16_t>(10 + rise), 8);
            parts[i]->form = 2, parts[i]->label = 5, parts[i]->meanBaseline = 10;
            parts[i]->ownBox = {static_cast<int16_t>(left + 1), static_cast<int16_t>(10 + rise),
                                static_cast<int16_t>(left + 8), 8};
            if (i == 1 && k.middle != kTooth) {
                // Two strokes at the part's edges; a loop closes them on top.
                for (int y = 10; y <= 10 + rise; ++y) ink(left + 1, y), ink(left + 8, y);
                if (k.middle == kLoop)
                    for (int x = left + 1; x <= left + 8; ++x) ink(x, 10 + rise);
                parts[i]->rowCrossings = 1;
            } else {
                for (int y = 10; y <= 10 + rise; ++y) ink(left + 4, y), ink(left + 5, y);
            }
        }
        parts[0]->form = k.leftForm, parts[2]->form = k.rightForm;
        parts[1]->markCount = k.middleMarks, parts[1]->markSide = k.middleSide;
        parts[0]->markCount = k.outerMarks;
        LabelImage labels{store.data(), kWidth, kHeight, 6};
        ArabicModule::UniteThreeTeeth(&t.tree, t.line, &labels, 30);
        const auto c = t.Children();
        const size_t before = k.bodyOnLeft ? 1 : 0;
        ASSERT_EQ(c.size(), before + (k.want != 0 ? 1u : 3u)) << k.name;
        if (k.want == 0) continue;
        EXPECT_EQ(ArabicModule::CodeAt(c[before], 0), k.want) << k.name;
        EXPECT_EQ(AsArabic(c[before])->form, k.rightForm) << k.name;
        EXPECT_EQ(c[before]->right, 49 + k.gap) << k.name;
    }
}

TEST(ArabicClosingPasses, FinalAlefTouchingALamAlefIsItsLam) {
    // A piece of its own read as a lam-alef (columns 0-15, rows 10-38), a
    // stroke of the next body read as final ALEF `gap` columns on its right.
    struct LamAlefCase {
        uint16_t lamAlef, stroke;
        int16_t gap, strokeTop;
        int marks;
        uint16_t want;  // the lam-alef's code afterwards, 0: nothing united
    };
    const LamAlefCase cases[] = {
        {0xFEFB, 0xFE8E, 1, 43, 0, 0xFEFC},  // the LAM's stroke: a final lam-alef
        {0xFEF7, 0xFE8E, 0, 43, 0, 0xFEF8},  // its hamza kept
        {0xFEFB, 0xFE8E, 3, 43, 0, 0},       // apart: an ALEF ending the word on the right
        {0xFEFB, 0xFE8E, 1, 30, 0, 0},       // lower than the lam-alef
        {0xFEFB, 0xFE8E, 1, 43, 1, 0},       // a marked ALEF
        {0xFEFB, 0xFEDE, 1, 43, 0, 0},       // a final LAM
    };
    for (const LamAlefCase& k : cases) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, 15, kLetterPart, {k.lamAlef}, 38, 10);
        const int16_t at = static_cast<int16_t>(15 + k.gap);
        ArabicCharNode* n = t.Add(at, static_cast<int16_t>(at + 7), kLetterPart, {k.stroke}, k.strokeTop, 10);
        ArabicCharNode* rest =
            t.Add(static_cast<int16_t>(at + 6), static_cast<int16_t>(at + 40), kLetterPart, {0xFEBB});
        p->form = 0, n->form = 3, rest->form = 1;
        p->label = 4, n->label = rest->label = 5;
        n->markCount = k.marks;
        ArabicModule::UniteBrokenLamAlef(&t.tree, t.line);
        const auto c = t.Children();
        ASSERT_EQ(c.size(), k.want != 0 ? 2u : 3u) << std::hex << k.lamAlef << " " << k.stroke;
        EXPECT_EQ(ArabicModule::CodeAt(c[0], 0), k.want != 0 ? k.want : k.lamAlef);
        if (k.want == 0) continue;
        EXPECT_EQ(AsArabic(c[0])->form, 3);
        EXPECT_EQ(c[0]->right, at + 7);
    }
}

TEST(ArabicClosingPasses, RehAsTallAsLamIsLam) {
    // Mean baseline at row 14, tall height 30; a part read as REH.
    struct RehCase {
        int16_t top, bottom, width;
        int marks;
        uint16_t code, want;
    };
    const RehCase cases[] = {
        {40, 12, 8, 0, 0xFEAD, 0xFEDD},   // rises 26, falls 2: a LAM
        {40, 12, 8, 0, 0xFEAE, 0xFEDE},   // final form
        {30, 4, 8, 0, 0xFEAD, 0xFEAD},    // falls 10: a REH
        {40, 12, 15, 0, 0xFEAD, 0xFEAD},  // wider than half its height
        {34, 12, 8, 0, 0xFEAD, 0xFEAD},   // 23 rows: shorter than 0.8 of the tall height
        {40, 12, 8, 1, 0xFEAD, 0xFEAD},   // a mark: ZAIN's dot is no LAM's
    };
    for (const RehCase& k : cases) {
        PassLine t;
        ArabicCharNode* p = t.Add(0, static_cast<int16_t>(k.width - 1), kLetterPart, {k.code}, k.top, k.bottom);
        p->meanBaseline = 14, p->markCount = k.marks;
        ArabicModule::SettleTallReh(t.line, 30);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), k.want) << k.top << " " << k.bottom << " " << k.width;
    }
}

TEST(ArabicClosingPasses, RehClosingALoopIsWaw) {
    // A part in columns 0-9, rows 0-19, label 5: a stroke down its left
    // side and, on top, a ring of 6 x 6 (closed, open on one side, or of
    // another label). Candidates REH 1000, then WAW at the given distance.
    enum Head { kRing, kOpenRing, kOtherLabel };
    struct LoopCase {
        const char* name;
        Head head;
        uint16_t reh, wawDistance;
        int marks;
        uint16_t want;
    };
    const LoopCase cases[] = {
        {"closed loop: WAW", kRing, 0xFEAD, 1400, 0, 0xFEED},
        {"closed loop, final form", kRing, 0xFEAE, 1400, 0, 0xFEEE},
        {"WAW 1.5 times as far: REH stays", kRing, 0xFEAD, 1500, 0, 0xFEAD},
        {"open ring: REH stays", kOpenRing, 0xFEAD, 1100, 0, 0xFEAD},
        {"ring of another component: REH stays", kOtherLabel, 0xFEAD, 1100, 0, 0xFEAD},
        {"a mark: REH stays", kRing, 0xFEAD, 1100, 1, 0xFEAD},
    };
    for (const LoopCase& k : cases) {
        std::vector<uint16_t> store(30 * 30, 0);
        const auto ink = [&](int x, int y, uint16_t label) { store[static_cast<size_t>(y) * 30 + x] = label; };
        for (int y = 0; y < 20; ++y) ink(0, y, 5);
        const uint16_t ringLabel = k.head == kOtherLabel ? 6 : 5;
        for (int i = 0; i < 6; ++i) {
            ink(3 + i, 13, ringLabel), ink(3 + i, 18, ringLabel), ink(3, 13 + i, ringLabel);
            if (k.head != kOpenRing || i < 2) ink(8, 13 + i, ringLabel);
        }
        const LabelImage labels{store.data(), 30, 30, 6};
        const uint16_t waw = k.reh == 0xFEAD ? 0xFEED : 0xFEEE;
        PassLine t;
        ArabicCharNode* p = t.Add(0, 9, kLetterPart, {k.reh, 0xFEA9, waw}, 19, 0);
        p->label = 5, p->markCount = k.marks;
        p->distances[2] = k.wawDistance;
        ArabicModule::SettleLoopedReh(t.line, labels);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), k.want) << k.name;
    }
}

TEST(ArabicClosingPasses, LowHehWithOneCounterIsMeem) {
    // A part in columns 0-9, label 5, tall height 30: a stroke down its left
    // side from its top row and a closed ring of 6 x 6 at its foot, a
    // second ring above it when it has two counters. Candidates initial
    // HEH 1000, SAD 1100, then initial MEEM at the given distance.
    struct HehCase {
        const char* name;
        int top;  // the part's top row (its height less one)
        bool twoCounters;
        uint16_t meemDistance;
        int marks;
        uint16_t want;
    };
    const HehCase cases[] = {
        {"low, one counter: MEEM", 9, false, 1200, 0, 0xFEE3},
        {"MEEM 1.3 times as far: HEH stays", 9, false, 1300, 0, 0xFEEB},
        {"half the tall height: HEH stays", 14, false, 1200, 0, 0xFEEB},
        {"two counters: HEH stays", 13, true, 1200, 0, 0xFEEB},
        {"a mark: HEH stays", 9, false, 1200, 1, 0xFEEB},
    };
    for (const HehCase& k : cases) {
        std::vector<uint16_t> store(30 * 30, 0);
        const auto ink = [&](int x, int y) { store[static_cast<size_t>(y) * 30 + x] = 5; };
        for (int y = 0; y <= k.top; ++y) ink(0, y);
        const auto ring = [&](int bottom) {
            for (int i = 0; i < 6; ++i) ink(3 + i, bottom), ink(3 + i, bottom + 5), ink(3, bottom + i), ink(8, bottom + i);
            for (int x = 0; x < 3; ++x) ink(x, bottom);
        };
        ring(0);
        if (k.twoCounters) ring(7);
        const LabelImage labels{store.data(), 30, 30, 5};
        PassLine t;
        ArabicCharNode* p = t.Add(0, 9, kLetterPart, {0xFEEB, 0xFEBB, 0xFEE3}, static_cast<int16_t>(k.top), 0);
        p->label = 5, p->markCount = k.marks;
        p->distances[2] = k.meemDistance;
        ArabicModule::SettleLowHeh(t.line, labels, 30);
        EXPECT_EQ(ArabicModule::CodeAt(p, 0), k.want) << k.name;
    }
}

TEST(ArabicClosingPasses, SplitsLigaturesAndBaseLetters) {
    // Lam-alef: ALEF then LAM in result order (LAM first in reading order),
    // one box; U+FC08: BEH and MEEM; a KAF of aspect 2 gets no second node.
    PassLine t;
    ArabicCharNode* la = t.Add(0, 15, kLetterPart, {0xFEFB});
    la->ligatureCheck = 0;
    ArabicCharNode* lig = t.Add(20, 40, kLetterPart, {});
    lig->form = 0;
    lig->candidateCount = 3;
    lig->classes[0] = 0xFC08;
    lig->classes[1] = 0xFC0E;
    lig->classes[2] = static_cast<uint16_t>(ArabicModule::ClassOfCode(0xFEE1));
    lig->distances[0] = 900;
    ArabicCharNode* kaf = t.Add(50, 60, kLetterPart, {0xFEDB});
    kaf->ligatureCheck = 0, kaf->aspect = 2, kaf->distances[0] = 3000, kaf->rowCrossingRatio = 30000;
    ArabicCharNode* fatha = t.Add(70, 75, kStandAloneMark, {0xFE76}, 8, 4);
    fatha->markSide = 1;
    std::vector<uint16_t> store(100 * 40, 0);
    const LabelImage labels{store.data(), 100, 40, 0};
    ASSERT_TRUE(ArabicModule::SplitCompositeParts(&t.tree, t.line, labels, 30));
    ASSERT_TRUE(ArabicModule::DecomposeLigatures(&t.tree, t.line));
    ArabicModule::MapToBaseLetters(t.line);
    std::vector<uint16_t> codes;
    for (CharNode* c : t.Children()) codes.push_back(c->classes[0]);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x0627, 0x0644, 0x0645, 0x0628, 0x0643, 0x0650}));
    const auto c = t.Children();
    EXPECT_EQ(c[0]->left, c[1]->left);
    EXPECT_EQ(c[0]->right, c[1]->right);
    EXPECT_EQ(c[2]->distances[0], 900);
    EXPECT_EQ(c[2]->candidateCount, 1);
}

// A weak isolated part without marks that a ligature fits: the three
// ligature codes take slots 0-2, the slots from 3 on keep their classes.
TEST(ArabicRecognition, LigatureTakesTheFirstSlotsOnly) {
    const std::filesystem::path font = testkit::FindFont("Amiri-Regular.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-hosny-amiri missing";
    testkit::RenderOptions options;
    options.pixelSize = 40;
    const testkit::RenderedText r = testkit::RenderText(font, "\uFC42", options);  // LAM WITH MEEM
    ASSERT_FALSE(r.boxes.empty());
    const testkit::InkBox& b = r.boxes[0];
    ASSERT_FALSE(b.empty());
    PassLine t;
    ArabicCharNode* p =
        t.Add(0, static_cast<int16_t>(b.width() - 1), kLetterPart, {0xFEDD, 0xFEE1, 0xFE8D, 0xFEA9, 0xFEAD, 0xFEB1},
              static_cast<int16_t>(b.height() - 1), 0);
    p->distances[0] = 4000;
    ASSERT_TRUE(GiveInk(p, r, b));
    LineContext context;
    ASSERT_TRUE(ArabicModule::CreateClassifiers(&context));
    EXPECT_TRUE(ArabicModule::RecognizeLigatures(context, t.line));
    ArabicModule::DestroyClassifiers(&context);
    EXPECT_EQ(p->candidateCount, 6);
    EXPECT_EQ(p->classes[0], 0xFC42);
    for (int i = 0; i < 3; ++i) EXPECT_GE(p->classes[i], kFirstLigatureCode) << i;
    EXPECT_EQ(ArabicModule::CodeAt(p, 3), 0xFEA9);
    EXPECT_EQ(ArabicModule::CodeAt(p, 5), 0xFEB1);
    EXPECT_EQ(p->ligatureCheck, 1);
}

// A letter that starts its body, parted from the rest by a lost join, comes
// as an isolated part a pixel from the next one: read poorly alone, it is
// read as the initial letter it is. Farther away it is left alone.
TEST(ArabicRecognition, LetterPartedByALostJoinIsReadInitial) {
    const std::filesystem::path font = testkit::FindFont("NotoNaskhArabic-Regular.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-noto-core missing";
    testkit::RenderOptions options;
    options.pixelSize = 32;
    options.shaped = true;
    const testkit::RenderedText r = testkit::RenderText(font, "\u0643\u0640", options);  // KAF, initial
    testkit::InkBox b;
    for (const testkit::InkBox& k : r.boxes)
        if (!k.empty() && k.ch == U'\u0643') b = k;
    ASSERT_FALSE(b.empty());
    LineContext context;
    ASSERT_TRUE(ArabicModule::CreateClassifiers(&context));
    for (const int gap : {1, 8}) {
        PassLine t;
        ArabicCharNode* alef = t.Add(0, 3, kLetterPart, {0xFE8E}, static_cast<int16_t>(b.height() - 1), 0);
        alef->ownBox = BoxRect{alef->left, alef->top, alef->right, alef->bottom};
        const int16_t x0 = static_cast<int16_t>(4 + gap);
        ArabicCharNode* p = t.Add(x0, static_cast<int16_t>(x0 + b.width() - 1), kLetterPart, {},
                                  static_cast<int16_t>(b.height() - 1), 0);
        ASSERT_TRUE(GiveInk(p, r, b));
        p->ownBox = BoxRect{p->left, p->top, p->right, p->bottom};
        ASSERT_GT(ArabicModule::RecognizeNode(context, p, 20, 20, 7), 0);
        const uint16_t alone = ArabicModule::FirstCode(p);
        ASSERT_NE(alone, 0xFEDB);
        ArabicModule::RereadLostJoins(context, t.line, 3, 7);
        EXPECT_EQ(ArabicModule::FirstCode(p), gap == 1 ? 0xFEDB : alone) << gap;
        EXPECT_EQ(p->form, gap == 1 ? 1 : 0) << gap;
    }
    ArabicModule::DestroyClassifiers(&context);
}

// An initial MEEM whose join was lost reads as a loop standing alone
// (isolated HEH or TEH MARBUTA), often closer than the bar for a poor
// reading. Those letters never stand alone before a letter of their word,
// so such an unmarked reading is read again as initial whatever its
// distance; a marked one, or another letter read as well, is left alone.
TEST(ArabicRecognition, LoneLoopBeforeALetterIsReadInitial) {
    const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
    if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    testkit::RenderOptions options;
    options.pixelSize = 32;
    options.shaped = true;
    const testkit::RenderedText r = testkit::RenderText(font, "\u0645\u0640", options);  // MEEM, initial
    testkit::InkBox b;
    for (const testkit::InkBox& k : r.boxes)
        if (!k.empty() && k.ch == U'\u0645') b = k;
    ASSERT_FALSE(b.empty());
    struct LoopCase {
        const char* name;
        uint16_t reading;  // the isolated reading, at 1,900
        int marks;
        uint16_t want;
    };
    const LoopCase cases[] = {
        {"isolated HEH: MEEM", 0xFEE9, 0, 0xFEE3},
        {"isolated TEH MARBUTA: MEEM", 0xFE93, 0, 0xFEE3},
        {"a mark: kept", 0xFE93, 1, 0xFE93},
        {"another letter read as near: kept", 0xFEAD, 0, 0xFEAD},
    };
    LineContext context;
    ASSERT_TRUE(ArabicModule::CreateClassifiers(&context));
    for (const LoopCase& k : cases) {
        PassLine t;
        ArabicCharNode* dal = t.Add(0, 3, kLetterPart, {0xFEAA}, static_cast<int16_t>(b.height() - 1), 0);
        dal->ownBox = BoxRect{dal->left, dal->top, dal->right, dal->bottom};
        ArabicCharNode* p = t.Add(5, static_cast<int16_t>(5 + b.width() - 1), kLetterPart, {k.reading},
                                  static_cast<int16_t>(b.height() - 1), 0);
        ASSERT_TRUE(GiveInk(p, r, b));
        p->ownBox = BoxRect{p->left, p->top, p->right, p->bottom};
        p->form = 0, p->markCount = k.marks;
        p->distances[0] = 1900;
        ArabicModule::RereadLostJoins(context, t.line, 3, 7);
        EXPECT_EQ(ArabicModule::FirstCode(p), k.want) << k.name;
        EXPECT_EQ(p->form, k.want == 0xFEE3 ? 1 : 0) << k.name;
    }
    ArabicModule::DestroyClassifiers(&context);
}

// Random one-bit lines read with every class allowed: the recognition, the
// ligature reading and the closing passes run on whatever parts they give.
TEST(ArabicClosingPasses, RandomLinesRunThrough) {
    std::vector<uint8_t> out(modules::kWideLineResultBytes, 0);
    std::mt19937 random(78);
    for (int i = 0; i < 24; ++i) {
        testkit::GreyImage g;
        g.width = 20 + static_cast<int>(random() % 200);
        g.height = 8 + static_cast<int>(random() % 40);
        g.pixels.resize(static_cast<size_t>(g.width) * g.height);
        const unsigned density = 1 + random() % 5;
        for (auto& p : g.pixels) p = random() % 8 < density ? 0 : 255;
        module_tests::LineImage image(g);
        if (ArabicModule::RecognizeLine(out.data(), 7, 2, image.record)) {
            const int count = out[0] | (out[1] << 8);
            EXPECT_LE(count, 256);
        }
    }
}

}  // namespace
}  // namespace engine::arabic
