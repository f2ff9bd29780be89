// Rendered Japanese lines read end to end by the Japanese line recogniser
// with the committed recogniser and phrase-context files: the character
// boxes come from a flood fill of the rendered ink (pieces that share their
// columns joined), not from the engine's layout stages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/cjk/tests/cjk_rendered_line.h"
#include "modules/japanese/japanese_context.h"
#include "modules/japanese/japanese_line.h"
#include "testkit/edit_distance.h"
#include "testkit/text_render.h"

using namespace engine;

namespace {

using JapaneseLineCase = cjkrender::LineCase;

class JapaneseRenderedLine : public testing::Test {
protected:
    void SetUp() override {
        m_saved = OcrResourcePath();
        OcrSetResourcePath(SKL_CJK_DATA_DIR "/");
        japanese::ReleasePhraseContextFile();
    }
    void TearDown() override {
        japanese::ReleasePhraseContextFile();
        OcrSetResourcePath(m_saved.c_str());
    }

    // The codes the recogniser writes into the line's children.
    static std::vector<uint16_t> Read(const JapaneseLineCase& c) {
        const testkit::BitImage bits = cjkrender::LineFace(c.font, c.family, c.pixelSize).Render(c.text);
        cjkrender::LineImage image(bits);
        cjkrender::LineTree tree(cjkrender::FloodFillBoxes(bits), bits.width, bits.height, 64);
        EXPECT_EQ(japanese::RecognizeTextLine(&tree.tree, tree.line, 0, 0, 0xD0, 1, image.record), 1);
        return tree.Codes();
    }

    // Every case read within its bound of edit errors from its text.
    template <size_t N>
    static void ExpectReadWithin(const JapaneseLineCase (&cases)[N]) {
        for (const JapaneseLineCase& c : cases) {
            SCOPED_TRACE(c.what);
            const std::vector<uint16_t> expected = cjkrender::EncodedCodes(c.text, "SHIFT_JIS");
            ASSERT_FALSE(expected.empty());
            const std::vector<uint16_t> read = Read(c);
            EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors))
                << cjkrender::ShownCodes(read);
        }
    }

private:
    std::string m_saved;
};

}  // namespace

