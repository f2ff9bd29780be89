// Every line of a rectangle as phrase records or candidate lists: Chinese
// lines through a fake line finder and recogniser that hand back the
// rendered truth, English pages end to end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/phrase_records.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/phrase_calls.h"
#include "base/layout_tree.h"
#include "base/scoped_injection.h"
#include "layout/text_lines.h"
#include "line_fixture.h"
#include "phrase_page.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"

namespace {

using engine::CharCandidate;

// The Chinese line of the picture, in picture pixels (y from the top): ten
// ideographs 38 wide and 40 high, eight gaps of 5 pixels and one of 40.
constexpr int kPictureWidth = 600, kPictureHeight = 80;
// All four edges are inclusive, so a width is right - left + 1.
struct TruthBox {
    int32_t left, top, right, bottom;
};
// The step from one left edge to the next is 42, and 77 after the fifth box, which sets a right
// edge and the following left edge 5 or 40 apart. The left edges begin 20, 62, 104, 146, 188, 265,
// and the last right edge is 470.
std::vector<TruthBox> ChineseLine() {
    std::vector<TruthBox> boxes;
    for (int i = 0, left = 20; i < 10; ++i) {
        boxes.push_back({left, 20, left + 37, 59});
        left += 38 + (i == 4 ? 40 : 5) - 1;
    }
    return boxes;
}

// Engine code words of the fake's ideographs (GB lead byte low) and what the
// test code table turns them into.
uint16_t CodeWord(int i) {
    // The shift binds tighter than the |, so i = 0 gives 0xA1B0: lead byte 0xB0 below trail byte
    // 0xA1.
    return static_cast<uint16_t>(0xB0 | (0xA1 + i) << 8);
}
uint16_t Unicode(int i) {
    // A lead byte spans 94 codes and both bytes count from 0xA1. Lead byte 0xB0 is thus row 15,
    // CodeWord(0) is entry 15 * 94 = 1410, and the table written in SetUp holds 0x5000 + 1410 =
    // 0x5582 there.
    return static_cast<uint16_t>(0x5000 + (0xB0 - 0xA1) * 94 + i);
}

// Image width seen by the latest call of the finder, from which a test learns the scale of the
// last reading.
int g_finderWidth = 0;

// Builds the picture's line in the work image's tree, at the work image's
// scale.
int32_t FakeFindLines(engine::BITMAPPTR* image, void* block, int32_t, int32_t* count, engine::LineBoxRecord*, int32_t) {
    // A null block asks for the tree's size, so this answer has to come before anything is written
    // through the block.
    if (block == nullptr) return engine::kPageTreeSizeQuery;
    const int32_t width = image->header->biWidth, height = image->header->biHeight;
    g_finderWidth = width;
    // 1 for an image at picture size and 2 for a doubled one.
    const int s = width / kPictureWidth;
    auto* tree = static_cast<engine::LayoutTree*>(block);
    // The tree works on nodes inside the same block and must be initialised over them before the
    // inserts below.
    engine::LayoutTree::Init(engine::PageTreeNodes(block), tree, engine::kPageTreeNodeCount, engine::kPageTreeNodeCount,
                             engine::kPageTreeGrowth);
    // Node boxes count rows from the bottom.
    auto node = [&](const TruthBox& b) {
        // One picture pixel covers s work pixels, so the right and bottom edges gain s - 1. At
        // scale 2, with 160 rows, the first box (columns 20 to 57, rows 20 to 59) becomes columns
        // 40 to 115 and rows 119 down to 40.
        return engine::BoxRect{static_cast<int16_t>(b.left * s), static_cast<int16_t>(height - 1 - b.top * s),
                               static_cast<int16_t>(b.right * s + s - 1),
                               static_cast<int16_t>(height - 1 - (b.bottom * s + s - 1))};
    };
    const std::vector<TruthBox> boxes = ChineseLine();
    const TruthBox all{boxes.front().left, boxes.front().top, boxes.back().right, boxes.back().bottom};
    engine::LayoutNode* group = engine::LayoutTree::InsertGroup(tree, nullptr, nullptr, node(all), 0);
    engine::LayoutNode* line = engine::LayoutTree::InsertLine(tree, group, nullptr, nullptr, node(all), 0);
    engine::LayoutNode* last = nullptr;
    for (size_t i = 0; i < boxes.size(); ++i) {
        // Handing over the previous character as the neighbour chains the nodes from left to
        // right, the order in which the tests expect them.
        last = engine::LayoutTree::InsertChar(tree, line, last, nullptr, node(boxes[i]), 0);
        last->cand.count = 1;
        last->cand.codes[0] = CodeWord(static_cast<int>(i));
    }
    *count = 1;
    return 0;
}

// The characters already carry their codes.
int FakeRecognizer(engine::LayoutTree*, engine::LayoutNode*, const engine::RecogModeOptions&, int16_t, int16_t, int16_t,
                   engine::BITMAPPTR) {
    return 1;
}

struct ChineseRegion : ::testing::Test {
    void SetUp() override {
        // A GB code table whose every entry is an ideograph.
        std::string table(8178 * 2 * 2, '\0');
        // The index wraps at 8178 = 87 * 94, so both halves of the table hold the same values,
        // each stored low byte first.
        for (size_t i = 0; i < 8178 * 2; ++i) {
            const uint16_t u = static_cast<uint16_t>(0x5000 + i % 8178);
            table[2 * i] = static_cast<char>(u & 0xFF);
            table[2 * i + 1] = static_cast<char>(u >> 8);
        }
        dir.write("tab_gb.dat", table);
        engine::OcrSetResourcePath(dir.path().string().c_str());
        testkit::GreyImage white;
        // The picture is blank on purpose of the setup: every box and code in the results comes
        // from FakeFindLines, not from pixels.
        white.width = kPictureWidth;
        white.height = kPictureHeight;
        white.pixels.assign(static_cast<size_t>(kPictureWidth) * kPictureHeight, 255);
        picture = testkit::PackedDib(white, 24);
        // Cleared so that a width left by an earlier test cannot satisfy an expectation.
        g_finderWidth = 0;
    }

