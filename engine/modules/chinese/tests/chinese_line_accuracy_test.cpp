// Rendered Chinese lines read end to end by the Chinese line recogniser with
// the committed recogniser and phrase-context files: the character boxes come
// from a flood fill of the rendered ink (pieces that share their columns
// joined), not from the engine's layout stages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/resource_path.h"
#include "modules/chinese/chinese_context.h"
#include "modules/chinese/chinese_line.h"
#include "modules/cjk/cjk_code_maps.h"
#include "modules/cjk/cjk_phrase_context.h"
#include "modules/cjk/tests/cjk_rendered_line.h"
#include "testkit/edit_distance.h"
#include "testkit/text_render.h"

using namespace engine;

namespace {

// The engine codes (lead byte low) of UTF-8 text in GB2312 or Big5.
std::vector<uint16_t> RenderedLineCodes(const std::string& utf8, bool simplified) {
    return cjkrender::EncodedCodes(utf8, simplified ? "GB2312" : "BIG5");
}

struct RenderedLineCase {
    const char* what;
    const char* font;
    const char* family;
    const char* text;
    int pixelSize;
    bool simplified;
    int maxErrors;     // edit distance allowed
    bool sideways;     // each character turned a quarter anticlockwise, read with rotation 1
    int tracking = 0;  // extra pixels after every character (negative: tighter)
};

// The characters of the text set one under another and the column turned a
// quarter anticlockwise: a horizontal line of sideways characters, the first
// at the left.
testkit::BitImage SidewaysLine(const std::filesystem::path& font, const std::string& text,
                               const testkit::RenderOptions& options) {
    std::vector<testkit::BitImage> glyphs;
    int width = 0, height = options.margin;
    const int gap = std::max(2, options.pixelSize / 6);
    for (char32_t c : testkit::DecodeUtf8(text)) {
        std::string one;
        if (c < 0x80) {
            one.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            one += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            one += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
        }
        testkit::RenderOptions o = options;
        o.margin = 0;
        glyphs.push_back(testkit::RenderText(font, one, o).bits);
        width = std::max(width, glyphs.back().width);
        height += glyphs.back().height + gap;
    }
    height += options.margin;
    width += 2 * options.margin;
    // The column, then turned: (x, y) goes to (y, width - 1 - x).
    std::vector<uint8_t> column(static_cast<size_t>(width) * height, 0);
    int top = options.margin;
    for (const auto& g : glyphs) {
        const int left = (width - g.width) / 2;
        for (int y = 0; y < g.height; ++y)
            for (int x = 0; x < g.width; ++x) column[static_cast<size_t>(top + y) * width + left + x] = g.ink(x, y);
        top += g.height + gap;
    }
    testkit::BitImage out;
    out.width = height;
    out.height = width;
    out.stride = (out.width + 7) / 8;
    out.bits.assign(static_cast<size_t>(out.stride) * out.height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!column[static_cast<size_t>(y) * width + x]) continue;
            const int nx = y, ny = width - 1 - x;
            out.bits[static_cast<size_t>(ny) * out.stride + nx / 8] |= static_cast<uint8_t>(0x80 >> (nx % 8));
        }
    }
    return out;
}

class ChineseRenderedLine : public testing::Test {
protected:
    void SetUp() override {
        m_saved = OcrResourcePath();
        OcrSetResourcePath(SKL_CJK_DATA_DIR "/");
        chinese::ReleasePhraseContextFiles();
    }
    void TearDown() override {
        chinese::ReleasePhraseContextFiles();
        OcrSetResourcePath(m_saved.c_str());
    }

    // The codes the recogniser writes into the line's children.
    static std::vector<uint16_t> Read(const RenderedLineCase& c) {
        const cjkrender::LineFace face(c.font, c.family, c.pixelSize, c.tracking);
        const testkit::BitImage bits = c.sideways ? SidewaysLine(face.font, c.text, face.options) : face.Render(c.text);
        cjkrender::LineImage image(bits);
        cjkrender::LineTree tree(cjkrender::FloodFillBoxes(bits), bits.width, bits.height, 64);
        const uint16_t flags = static_cast<uint16_t>(0xC0 | (c.simplified ? 0x20 : 0x10));
        EXPECT_EQ(chinese::RecognizeTextLine(&tree.tree, tree.line, c.sideways ? 1 : 0, 0, flags, false, image.record,
                                             false, c.simplified, false),
                  1);
        return tree.Codes();
    }

private:
    std::string m_saved;
};

}  // namespace

