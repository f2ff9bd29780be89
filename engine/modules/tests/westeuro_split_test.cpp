#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"
#include "modules/tests/packed_line_image.h"
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_split_support.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"
#include "word_list_writer.h"

namespace engine::westeuro {
namespace {

// A one-bit line image (rows from the bottom, a clear bit ink) drawn from
// text rows, top row first, '#' ink.
struct LineBits {
    tagBITMAPINFOHEADER header{};
    std::vector<uint8_t> bits;
    BITMAPPTR image;

    LineBits(int width, int height) {
        const int stride = ((width + 31) / 32) * 4;
        bits.assign(static_cast<size_t>(stride) * height, 0xFF);
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 1;
        image.header = &header;
        image.bits = bits.data();
    }
    void Ink(int x, int y) {
        const int stride = ((header.biWidth + 31) / 32) * 4;
        bits[static_cast<size_t>(y) * stride + x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    // `rows` top row first, drawn with its bottom row at image row `bottom`
    // and its first column at `left`.
    void Draw(int left, int bottom, const std::vector<std::string>& rows) {
        const int h = static_cast<int>(rows.size());
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < static_cast<int>(rows[r].size()); ++x)
                if (rows[r][x] == '#') Ink(left + x, bottom + h - 1 - r);
    }
};

// ---- Rendered lines ------------------------------------------------------

struct RenderedLine {
    LineBits bits;
    std::vector<uint16_t> labels;
    LayoutTree tree{};
    CharNode* line = nullptr;
    LineContext context;
    std::vector<uint16_t> mask = std::vector<uint16_t>(kClassCount);
    uint16_t flags = 0;
    bool ready = false;

    RenderedLine(const testkit::RenderedText& r, int16_t languageIndex) : bits(r.bits.width, r.bits.height) {
        for (int y = 0; y < r.bits.height; ++y)
            for (int x = 0; x < r.bits.width; ++x)
                if (r.bits.ink(x, y)) bits.Ink(x, r.bits.height - 1 - y);
        const int width = r.bits.width, height = r.bits.height;
        labels.assign(static_cast<size_t>(width) * height, 0);
        modules::LabelImage labelImage{labels.data(), width, height, 0};
        LayoutTree::Create(&tree, 100, 50);
        if (!modules::ExtractComponents(&tree, &labelImage, bits.image)) return;
        line = tree.firstGroup->firstChild;
        modules::LangModule::SortLineChars(&tree, line);
        int count = 0;
        line->left = line->bottom = 0x7fff;
        line->right = line->top = -1;
        for (const CharNode* c = line->firstChild; c; c = c->next, ++count) {
            line->left = std::min(line->left, c->left), line->right = std::max(line->right, c->right);
            line->bottom = std::min(line->bottom, c->bottom), line->top = std::max(line->top, c->top);
        }
        uint16_t W = 0, H = 0;
        WestEuropeanModule::MeasureGlyphSize(line, &W, &H);
        WestEuropeanModule::GroupComponentParts(line, &tree, false, labels.data(), width, W, H, count);
        if (!modules::LangModule::BuildNodeBitmaps(line, labels.data(), width, height)) return;
        WestEuropeanModule::MeasureGlyphSize(line, &W, &H);
        context.languageIndex = languageIndex;
        WestEuropeanModule::CreateClassifiers(&context);
        context.tree = &tree;
        context.line = line;
        ClassLanguageMask(mask.data(), languageIndex);
        flags = static_cast<uint16_t>(7 | (2 << languageIndex));
        if (!WestEuropeanModule::RecognizeAllComponents(context, line, &tree, W, H, mask.data(), flags)) return;
        if (!WestEuropeanModule::InsertWordSpaces(line, &tree, W, false)) return;
        ready = WestEuropeanModule::EstimateLineMetrics(context, line, true, true, false);
    }
    ~RenderedLine() { LayoutTree::Destroy(&tree); }

