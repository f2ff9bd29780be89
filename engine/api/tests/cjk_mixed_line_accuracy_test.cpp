// Rendered mixed CJK and Latin lines read with the mixed flag: a scripted
// CJK recogniser gives every rendered glyph the reading a CJK recogniser
// gives it (its own code for a CJK character, a CJK look-alike at a poor
// distance for a Latin letter), the real English module reads the line
// again, and the merge must give the sentence; through the line driver and
// through the scan-eye entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/line/scan_line.h"
#include "api/mode_mask.h"
#include "base/cc_node_tree.h"
#include "base/node_ops.h"
#include "base/resource_path.h"
#include "base/scoped_injection.h"
#include "modules/cjk/tests/cjk_rendered_line.h"

namespace {

struct MixedRenderGlyph {
    engine::BoxRect box;
    uint16_t code;
    uint16_t dist;
};
std::vector<MixedRenderGlyph> g_mixedRenderScript;
// Read at this rotation, the CJK characters are sure; at any other they are
// read at poorer distances (a column's characters lie turned in a strip).
int16_t g_mixedRenderSureRotation = 0;

// The scripted recogniser: the line's characters become the rendered glyphs,
// with the boxes of the line's own frame, as the recogniser keeps the boxes
// of the pieces it is given.
int MixedRenderCjk(engine::LayoutTree* tree, engine::LayoutNode* line, const engine::RecogModeOptions&, int16_t,
                   int16_t rotation, int16_t, engine::BITMAPPTR) {
    while (line->child != nullptr) engine::LayoutTree::ReleaseChar(tree, line->child);
    engine::LayoutNode* prev = nullptr;
    for (const MixedRenderGlyph& g : g_mixedRenderScript) {
        engine::LayoutNode* c = engine::LayoutTree::InsertChar(tree, line, prev, nullptr, g.box, 0);
        if (c == nullptr) return 0;
        c->cand.count = 1;
        c->cand.codes[0] = g.code;
        c->cand.dist[0] = static_cast<uint16_t>(g.dist + (rotation == g_mixedRenderSureRotation ? 0 : 300));
        prev = c;
    }
    return 1;
}

const char* MixedRenderEncoding(int16_t language) {
    return language == 2 ? "GB2312" : language == 3 ? "SHIFT_JIS" : "EUC-KR";
}

// UTF-8 of one code point.
std::string MixedRenderUtf8(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out.push_back(static_cast<char>(ch));
    } else if (ch < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (ch >> 6)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xE0 | (ch >> 12)));
        out.push_back(static_cast<char>(0x80 | ((ch >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (ch & 0x3F)));
    }
    return out;
}

// What a CJK recogniser reads a Latin glyph as: a CJK look-alike for the
// strokes, circles and dashes, else the letter in capitals (a small x read
// as X), digits as themselves, all at poor distances.
std::string MixedRenderLookalike(char32_t ch, int16_t language) {
    if (ch >= U'0' && ch <= U'9') return std::string(1, static_cast<char>(ch));
    if (language == 4 && (ch == U'(' || ch == U')')) return "이";
    if (ch >= U'a' && ch <= U'z' && ch != U'o' && ch != U'l' && ch != U'i')
        return std::string(1, static_cast<char>(ch - 32));
    if (ch >= U'A' && ch <= U'Z' && ch != U'O' && ch != U'I') return std::string(1, static_cast<char>(ch));
    switch (ch) {
        case U'O':
        case U'o': return "口";
        case U'l':
        case U'I':
        case U'i': return "丨";
        case U'-': return "一";
        case U'.': return "。";
        default: return "山";
    }
}

// The script of a rendered line (boxes in the line's frame, rows from the
// bottom) and the text to read, spaces left out (the engine's word spaces are
// left out of the readings compared).
bool MixedRenderScriptOf(const testkit::RenderedText& rendered, int16_t language, std::vector<uint16_t>* want) {
    const int height = rendered.bits.height;
    g_mixedRenderScript.clear();
    want->clear();
    for (const testkit::InkBox& b : rendered.boxes) {
        if (b.empty()) continue;
        const char32_t ch = b.ch;
        const std::string utf8 = ch < 0x80 ? MixedRenderLookalike(ch, language) : MixedRenderUtf8(ch);
        want->push_back(static_cast<uint16_t>(ch));
        const std::vector<uint16_t> codes = cjkrender::EncodedCodes(utf8, MixedRenderEncoding(language));
        if (codes.size() != 1) return false;
        const uint16_t dist = ch < 0x80 ? (codes[0] < 0x80 ? 1900 : 2300) : 400;
        g_mixedRenderScript.push_back({{static_cast<int16_t>(b.left), static_cast<int16_t>(height - 1 - b.top),
                                        static_cast<int16_t>(b.right), static_cast<int16_t>(height - 1 - b.bottom)},
                                       codes[0],
                                       dist});
    }
    return true;
}