    // Reads the whole picture through one of the two entry points. The size of the vector is
    // passed as the capacity, so a test sets the limit by sizing its vector.
    int32_t Read(uint32_t mask, std::vector<CharCandidate>* out, bool spaces) {
        // A 24-bit DIB has no colour table here, so the pixels follow the 40-byte header directly.
        const uint8_t* pixels = picture.data() + 40;
        const engine::BinClipRect rect{0, 0, kPictureWidth - 1, kPictureHeight - 1};
        const auto capacity = static_cast<int32_t>(out->size());
        return spaces ? engine::RecogRegionCandidatesWithSpaces(kPictureWidth, kPictureHeight, 24, pixels, rect, 0,
                                                                mask, out->data(), capacity)
                      : engine::RecogRegionCandidates(kPictureWidth, kPictureHeight, 24, pixels, rect, 0, mask,
                                                      out->data(), capacity);
    }

    testkit::TempDir dir;
    linedriver_test::FakeModuleScope module;
    // Members are destroyed in reverse order, so both injections end before the module scope and
    // the folder go.
    engine::ScopedInjection finder{engine::SetFindTextLinesCJK, FakeFindLines};
    engine::ScopedInjection recognizer{engine::SetCjkLineRecognizer, FakeRecognizer};
    std::vector<uint8_t> picture;
};

TEST_F(ChineseRegion, OneSpaceInTheWideGap) {
    std::vector<CharCandidate> out(32);
    ASSERT_EQ(Read(0x1002, &out, true), 0);
    EXPECT_EQ(g_finderWidth, 2 * kPictureWidth) << "lines 40 pixels thick are read doubled";
    const std::vector<TruthBox> truth = ChineseLine();
    // k counts output records and i characters. After the space k is one ahead, which puts the
    // list end at record 11.
    size_t k = 0;
    for (size_t i = 0; i < truth.size(); ++i, ++k) {
        SCOPED_TRACE(i);
        if (i == 5) {
            EXPECT_EQ(out[k].codes[0], ' ');
            // The space fills the gap without touching its neighbours: columns 226 to 264, between
            // the right edge 225 and the left edge 265. The gaps of 5 must yield no record.
            EXPECT_EQ(out[k].left, truth[4].right + 1);
            EXPECT_EQ(out[k].right, truth[5].left - 1);
            ++k;
        }
        EXPECT_EQ(out[k].codes[0], Unicode(static_cast<int>(i)));
        // Results are in picture pixels although the line was read doubled: work columns 40 and
        // 115 come back as 20 and 57.
        EXPECT_EQ((std::vector<int32_t>{out[k].left, out[k].top, out[k].right, out[k].bottom}),
                  (std::vector<int32_t>{truth[i].left, truth[i].top, truth[i].right, truth[i].bottom}));
    }
    EXPECT_EQ(out[k].count, engine::kCandidateListEnd);
    // The closing mark carries the box of the line it ends, from the first left edge to the last
    // right edge.
    EXPECT_EQ((std::vector<int32_t>{out[k].left, out[k].top, out[k].right, out[k].bottom}),
              (std::vector<int32_t>{20, 20, truth.back().right, 59}));
}

TEST_F(ChineseRegion, CapacityAndLanguages) {
    // Capacity 2: the first character and the list-end mark.
    for (bool spaces : {false, true}) {
        SCOPED_TRACE(spaces);
        std::vector<CharCandidate> out(2);
        ASSERT_EQ(Read(0x1002, &out, spaces), 0);
        EXPECT_EQ(out[0].codes[0], Unicode(0));
        EXPECT_EQ(out[1].count, engine::kCandidateListEnd);
    }
    // Korean gets no spaces: the list is as recognised.
    std::vector<CharCandidate> plain(32), spaced(32);
    // The low bits of the mask choose the language: 2 is the Chinese of the other reads, 4 is
    // Korean.
    ASSERT_EQ(Read(0x1004, &plain, false), 0);
    ASSERT_EQ(Read(0x1004, &spaced, true), 0);
    // The comparison takes in the records behind the list end too; both vectors start out with
    // equal contents, so these match as long as neither call writes there differently.
    EXPECT_EQ(std::memcmp(plain.data(), spaced.data(), sizeof(CharCandidate) * plain.size()), 0);
    // Ten characters put the list end at 10; an inserted space would have moved it to 11.
    EXPECT_EQ(spaced[10].count, engine::kCandidateListEnd);
    // Without a line finder for the language there is no line to read, at
    // scale 1 or doubled.
    engine::ScopedInjection none{engine::SetFindTextLinesCJK, nullptr};
    // The injected null replaces the fixture's finder for the rest of this test. The failure still
    // leaves a readable, empty list.
    EXPECT_EQ(Read(0x1002, &plain, true), -3);
    EXPECT_EQ(plain[0].count, engine::kCandidateListEnd);
    // One record has room for the list end but for no character, so the call refuses with -1 and
    // yet writes the mark.
    std::vector<CharCandidate> one(1);
    EXPECT_EQ(Read(0x1002, &one, false), -1);
    EXPECT_EQ(one[0].count, engine::kCandidateListEnd);
}

// These lines are at once the text drawn on the page, the source of the word list and the expected
// result. They have 22, 18 and 17 characters, spaces included.
const std::vector<std::string> kLines = {"Quick brown foxes jump", "over lazy dogs and", "then rest quietly"};

struct EnglishPhraseImage : ::testing::Test {
    void SetUp() override {
        const std::filesystem::path font = testkit::FindFont("DejaVuSans.ttf");
        // A skip leaves SetUp at once and the test body is not run, but TearDown still is, so
        // FreeRecogLanguages is also called when no language was opened.
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        if (!HaveEnglishLineReading()) GTEST_SKIP() << "the English module reads no lines in this build";
        // The engine opens English from this folder; without the word list a reading returns -2,
        // as EmptyPicturesAndFailures shows.
        phrase_test::WriteEnglishWords(dir, kLines);
        engine::OcrSetResourcePath(dir.path().string().c_str());
        page = phrase_test::RenderPage(font, kLines, 32);
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    testkit::TempDir dir;
    phrase_test::TextPage page;
};

TEST_F(EnglishPhraseImage, OneRecordPerLine) {
    const testkit::GreyImage& grey = page.grey;
    const std::vector<testkit::PageBox>& truth = page.lineBoxes;
    struct Case {
        const char* reason;
        int bitCount;
        engine::BinClipRect rect;
        size_t firstLine;
    };
    // The cut begins 6 rows above the second line, so the first line stays outside and the
    // expected records start at index 1.
    const engine::BinClipRect lastTwo{10, truth[1].top - 6, grey.width - 20, grey.height - 1};
    // Rectangle edges are inclusive, so width and height lie one past the last pixel and -5 lies
    // before the first. Such rectangles must give the same records as the exact one.
    const Case cases[] = {
        {"24 bits, the whole picture (clamped)", 24, {0, 0, grey.width, grey.height}, 0},
        {"8 bits, the whole picture", 8, {0, 0, grey.width - 1, grey.height - 1}, 0},
        {"1 bit, cut out without binarising", 1, {-5, -5, grey.width - 1, grey.height - 1}, 0},
        {"the last two lines", 24, lastTwo, 1},
        {"1 bit, the last two lines", 1, lastTwo, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const phrase_test::PackedPage packed = phrase_test::Pack(grey, c.bitCount);
        std::vector<uint16_t> out(400, 0x5555);
        ASSERT_EQ(engine::OcrRecogPhraseImage(grey.width, grey.height, c.bitCount, packed.pixels(), c.rect, 0, 0x1005,
                                              out.data(), static_cast<int32_t>(out.size())),
                  0);
        // The call opens the language for itself and must have closed it again on return.
        EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English));
        const std::vector<phrase_test::PhraseRecordOut> records =
            phrase_test::ReadRecords(out.data(), static_cast<int32_t>(out.size()));
        // Fatal on a mismatch, because the loop below uses the number of records to index the true
        // lines.
        ASSERT_EQ(records.size(), truth.size() - c.firstLine);
        for (size_t i = 0; i < records.size(); ++i) {
            const testkit::PageBox& line = truth[c.firstLine + i];
            EXPECT_EQ(records[i].text, kLines[c.firstLine + i]);
            // Boxes are measured from the corner of the whole picture, also when the rectangle
            // cuts out just a part of it.
            EXPECT_NEAR(records[i].box[0], line.left, 1);
            EXPECT_NEAR(records[i].box[1], line.top, 1);
            EXPECT_NEAR(records[i].box[2], line.right, 1);
            EXPECT_NEAR(records[i].box[3], line.bottom, 1);
        }
    }
}

// The language module reading the lines is told what the binarisation
// measured of their picture, and only while it reads them: a crisp page is
// neither noisy nor blurred, a page out of focus is blurred, and a caller's
// 1-bit picture, never measured, is unknown.
TEST_F(EnglishPhraseImage, ModuleIsToldWhatThePictureMeasured) {
    // Static, because the functions below are lambdas without captures, the kind that converts to
    // a plain function pointer, and these can still reach a static variable.
    static std::vector<engine::modules::LineConditions> told;
    // The first two functions answer 1. The third notes the conditions in force at the moment it
    // is called and returns 0 without delivering text.
    static const engine::LanguageModuleOps kRecords = {[](int16_t) { return 1; }, [] { return 1; },
                                                       [](uint8_t*, uint8_t, int16_t, engine::BITMAPPTR) {
                                                           told.push_back(engine::modules::CurrentLineConditions());
                                                           return 0;
                                                       }};
    engine::ScopedInjection english(engine::SetLanguageModule, engine::LanguageFamily::English, &kRecords);
    struct Case {
        const char* reason;
        testkit::GreyImage grey;
        int bitCount;
        bool known, blurred;
    };
    const Case cases[] = {
        {"crisp", page.grey, 24, true, false},
        {"out of focus", phrase_test::Defocus(page.grey), 24, true, true},
        {"1 bit", page.grey, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        told.clear();
        const phrase_test::PackedPage packed = phrase_test::Pack(c.grey, c.bitCount);
        const engine::BinClipRect all{0, 0, c.grey.width - 1, c.grey.height - 1};
        std::vector<uint16_t> out(400);
        // The result is not looked at, since this module reads nothing; what counts is what it
        // noted in told.
        engine::OcrRecogPhraseImage(c.grey.width, c.grey.height, c.bitCount, packed.pixels(), all, 0, 0x1005,
                                    out.data(), 400);
        // Without this check a module that was never called would pass, as the loop below would
        // have nothing to compare. One page can add several entries, and each must agree.
        ASSERT_FALSE(told.empty());
        for (const engine::modules::LineConditions& t : told) {
            EXPECT_EQ(t.known, c.known);
            EXPECT_EQ(t.blurred, c.blurred);
            EXPECT_FALSE(t.noisy);
        }
        EXPECT_FALSE(engine::modules::CurrentLineConditions().known) << "left installed after the call";
    }
}

// The page out of focus (phrase_test::Defocus): it measures blurred, so it
// is read under more than one cut, and one reading of every line comes back,
// in the lines' order, boxes and text, as phrase records and as a candidate
// list alike.
TEST_F(EnglishPhraseImage, BlurredPageGivesOneReading) {
    const testkit::GreyImage blurred = phrase_test::Defocus(page.grey);
    const int w = blurred.width, h = blurred.height;
    const phrase_test::PackedPage packed = phrase_test::Pack(blurred, 24);
    const engine::BinClipRect all{0, 0, w - 1, h - 1};
    // A precondition of the test: if the page did not measure as needing sharpening, the readings
    // below would not exercise the blurred case.
    ASSERT_GT(engine::ChooseLinePreparation(w, h, 24, packed.pixels(), all).sharpening, 0);
    // The three lines need 57 units of text, 6 more each for box and terminators, and one for the
    // list end: 76 of the 400 offered.
    std::vector<uint16_t> out(400);
    ASSERT_EQ(engine::OcrRecogPhraseImage(w, h, 24, packed.pixels(), all, 0, 0x1005, out.data(), 400), 0);
    const std::vector<phrase_test::PhraseRecordOut> records = phrase_test::ReadRecords(out.data(), 400);
    ASSERT_EQ(records.size(), kLines.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].text, kLines[i]);
        // Defocusing smears the edges of the letters, so 2 pixels are allowed here where the crisp
        // page gets 1.
        EXPECT_NEAR(records[i].box[1], page.lineBoxes[i].top, 2);
        EXPECT_NEAR(records[i].box[3], page.lineBoxes[i].bottom, 2);
    }
    std::vector<engine::CharCandidate> list(200);
    ASSERT_EQ(engine::RecogRegionCandidates(w, h, 24, packed.pixels(), all, 0, 0x1005, list.data(), 200), 0);
    // Starts with one open line. A line-end mark opens the next, while the list end closes the
    // last line without a line-end mark before it, so three lines need 57 characters, two line
    // ends and one list end: 60 records.
    std::vector<std::string> lines(1);
    for (const engine::CharCandidate& r : list) {
        if (r.count == engine::kCandidateLineEnd || r.count == engine::kCandidateListEnd) {
            // Keeps the index into lineBoxes on the next line within bounds if too many lines come
            // back.
            ASSERT_LE(lines.size(), page.lineBoxes.size());
            EXPECT_NEAR(r.top, page.lineBoxes[lines.size() - 1].top, 2);
            // Records behind the list end are not part of the result and must not be added to the
            // text.
            if (r.count == engine::kCandidateListEnd) break;
            lines.emplace_back();
        } else {
            // The expected text is ASCII, so the first code fits a char. Spaces arrive as records
            // of their own and are collected the same way.
            lines.back() += static_cast<char>(r.codes[0]);
        }
    }
    EXPECT_EQ(lines, kLines);
}

