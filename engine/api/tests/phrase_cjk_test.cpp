// The phrase under a point of a Chinese line, through the whole point call:
// a line finder and a recogniser that return the drawn truth stand in for
// the CJK page layout and line recognisers; the phrase dictionary picks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/line_driver.h"
#include "api/phrase/phrase_calls.h"
#include "base/engine_status.h"
#include "base/scoped_injection.h"
#include "conversion_writer.h"
#include "layout/text_lines.h"
#include "phrase_page.h"
#include "testkit/temp_dir.h"

namespace {

using phrase_test::PhraseRecordOut;

// GB index k stands for U+4E00 + k in the hand-made code table.
uint16_t GbCode(char16_t u) {
    const int k = u - 0x4E00;
    return static_cast<uint16_t>((0xA1 + k / 94) | (0xA1 + k % 94) << 8);
}

std::string GbTableBytes() {
    std::string bytes;
    for (int k = 0; k < 2 * 8178; ++k) {
        const auto v = static_cast<uint16_t>(0x4E00 + k % 8178);
        bytes += static_cast<char>(v & 0xFF);
        bytes += static_cast<char>(v >> 8);
    }
    return bytes;
}

// The drawn line: characters 40 x 40 at a pitch of 46 from x = 40, rows 60
// to 99 from the top of a 400 x 160 picture.
const std::u16string kLine = u"中国人民";
constexpr int kCjkPictureWidth = 400, kCjkPictureHeight = 160;
constexpr int kTop = 60, kSize = 40, kPitch = 46, kLeft = 40;

testkit::GreyImage DrawnLine() {
    testkit::GreyImage grey;
    grey.width = kCjkPictureWidth;
    grey.height = kCjkPictureHeight;
    grey.pixels.assign(static_cast<size_t>(kCjkPictureWidth) * kCjkPictureHeight, 255);
    for (size_t i = 0; i < kLine.size(); ++i) {
        const int left = kLeft + kPitch * static_cast<int>(i);
        for (int y = kTop; y < kTop + kSize; ++y) {
            for (int x = left; x < left + kSize; x += 3) grey.pixels[static_cast<size_t>(y) * kCjkPictureWidth + x] = 0;
        }
    }
    return grey;
}

// The line finder's stand-in: one group of one line of the drawn characters,
// in the work image's scale.
int32_t FindDrawnLine(engine::BITMAPPTR* image, void* block, int32_t, int32_t* count, engine::LineBoxRecord* boxes,
                      int32_t max) {
    if (block == nullptr) return engine::kPageTreeSizeQuery;
    auto* tree = static_cast<engine::LayoutTree*>(block);
    if (!engine::LayoutTree::Init(engine::PageTreeNodes(block), tree, engine::kPageTreeNodeCount,
                                  engine::kPageTreeNodeCount, engine::kPageTreeGrowth)) {
        return engine::kStatusBadArgument;
    }
    const int height = image->header->biHeight;
    const int scale = image->header->biWidth / kCjkPictureWidth;
    auto nodeBox = [&](int left, int top, int right, int bottom) {
        return engine::BoxRect{static_cast<int16_t>(left * scale), static_cast<int16_t>(height - 1 - top * scale),
                               static_cast<int16_t>(right * scale + scale - 1),
                               static_cast<int16_t>(height - 1 - (bottom * scale + scale - 1))};
    };
    const int right = kLeft + kPitch * static_cast<int>(kLine.size() - 1) + kSize - 1;
    const engine::BoxRect lineBox = nodeBox(kLeft, kTop, right, kTop + kSize - 1);
    engine::LayoutNode* group = engine::LayoutTree::InsertGroup(tree, nullptr, nullptr, lineBox, 0);
    engine::LayoutNode* line = engine::LayoutTree::InsertLine(tree, group, nullptr, nullptr, lineBox, 0);
    engine::LayoutNode* last = nullptr;
    for (size_t i = 0; i < kLine.size(); ++i) {
        const int left = kLeft + kPitch * static_cast<int>(i);
        last = engine::LayoutTree::InsertChar(tree, line, last, nullptr,
                                              nodeBox(left, kTop, left + kSize - 1, kTop + kSize - 1), 0);
    }
    *count = 1;
    if (boxes != nullptr && max > 0)
        boxes[0] = {lineBox.left, height - 1 - lineBox.top, lineBox.right, height - 1 - lineBox.bottom};
    return 0;
}

// The recogniser's stand-in: each character reads as the drawn one at its
// place.
int ReadDrawnLine(engine::LayoutTree*, engine::LayoutNode* line, const engine::RecogModeOptions&, int16_t, int16_t,
                  int16_t, engine::BITMAPPTR image) {
    const int scale = image.header->biWidth / kCjkPictureWidth;
    for (engine::LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const size_t i = static_cast<size_t>((c->box.left / scale - kLeft) / kPitch);
        if (i >= kLine.size()) return 0;
        c->cand.count = 1;
        c->cand.codes[0] = GbCode(kLine[i]);
        c->cand.dist[0] = 100;
    }
    return 1;
}

TEST(PhraseCjk, PointPicksTheDictionaryPhrase) {
    testkit::TempDir dir;
    dir.write("tab_gb.dat", GbTableBytes());
    phrase_test::WriteEnglishWords(dir, {"the"});  // Chinese lines read their Latin words with it
    dir.write("phgbk30.dat", chineseconv_tools::SegmentDictionaryBytes({u"中国", u"人民"}));
    engine::OcrSetResourcePath(dir.path().string().c_str());
    engine::ScopedInjection finder(engine::SetFindTextLinesCJK, &FindDrawnLine);
    engine::ScopedInjection recogniser(engine::SetCjkLineRecognizer, &ReadDrawnLine);

    const phrase_test::PackedPage picture = phrase_test::Pack(DrawnLine(), 24);
    struct Case {
        const char* name;
        int index;  // the character pointed at
        int32_t doubling;
        std::string first;
        int left, right;  // of the first record
    };
    const int middle = kTop + kSize / 2;
    // Phrases start at the character pointed at.
    for (const Case& c : {Case{"on 中", 0, 0, "中国", kLeft, kLeft + kPitch + kSize - 1},
                          Case{"on 国", 1, 0, "国", kLeft + kPitch, kLeft + kPitch + kSize - 1},
                          Case{"on 人", 2, 0, "人民", kLeft + 2 * kPitch, kLeft + 3 * kPitch + kSize - 1},
                          Case{"on 中, doubled", 0, 1, "中国", kLeft, kLeft + kPitch + kSize - 1}}) {
        SCOPED_TRACE(c.name);
        std::vector<uint16_t> out(512, 0x5555);
        int32_t rect[4] = {0, 0, 0, 0};
        const int x = kLeft + kPitch * c.index + kSize / 2;
        const int32_t height = engine::OcrRecogPhraseAtPoint(picture.width, picture.height, 24, picture.pixels(),
                                                             static_cast<int16_t>(x), 0, static_cast<int16_t>(middle),
                                                             c.doubling, 2 | 0x1000, out.data(), 512, rect);
        EXPECT_EQ(height, c.doubling > 0 ? 2 * kSize : kSize);
        const std::vector<PhraseRecordOut> records = phrase_test::ReadRecords(out.data(), 512);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].text, c.first);
        EXPECT_NEAR(records[0].box[0], c.left, 1);
        EXPECT_NEAR(records[0].box[2], c.right, 1);
        EXPECT_NEAR(records[0].box[1], kTop, 1);
        EXPECT_NEAR(records[0].box[3], kTop + kSize - 1, 1);
        EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));
    }
}

}  // namespace