// A line of hiragana, katakana, kanji, Latin letters and digits with the
// characters the layout cuts into pieces (い, ハ, 八), the voiced and
// semi-voiced marks (さ, ば, ぱ), read in both evaluation faces; ば and ぱ are
// told apart by the ring in the upper right. The bounds are the errors the
// lines have before the line and context rules, so that none is added
// unnoticed: the small っ comes back as つ, 八 as ハ (the look-alike rule of
// the classifier; the context rules choose by the neighbours), 0 as O in
// sans; in serif と as ど, ム as 臨 and V as v.
TEST_F(JapaneseRenderedLine, MixedScriptLinesReadAsTheirText) {
    const JapaneseLineCase cases[] = {
        {"sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "さばといっぱいのハムを八つ買うVim 2024", 32, 3},
        {"serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "さばといっぱいのハムを八つ買うVim 2024", 32, 5},
        {"sentence", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "カーソルを移動するには", 28, 0},
    };
    ExpectReadWithin(cases);
}

namespace {

// The characters of UTF-8 text, one string each.
std::vector<std::string> JapaneseRuleLineChars(const std::string& text) {
    std::vector<std::string> chars;
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<uint8_t>(text[i]);
        const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        chars.push_back(text.substr(i, n));
        i += n;
    }
    return chars;
}

// A sideways line: the text as a column of characters turned a quarter to
// lie along a horizontal line (each character's ink turned and centred in a
// cell of the pitch), 3 pixels of paper around. Turned counter-clockwise the
// column's top lies on the left; turned clockwise it lies on the right and
// the text runs from right to left.
testkit::BitImage JapaneseSidewaysLine(const cjkrender::LineFace& face, const std::string& text, int pitch,
                                       bool counterClockwise) {
    const std::vector<std::string> chars = JapaneseRuleLineChars(text);
    const int margin = 3;
    testkit::BitImage page;
    page.width = static_cast<int>(chars.size()) * pitch + 2 * margin;
    page.height = pitch + 2 * margin;
    page.stride = (page.width + 7) / 8;
    page.bits.assign(static_cast<size_t>(page.stride) * page.height, 0);
    for (size_t k = 0; k < chars.size(); ++k) {
        const testkit::BitImage glyph = face.Render(chars[k]);
        int l = glyph.width, r = -1, t = glyph.height, b = -1;
        for (int y = 0; y < glyph.height; ++y)
            for (int x = 0; x < glyph.width; ++x)
                if (glyph.ink(x, y)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
        if (r < 0) continue;
        // Turned, the glyph's rows become columns.
        const int w = b - t + 1, h = r - l + 1;
        const int cell = counterClockwise ? static_cast<int>(k) : static_cast<int>(chars.size() - 1 - k);
        const int cellLeft = margin + cell * pitch + (pitch - w) / 2;
        const int cellTop = margin + (pitch - h) / 2;
        for (int y = t; y <= b; ++y) {
            for (int x = l; x <= r; ++x) {
                if (!glyph.ink(x, y)) continue;
                const int px = counterClockwise ? y - t : b - y;
                const int py = counterClockwise ? r - x : x - l;
                const int X = cellLeft + px, Y = cellTop + py;
                if (X < 0 || Y < 0 || X >= page.width || Y >= page.height) continue;
                page.bits[static_cast<size_t>(Y) * page.stride + X / 8] |= static_cast<uint8_t>(0x80 >> (X % 8));
            }
        }
    }
    return page;
}

std::vector<uint16_t> JapaneseReadBits(const testkit::BitImage& bits, uint8_t rotation) {
    cjkrender::LineImage image(bits);
    cjkrender::LineTree tree(cjkrender::FloodFillBoxes(bits), bits.width, bits.height, 64);
    EXPECT_EQ(japanese::RecognizeTextLine(&tree.tree, tree.line, rotation, 0, 0xD0, 1, image.record), 1);
    return tree.Codes();
}

// A line drawn upright or sideways and the bound of edit errors it is read
// within.
struct JapaneseRuleLineCase {
    const char* what;
    const char* font;
    const char* family;
    const char* text;
    int pixelSize, tracking;
    int sideways;  // 0 upright, 1 or 3 the rotation of a sideways line
    int maxErrors;
};

// Every case drawn (sideways ones a character per cell two pixels wider
// than the size) and read within its bound.
template <size_t N>
void ExpectRuleLinesReadWithin(const JapaneseRuleLineCase (&cases)[N]) {
    for (const JapaneseRuleLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> expected = cjkrender::EncodedCodes(c.text, "SHIFT_JIS");
        ASSERT_FALSE(expected.empty());
        const cjkrender::LineFace face(c.font, c.family, c.pixelSize, c.tracking);
        const testkit::BitImage bits = c.sideways == 0
                                           ? face.Render(c.text)
                                           : JapaneseSidewaysLine(face, c.text, c.pixelSize + 2, c.sideways == 1);
        const std::vector<uint16_t> read = JapaneseReadBits(bits, static_cast<uint8_t>(c.sideways));
        EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors))
            << cjkrender::ShownCodes(read);
    }
}

}  // namespace

