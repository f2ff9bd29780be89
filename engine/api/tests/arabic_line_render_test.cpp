// A rendered Arabic line holding an English word and a number, read through
// the line driver with language code 28: a fake Arabic module reads the
// line in visual order (the English word as poor Arabic look-alikes), the
// English module reads the Latin words again, and the text comes out in
// reading order with the brackets mirrored.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/line/module_line.h"
#include "line_fixture.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

using engine::LayoutNode;
using linedriver_test::FakeEntry;
using linedriver_test::FakeModule;
using linedriver_test::FakeModuleScope;
using linedriver_test::TestImage;
using linedriver_test::TestTree;

constexpr int kPixelSize = 36;
constexpr int kBaseline = 70;
constexpr int kWordGap = 16;

// A printed piece of the line and how the fake Arabic module reads it.
struct Piece {
    enum Kind { kArabic, kLatin, kMark };
    Kind kind;
    std::string text;                   // as drawn (Arabic shaped right to left)
    std::vector<uint16_t> codes;        // the module's codes, in visual order
    std::vector<testkit::PageBox> ink;  // one box per code
};

struct RenderedLine {
    TestImage image;
    std::vector<FakeEntry> entries;  // in visual order, spaces between words
    testkit::PageBox box;
    std::vector<testkit::PageBox> words;  // ink box of each word, visual order
};