    std::string Text() const {
        std::string text;
        for (const CharNode* c = line->firstChild; c; c = c->next)
            text += c->space ? ' ' : static_cast<char>(kClassAlphabet[c->classes[0]]);
        return text;
    }
    // The pipeline's three runs: the first may shear a slanted glyph.
    void Split(bool slanted = false) {
        for (const bool deslant : {true, false, false})
            WestEuropeanModule::SplitTouchingGlyphs(context, &tree, slanted, mask.data(), bits.image, flags, nullptr,
                                                    deslant);
    }
};

std::string Render(const char* fontName, const std::string& text, int spacing, testkit::RenderedText* out) {
    const auto font = testkit::FindFont(fontName);
    if (font.empty()) return "fonts missing: run scripts/install-deps";
    *out = testkit::RenderText(font, text, {32, 8, 128, spacing});
    return {};
}

CharNode* LastGlyph(const RenderedLine& line) {
    CharNode* g = line.line->firstChild;
    while (g->next) g = g->next;
    return g;
}

int GlyphCount(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) ++n;
    return n;
}

std::vector<uint16_t> ColumnInk(const CharNode* g) {
    std::vector<uint16_t> counts(static_cast<size_t>(g->right - g->left + 1), 0);
    modules::ColumnInkCounts(g->bitmap, g->right - g->left + 1, g->top - g->bottom + 1, counts.data());
    return counts;
}

class WestEuroSplit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(WestEuropeanModule::InitClassTables()); }

    // German opened with a word list of `words` only, written into `dir`.
    static void OpenGermanListing(const testkit::TempDir& dir, std::initializer_list<const char16_t*> words) {
        wordlists::WordList8 list(wordlists::LongestWordOfCode(7));
        for (const char16_t* word : words) {
            std::string entry;
            ASSERT_TRUE(wordlists::EncodeWord8(word, 7, &entry));
            list.Add(entry);
        }
        dir.write("dict_ger.dat", list.PlainBytes());
        dir.write("rootword_ger.dat", list.PlainBytes());
        OcrSetResourcePath(dir.path().string().c_str());
        ASSERT_TRUE(WestEuropeanModule::Open(3));
    }
};

// ---- Neck test -------------------------------------------------------------

TEST_F(WestEuroSplit, NeckTestMeasuresStrokesAndFindsThinJoins) {
    // Two bars 6 wide and 20 high, 12 columns apart, joined by a bridge of
    // `bridge` rows in the middle; the box starts 2 columns into a byte.
    struct Case {
        int barWidth, bridge;
        bool neck;
        int stroke;
    };
    const Case cases[] = {
        {6, 2, true, 6},   // a join a third of the stroke: a neck
        {6, 3, true, 6},   // half a stroke still counts
        {6, 6, false, 6},  // as thick as the strokes: no neck
        {3, 1, false, 3},  // strokes of 3 or less are too thin to judge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.barWidth << " " << c.bridge);
        const int w = 2 * c.barWidth + 12;
        LineBits bits(64, 30);
        std::vector<std::string> rows(20, std::string(static_cast<size_t>(w), '.'));
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < w; ++x)
                if (x < c.barWidth || x >= w - c.barWidth || (y >= 9 && y < 9 + c.bridge)) rows[y][x] = '#';
        bits.Draw(10, 5, rows);
        CharNode glyph{};
        glyph.left = 10, glyph.right = static_cast<int16_t>(10 + w - 1);
        glyph.bottom = 5, glyph.top = 25;  // the neck test reads rows bottom..top-1
        int stroke = -1;
        EXPECT_EQ(WestEuropeanModule::HasThinNeck(&glyph, &stroke, false, bits.image), c.neck);
        EXPECT_EQ(stroke, c.stroke);
        // Without a line image the glyph's own bitmap (its top row blank)
        // is measured alike.
        std::vector<uint8_t> own(static_cast<size_t>(w) * 21, 255);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < w; ++x)
                if (rows[19 - y][x] == '#') own[static_cast<size_t>(y) * w + x] = 0;
        glyph.bitmap = own.data();
        stroke = -1;
        EXPECT_EQ(WestEuropeanModule::HasThinNeck(&glyph, &stroke, false, BITMAPPTR{}), c.neck);
        EXPECT_EQ(stroke, c.stroke);
    }
    // A box without rows, or beyond the image: no stroke, no neck.
    LineBits bits(64, 30);
    CharNode flat{};
    flat.left = 8, flat.right = 20, flat.bottom = 5, flat.top = 5;
    int stroke = -1;
    EXPECT_FALSE(WestEuropeanModule::HasThinNeck(&flat, &stroke, false, bits.image));
    EXPECT_EQ(stroke, 0);
    CharNode outside{};
    outside.left = 200, outside.right = 230, outside.bottom = 40, outside.top = 60;
    stroke = -1;
    EXPECT_FALSE(WestEuropeanModule::HasThinNeck(&outside, &stroke, true, bits.image));
    EXPECT_EQ(stroke, 0);
}

