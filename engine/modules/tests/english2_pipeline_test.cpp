#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "glyph_samples.h"
#include "modules/common/line_recognition.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"
#include "modules/tests/packed_line_image.h"
#include "testkit/packed_dib.h"
#include "testkit/text_render.h"

namespace engine::english2 {
namespace {

using module_tests::LineImage;

// ---- Hand-made lines of components -------------------------------------------

struct Box {
    int left, bottom, right, top;
};

// A line of component nodes with their labels painted into a label image
// of `width` x `height`.
struct ComponentLine {
    LayoutTree tree;
    CharNode* line = nullptr;
    int width, height;
    std::vector<uint16_t> labels;
    ComponentLine(int width, int height) : width(width), height(height), labels(static_cast<size_t>(width) * height) {
        LayoutTree::Create(&tree, 100, 50);
        CharNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
    }
    ~ComponentLine() { LayoutTree::Destroy(&tree); }
    CharNode* Add(const Box& b) {
        CharNode* last = line->firstChild;
        while (last && last->next) last = last->next;
        CharNode* n = LayoutTree::InsertChar(&tree, line, last, nullptr,
                                             BoxRect{static_cast<int16_t>(b.left), static_cast<int16_t>(b.top),
                                                     static_cast<int16_t>(b.right), static_cast<int16_t>(b.bottom)},
                                             0);
        if (line->firstChild == n) {
            line->left = n->left, line->right = n->right, line->top = n->top, line->bottom = n->bottom;
        } else {
            line->left = std::min(line->left, n->left), line->right = std::max(line->right, n->right);
            line->top = std::max(line->top, n->top), line->bottom = std::min(line->bottom, n->bottom);
        }
        n->label = ++lastLabel;
        n->pixelCount = (b.right - b.left + 1) * (b.top - b.bottom + 1);
        for (int y = b.bottom; y <= b.top; ++y)
            for (int x = b.left; x <= b.right; ++x) labels[static_cast<size_t>(y) * width + x] = n->label;
        return n;
    }
    std::vector<Box> Boxes() const {
        std::vector<Box> out;
        for (const CharNode* c = line->firstChild; c; c = c->next)
            out.push_back({c->left, c->bottom, c->right, c->top});
        return out;
    }
    int children() const { return static_cast<int>(Boxes().size()); }
    int32_t lastLabel = 0;
};

bool operator==(const Box& a, const Box& b) {
    return a.left == b.left && a.bottom == b.bottom && a.right == b.right && a.top == b.top;
}
std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "{" << b.left << "," << b.bottom << "," << b.right << "," << b.top << "}";
}

// Glyphs 12 wide and 30 high every 16 columns from column `from`.
void AddGlyphs(ComponentLine& t, int count, int from = 0) {
    for (int i = 0; i < count; ++i) t.Add({from + 16 * i, 0, from + 16 * i + 11, 29});
}

// A speck under a third of the glyph height goes when it reaches down to
// row 5; crowded lines (more than 200 components) lose their specks of at
// most 4 x 4.
TEST(SecondEnglishSpecks, LowAndCrowdedSpecksGo) {
    struct Case {
        const char* name;
        int glyphs;
        Box speck;
        bool kept;
    };
    const Case cases[] = {
        {"low speck on row 5", 8, {300, 5, 305, 13}, false},
        {"low speck on row 6", 8, {300, 6, 305, 14}, true},
        {"tall part on row 0", 8, {300, 0, 302, 10}, true},
        {"4 x 4 speck among 200 components", 199, {3300, 12, 3303, 15}, true},
        {"4 x 4 speck among 201 components", 200, {3300, 12, 3303, 15}, false},
        {"5 x 4 speck among 201 components", 200, {3300, 12, 3304, 15}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentLine t(3400, 40);
        AddGlyphs(t, c.glyphs);
        t.Add(c.speck);
        int count = 0;
        SecondEnglishModule::DropSpeckComponents(&t.tree, t.line, &count);
        EXPECT_EQ(count, c.glyphs + 1);
        EXPECT_EQ(t.children(), c.glyphs + (c.kept ? 1 : 0));
    }
}

// Numeric mode: a numeral broken into a part and up to two thin strokes
// close beside it becomes one glyph; dust and lone thin strokes go. W 12
// and H 20 here.
TEST(SecondEnglishNumericParts, BrokenNumeralsJoin) {
    struct Case {
        const char* name;
        std::vector<Box> parts;
        std::vector<Box> result;
    };
    const std::vector<Case> cases = {
        {"part and two thin strokes",
         {{0, 0, 9, 15}, {11, 0, 13, 13}, {15, 0, 17, 13}, {26, 0, 35, 19}},
         {{0, 0, 17, 15}, {26, 0, 35, 19}}},
        {"a third stroke stays",
         {{0, 0, 7, 15}, {9, 0, 11, 13}, {13, 0, 15, 13}, {17, 0, 18, 13}, {30, 0, 39, 19}},
         {{0, 0, 15, 15}, {17, 0, 18, 13}, {30, 0, 39, 19}}},
        {"a full-height glyph takes nothing",
         {{0, 0, 9, 19}, {11, 0, 13, 13}, {24, 0, 33, 19}},
         {{0, 0, 9, 19}, {11, 0, 13, 13}, {24, 0, 33, 19}}},
        {"a union as wide as H stops",
         {{0, 0, 9, 15}, {11, 0, 13, 13}, {18, 0, 20, 13}, {30, 0, 39, 19}},
         {{0, 0, 13, 15}, {18, 0, 20, 13}, {30, 0, 39, 19}}},
        {"a part as wide as W is not taken",
         {{0, 0, 5, 15}, {7, 0, 18, 6}, {40, 0, 49, 19}},
         {{0, 0, 5, 15}, {7, 0, 18, 6}, {40, 0, 49, 19}}},
        // A "1" or ")" after a digit stands a glyph's spacing apart; the
        // strokes of a broken numeral nearly touch their part.
        {"a stroke set apart stays",
         {{0, 0, 9, 15}, {13, 0, 15, 19}, {24, 0, 33, 19}},
         {{0, 0, 9, 15}, {13, 0, 15, 19}, {24, 0, 33, 19}}},
        {"dust goes", {{0, 0, 9, 19}, {12, 0, 13, 2}, {20, 0, 29, 19}}, {{0, 0, 9, 19}, {20, 0, 29, 19}}},
        // A thin stroke more than W before the next part, or the last one.
        {"lone thin strokes go",
         {{0, 0, 9, 19}, {30, 0, 32, 19}, {50, 0, 59, 19}, {70, 0, 72, 19}},
         {{0, 0, 9, 19}, {50, 0, 59, 19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ComponentLine t(100, 30);
        std::vector<CharNode*> nodes;
        for (const Box& b : c.parts) nodes.push_back(t.Add(b));
        const int32_t firstLabel = nodes[0]->label;
        const int firstInk = nodes[0]->pixelCount;
        SecondEnglishModule::GroupNumericParts(t.line, &t.tree, t.labels.data(), t.width, t.height, 12, 20);
        EXPECT_EQ(t.Boxes(), c.result);
        // The joined parts carry the first part's label and ink.
        const Box& first = c.result.front();
        int labelled = 0;
        for (int y = first.bottom; y <= first.top; ++y)
            for (int x = first.left; x <= first.right; ++x)
                labelled += t.labels[static_cast<size_t>(y) * t.width + x] == firstLabel;
        EXPECT_EQ(labelled, t.line->firstChild->pixelCount);
        if (!(first == c.parts.front())) {
            EXPECT_GT(t.line->firstChild->pixelCount, firstInk);
        }
    }
}

// ---- Whole lines -----------------------------------------------------------------

struct Canvas {
    testkit::GreyImage grey;
    Canvas(int width, int height) {
        grey.width = width;
        grey.height = height;
        grey.pixels.assign(static_cast<size_t>(width) * height, 255);
    }
    // Ink over columns x..x+w-1 and rows y..y+h-1 counted from the top.
    void Fill(int x, int y, int w, int h) {
        for (int r = y; r < y + h; ++r)
            for (int c = x; c < x + w; ++c) grey.pixels[static_cast<size_t>(r) * grey.width + c] = 0;
    }
};

std::vector<int> EntryLefts(const uint8_t* result) {
    const int count = static_cast<int16_t>(result[0] | result[1] << 8);
    std::vector<int> lefts;
    for (int i = 0; i < count; ++i) lefts.push_back(static_cast<int16_t>(result[4 + 10 * i] | result[5 + 10 * i] << 8));
    return lefts;
}

TEST(SecondEnglishLine, LinesThatFailLeaveTheBufferUntouched) {
    Canvas blank(200, 40);
    // Only dust of 2 x 2 pixels.
    Canvas dust(200, 40);
    for (int c = 10; c < 190; c += 8) dust.Fill(c, 18, 2, 2);
    // More than 1,024 components.
    Canvas noise(1200, 20);
    for (int r = 4; r < 16; r += 2)
        for (int c = 0; c < 1200; c += 2) noise.Fill(c, r, 1, 1);
    for (uint8_t flags : {uint8_t{7}, kNumericModeFlags}) {
        for (const auto& [name, canvas] :
             {std::pair{"blank", &blank}, std::pair{"dust", &dust}, std::pair{"noise", &noise}}) {
            SCOPED_TRACE(std::string(name) + " flags " + std::to_string(flags));
            LineImage image(canvas->grey);
            std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
            EXPECT_FALSE(SecondEnglishModule::RecognizeLine(result.data(), flags, image.record));
            EXPECT_EQ(result, std::vector<uint8_t>(modules::kLineResultBytes, 0xEE));
        }
    }
}

TEST(SecondEnglishLine, SixHundredGlyphsGiveTheFirstFiveHundredTwelve) {
    Canvas canvas(600 * 12 + 10, 30);
    for (int i = 0; i < 600; ++i) canvas.Fill(5 + 12 * i, 8, 6, 14);
    LineImage image(canvas.grey);
    std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
    ASSERT_TRUE(SecondEnglishModule::RecognizeLine(result.data(), kNumericModeFlags, image.record));
    const std::vector<int> lefts = EntryLefts(result.data());
    ASSERT_EQ(lefts.size(), 512u);
    for (size_t i = 0; i < lefts.size(); ++i) EXPECT_EQ(lefts[i], 5 + 12 * static_cast<int>(i));
}

// A glyph the classifier cannot read (no class allowed by the flags) is
// reported with no candidate.
TEST(SecondEnglishGlyph, UnreadGlyphHasNoCandidate) {
    Canvas canvas(12, 20);
    canvas.Fill(3, 2, 4, 16);
    LineImage image(canvas.grey);
    uint8_t out[16];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(SecondEnglishModule::RecognizeGlyph(out, 1, 0, image.record), 1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 0xEE);
}

// ---- Rendered text ------------------------------------------------------------

struct Entry {
    int code, confidence, left, right, top, bottom;
};

std::vector<Entry> Entries(const uint8_t* result) {
    auto i16 = [&](int at) { return static_cast<int16_t>(result[at] | result[at + 1] << 8); };
    std::vector<Entry> out;
    for (int i = 0; i < i16(0); ++i) {
        const int at = 2 + 10 * i;
        out.push_back({result[at], result[at + 1], i16(at + 2), i16(at + 4), i16(at + 6), i16(at + 8)});
    }
    return out;
}

struct SecondEnglishRendered : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
    }
    testkit::GreyImage Render(const char* text, int pixelSize) const {
        testkit::RenderOptions options;
        options.pixelSize = pixelSize;
        options.margin = 10;
        return testkit::RenderText(font, text, options).grey;
    }
    std::filesystem::path font;
};

// The image cut to the box of its ink (a glyph image as the glyph call
// takes it).
testkit::GreyImage InkBox(const testkit::GreyImage& grey) {
    int left = grey.width, right = -1, top = grey.height, bottom = -1;
    for (int y = 0; y < grey.height; ++y)
        for (int x = 0; x < grey.width; ++x)
            if (grey.at(x, y) < 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    testkit::GreyImage out;
    out.width = right - left + 1;
    out.height = bottom - top + 1;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) out.pixels.push_back(grey.at(x, y));
    return out;
}

// A word space is written as code 32 with confidence 0 and the box of the
// gap between its neighbours.
TEST_F(SecondEnglishRendered, WordSpaceEntry) {
    const testkit::GreyImage grey = Render("me  do", 36);
    LineImage image(grey);
    std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
    ASSERT_TRUE(SecondEnglishModule::RecognizeLine(result.data(), 7, image.record));
    const std::vector<Entry> entries = Entries(result.data());
    ASSERT_EQ(entries.size(), 5u);
    const Entry& space = entries[2];
    EXPECT_EQ(space.code, 32);
    EXPECT_EQ(space.confidence, 0);
    EXPECT_EQ(space.left, entries[1].right + 1);
    EXPECT_EQ(space.right, entries[3].left - 1);
    for (const Entry& e : entries) {
        EXPECT_LE(e.top, e.bottom);
        EXPECT_LT(e.bottom, grey.height);
    }
}

// The flags limit a line's codes: digits only from the 62 classes, and in
// numeric mode digits and the four symbol letters without spaces.
TEST_F(SecondEnglishRendered, LineCodesFollowTheFlags) {
    struct Case {
        const char* text;
        uint8_t flags;
        const char* allowed;
    };
    const Case cases[] = {
        {"Send 42 letters", kDigitFlag, "0123456789 "},
        {"2024 365 (17)", kNumericModeFlags, "0123456789ABCD"},
        {"+48 12-99", kNumericModeFlags, "0123456789ABCD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const testkit::GreyImage grey = Render(c.text, 36);
        LineImage image(grey);
        std::vector<uint8_t> result(modules::kLineResultBytes, 0xEE);
        ASSERT_TRUE(SecondEnglishModule::RecognizeLine(result.data(), c.flags, image.record));
        const std::vector<Entry> entries = Entries(result.data());
        EXPECT_FALSE(entries.empty());
        for (const Entry& e : entries) EXPECT_TRUE(e.code != 0 && std::strchr(c.allowed, e.code)) << e.code;
    }
}

// The glyph call: codes of the classes the flags allow, best first, and a
// confidence byte after them.
TEST_F(SecondEnglishRendered, GlyphCodesFollowTheFlags) {
    struct Case {
        const char* text;
        uint8_t flags;
        const char* allowed;
        char best;
    };
    const Case cases[] = {
        {"7", kNumericModeFlags, "0123456789ABCD", '7'},
        {"4", kDigitFlag, "0123456789", '4'},
        {"k", kLetterFlag, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", 'k'},
        {"e", kHexFlag, "0123456789abcdefABCDEF", 'e'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LineImage image(InkBox(Render(c.text, 40)));
        uint8_t out[16];
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(SecondEnglishModule::RecognizeGlyph(out, 0, c.flags, image.record), 1);
        const int n = out[0];
        ASSERT_GE(n, 1);
        ASSERT_LE(n, modules::kCandidateSlots);
        EXPECT_EQ(out[1], c.best);
        for (int i = 0; i < n; ++i) EXPECT_TRUE(out[1 + i] != 0 && std::strchr(c.allowed, out[1 + i])) << out[1 + i];
        EXPECT_EQ(out[2 + n], 0xEE);
    }
}

// A hooked letter's overhang (the top of an "f", the tail of a "j" or "y")
// does not hide the word space beside it, and a capital kerned over a small
// letter ("To", "Va") gets none: in every face kept out of training.
TEST(SecondEnglishWordSpaces, OverhangsKeepTheirWordSpaces) {
    const std::string text = "Tom is of the fox jumps Toy Va";
    for (const std::string& face : glyphsamples::EvaluationFaces()) {
        SCOPED_TRACE(face);
        const std::filesystem::path font = testkit::FindFont(face);
        ASSERT_FALSE(font.empty()) << face << " missing: run scripts/install-deps";
        testkit::RenderOptions options;
        options.pixelSize = 32;
        options.margin = 10;
        LineImage image(testkit::RenderText(font, text, options).grey);
        std::vector<uint8_t> result(modules::kLineResultBytes, 0);
        ASSERT_TRUE(SecondEnglishModule::RecognizeLine(result.data(), kLetterFlag | kDigitFlag, image.record));
        std::string read;
        for (const Entry& e : Entries(result.data())) read += static_cast<char>(e.code);
        // Letters may be misread; the words must stand apart as printed.
        std::vector<size_t> lengths;
        size_t start = 0;
        while (start <= read.size()) {
            const size_t end = std::min(read.find(' ', start), read.size());
            lengths.push_back(end - start);
            start = end + 1;
        }
        EXPECT_EQ(lengths, (std::vector<size_t>{3, 2, 2, 3, 3, 5, 3, 2})) << read;
    }
}

}  // namespace
}  // namespace engine::english2