// Lines thicker than 45 pixels are read at their own size, on the work
// image and line tree the scale probe made.
TEST_F(EnglishPhraseImage, LargeTypeAtItsOwnSize) {
    // The font is not checked again, because SetUp has already skipped the test if it is missing.
    const phrase_test::TextPage large = phrase_test::RenderPage(testkit::FindFont("DejaVuSans.ttf"), kLines, 60);
    const phrase_test::PackedPage packed = phrase_test::Pack(large.grey, 24);
    engine::BITMAPPTR probed{};
    uint8_t* tree = nullptr;
    // The probe is run alone first, so that a failure there is told apart from a failure of the
    // reading.
    ASSERT_EQ(engine::ProbeLineScaleNoRetry(packed.width, packed.height, 24, packed.pixels(),
                                            {0, 0, packed.width - 1, packed.height - 1}, 0x1005, &probed, &tree),
              0);
    // The image and the tree handed out by the probe belong to the caller, who releases both with
    // free.
    std::free(probed.header);
    std::free(tree);
    std::vector<uint16_t> out(400);
    ASSERT_EQ(engine::OcrRecogPhraseImage(packed.width, packed.height, 24, packed.pixels(),
                                          {0, 0, packed.width - 1, packed.height - 1}, 0, 0x1005, out.data(), 400),
              0);
    const std::vector<phrase_test::PhraseRecordOut> records = phrase_test::ReadRecords(out.data(), 400);
    ASSERT_EQ(records.size(), kLines.size());
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].text, kLines[i]);
        EXPECT_NEAR(records[i].box[0], large.lineBoxes[i].left, 1);
        EXPECT_NEAR(records[i].box[3], large.lineBoxes[i].bottom, 1);
    }
}

