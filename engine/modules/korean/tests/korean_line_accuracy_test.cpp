// Rendered Korean lines read end to end through the engine's line call (the
// call `ocrtool line` makes) with the committed recogniser and
// phrase-context files: layout, the Korean line recogniser and the line
// output, in the evaluation faces Noto Sans CJK KR and Noto Serif CJK KR.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/phrase/phrase_calls.h"
#include "base/resource_path.h"
#include "modules/korean/korean_module.h"
#include "testkit/edit_distance.h"
#include "testkit/text_render.h"

using namespace engine;

namespace {

// The text of the line records the line call writes (left, top, right,
// bottom, text, 0, 0xFFFF; 0xFFFE ends the list), the records joined,
// white space left out.
std::u16string KoreanRecordText(const std::vector<uint16_t>& units) {
    std::u16string text;
    size_t at = 0;
    while (at + 4 < units.size() && units[at] != 0xFFFE) {
        size_t end = at + 4;
        while (end < units.size() && units[end] != 0) ++end;
        for (size_t i = at + 4; i < end; ++i) {
            if (units[i] != ' ' && units[i] != 0x3000) text.push_back(static_cast<char16_t>(units[i]));
        }
        if (end + 1 >= units.size() || units[end + 1] != 0xFFFF) break;
        at = end + 2;
    }
    return text;
}

std::u16string KoreanExpected(const std::string& utf8) {
    std::u16string out;
    for (char32_t c : testkit::DecodeUtf8(utf8)) {
        if (c != U' ') out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::string KoreanUtf8(const std::u16string& s) {
    std::u32string wide(s.begin(), s.end());
    std::string out;
    for (char32_t c : wide) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            out += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        }
    }
    return out;
}

struct KoreanLineCase {
    const char* what;
    const char* font;
    const char* family;
    const char* text;
    int pixelSize;
    int maxErrors;  // edit distance allowed
};

class KoreanRenderedLine : public testing::Test {
protected:
    void SetUp() override {
        m_saved = OcrResourcePath();
        OcrSetResourcePath(SKL_CJK_DATA_DIR "/");
    }
    void TearDown() override {
        korean::KoreanModule::FreeRecognizerData();
        OcrSetResourcePath(m_saved.c_str());
    }

    // The rendered line as a 24-bit picture through the line call, code 4.
    static std::u16string Read(const KoreanLineCase& c) {
        const auto font = testkit::FindFont(c.font);
        EXPECT_FALSE(font.empty()) << c.font;
        testkit::RenderOptions options;
        options.pixelSize = c.pixelSize;
        options.margin = c.pixelSize / 2;
        options.faceIndex = testkit::FindFaceIndex(font, c.family);
        const testkit::BitImage bits = testkit::RenderText(font, c.text, options).bits;
        const int w = bits.width, h = bits.height;
        const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
        std::vector<uint8_t> pixels(stride * h, 255);
        for (int y = 0; y < h; ++y) {
            uint8_t* row = pixels.data() + stride * (h - 1 - y);  // bottom-up
            for (int x = 0; x < w; ++x) {
                if (bits.ink(x, y)) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = 0;
            }
        }
        std::vector<uint16_t> units(4096, 0);
        const int32_t status =
            OcrRecogPhraseImage(w, h, 24, pixels.data(), {0, 0, w - 1, h - 1}, 0, 4, units.data(), 4096);
        EXPECT_EQ(status, 0);
        return KoreanRecordText(units);
    }

private:
    std::string m_saved;
};

}  // namespace

// Multi-part syllables (이 아 을: the consonant, vowel and final are
// separate ink), digits, Latin and brackets. The bounds are the errors the
// lines have with the segmentation alone, before the line rules, the
// per-character rules and the syllable check, so that none is added
// unnoticed.
TEST_F(KoreanRenderedLine, SentencesReadAsTheirText) {
    const KoreanLineCase cases[] = {
        {"multi-part syllables, sans", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "아이들이 을지로에 갔습니다", 32,
         0},
        {"multi-part syllables, serif", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK KR", "아이들이 을지로에 갔습니다",
         32, 0},
        {"plain sentence", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "매우 강력한 편집기입니다", 28, 0},
        {"digits, Latin and brackets", "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "[참고] 2025년 3월 Vim 사용법",
         32, 0},
    };
    for (const KoreanLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::u16string expected = KoreanExpected(c.text);
        const std::u16string read = Read(c);
        std::vector<uint16_t> a(read.begin(), read.end()), b(expected.begin(), expected.end());
        EXPECT_LE(testkit::EditDistance(a, b), static_cast<size_t>(c.maxErrors)) << KoreanUtf8(read);
    }
}