// ---- Cut columns -----------------------------------------------------------

TEST_F(WestEuroSplit, CutColumnsKeepClearOfTheEdgesAndOfEachOther) {
    // Blocks 10 high joined by one-pixel rows at the given columns; the
    // glyph is 40 wide.
    struct Case {
        std::vector<int> joins;  // columns of a one-row join
        int W;
        std::vector<uint16_t> cuts;
    };
    const Case cases[] = {
        {{20}, 16, {20}},         {{3}, 16, {}},  // within half a typical width of the left edge
        {{37}, 16, {}},                           // and of the right edge
        {{15, 25}, 16, {15, 25}},                 // far enough apart
        {{18, 21}, 16, {18}},                     // closer than W / 4: the equally thin right one goes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.joins.size() << " joins, W " << c.W);
        const int w = 40, h = 10;
        std::vector<uint8_t> bitmap(static_cast<size_t>(w) * h, 0);
        for (int x : c.joins)
            for (int y = 1; y < h; ++y) bitmap[static_cast<size_t>(y) * w + x] = 255;
        CharNode glyph{};
        glyph.left = 100, glyph.right = 100 + w - 1, glyph.bottom = 0, glyph.top = h - 1;
        glyph.bitmap = bitmap.data();
        std::vector<uint16_t> counts(w, 0), spans(w, 0);
        modules::ColumnInkCounts(bitmap.data(), w, h, counts.data());
        modules::ColumnInkSpans(bitmap.data(), w, h, spans.data());
        uint16_t cuts[modules::kMaxCutColumns];
        const int k = WestEuropeanModule::FindCutColumns(cuts, &glyph, c.W, counts.data(), spans.data());
        EXPECT_EQ(std::vector<uint16_t>(cuts, cuts + k), c.cuts);
    }
}

// ---- Word routines ---------------------------------------------------------

TEST_F(WestEuroSplit, WordAroundAGlyphIsLowerCasedWithItsLetterRepeated) {
    struct Case {
        std::string line;  // Latin-1; ' ' a space node
        int glyph;         // index of the glyph in `line`
        int repeat;
        std::string text;
        int position, length;
    };
    const Case cases[] = {
        {"Haus", 1, 2, "haaus", 1, 4},
        {"STRA\xDF"
         "E",
         4, 2,
         "stra\xDF\xDF"
         "e",
         4, 6},                                        // sharp s has no capital
        {"\xC4PFEL", 0, 3, "\xE4\xE4\xE4pfel", 0, 5},  // Latin-1 capitals lower-cased
        {"ab cd", 3, 2, "ccd", 0, 2},                  // spaces end words
        {"x(rn)", 2, 2, "rrn", 0, 2},                  // so do marks
        {"a1b", 1, 1, "a1b", 1, 3},                    // digits do not
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LayoutTree tree{};
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        CharNode* last = nullptr;
        std::vector<CharNode*> nodes;
        for (size_t i = 0; i < c.line.size(); ++i) {
            const int16_t x = static_cast<int16_t>(10 * i);
            last = LayoutTree::InsertChar(&tree, line, last, nullptr, BoxRect{x, 9, static_cast<int16_t>(x + 8), 0}, 0);
            const uint8_t code = static_cast<uint8_t>(c.line[i]);
            last->space = code == ' ';
            last->candidateCount = 1;
            last->classes[0] = code == ' ' ? kSpaceClass : CodeToClass(code);
            nodes.push_back(last);
        }
        char text[split::kSplitWordLetters + 3] = {};
        int position = -1, length = -1;
        WestEuropeanModule::WordWithRepeatedLetter(nodes[c.glyph], text, &position, &length, c.repeat);
        EXPECT_EQ(std::string(text), c.text);
        EXPECT_EQ(position, c.position);
        EXPECT_EQ(length, c.length);
        LayoutTree::Destroy(&tree);
    }
}