testkit::PageBox Union(const testkit::PageBox& a, const testkit::PageBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Draws the words left to right; an Arabic word is read as its codes over
// equal parts of its ink, a Latin word or number letter by letter with
// `latinDistance`.
RenderedLine Render(const std::filesystem::path& arabicFont, const std::filesystem::path& latinFont,
                    std::vector<std::vector<Piece>> words, uint16_t latinDistance) {
    testkit::PageComposer page(1100, 120);
    std::vector<std::vector<std::vector<int>>> ids(words.size());
    int x = 20;
    for (size_t w = 0; w < words.size(); ++w) {
        for (Piece& p : words[w]) {
            std::vector<int> pieceIds;
            if (p.kind == Piece::kArabic) {
                pieceIds.push_back(page.AddLine(arabicFont, p.text, kPixelSize, x, kBaseline));
                x += testkit::ShapedAdvance(arabicFont, p.text, kPixelSize);
            } else {
                for (size_t i = 0; i < p.text.size(); ++i) {
                    const int at = x + testkit::ShapedAdvance(latinFont, p.text.substr(0, i), kPixelSize);
                    pieceIds.push_back(page.AddLine(latinFont, p.text.substr(i, 1), kPixelSize, at, kBaseline));
                }
                x += testkit::ShapedAdvance(latinFont, p.text, kPixelSize);
            }
            ids[w].push_back(pieceIds);
        }
        x += kWordGap;
    }
    const testkit::ComposedPage composed = page.Finish(0.0, 1);
    RenderedLine out{TestImage(composed.grey), {}, {}, {}};
    for (size_t w = 0; w < words.size(); ++w) {
        testkit::PageBox wordBox;
        for (size_t k = 0; k < words[w].size(); ++k) {
            Piece& p = words[w][k];
            if (p.kind == Piece::kArabic) {
                const testkit::PageBox b = composed.truth.lines[static_cast<size_t>(ids[w][k][0])];
                const int n = static_cast<int>(p.codes.size());
                for (int i = 0; i < n; ++i)
                    p.ink.push_back(
                        {b.left + i * b.width() / n, b.top, b.left + (i + 1) * b.width() / n - 1, b.bottom});
            } else {
                for (int id : ids[w][k]) p.ink.push_back(composed.truth.lines[static_cast<size_t>(id)]);
            }
            for (const testkit::PageBox& b : p.ink) wordBox = Union(wordBox, b);
        }
        out.words.push_back(wordBox);
        out.box = Union(out.box, wordBox);
    }
    // Entries in the crop of the line's box (rows counted down from its top).
    const auto entry = [&](uint16_t code, uint16_t dist, const testkit::PageBox& b) {
        return FakeEntry{code,
                         dist,
                         static_cast<int16_t>(b.left - out.box.left),
                         static_cast<int16_t>(b.right - out.box.left),
                         static_cast<int16_t>(b.top - out.box.top),
                         static_cast<int16_t>(b.bottom - out.box.top)};
    };
    for (size_t w = 0; w < words.size(); ++w) {
        if (w > 0) {
            const testkit::PageBox gap{out.words[w - 1].right + 1, out.box.top, out.words[w].left - 1, out.box.bottom};
            out.entries.push_back(entry(' ', 0, gap));
        }
        for (const Piece& p : words[w]) {
            const uint16_t dist = p.kind == Piece::kArabic ? 40 : p.kind == Piece::kMark ? 30 : latinDistance;
            for (size_t i = 0; i < p.codes.size(); ++i) out.entries.push_back(entry(p.codes[i], dist, p.ink[i]));
        }
    }
    return out;
}

// The page tree of one line with the rendered line's box (node convention).
engine::BoxRect NodeBox(const testkit::PageBox& b, int height) {
    return {static_cast<int16_t>(b.left), static_cast<int16_t>(height - 1 - b.top), static_cast<int16_t>(b.right),
            static_cast<int16_t>(height - 1 - b.bottom)};
}

// What the English module reads in a box of the image on its own.
std::u16string EnglishReading(const RenderedLine& line, const testkit::PageBox& box) {
    TestTree t;
    const int height = line.image.record.header->biHeight;
    LayoutNode* l = t.AddLine(t.AddGroup({0, static_cast<int16_t>(height - 1), 1099, 0}), NodeBox(box, height));
    engine::RecogModeOptions options;
    engine::DecodeRecogMode(0x1005, &options);
    std::u16string s;
    if (engine::RecogLineByLangModule(options, &t.tree, l, 7, line.image.record) == 0) return s;
    for (const LayoutNode* c = l->child; c != nullptr; c = c->next)
        s.push_back(static_cast<char16_t>(c->cand.codes[0]));
    return s;
}

std::u16string Text(const std::vector<uint16_t>& codes) {
    return std::u16string(codes.begin(), codes.end());
}

struct ArabicLineRendered : ::testing::Test {
    void SetUp() override {
        latin = testkit::FindFont("DejaVuSans.ttf");
        if (latin.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        wordlists::WordList8 list;
        for (const char* word : {"linux", "nasa", "radio"}) list.Add(word, 1);
        dir.write("dict_eng.dat", list.EnglishBytes());
        engine::OcrSetResourcePath(dir.path().string().c_str());
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    std::filesystem::path latin;
    testkit::TempDir dir;
};

TEST_F(ArabicLineRendered, EnglishWordAndNumberInReadingOrder) {
    const engine::LanguageModuleOps* english = engine::InstalledLanguageModule(engine::LanguageFamily::English);
    if (english == nullptr || english->recognizeLine == nullptr) GTEST_SKIP() << "no English line reading";
    // Visual order, left to right: a word, a number, a word, the English
    // word, and a word in brackets. Read right to left: "(" word ")" Linux
    // word 2024 word. The words' codes are given in reading order; the
    // module returns them in visual order.
    const std::vector<uint16_t> a1 = {0x643, 0x62A, 0x628}, a2 = {0x645, 0x62F, 0x646}, a3 = {0x633, 0x644, 0x645};
    // "Linux" as the Arabic module misreads it: poor look-alikes.
    const std::vector<uint16_t> lookAlikes = {0x6A9, 0x627, 0x646, 0x648, 0x62E};
    for (const char* face : {"NotoNaskhArabic-Regular.ttf", "NotoSansArabic-Regular.ttf"}) {
        SCOPED_TRACE(face);
        const std::filesystem::path arabic = testkit::FindFont(face);
        ASSERT_FALSE(arabic.empty()) << face << " missing: run scripts/install-deps";
        std::vector<std::vector<Piece>> words = {
            {{Piece::kArabic, "\u0633\u0644\u0627\u0645", {a3.rbegin(), a3.rend()}, {}}},
            {{Piece::kLatin, "2024", {'2', '0', '2', '4'}, {}}},
            {{Piece::kArabic, "\u0645\u062F\u064A\u0646\u0629", {a2.rbegin(), a2.rend()}, {}}},
            {{Piece::kLatin, "Linux", lookAlikes, {}}},
            {{Piece::kMark, "(", {'('}, {}},
             {Piece::kArabic, "\u0643\u062A\u0627\u0628", {a1.rbegin(), a1.rend()}, {}},
             {Piece::kMark, ")", {')'}, {}}},
        };
        // The Arabic words are drawn in the Arabic face, the rest in DejaVu.
        RenderedLine line = Render(arabic, latin, words, 150);

        FakeModuleScope module(engine::LanguageFamily::Arabic);
        FakeModule::Get().wide = true;
        FakeModule::Get().entries = line.entries;
        const uint32_t mask = 0x101C;
        ASSERT_EQ(engine::LoadRecogLanguage(mask), 1);
        const std::u16string linux = EnglishReading(line, line.words[3]);
        const std::u16string number = EnglishReading(line, line.words[1]);
        // Whatever the English classifier makes of them, both read as Latin
        // letters and digits.
        auto latinText = [](const std::u16string& s) {
            return !s.empty() && std::all_of(s.begin(), s.end(), [](char16_t c) {
                return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
            });
        };
        EXPECT_TRUE(latinText(linux));
        EXPECT_TRUE(latinText(number));

        const int height = line.image.record.header->biHeight;
        TestTree t;
        LayoutNode* l =
            t.AddLine(t.AddGroup({0, static_cast<int16_t>(height - 1), 1099, 0}), NodeBox(line.box, height));
        uint16_t text[128] = {};
        ASSERT_EQ(engine::RecogLineToText(&t.tree, l, mask, text, 128, line.image.record), 0);
        const std::u16string expected =
            u"(" + Text(a1) + u") " + linux + u" " + Text(a2) + u" " + number + u" " + Text(a3);
        EXPECT_EQ(linedriver_test::Text(text), expected);
        engine::FreeRecogLanguages();
    }
}

}  // namespace