// The text of a candidate list of the scan-eye entry, spaces left out.
std::vector<uint16_t> MixedRenderListText(const std::vector<uint16_t>& list) {
    std::vector<uint16_t> read;
    for (size_t at = 0; at + 4 < list.size() && list[at] != 0xFFFF;) {
        const uint16_t count = list[at + 4];
        if (count > 0 && list[at + 5] != ' ') read.push_back(list[at + 5]);
        at += 5 + count;
    }
    return read;
}

// The line driver reads the line as `want` (spaces left out) and leaves the
// tree's node count as it found it.
void MixedRenderDriverReads(cjkrender::LineTree* tree, uint32_t mask, const engine::BITMAPPTR& record,
                            const std::vector<uint16_t>& want) {
    const int32_t live = tree->tree.live;
    ASSERT_EQ(engine::LoadRecogLanguage(mask), 1);
    uint16_t text[128] = {};
    ASSERT_EQ(engine::RecogLineToText(&tree->tree, tree->line, mask, text, 128, record), 0);
    engine::FreeRecogLanguages();
    std::vector<uint16_t> read;
    for (const uint16_t* t = text; *t != 0; ++t) {
        if (*t != ' ') read.push_back(*t);
    }
    EXPECT_EQ(read, want);
    EXPECT_EQ(tree->tree.live, live);
}

struct MixedRenderCase {
    const char* what;
    int16_t language;
    const char* font;
    const char* family;
    const char* text;
};

// Word lists and phrase dictionaries stand aside: the readings alone decide.
const engine::LanguageDataServices kMixedRenderData = {[](int16_t, const char*) { return 1; }, [] { return 1; },
                                                       [](int16_t, const char*) { return 1; }, [] {}};

class CjkMixedRenderedLine : public testing::Test {
protected:
    void SetUp() override {
        saved = engine::OcrResourcePath();
        engine::OcrSetResourcePath(SKL_CODE_TABLE_DIR);
    }
    void TearDown() override {
        engine::FreeRecogLanguages();
        engine::OcrSetResourcePath(saved.c_str());
    }
    std::string saved;
    engine::ScopedInjection data{engine::SetLanguageDataServices, &kMixedRenderData};
};