TEST_F(WestEuroSplit, WordOfMoreThan31LettersKeepsItsFirst31) {
    LayoutTree tree{};
    LayoutTree::Create(&tree, 100, 50);
    CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    CharNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    CharNode* last = nullptr;
    std::vector<CharNode*> nodes;
    for (int i = 0; i < 40; ++i) {
        const int16_t x = static_cast<int16_t>(10 * i);
        last = LayoutTree::InsertChar(&tree, line, last, nullptr, BoxRect{x, 9, static_cast<int16_t>(x + 8), 0}, 0);
        last->candidateCount = 1;
        last->classes[0] = CodeToClass(static_cast<uint8_t>('a' + i % 26));
        nodes.push_back(last);
    }
    char text[split::kSplitWordLetters + 3] = {};
    int position = 0, length = 0;
    WestEuropeanModule::WordWithRepeatedLetter(nodes[30], text, &position, &length, 2);
    EXPECT_EQ(length, 31);
    EXPECT_EQ(position, 30);
    EXPECT_EQ(std::strlen(text), 32u);
    // A glyph past the letters kept has no word.
    WestEuropeanModule::WordWithRepeatedLetter(nodes[35], text, &position, &length, 2);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(text[0], 0);
    LayoutTree::Destroy(&tree);
}

TEST_F(WestEuroSplit, WordListVouchesForLetterPieces) {
    // German opened with a list holding "haus"; the glyph between "h" and
    // "s" is cut into two pieces.
    testkit::TempDir dir("westeuro-split");
    ASSERT_NO_FATAL_FAILURE(OpenGermanListing(dir, {u"haus"}));
    struct Case {
        uint8_t left, right;
        bool known;
    };
    const Case cases[] = {
        {'a', 'u', true},  {'A', 'U', true},  // the pieces' letters are lower-cased
        {'a', 'o', false},                    // "haos" is no word
        {'a', '4', false},                    // digits and marks get no support
        {'.', 'u', false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.left << c.right);
        char text[] = "hxxs";
        uint16_t distances[2] = {1200, 1300};
        const uint16_t classes[2] = {CodeToClass(c.left), CodeToClass(c.right)};
        EXPECT_EQ(WestEuropeanModule::LookupWordWithPieces(distances, classes, 2, text, 1, nullptr), c.known);
        EXPECT_EQ(distances[0], c.known ? 1000 : 1200);
        EXPECT_EQ(distances[1], c.known ? 1083 : 1300);
    }
    WestEuropeanModule::Close();
    OcrSetResourcePath("");
}

// An "l" and an "n" joined by a two-column bar on the baseline a few
// columns from the glyph's left edge.
void BridgeLAndN(testkit::RenderedText* r) {
    const testkit::InkBox l = r->boxes[2], n = r->boxes[4];
    const int shift = n.left - (l.right + 3);
    testkit::BitImage& b = r->bits;
    auto set = [&](int x, int y, bool on) {
        uint8_t& byte = b.bits[static_cast<size_t>(y) * b.stride + x / 8];
        const uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
        byte = static_cast<uint8_t>(on ? byte | bit : byte & ~bit);
    };
    for (int y = 0; y < b.height; ++y)
        for (int x = n.left; x <= n.right; ++x) {
            const bool ink = b.ink(x, y);
            set(x, y, false);
            set(x - shift, y, ink);
        }
    for (int x = l.right + 1; x <= l.right + 2; ++x) set(x, l.bottom, true);
}

TEST_F(WestEuroSplit, JoinedPartsHalveTheThinColumnMargin) {
    testkit::RenderedText r;
    const std::string missing = Render("DejaVuSans.ttf", "a l n", 0, &r);
    ASSERT_TRUE(missing.empty()) << missing;
    BridgeLAndN(&r);
    for (const bool joined : {false, true}) {
        SCOPED_TRACE(joined);
        RenderedLine line(r, 3);
        ASSERT_TRUE(line.ready);
        ASSERT_EQ(line.Text(), "ah");
        CharNode* g = LastGlyph(line);
        g->joined = joined;
        const int left = g->left;
        const std::vector<uint16_t> counts = ColumnInk(g);
        EXPECT_EQ(WestEuropeanModule::SplitAtThinColumn(line.context, &line.tree, g, line.context.glyphWidth,
                                                        line.context.glyphHeight, counts.data(), split::NodeDistance(g),
                                                        0, line.mask.data(), line.flags, nullptr, 3),
                  joined);
        if (!joined) continue;
        // Cut at the bar, a third of a typical width from the left edge.
        ASSERT_EQ(line.Text(), "aln");
        EXPECT_LT(g->prev->right - left, line.context.glyphWidth / 3);
        EXPECT_EQ(g->prev->positionSource, split::kSplitPositionScore);
        EXPECT_EQ(g->pixelCount, modules::CountInk(g->bitmap, g->right - g->left + 1, g->top - g->bottom + 1));
    }
}