TEST_F(EnglishPhraseImage, EmptyPicturesAndFailures) {
    testkit::GreyImage white;
    white.width = 300;
    white.height = 100;
    white.pixels.assign(300 * 100, 255);
    const phrase_test::PackedPage blank = phrase_test::Pack(white, 24);
    std::vector<uint16_t> out(64, 0x5555);
    EXPECT_EQ(engine::OcrRecogPhraseImage(300, 100, 24, blank.pixels(), {0, 0, 299, 99}, 0, 0x1005, out.data(), 64), 0);
    // A picture without text is a success with an empty list, not an error.
    EXPECT_EQ(out[0], engine::kPhraseListEnd);

    const phrase_test::PackedPage text = phrase_test::Pack(page.grey, 24);
    const engine::BinClipRect all{0, 0, text.width - 1, text.height - 1};
    EXPECT_EQ(engine::OcrRecogPhraseImage(text.width, text.height, 24, text.pixels(), all, 0, 0x1005, nullptr, 64), -1);
    // The blank page left the list end in this unit, so the marker value is put back before
    // checking that nothing is written.
    out[0] = 0x5555;
    EXPECT_EQ(engine::OcrRecogPhraseImage(text.width, text.height, 24, text.pixels(), all, 0, 0x1005, out.data(), 0),
              -1);
    EXPECT_EQ(out[0], 0x5555) << "no unit written into a buffer of no units";
    // No word list in the resource folder: the language cannot be opened.
    testkit::TempDir empty;
    // Each reading closes the language when it is done, so the next one has to open it afresh, now
    // from a folder without a word list.
    engine::OcrSetResourcePath(empty.path().string().c_str());
    EXPECT_EQ(engine::OcrRecogPhraseImage(text.width, text.height, 24, text.pixels(), all, 0, 0x1005, out.data(), 64),
              -2);
    // Here the buffer has room, so the failed call still leaves an empty list for the caller to
    // read.
    EXPECT_EQ(out[0], engine::kPhraseListEnd);
}

}  // namespace