// Lines the stages built so far read exactly, and lines whose pieces and
// letters wait for the line rules and the fixes by context: 川 drawn as
// three strokes stays "Jll" and 個's left part stays a digit beside its
// right part until the stroke and narrow-piece rules merge them; '0' and 'u'
// come back as 'O' and 'U' until the case fixes. Their bounds are the
// errors the line has now, so that none is added unnoticed.
TEST_F(ChineseRenderedLine, SentencesReadAsTheirText) {
    const RenderedLineCase cases[] = {
        {"even spacing, Simplified", "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "我们今天去北京学习中文", 32, true,
         0, false},
        {"even spacing, Traditional", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", "我們今天去北京學習中文", 32,
         false, 0, false},
        {"brackets", "NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", "「我們」的《文章》", 32, false, 0, false},
        {"sideways", "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "我们今天去北京学习中文", 32, true, 0, true},
        {"characters in pieces, Simplified", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", "八个小孩在北川玩", 30,
         true, 4, false},
        {"characters in pieces, Traditional", "NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", "八個小孩在北川玩", 30,
         false, 4, false},
        {"digits and Latin words", "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "版本2024的Linux系统", 32, true, 2,
         false},
    };
    for (const RenderedLineCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint16_t> expected = RenderedLineCodes(c.text, c.simplified);
        ASSERT_FALSE(expected.empty());
        const std::vector<uint16_t> read = Read(c);
        EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors))
            << cjkrender::ShownCodes(read);
    }
}

// The committed phrase-context files open with their limits and hold pairs
// every text of their language has.
TEST_F(ChineseRenderedLine, CommittedContextFilesHoldKnownPairs) {
    struct Pair {
        const char* file;
        int32_t limit;
        int32_t keyIndex;
        uint16_t related;  // engine code
    };
    const Pair pairs[] = {
        // 中 then 国 / 國; 国 / 國 after 中.
        {"bphrase1.gbk", cjk::kContextLimitGb, chinese::ContextCharIndex(0xD0D6, chinese::kContextSetGb), 0xFAB9},
        {"fphrase1.gbk", cjk::kContextLimitGb, chinese::ContextCharIndex(0xFAB9, chinese::kContextSetGb), 0xD0D6},
        {"bphrase1.big", cjk::kContextLimitBig5, chinese::ContextCharIndex(0xA4A4, chinese::kContextSetBig5), 0xEAB0},
        {"fphrase1.big", cjk::kContextLimitBig5, chinese::ContextCharIndex(0xEAB0, chinese::kContextSetBig5), 0xA4A4},
        // 日本 in Shift-JIS: 日 93FA, 本 967B; key (0x93 - 0x81) x 189 + (0xFA - 0x40).
        {"bphrase1.jap", cjk::kContextLimitJapanese, (0x93 - 0x81) * 189 + (0xFA - 0x40), 0x7B96},
        // 한다 in KS X 1001 (한 C7D1, 다 B4D9): a stem's end before an ending, the
        // pairs that lead the Korean entries.
        {"bphrase1.ksc", cjk::kContextLimitKorean, cjk::KoreanCodeToClass(0xD1C7), 0xD9B4},
    };
    for (const Pair& p : pairs) {
        SCOPED_TRACE(p.file);
        cjk::PhraseContextFile file;
        ASSERT_TRUE(cjk::OpenPhraseContextFile(p.file, "TEST", p.limit, &file));
        uint8_t list[2 * chinese::kContextCheckChars + 2];
        EXPECT_GT(cjk::CopyPhraseContextEntry(file, p.keyIndex, list, sizeof list), 0);
        EXPECT_TRUE(cjk::PhraseContextListHolds(list, p.related));
        cjk::ClosePhraseContextFile(&file);
    }
}

// The situations the line rules and the fixes by context settle, at 20, 28
// and 40 pixels and -2 to +2 pixels of tracking: corner brackets with a
// comma before the closing one, 話, 該 and 計 of two components, a dash
// between Chinese characters, 问题 beside a Latin word. The bounds are the
// most errors the renderings have now: the full-width comma reads as ',',
// the dash touches its neighbours at 28 pixels and -1 or -2, and the Latin
// word loses letters to merges when the letters touch; the 20-pixel lines at
// -2 (characters run together) have their own bound (應該 there falls into
// pieces that read well as Latin letters, which the width rule leaves as a
// Latin word).
TEST_F(ChineseRenderedLine, SituationsReadAtEveryTracking) {
    struct Situation {
        const char* what;
        const char* font;
        const char* family;
        const char* text;
        bool simplified;
        size_t maxErrors, maxErrorsSmallTight;
    };
    const Situation situations[] = {
        {"brackets and 話", "NotoSansCJK-Regular.ttc", "Noto Sans CJK TC", "他說「我們的電話，好」", false, 1, 6},
        {"該 and 計", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK TC", "我們應該重新計算", false, 0, 5},
        {"a dash", "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "第一节-第二节", true, 1, 0},
        {"问题 and a Latin word", "NotoSerifCJK-Regular.ttc", "Noto Serif CJK SC", "这个问题在Linux中", true, 4, 8},
    };
    for (const Situation& s : situations) {
        const std::vector<uint16_t> expected = RenderedLineCodes(s.text, s.simplified);
        ASSERT_FALSE(expected.empty());
        for (const int size : {20, 28, 40}) {
            for (int tracking = -2; tracking <= 2; ++tracking) {
                SCOPED_TRACE(std::string(s.what) + " " + std::to_string(size) + " px, tracking " +
                             std::to_string(tracking));
                const RenderedLineCase c{s.what, s.font, s.family, s.text, size, s.simplified, 0, false, tracking};
                const size_t bound = size == 20 && tracking == -2 ? s.maxErrorsSmallTight : s.maxErrors;
                EXPECT_LE(testkit::EditDistance(Read(c), expected), bound);
            }
        }
    }
}