// ---- Whole glyphs and touching pairs -----------------------------------------

const char* const kFonts[] = {"DejaVuSans.ttf", "NotoSans-Regular.ttf", "DejaVuSerif.ttf"};

TEST_F(WestEuroSplit, SingleWAndMStayWhole) {
    // The pass leaves them alone, and so does every split of the glyph
    // itself, with stroke widths below, at and above the thin-check limit.
    for (const char* font : kFonts)
        for (const char* text : {"aw", "am", "aW", "aM"}) {
            SCOPED_TRACE(testing::Message() << font << " " << text);
            testkit::RenderedText r;
            const std::string missing = Render(font, text, 0, &r);
            ASSERT_TRUE(missing.empty()) << missing;
            {
                RenderedLine line(r, 3);
                ASSERT_TRUE(line.ready);
                ASSERT_EQ(line.Text(), text);
                line.Split();
                EXPECT_EQ(line.Text(), text);
            }
            for (const int stroke : {0, 2, 4}) {
                SCOPED_TRACE(stroke);
                RenderedLine line(r, 3);
                CharNode* g = LastGlyph(line);
                const std::vector<uint16_t> counts = ColumnInk(g);
                for (int mode = 0; mode <= 4; ++mode)
                    EXPECT_FALSE(WestEuropeanModule::SplitAtThinColumn(
                        line.context, &line.tree, g, line.context.glyphWidth, line.context.glyphHeight, counts.data(),
                        split::NodeDistance(g), mode, line.mask.data(), line.flags, nullptr, stroke));
                if (text[1] == 'w' || text[1] == 'm') {
                    EXPECT_FALSE(WestEuropeanModule::SplitGlyphAtCuts(
                        line.context, &line.tree, g, line.context.glyphWidth, line.context.glyphHeight,
                        line.mask.data(), line.flags, line.bits.image, nullptr, stroke));
                }
                EXPECT_EQ(line.Text(), text);
            }
        }
}

TEST_F(WestEuroSplit, TouchingVeesAreCutApartWhereTheyTouch) {
    // "vv" with -2 px tracking reads as a "w": its cut columns part it.
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSerif.ttf"}) {
        SCOPED_TRACE(font);
        testkit::RenderedText r;
        const std::string missing = Render(font, "avv", -2, &r);
        ASSERT_TRUE(missing.empty()) << missing;
        RenderedLine line(r, 3);
        ASSERT_TRUE(line.ready);
        ASSERT_EQ(line.Text(), "aw");
        CharNode* g = LastGlyph(line);
        int stroke = 0;
        WestEuropeanModule::HasThinNeck(g, &stroke, false, line.bits.image);
        EXPECT_TRUE(WestEuropeanModule::SplitGlyphAtCuts(line.context, &line.tree, g, line.context.glyphWidth,
                                                         line.context.glyphHeight, line.mask.data(), line.flags,
                                                         line.bits.image, nullptr, stroke));
        std::string text = line.Text();
        std::transform(text.begin(), text.end(), text.begin(), [](char c) { return c == 'V' ? 'v' : c; });
        EXPECT_EQ(text, "avv");
        EXPECT_EQ(g->prev->right, g->left) << "neighbouring pieces share their cut column";
    }
}