// The situations of the line rules drawn in both evaluation faces: touching
// characters (tracking -2), an address line with its kanji, and the same
// kanji, numerals and kana turned on a sideways line in both directions.
// The touching 文章 is one box twice a kanji wide, read as one kanji (嫁)
// unless it is cut at the line's pitch; 慣, its radical touching 度, is read
// 償 unless the boundary between the two doubtful neighbours moves. The
// other bounds are the errors read today, so that none is added unnoticed:
// 一 read as the long-vowel mark ー, 二 and 八 as ニ, 干 and ハ (look-alikes
// for the context rules). Without the line rules the serif 二 of the
// clockwise line stays two bars (ーー, 3 errors).
TEST_F(JapaneseRenderedLine, LineRuleSituationsUprightAndSideways) {
    const JapaneseRuleLineCase cases[] = {
        {"touching sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "文章を読んだだけならば", 18, -2, 0, 0},
        {"touching serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "移動に慣れるまで", 22, -2, 0, 0},
        {"touching radical sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "に一度慣れてしまえば", 24, -2, 0, 0},
        {"address sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "東京都千代田区丸の内一丁目", 24, 0, 0, 1},
        {"sideways 1 sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "二十八日に東京の町へ行く", 28, 0, 1, 2},
        {"sideways 3 serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "二十八日に東京の町へ行く", 28, 0, 3, 2},
    };
    ExpectRuleLinesReadWithin(cases);
}

// Marks and Latin letters settled by their shape in both evaluation faces:
// a raised dot between a kana and a kanji is ・ (read '.' at 30 px without
// the marks pass), small letters stay small ("VerS1On" without it). The
// bounds are the errors read today: the serif dot read 。 at 18 px, and "io"
// read "10" (the classifier's '|' for i takes its second reading '1',
// after which o beside a digit is 0).
TEST_F(JapaneseRenderedLine, MarksAndLettersByShape) {
    const JapaneseLineCase cases[] = {
        {"middle dot serif 18", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "使う・選ぶ", 18, 1},
        {"middle dot serif 30", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "使う・選ぶ", 30, 0},
        {"middle dot sans 30", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "使う・選ぶ", 30, 0},
        {"small letters sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "versionは22です", 28, 2},
    };
    ExpectReadWithin(cases);
}

// Small kana read as small against their neighbours (っ ょ ャ ッ ュ), upright
// in both evaluation faces. The bound of the first two is the one error read
// today: と taken as ど (its voiced form, chosen by the ink at its upper right).
TEST_F(JapaneseRenderedLine, SmallKanaReadSmall) {
    const JapaneseLineCase cases[] = {
        {"sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "ちょっと待ってください", 30, 1},
        {"serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "ちょっと待ってください", 30, 1},
        {"katakana sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "キャッシュを消しました", 30, 0},
    };
    ExpectReadWithin(cases);
}

// The situations of the number, sound-mark, width and dash rules drawn in
// both evaluation faces: postal codes and telephone numbers after their
// marks, voiced and semi-voiced kana whose marks stand apart, and dashes,
// numerals and the long-vowel mark turned on sideways lines both ways. The
// bounds are the errors read today: ぽ read as ぼ, ゴ and ブ as プ and ペ as
// ぺ (serif); on the sideways lines ー as 一 or joined with the next 一 into
// エ, ヒ as 匕, 二 as 干 and 七 as セ, 八 as ハ (look-alikes for the context
// passes). Without the line rules the split 二 of the first sideways line
// stays two bars (一一) and the mark of が stands apart (カ{).
TEST_F(JapaneseRenderedLine, NumberMarkAndDashSituations) {
    const JapaneseRuleLineCase cases[] = {
        {"postal code sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "〒100-0001東京都", 24, 0, 0, 0},
        {"postal code serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "〒530-0001大阪市", 24, 0, 0, 0},
        {"sound marks sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "がぎぐげごばぴぶべぽ", 20, 0, 0, 1},
        {"sound marks serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "ガギグゲゴパピプペポ", 20, 0, 0, 2},
        {"sideways dash 1 sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "コーヒー一杯と二十円", 28, 0, 1, 3},
        {"sideways dash 3 serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "コーヒー一杯と二十円", 28, 0, 3, 5},
        {"sideways numerals 1 serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK JP", "電話三二一の五六七八", 28, 0, 1,
         3},
    };
    ExpectRuleLinesReadWithin(cases);
}
