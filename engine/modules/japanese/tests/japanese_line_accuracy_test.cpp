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
    for (const JapaneseLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> expected = cjkrender::EncodedCodes(c.text, "SHIFT_JIS");
        ASSERT_FALSE(expected.empty());
        const std::vector<uint16_t> read = Read(c);
        EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors))
            << cjkrender::ShownCodes(read);
    }
}