TEST_F(WestEuroSplit, TouchingPairsOfTightLinesAreSplit) {
    // Rendered with -2 px tracking, letters touch and read as one; the
    // pipeline's three runs of the pass part them into as many glyphs as
    // the letters; the word gaps, narrowed by the tracking, stay wider than
    // the letter gaps and keep their spaces. What the touching
    // glyphs read as before the pass is no part of the test.
    struct Case {
        const char* font;
        const char* text;
        const char* after;  // null: the letters' count only
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", "nummer warm", "nummer warm"},
        // The "i" touching the "W" loses its dot to the cut: a stroke that
        // reads as "1" or "l" alike.
        {"DejaVuSerif.ttf", "Wir haben das Haus gekauft", "W1r haben das Haus gekauft"},
        // Caladea's touching "rm" parts into pieces of three stems under
        // arches that read "nn" as well as "rm"; the word check decides.
        {"Caladea-Regular.ttf", "nummer warm twee", nullptr},
    };
    // The strokes "1", "l", "I" and "|" are one shape.
    const auto folded = [](std::string text) {
        std::replace_if(
            text.begin(), text.end(), [](char c) { return c == '1' || c == 'I' || c == '|'; }, 'l');
        return text;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.text);
        testkit::RenderedText r;
        const std::string missing = Render(c.font, c.text, -2, &r);
        ASSERT_TRUE(missing.empty()) << missing;
        RenderedLine line(r, 3);
        ASSERT_TRUE(line.ready);
        const int before = GlyphCount(line.line);
        line.Split();
        EXPECT_GT(GlyphCount(line.line), before);
        const std::string text = line.Text();
        if (c.after != nullptr) {
            EXPECT_EQ(folded(text), folded(c.after));
        } else {
            const std::string letters(c.text);
            EXPECT_EQ(std::count_if(text.begin(), text.end(), [](char ch) { return ch != ' '; }),
                      std::count_if(letters.begin(), letters.end(), [](char ch) { return ch != ' '; }))
                << text;
        }
        for (const CharNode* g = line.line->firstChild; g; g = g->next) {
            if (g->space) continue;
            EXPECT_EQ(g->pixelCount, modules::CountInk(g->bitmap, g->right - g->left + 1, g->top - g->bottom + 1));
            if (g->prev) {
                EXPECT_LE(g->prev->left, g->left);
            }
        }
    }
}

TEST_F(WestEuroSplit, SlantedLinesAreShearedUprightBeforeTheCut) {
    testkit::RenderedText r;
    const std::string missing = Render("DejaVuSans-Oblique.ttf", "nummer warm", -2, &r);
    ASSERT_TRUE(missing.empty()) << missing;
    RenderedLine line(r, 3);
    ASSERT_TRUE(line.ready);
    const int before = GlyphCount(line.line);
    line.Split(true);
    // The touching "rm" is cut; every glyph's box, bitmap and ink count
    // agree after the shear.
    EXPECT_GT(GlyphCount(line.line), before);
    for (const CharNode* g = line.line->firstChild; g; g = g->next) {
        if (g->space) continue;
        EXPECT_EQ(g->pixelCount, modules::CountInk(g->bitmap, g->right - g->left + 1, g->top - g->bottom + 1));
        if (g->prev) {
            EXPECT_LE(g->prev->left, g->left);
        }
    }
}

TEST_F(WestEuroSplit, LinesWithoutTouchingGlyphsAreLeftAlone) {
    for (const char* font : kFonts) {
        SCOPED_TRACE(font);
        testkit::RenderedText r;
        const std::string missing = Render(font, "wir warm mehr M\xC3\xBChe", 2, &r);
        ASSERT_TRUE(missing.empty()) << missing;
        RenderedLine line(r, 3);
        ASSERT_TRUE(line.ready);
        const std::string before = line.Text();
        const int count = GlyphCount(line.line);
        line.Split();
        EXPECT_EQ(line.Text(), before);
        EXPECT_EQ(GlyphCount(line.line), count);
    }
}

TEST_F(WestEuroSplit, FullTreeSplitsNothing) {
    testkit::RenderedText r;
    const std::string missing = Render("DejaVuSans.ttf", "nummer warm", -2, &r);
    ASSERT_TRUE(missing.empty()) << missing;
    {
        RenderedLine line(r, 3);
        ASSERT_TRUE(line.ready);
        const std::string before = line.Text();
        line.Split();
        ASSERT_NE(line.Text(), before);
    }
    RenderedLine line(r, 3);
    const std::string before = line.Text();
    // Fill the store with the glyphs of a second line.
    CharNode* other =
        LayoutTree::InsertLine(&line.tree, line.tree.firstGroup, line.line, nullptr, BoxRect{0, 0, 0, 0}, 0);
    CharNode* last = nullptr;
    while (CharNode* c = LayoutTree::InsertChar(&line.tree, other, last, nullptr, BoxRect{0, 0, 0, 0}, 0)) {
        c->space = 1;
        last = c;
    }
    line.Split();
    EXPECT_EQ(line.Text(), before);
    for (const CharNode* g = line.line->firstChild; g; g = g->next) {
        if (!g->space) {
            EXPECT_EQ(g->pixelCount, modules::CountInk(g->bitmap, g->right - g->left + 1, g->top - g->bottom + 1));
        }
    }
}