TEST_F(CjkMixedRenderedLine, MixedLinesReadAsTheirText) {
    const engine::LanguageModuleOps* english = engine::InstalledLanguageModule(engine::LanguageFamily::English);
    if (english == nullptr || english->recognizeLine == nullptr) GTEST_SKIP() << "no English line module";
    engine::ScopedInjection cjk(engine::SetCjkLineRecognizer, MixedRenderCjk);
    const MixedRenderCase cases[] = {
        {"Simplified with an English word", 2, "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "我们使用Linux系统"},
        {"Simplified with a number", 2, "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "价格是128元"},
        {"Simplified with a web address", 2, "NotoSansCJK-Regular.ttc", "Noto Sans CJK SC", "请访问www.debian.net"},
        {"Japanese with an abbreviation", 3, "NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", "今日はNHKを見ました"},
        {"Korean with digits and a list marker", 4, "NotoSansCJK-Regular.ttc", "Noto Sans CJK KR", "제(A)항은 2024년"},
    };
    for (const MixedRenderCase& c : cases) {
        SCOPED_TRACE(c.what);
        cjkrender::LineFace face(c.font, c.family, 32);
        if (face.font.empty()) continue;
        const testkit::RenderedText rendered = testkit::RenderText(face.font, c.text, face.options);
        const int height = rendered.bits.height;
        std::vector<uint16_t> want;
        ASSERT_TRUE(MixedRenderScriptOf(rendered, c.language, &want));
        cjkrender::LineImage image(rendered.bits);
        const auto boxes = cjkrender::FloodFillBoxes(rendered.bits);
        const uint32_t mask = static_cast<uint32_t>(c.language) | engine::kModeLandscape | engine::kModeMixedCjkLatin;

        // The line driver.
        {
            cjkrender::LineTree tree(boxes, rendered.bits.width, height, 400);
            ASSERT_NO_FATAL_FAILURE(MixedRenderDriverReads(&tree, mask, image.record, want));
        }
        // The scan-eye entry, horizontal flow.
        {
            engine::CCNodeTree cc;
            ASSERT_EQ(engine::CCNodeTree::Init(&cc, 2048, 64), 1);
            const engine::BoxRect all{0, static_cast<int16_t>(height - 1),
                                      static_cast<int16_t>(rendered.bits.width - 1), 0};
            engine::LayoutNode* group = engine::CCNodeTree::InsertGroup(&cc, nullptr, nullptr, all, 0);
            engine::LayoutNode* line = engine::CCNodeTree::InsertLine(&cc, group, nullptr, nullptr, all, 0);
            engine::LayoutNode* prev = nullptr;
            for (const engine::BoxRect& b : boxes)
                prev = engine::CCNodeTree::InsertChar(&cc, line, prev, nullptr, b, 0);
            engine::OcrParams params;
            // The language's CJK class and class 1, which asks for mixed text.
            params.modeWord = static_cast<uint16_t>(((c.language + 1) << 8) | 0x10 | 0x40);
            std::vector<uint16_t> list(4096, 0);
            uint8_t direction = 0x23;  // undecided flow: read both ways, then the Latin pass
            ASSERT_EQ(engine::RecogCCTreeLines(&image.record, &cc, params, &direction, 0, list.data(), 4096), 1);
            EXPECT_EQ(MixedRenderListText(list), want);
            engine::CCNodeTree::Free(&cc);
        }
    }
}

// A vertical Japanese column with a Latin word set sideways, as vertical
// text sets Latin words. Through the line driver the column is a vertical
// line: its pieces' boxes and the CJK reading are in the line's turned frame
// (the column laid on its side, its top to the left), and the English module
// reads the column turned back into that frame. Through the scan-eye entry
// the pen's strip has the column's characters turned and the Latin word
// upright; the CJK recogniser reads it best at a quarter turn.
TEST_F(CjkMixedRenderedLine, VerticalJapaneseColumnWithLatinWord) {
    const engine::LanguageModuleOps* english = engine::InstalledLanguageModule(engine::LanguageFamily::English);
    if (english == nullptr || english->recognizeLine == nullptr) GTEST_SKIP() << "no English line module";
    engine::ScopedInjection cjk(engine::SetCjkLineRecognizer, MixedRenderCjk);
    cjkrender::LineFace face("NotoSansCJK-Regular.ttc", "Noto Sans CJK JP", 32);
    if (face.font.empty()) GTEST_SKIP() << "no CJK face";
    const testkit::RenderedText rendered = testkit::RenderText(face.font, "縦書きでPythonを使う", face.options);
    const int width = rendered.bits.width, height = rendered.bits.height;
    std::vector<uint16_t> want;
    ASSERT_TRUE(MixedRenderScriptOf(rendered, 3, &want));
    const auto boxes = cjkrender::FloodFillBoxes(rendered.bits);
    const uint32_t mask = 3u | engine::kModePortrait | engine::kModeMixedCjkLatin;

    // The page: the line turned a quarter clockwise into a column.
    testkit::BitImage column;
    column.width = height;
    column.height = width;
    column.stride = (column.width + 7) / 8;
    column.bits.assign(static_cast<size_t>(column.stride) * column.height, 0);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (!rendered.bits.ink(x, y)) continue;
            const int px = height - 1 - y, py = x;
            column.bits[static_cast<size_t>(py) * column.stride + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
        }
    }
    {
        g_mixedRenderSureRotation = 0;
        cjkrender::LineImage page(column);
        cjkrender::LineTree tree(boxes, width, height, 400);
        engine::SetAttrHigh16(&tree.line->attr, engine::kFlowVertical);
        engine::SetAttrHigh16(&tree.line->parent->attr, engine::kFlowVertical);
        ASSERT_NO_FATAL_FAILURE(MixedRenderDriverReads(&tree, mask, page.record, want));
    }
    {
        g_mixedRenderSureRotation = 1;
        cjkrender::LineImage strip(rendered.bits);
        engine::CCNodeTree cc;
        ASSERT_EQ(engine::CCNodeTree::Init(&cc, 2048, 64), 1);
        const engine::BoxRect all{0, static_cast<int16_t>(height - 1), static_cast<int16_t>(width - 1), 0};
        engine::LayoutNode* group = engine::CCNodeTree::InsertGroup(&cc, nullptr, nullptr, all, 0);
        engine::LayoutNode* line = engine::CCNodeTree::InsertLine(&cc, group, nullptr, nullptr, all, 0);
        engine::LayoutNode* prev = nullptr;
        for (const engine::BoxRect& b : boxes) prev = engine::CCNodeTree::InsertChar(&cc, line, prev, nullptr, b, 0);
        engine::OcrParams params;
        params.modeWord = static_cast<uint16_t>((4 << 8) | 0x10 | 0x40);
        std::vector<uint16_t> list(4096, 0);
        uint8_t direction = 0x23;  // undecided: upright or a quarter turn
        ASSERT_EQ(engine::RecogCCTreeLines(&strip.record, &cc, params, &direction, 0, list.data(), 4096), 1);
        EXPECT_EQ(direction, 1);
        EXPECT_EQ(MixedRenderListText(list), want);
        engine::CCNodeTree::Free(&cc);
        g_mixedRenderSureRotation = 0;
    }
}

}  // namespace
