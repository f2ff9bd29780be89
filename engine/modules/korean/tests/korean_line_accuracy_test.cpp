// Rendered Korean lines read end to end by the Korean line recogniser with
// the committed recogniser and phrase-context files, in the evaluation faces
// Noto Sans CJK KR and Noto Serif CJK KR. The character boxes are the
// rendered ink's 8-connected pieces, pieces sharing half their columns
// joined (as the layout hands them over: a syllable's stacked parts one
// box, side-by-side parts separate boxes).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/cjk/tests/cjk_rendered_line.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_recog.h"
#include "modules/korean/tests/korean_rendered_fixture.h"
#include "testkit/edit_distance.h"
#include "testkit/text_render.h"

using namespace engine;

namespace {

// The codes without the spaces (word spaces are checked with the final
// stages' rendered lines).
std::vector<uint16_t> KoreanWithoutSpaces(std::vector<uint16_t> codes) {
    codes.erase(std::remove(codes.begin(), codes.end(), uint16_t{' '}), codes.end());
    return codes;
}

// The engine codes (KS X 1001, lead byte low) of UTF-8 text, spaces left
// out.
std::vector<uint16_t> KoreanLineCodes(const std::string& utf8) {
    return KoreanWithoutSpaces(cjkrender::EncodedCodes(utf8, "EUC-KR"));
}

using KoreanLineCase = cjkrender::LineCase;

class KoreanRenderedLine : public koreantest::KoreanRecognizerFiles {
protected:
    // The codes the recogniser writes into the line's children.
    static std::vector<uint16_t> Read(const KoreanLineCase& c) {
        const testkit::BitImage bits = cjkrender::LineFace(c.font, c.family, c.pixelSize).Render(c.text);
        cjkrender::LineImage image(bits);
        cjkrender::LineTree tree(cjkrender::FloodFillBoxes(bits), bits.width, bits.height, 64);
        EXPECT_EQ(korean::RecognizeTextLine(&tree.tree, tree.line, 0, 0, 0xD0, 0, image.record), 1);
        return KoreanWithoutSpaces(tree.Codes());
    }
};

}  // namespace

// Multi-part syllables (이 아 을: the consonant, vowel and final are
// separate ink), digits, Latin and brackets read exactly, word spaces left
// out (korean_final_stages_accuracy_test checks them); the one exception is the closing
// bracket glued to 고, read together as one syllable (괴) until the
// per-character rules cut a bracket off a syllable. The bounds are the
// errors the lines have now, so that none is added unnoticed.
TEST_F(KoreanRenderedLine, SentencesReadAsTheirText) {
    const KoreanLineCase cases[] = {
        {"multi-part syllables, sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "아이들이 을지로에 갔습니다", 32,
         0},
        {"multi-part syllables, serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", "아이들이 을지로에 갔습니다",
         32, 0},
        {"plain sentence", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "매우 강력한 편집기입니다", 28, 0},
        {"digits, Latin and brackets", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "[참고] 2025년 3월 Vim 사용법",
         32, 2},
    };
    for (const KoreanLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> expected = KoreanLineCodes(c.text);
        ASSERT_FALSE(expected.empty());
        const std::vector<uint16_t> read = Read(c);
        EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors))
            << cjkrender::ShownCodes(read);
    }
}

// Situations of the line and per-character rules: three dots read as the
// ellipsis; syllables whose vowel stroke stands apart (위, 제) and
// touching syllables on a line set 2 px tight, which the segmentation
// reads right on these boxes and the rules must not spoil.
TEST_F(KoreanRenderedLine, RuleSituationsReadAsTheirText) {
    struct Case {
        KoreanLineCase line;
        const char* reading;  // the text expected, when it differs from the rendered one
        int tracking;
    };
    const Case cases[] = {
        {{"stroke apart, sans 24 px", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "오타를 수정하기 위해", 24, 0},
         nullptr,
         0},
        {{"stroke apart, serif 33 px", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", "삭제에 반복 적용하기", 33, 0},
         nullptr,
         0},
        {{"touching syllables", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "빔을 시작하고 끝내기", 28, 0},
         nullptr,
         -2},
        {{"three dots", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "오늘은 날씨가 매우 좋네요...", 28, 0},
         "오늘은 날씨가 매우 좋네요\u2026",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.what);
        const std::vector<uint16_t> expected = KoreanLineCodes(c.reading != nullptr ? c.reading : c.line.text);
        ASSERT_FALSE(expected.empty());
        const testkit::BitImage bits =
            cjkrender::LineFace(c.line.font, c.line.family, c.line.pixelSize, c.tracking).Render(c.line.text);
        cjkrender::LineImage image(bits);
        cjkrender::LineTree tree(cjkrender::FloodFillBoxes(bits), bits.width, bits.height, 64);
        ASSERT_EQ(korean::RecognizeTextLine(&tree.tree, tree.line, 0, 0, 0xD0, 0, image.record), 1);
        const std::vector<uint16_t> read = KoreanWithoutSpaces(tree.Codes());
        EXPECT_EQ(testkit::EditDistance(read, expected), 0u) << cjkrender::ShownCodes(read);
    }
}