// Letters run into one glyph, as the tightest print sets them: the glyph
// made of the nodes [first, first + count) of the line, read as `code`.
void FuseIntoOneGlyph(RenderedLine* line, int first, int count, uint8_t code) {
    CharNode* a = line->line->firstChild;
    for (int i = 0; i < first; ++i) a = a->next;
    for (int i = 1; i < count; ++i) {
        CharNode* b = a->next;
        BoxRect box{};
        auto bits = modules::UniteGlyphBitmaps(&box, modules::BoxOf(a), modules::BoxOf(b), a->bitmap, b->bitmap);
        ASSERT_TRUE(bits);
        modules::line_support::SetNodeBitmap(a, std::move(bits));
        a->left = box.left, a->top = box.top, a->right = box.right, a->bottom = box.bottom;
        LayoutTree::ReleaseChar(&line->tree, b);
    }
    a->candidateCount = 1;
    a->classes[0] = CodeToClass(code);
    a->distances[0] = 1500;
}

TEST_F(WestEuroSplit, GlyphOfAnUnknownWordIsCutIntoTheLettersTheWordListKnows) {
    // German opened with a small list; the word is drawn apart, then two or
    // three of its letters are fused into one glyph read as a wide letter.
    testkit::TempDir dir("westeuro-blob");
    ASSERT_NO_FATAL_FAILURE(OpenGermanListing(dir, {u"haus", u"hallo", u"hms"}));
    struct Case {
        const char* text;
        int first, count;
        uint8_t read;
        const char* expected;
        const char* reason;
    };
    const Case cases[] = {
        {"hallo", 1, 3, 'm', "hallo", "three letters in one glyph"},
        {"haus", 1, 2, '@', "haus", "two letters in one glyph"},
        {"haus", 1, 2, 'm', "hms", "the word as read is known: left whole"},
        {"hose", 1, 2, 'm', "hme", "no cut makes a known word: left whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << ": " << c.reason);
        testkit::RenderedText r;
        const std::string missing = Render("DejaVuSerif.ttf", c.text, 0, &r);
        ASSERT_TRUE(missing.empty()) << missing;
        RenderedLine line(r, 3);
        ASSERT_TRUE(line.ready);
        ASSERT_EQ(line.Text(), c.text);
        FuseIntoOneGlyph(&line, c.first, c.count, c.read);
        uint16_t W = 0, H = 0;
        WestEuropeanModule::MeasureGlyphSize(line.line, &W, &H);
        const bool cut = WestEuropeanModule::SplitBlobsOfUnknownWords(line.context, line.line, &line.tree, W, H,
                                                                      line.mask.data(), line.flags);
        EXPECT_EQ(line.Text(), c.expected);
        EXPECT_EQ(cut, std::strcmp(c.text, c.expected) == 0);
    }
    WestEuropeanModule::Close();
    OcrSetResourcePath("");
}

// The module's line call on a line rendered with -2 px tracking: the
// touching pairs come out as their letters.
TEST_F(WestEuroSplit, LineCallReadsTheLettersOfTouchingPairs) {
    struct Case {
        const char* font;
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", "nummer warm", {"warm"}},
        {"DejaVuSerif.ttf", "Wir haben das Haus gekauft", {"haben", "das", "Haus", "gekauft"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.font << " " << c.text);
        testkit::RenderedText r;
        const std::string missing = Render(c.font, c.text, -2, &r);
        ASSERT_TRUE(missing.empty()) << missing;
        const module_tests::LineImage image(r.grey);
        std::vector<uint8_t> result(modules::kLineResultBytes, 0);
        ASSERT_EQ(WestEuropeanModule::RecognizeLine(result.data(), 7, 3, image.record), 1);
        std::string text;
        const int count = result[0] | result[1] << 8;
        for (int i = 0; i < count; ++i) text += static_cast<char>(result[2 + 10 * i]);
        for (const std::string& word : c.words) EXPECT_NE(text.find(word), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace engine::westeuro
