// Rendered Korean lines read end to end by the Korean line recogniser with
// the committed recogniser and phrase-context files, in the evaluation faces
// Noto Sans CJK KR and Noto Serif CJK KR. The character boxes are the
// rendered ink's 8-connected pieces, pieces sharing half their columns
// joined (as the layout hands them over: a syllable's stacked parts one
// box, side-by-side parts separate boxes).
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/resource_path.h"
#include "modules/korean/korean_line.h"
#include "modules/korean/korean_module.h"
#include "modules/korean/korean_recog.h"
#include "testkit/edit_distance.h"
#include "testkit/text_render.h"

using namespace engine;

namespace {

// The engine codes (KS X 1001, lead byte low) of UTF-8 text, spaces left
// out.
std::vector<uint16_t> KoreanLineCodes(const std::string& utf8) {
    std::vector<uint16_t> codes;
    iconv_t cd = iconv_open("EUC-KR", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return codes;
    std::string in = utf8;
    std::string out(in.size() * 2 + 8, '\0');
    char* ip = in.data();
    char* op = out.data();
    size_t il = in.size(), ol = out.size();
    const size_t r = iconv(cd, &ip, &il, &op, &ol);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return codes;
    out.resize(out.size() - ol);
    for (size_t i = 0; i < out.size(); ++i) {
        const auto b = static_cast<uint8_t>(out[i]);
        if (b < 0x80) {
            if (b != ' ') codes.push_back(b);
        } else if (i + 1 < out.size()) {
            codes.push_back(static_cast<uint16_t>(b | static_cast<uint8_t>(out[i + 1]) << 8));
            ++i;
        }
    }
    return codes;
}

// The rendered line as the engine's one-bit bottom-up image.
struct KoreanLineImage {
    std::vector<uint8_t> block;
    BITMAPPTR record{};
    explicit KoreanLineImage(const testkit::BitImage& bits) {
        const uint64_t stride = BitmapStride(bits.width, 1);
        block.assign(kBitmapHeaderSize + 8 + stride * bits.height, 0xFF);
        record = BitmapRecordInBlock(block.data(), 2);
        *record.header = tagBITMAPINFOHEADER{};
        record.header->biSize = kBitmapHeaderSize;
        record.header->biWidth = bits.width;
        record.header->biHeight = bits.height;
        record.header->biPlanes = 1;
        record.header->biBitCount = 1;
        record.header->biSizeImage = static_cast<uint32_t>(stride * bits.height);
        for (int y = 0; y < bits.height; ++y) {
            uint8_t* row = record.bits + (bits.height - 1 - y) * stride;
            for (int x = 0; x < bits.width; ++x) {
                if (bits.ink(x, y)) row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
            }
        }
    }
};

// 8-connected ink pieces (node convention), pieces whose columns overlap by
// half the narrower one joined, left to right.
std::vector<BoxRect> KoreanInkBoxes(const testkit::BitImage& bits) {
    std::vector<int> label(static_cast<size_t>(bits.width) * bits.height, -1);
    std::vector<BoxRect> boxes;
    std::vector<std::pair<int, int>> stack;
    for (int y0 = 0; y0 < bits.height; ++y0) {
        for (int x0 = 0; x0 < bits.width; ++x0) {
            if (!bits.ink(x0, y0) || label[static_cast<size_t>(y0) * bits.width + x0] >= 0) continue;
            const int id = static_cast<int>(boxes.size());
            int l = x0, r = x0, t = y0, b = y0;
            stack.push_back({x0, y0});
            label[static_cast<size_t>(y0) * bits.width + x0] = id;
            while (!stack.empty()) {
                const auto [x, y] = stack.back();
                stack.pop_back();
                l = std::min(l, x), r = std::max(r, x), t = std::min(t, y), b = std::max(b, y);
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= bits.width || ny >= bits.height || !bits.ink(nx, ny)) continue;
                        int& slot = label[static_cast<size_t>(ny) * bits.width + nx];
                        if (slot >= 0) continue;
                        slot = id;
                        stack.push_back({nx, ny});
                    }
                }
            }
            boxes.push_back({static_cast<int16_t>(l), static_cast<int16_t>(bits.height - 1 - t),
                             static_cast<int16_t>(r), static_cast<int16_t>(bits.height - 1 - b)});
        }
    }
    std::sort(boxes.begin(), boxes.end(), [](const BoxRect& a, const BoxRect& b) { return a.left < b.left; });
    std::vector<BoxRect> joined;
    for (const BoxRect& box : boxes) {
        bool merged = false;
        for (BoxRect& j : joined) {
            const int overlap = std::min(j.right, box.right) - std::max(j.left, box.left) + 1;
            const int narrower = std::min(j.right - j.left, box.right - box.left) + 1;
            if (2 * overlap >= narrower) {
                j = {std::min(j.left, box.left), std::max(j.top, box.top), std::max(j.right, box.right),
                     std::min(j.bottom, box.bottom)};
                merged = true;
                break;
            }
        }
        if (!merged) joined.push_back(box);
    }
    std::sort(joined.begin(), joined.end(), [](const BoxRect& a, const BoxRect& b) { return a.left < b.left; });
    return joined;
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
        korean::ReleasePhraseFile();
    }
    void TearDown() override {
        korean::ReleasePhraseFile();
        korean::KoreanModule::FreeRecognizerData();
        OcrSetResourcePath(m_saved.c_str());
    }

    // The codes the recogniser writes into the line's children.
    static std::vector<uint16_t> Read(const KoreanLineCase& c) {
        const auto font = testkit::FindFont(c.font);
        EXPECT_FALSE(font.empty()) << c.font;
        testkit::RenderOptions options;
        options.pixelSize = c.pixelSize;
        options.margin = c.pixelSize / 2;
        options.faceIndex = testkit::FindFaceIndex(font, c.family);
        const testkit::BitImage bits = testkit::RenderText(font, c.text, options).bits;
        KoreanLineImage image(bits);
        const std::vector<BoxRect> boxes = KoreanInkBoxes(bits);
        std::vector<LayoutNode> pool(boxes.size() + 64);
        LayoutTree tree{};
        LayoutTree::Init(pool.data(), &tree, static_cast<uint32_t>(pool.size()), static_cast<uint32_t>(pool.size()), 0);
        const BoxRect all{0, static_cast<int16_t>(bits.height - 1), static_cast<int16_t>(bits.width - 1), 0};
        LayoutNode* group = LayoutTree::InsertGroup(&tree, nullptr, nullptr, all, 0);
        LayoutNode* line = LayoutTree::InsertLine(&tree, group, nullptr, nullptr, all, 0);
        LayoutNode* prev = nullptr;
        for (const BoxRect& b : boxes) prev = LayoutTree::InsertChar(&tree, line, prev, nullptr, b, 0);
        EXPECT_EQ(korean::RecognizeTextLine(&tree, line, 0, 0, 0xD0, 0, image.record), 1);
        std::vector<uint16_t> codes;
        for (const LayoutNode* n = line->child; n != nullptr; n = n->next) {
            const uint16_t code = n->cand.count > 0 ? n->cand.codes[0] : 0;
            if (code != ' ') codes.push_back(code);
        }
        return codes;
    }

private:
    std::string m_saved;
};

}  // namespace

// Multi-part syllables (이 아 을: the consonant, vowel and final are
// separate ink), digits, Latin and brackets read exactly, word spaces left
// out (their pass is not built yet); the one exception is the closing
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
        std::string shown;
        for (uint16_t code : read) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04X ", code);
            shown += hex;
        }
        EXPECT_LE(testkit::EditDistance(read, expected), static_cast<size_t>(c.maxErrors)) << shown;
    }
}
