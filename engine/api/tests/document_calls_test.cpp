// Whole-page recognition: rendered English pages read end to end into the
// block result buffer, and the group loop, the buffer limits, cancelling and
// progress reports checked with a fixed analysis result and a fake English
// module.

#include <gtest/gtest.h>

#include <strings.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "api/document/document_calls.h"
#include "api/document/group_work_image.h"
#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/phrase_calls.h"
#include "base/engine_status.h"
#include "base/jpeg_io.h"
#include "base/ocr_cancel.h"
#include "base/scoped_injection.h"
#include "line_fixture.h"
#include "phrase_page.h"
#include "testkit/bmp_writer.h"
#include "testkit/page_render.h"
#include "testkit/temp_dir.h"

namespace {

using phrase_test::PackedPage;

constexpr uint32_t kEnglish = 5 | 0x1000;
constexpr int32_t kUnits = 81925;

// ---- Reading a block result buffer ----

struct Box {
    int left = 0, top = 0, right = 0, bottom = 0;
};
struct CharOut {
    Box box;
    char16_t code = 0;
};
struct LineOut {
    Box box;
    std::vector<CharOut> chars;
    std::u16string Text() const {
        std::u16string s;
        for (const CharOut& c : chars) s.push_back(c.code);
        return s;
    }
};
struct BlockOut {
    Box box;
    std::vector<LineOut> lines;
};

Box ReadBox(const int16_t* u) {
    return {u[0], u[1], u[2], u[3]};
}

// The blocks of a buffer; fails the test when the buffer is not well formed
// within `size` units or its headers disagree with their content.
std::vector<BlockOut> ReadBlocks(const int16_t* out, int32_t size) {
    std::vector<BlockOut> blocks;
    int32_t at = 1;
    for (int b = 0; b < out[0]; ++b) {
        if (at + 5 > size) {
            ADD_FAILURE() << "block header past the buffer";
            return blocks;
        }
        BlockOut block;
        block.box = ReadBox(out + at);
        const int lines = out[at + 4];
        at += 5;
        Box unionBox{32767, 32767, 0, 0};
        for (int l = 0; l < lines; ++l) {
            if (at + 5 > size) {
                ADD_FAILURE() << "line header past the buffer";
                return blocks;
            }
            LineOut line;
            line.box = ReadBox(out + at);
            const int chars = out[at + 4];
            at += 5;
            for (int c = 0; c < chars; ++c, at += 5) {
                if (at + 5 > size) {
                    ADD_FAILURE() << "character past the buffer";
                    return blocks;
                }
                line.chars.push_back({ReadBox(out + at), static_cast<char16_t>(out[at + 4])});
            }
            unionBox = {std::min(unionBox.left, line.box.left), std::min(unionBox.top, line.box.top),
                        std::max(unionBox.right, line.box.right), std::max(unionBox.bottom, line.box.bottom)};
            block.lines.push_back(line);
        }
        EXPECT_EQ(block.box.left, unionBox.left);
        EXPECT_EQ(block.box.top, unionBox.top);
        EXPECT_EQ(block.box.right, unionBox.right);
        EXPECT_EQ(block.box.bottom, unionBox.bottom);
        blocks.push_back(block);
    }
    EXPECT_LT(at, size);
    if (at < size) {
        EXPECT_EQ(out[at], -1) << "the buffer is closed with -1";
    }
    return blocks;
}

std::u16string Utf16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

bool Inside(const Box& inner, const Box& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

bool Near(const Box& box, const testkit::PageBox& truth, int slack) {
    return std::abs(box.left - truth.left) <= slack && std::abs(box.top - truth.top) <= slack &&
           std::abs(box.right - truth.right) <= slack && std::abs(box.bottom - truth.bottom) <= slack;
}

// ---- A rendered page of two columns, read by the real English module ----

const std::vector<std::string> kLeftBlock = {"quick brown foxes", "jumped over lazy"};
const std::vector<std::string> kRightBlock = {"garden walls", "stand tall"};
// A heading and a paragraph of four lines.
const std::vector<std::string> kMeetingNotes = {"Notes on the spring meeting",
                                                "The committee met on Tuesday to review the budget for next year,",
                                                "and agreed that the library should stay open later in the evening.",
                                                "Members asked for a written report on the repairs to the old roof",
                                                "before the end of the month, with a list of the costs so far."};

// The two blocks side by side in type `size` pixels high; the page and the
// places scale with the type.
testkit::ComposedPage ComposeTwoBlocks(const std::filesystem::path& font, int size = 40) {
    const auto at = [size](int places) { return places * size / 40; };
    testkit::PageComposer composer(at(1000), at(300));
    composer.AddLine(font, kLeftBlock[0], size, at(60), at(100), 0);
    composer.AddLine(font, kLeftBlock[1], size, at(60), at(100 + 72), 0);
    composer.AddLine(font, kRightBlock[0], size, at(600), at(100), 1);
    composer.AddLine(font, kRightBlock[1], size, at(600), at(100 + 72), 1);
    return composer.Finish();
}

// The two blocks of ComposeTwoBlocks read from `out`, each once, its lines
// in order with their text, in page pixels, every character inside its line.
void ExpectTheTwoBlocks(const int16_t* out, const testkit::ComposedPage& composed) {
    const std::vector<BlockOut> blocks = ReadBlocks(out, kUnits);
    ASSERT_EQ(blocks.size(), 2u);
    for (size_t b = 0; b < 2; ++b) {
        ASSERT_EQ(blocks[b].lines.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const LineOut& line = blocks[b].lines[i];
            EXPECT_EQ(line.Text(), Utf16((b == 0 ? kLeftBlock : kRightBlock)[i])) << b << " " << i;
            EXPECT_TRUE(Near(line.box, composed.truth.lines[2 * b + i], 3)) << b << " " << i;
            for (const CharOut& c : line.chars) EXPECT_TRUE(Inside(c.box, line.box));
        }
    }
}

// The words of `truth` (split at spaces) in a read line, counted into
// *found; returns how many words `truth` has.
size_t CountWords(const LineOut& line, const std::string& truth, size_t* found) {
    const std::u16string text = u" " + line.Text() + u" ";
    std::istringstream words(truth);
    size_t n = 0;
    for (std::string word; words >> word; ++n)
        if (text.find(u" " + Utf16(word) + u" ") != std::u16string::npos) ++*found;
    return n;
}

struct DocumentPage : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        if (!HaveEnglishLineReading()) GTEST_SKIP() << "the English module reads no lines in this build";
        std::vector<std::string> all = kLeftBlock;
        all.insert(all.end(), kRightBlock.begin(), kRightBlock.end());
        all.insert(all.end(), kMeetingNotes.begin(), kMeetingNotes.end());
        phrase_test::WriteEnglishWords(dir, all);
        engine::OcrSetResourcePath(dir.path().string().c_str());
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    std::filesystem::path font;
    testkit::TempDir dir;
};

// The page's rows reversed in memory: the top-down form of a bottom-up
// packed page.
std::vector<uint8_t> TopDownRows(const PackedPage& page) {
    const size_t stride = engine::BitmapStride(page.width, page.bitCount);
    std::vector<uint8_t> rows(stride * page.height);
    for (int y = 0; y < page.height; ++y) {
        std::memcpy(rows.data() + stride * y, page.pixels() + stride * (page.height - 1 - y), stride);
    }
    return rows;
}

std::vector<uint8_t> JpegBytes(const PackedPage& grey8) {
    engine::BITMAPPTR record =
        engine::BitmapRecordInBlock(const_cast<uint8_t*>(grey8.block.data()), engine::BitmapColours(8));
    std::vector<uint8_t> bytes(static_cast<size_t>(grey8.width) * grey8.height + 4096);
    const size_t n = engine::JpegWriteMemory(&record, bytes.data(), bytes.size());
    bytes.resize(n);
    return bytes;
}

TEST_F(DocumentPage, ReadsBlocksLinesAndCharactersInPagePixelsFromEveryForm) {
    const testkit::ComposedPage composed = ComposeTwoBlocks(font);
    const PackedPage rgb = phrase_test::Pack(composed.grey, 24);
    const PackedPage grey = phrase_test::Pack(composed.grey, 8);
    const PackedPage bits = phrase_test::Pack(composed.grey, 1);
    const std::vector<uint8_t> topDown = TopDownRows(rgb);
    const std::vector<uint8_t> jpeg = JpegBytes(grey);
    ASSERT_FALSE(jpeg.empty());
    const std::filesystem::path jpegFile = dir.path() / "page.jpg";
    std::ofstream(jpegFile, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());

    struct Form {
        const char* name;
        std::function<int32_t(int16_t*)> run;
    };
    const std::vector<Form> forms = {
        {"24-bit rows",
         [&](int16_t* out) {
             return engine::OcrRecogContextModel(rgb.pixels(), rgb.width, rgb.height, 24, kEnglish, out, kUnits,
                                                 nullptr, nullptr);
         }},
        {"top-down rows",
         [&](int16_t* out) {
             return engine::OcrRecogContextModel(topDown.data(), rgb.width, -rgb.height, 24, kEnglish, out, kUnits,
                                                 nullptr, nullptr);
         }},
        {"8-bit rows",
         [&](int16_t* out) {
             return engine::OcrRecogDocumentPixels(grey.pixels(), grey.width, grey.height, 8, kEnglish, out, kUnits);
         }},
        {"1-bit rows",
         [&](int16_t* out) {
             return engine::OcrRecogDocumentPixels(bits.pixels(), bits.width, bits.height, 1, kEnglish, out, kUnits);
         }},
        {"JPEG bytes",
         [&](int16_t* out) {
             return engine::OcrRecogContextModelJpegMemory(jpeg.data(), static_cast<int32_t>(jpeg.size()), kEnglish,
                                                           out, kUnits, nullptr, nullptr);
         }},
        {"JPEG file",
         [&](int16_t* out) {
             return engine::OcrRecogDocumentJpegFile(jpegFile.string().c_str(), kEnglish, out, kUnits);
         }},
    };
    std::vector<int16_t> first;
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::vector<int16_t> out(kUnits, 0x5555);
        ASSERT_EQ(form.run(out.data()), 0);
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        ASSERT_EQ(blocks.size(), 2u);
        ASSERT_EQ(blocks[0].lines.size(), 2u);
        ASSERT_EQ(blocks[1].lines.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(blocks[0].lines[i].Text(), Utf16(kLeftBlock[i]));
            EXPECT_EQ(blocks[1].lines[i].Text(), Utf16(kRightBlock[i]));
        }
        const std::vector<const LineOut*> lines = {&blocks[0].lines[0], &blocks[0].lines[1], &blocks[1].lines[0],
                                                   &blocks[1].lines[1]};
        for (size_t i = 0; i < lines.size(); ++i) {
            EXPECT_TRUE(Near(lines[i]->box, composed.truth.lines[i], 3)) << "line " << i;
            for (const CharOut& c : lines[i]->chars) EXPECT_TRUE(Inside(c.box, lines[i]->box)) << "line " << i;
        }
        // Bottom-up and top-down rows give the same buffer.
        if (first.empty()) {
            first = out;
        } else if (std::string(form.name) == "top-down rows") {
            EXPECT_EQ(out, first);
        }
    }
}

// Small type out of focus: each group is read doubled under more than one
// cut and chosen word by word; every block still comes back once, its lines
// in order with their text, in page pixels.
TEST_F(DocumentPage, BlurredSmallTypeReadsEveryBlockOnce) {
    const testkit::ComposedPage composed = ComposeTwoBlocks(font, 20);
    const PackedPage grey = phrase_test::Pack(phrase_test::Defocus(composed.grey), 8);
    const testkit::PageBox& first = composed.truth.lines[0];
    ASSERT_GT(engine::ChooseLinePreparation(grey.width, grey.height, 8, grey.pixels(),
                                            {first.left, first.top, first.right, first.bottom})
                  .sharpening,
              0);
    std::vector<int16_t> out(kUnits, 0x5555);
    ASSERT_EQ(engine::OcrRecogDocumentPixels(grey.pixels(), grey.width, grey.height, 8, kEnglish, out.data(), kUnits),
              0);
    ExpectTheTwoBlocks(out.data(), composed);
}

// Type of 12 pixels, too small for the layout at the page's own size (it
// found no group and the page failed with -4): the page is analysed again
// doubled and both blocks come back, each line in its place on the page,
// with nearly all their words (a letter or two of 12 px type may misread).
TEST_F(DocumentPage, SmallTypeOnAPageReadsItsWords) {
    const testkit::ComposedPage composed = ComposeTwoBlocks(font, 12);
    const PackedPage grey = phrase_test::Pack(composed.grey, 8);
    std::vector<int16_t> out(kUnits, 0x5555);
    ASSERT_EQ(engine::OcrRecogDocumentPixels(grey.pixels(), grey.width, grey.height, 8, kEnglish, out.data(), kUnits),
              0);
    const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
    ASSERT_EQ(blocks.size(), 2u);
    size_t words = 0, right = 0;
    for (size_t b = 0; b < 2; ++b) {
        ASSERT_EQ(blocks[b].lines.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            const LineOut& line = blocks[b].lines[i];
            EXPECT_TRUE(Near(line.box, composed.truth.lines[2 * b + i], 6)) << b << " " << i;
            words += CountWords(line, (b == 0 ? kLeftBlock : kRightBlock)[i], &right);
        }
    }
    EXPECT_GE(right + 1, words);
}

// Lines of 12 px type under an 18 px heading: the layout at the page's own
// size finds the heading but not the small lines (before: only the heading
// came back). The page is analysed again doubled and the small lines are
// read too, in their place under the heading. In some faces the line finder
// breaks each long small line at its word spaces into pieces of a few
// letters, none of which alone looked like a line of small type. Faint small
// type (the grey hairlines of a light serif face) keeps only specks when the
// page is binarised at its own size; its rows, grey outside every group,
// still call for the doubled page.
TEST_F(DocumentPage, SmallLinesUnderALargerHeadingAreRead) {
    struct Case {
        const char* face;
        int width;
        std::vector<std::string> lines;  // the heading first
        int ink;                         // the small lines' darkest grey
    };
    const Case cases[] = {
        {"DejaVuSans.ttf", 320, {kRightBlock[0], kLeftBlock[0], kLeftBlock[1]}, 0},
        {"Tinos-Regular.ttf", 480, kMeetingNotes, 0},
        {"Tinos-Regular.ttf", 480, kMeetingNotes, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.face) + ", ink " + std::to_string(c.ink));
        const std::filesystem::path face = testkit::FindFont(c.face);
        if (face.empty()) continue;
        const int n = static_cast<int>(c.lines.size());
        testkit::PageComposer composer(c.width, 76 + 18 * n);
        composer.AddLine(face, c.lines[0], 18, 20, 36, 0);
        for (int i = 1; i < n; ++i) composer.AddLine(face, c.lines[i], 12, 20, 58 + 18 * i, 1);
        testkit::ComposedPage composed = composer.Finish();
        for (int y = composed.truth.lines[0].bottom + 1; y < composed.grey.height; ++y) {
            for (int x = 0; x < composed.grey.width; ++x) {
                uint8_t& p = composed.grey.pixels[static_cast<size_t>(y) * composed.grey.width + x];
                p = static_cast<uint8_t>(255 - (255 - p) * (255 - c.ink) / 255);
            }
        }
        const PackedPage grey = phrase_test::Pack(composed.grey, 8);
        std::vector<int16_t> out(kUnits, 0x5555);
        ASSERT_EQ(
            engine::OcrRecogDocumentPixels(grey.pixels(), grey.width, grey.height, 8, kEnglish, out.data(), kUnits), 0);
        std::vector<const LineOut*> lines;
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        for (const BlockOut& block : blocks)
            for (const LineOut& line : block.lines) lines.push_back(&line);
        ASSERT_EQ(lines.size(), c.lines.size());
        size_t words = 0, right = 0;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_TRUE(Near(lines[i]->box, composed.truth.lines[i], 6)) << i;
            words += CountWords(*lines[i], c.lines[i], &right);
        }
        EXPECT_GE(right + 1 + words / 20, words);  // a misread word in twenty
    }
}

TEST_F(DocumentPage, RunningTextKeepsEveryCharacterRead) {
    const testkit::ComposedPage composed = ComposeTwoBlocks(font);
    const PackedPage rgb = phrase_test::Pack(composed.grey, 24);
    std::vector<int16_t> out(kUnits, 0);
    ASSERT_EQ(engine::OcrRecogContextModel(rgb.pixels(), rgb.width, rgb.height, 24, kEnglish | 0x80000, out.data(),
                                           kUnits, nullptr, nullptr),
              0);
    const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
    ASSERT_EQ(blocks.size(), 2u);
    // The assembly adds only spaces and line feeds: the characters read stay,
    // in their order.
    for (size_t b = 0; b < 2; ++b) {
        const std::vector<std::string>& truth = b == 0 ? kLeftBlock : kRightBlock;
        std::u16string read, expected;
        for (const LineOut& line : blocks[b].lines) {
            for (char16_t c : line.Text()) {
                if (c != u' ' && c != u'\n') read.push_back(c);
            }
        }
        for (const std::string& line : truth) {
            for (char c : line) {
                if (c != ' ') expected.push_back(static_cast<char16_t>(c));
            }
        }
        EXPECT_EQ(read, expected);
    }
}

TEST_F(DocumentPage, OcrtoolPagePrintsTheBlocksAsText) {
    const testkit::ComposedPage composed = ComposeTwoBlocks(font);
    testkit::WriteBmp(dir.path() / "page.bmp", composed.grey);
    const std::filesystem::path text = dir.path() / "page.txt";
    auto run = [&](const std::string& image) {
        const std::string command = std::string(OCRTOOL_PATH) + " page '" + (dir.path() / image).string() +
                                    "' --lang 5 --resources '" + dir.path().string() + "' > '" + text.string() +
                                    "' 2> /dev/null";
        const int status = std::system(command.c_str());
        std::ifstream in(text);
        return std::make_pair(WEXITSTATUS(status), std::string(std::istreambuf_iterator<char>(in), {}));
    };
    // Running text: the lines of a block joined by a space or a line feed,
    // as the block assembly decided; each block ends with a line feed and
    // one empty line stands between the blocks.
    auto [status, printed] = run("page.bmp");
    EXPECT_EQ(status, 0);
    const size_t gap = printed.find("\n\n");
    ASSERT_NE(gap, std::string::npos) << printed;
    auto joined = [](std::string block) {
        for (size_t at; (at = block.find(" \n")) != std::string::npos;) block.replace(at, 2, " ");
        for (char& c : block) c = c == '\n' ? ' ' : c;
        return block;
    };
    EXPECT_EQ(joined(printed.substr(0, gap + 1)), kLeftBlock[0] + " " + kLeftBlock[1] + " ");
    EXPECT_EQ(joined(printed.substr(gap + 2)), kRightBlock[0] + " " + kRightBlock[1] + " ");
    EXPECT_EQ(printed.back(), '\n');
    EXPECT_EQ(run("missing.bmp").first, 2);
}

// ---- A fixed analysis result and the fake English module ----

// The groups the fixed analysis hands out.
std::vector<engine::DaGroupRecord>& FixedGroups() {
    static std::vector<engine::DaGroupRecord> groups;
    return groups;
}

// The overlap masks the fixed analysis reports (none when empty).
std::vector<engine::GroupMaskRect>& FixedMasks() {
    static std::vector<engine::GroupMaskRect> masks;
    return masks;
}

// The groups' line thicknesses the fixed analysis reports (none when empty).
std::vector<int16_t>& FixedThickness() {
    static std::vector<int16_t> thickness;
    return thickness;
}

int FixedAnalysis(engine::BITMAPPTR*, engine::DaResult* result, int16_t, int16_t) {
    const std::vector<engine::DaGroupRecord>& groups = FixedGroups();
    result->groupCount = static_cast<int16_t>(groups.size());
    result->groups = static_cast<engine::DaGroupRecord*>(std::malloc(sizeof(engine::DaGroupRecord) * groups.size()));
    std::memcpy(result->groups, groups.data(), sizeof(engine::DaGroupRecord) * groups.size());
    result->masks = nullptr;
    if (!FixedMasks().empty()) {
        const size_t bytes = sizeof(engine::GroupMaskRect) * FixedMasks().size();
        result->masks = static_cast<engine::GroupMaskRect*>(std::malloc(bytes));
        std::memcpy(result->masks, FixedMasks().data(), bytes);
    }
    const std::vector<int16_t>& thickness = FixedThickness();
    if (!thickness.empty()) {
        result->lineThickness = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * thickness.size()));
        std::memcpy(result->lineThickness, thickness.data(), sizeof(int16_t) * thickness.size());
    }
    return 0;
}

engine::DaGroupRecord GroupOver(const testkit::PageBox& box, int16_t charSize = 60) {
    engine::DaGroupRecord g{};
    g.left = static_cast<int16_t>(box.left - 4);
    g.top = static_cast<int16_t>(box.top - 4);
    g.right = static_cast<int16_t>(box.right + 4);
    g.bottom = static_cast<int16_t>(box.bottom + 4);
    g.maskFirst = g.maskEnd = -1;
    g.charSize = charSize;
    return g;
}

// What a progress callback received, in order: a type for the box records,
// or 0 followed by the line's records for a candidate list.
struct ProgressLog {
    std::vector<int> types;
    std::vector<std::vector<engine::CharCandidate>> lists;
    // Cancel when the n-th record of this type arrives (0: never).
    int cancelType = 0;
    int cancelAt = 0;
    int seen = 0;
    static ProgressLog& Get() {
        static ProgressLog log;
        return log;
    }
};

int Record(void* tag, const void* record) {
    ProgressLog& log = ProgressLog::Get();
    const bool boxes = tag != nullptr && (strcasecmp(static_cast<const char*>(tag), "vornex") == 0 ||
                                          strcasecmp(static_cast<const char*>(tag), "tarnwell") == 0);
    int type = 0;
    if (boxes || log.types.empty()) {
        type = static_cast<const engine::RecogProgressRecord*>(record)->type;
    } else {
        std::vector<engine::CharCandidate> list;
        for (const auto* r = static_cast<const engine::CharCandidate*>(record);; ++r) {
            list.push_back(*r);
            if (static_cast<int16_t>(r->count) < 0) break;
        }
        log.lists.push_back(list);
    }
    log.types.push_back(type);
    if (log.cancelType != 0 && type == log.cancelType && ++log.seen == log.cancelAt) engine::OcrRequestCancel();
    return 0;
}

struct DocumentGroups : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        page = phrase_test::RenderPage(font, {"one two", "three four", "five six"}, 40);
        rgb = phrase_test::Pack(page.grey, 24);
        auto& m = linedriver_test::FakeModule::Get();
        m.entries = {{'a', 90, 0, 7, 0, 7}, {'b', 90, 10, 17, 0, 7}, {'c', 90, 20, 27, 0, 7}};
        ProgressLog::Get() = ProgressLog();
        FixedGroups().clear();
        FixedThickness().clear();
        FixedMasks().clear();
        while (engine::OcrTestCancel() != 0) {
        }
    }
    void TearDown() override {
        while (engine::OcrTestCancel() != 0) {
        }
    }

    int32_t Run(std::vector<int16_t>* out, int32_t size, uint32_t mask = kEnglish, const char* tag = nullptr,
                const PackedPage* on = nullptr) {
        const PackedPage& p = on != nullptr ? *on : rgb;
        ProgressLog& log = ProgressLog::Get();
        log.types.clear();
        log.lists.clear();
        log.seen = 0;
        out->assign(static_cast<size_t>(std::max(size, 1)), 0x5555);
        return engine::OcrRecogContextModel(p.pixels(), p.width, p.height, p.bitCount, mask, out->data(), size, Record,
                                            const_cast<char*>(tag));
    }

    // Group k over line k of the page.
    void GroupsOverLines(int16_t charSize = 60) {
        for (const testkit::PageBox& b : page.lineBoxes) FixedGroups().push_back(GroupOver(b, charSize));
    }
    // One group over the whole text.
    void OneGroup(int16_t charSize = 60) {
        testkit::PageBox all = page.lineBoxes.front();
        all.bottom = page.lineBoxes.back().bottom;
        for (const testkit::PageBox& b : page.lineBoxes) all.right = std::max(all.right, b.right);
        FixedGroups().push_back(GroupOver(all, charSize));
    }

    std::filesystem::path font;
    phrase_test::TextPage page;
    PackedPage rgb;
    linedriver_test::FakeModuleScope fake;
    engine::ScopedInjection analysis{engine::SetDocumentAnalysis, &FixedAnalysis};
};

TEST_F(DocumentGroups, BufferSizeLimits) {
    GroupsOverLines();
    std::vector<int16_t> out;
    // Too small: refused, with only unit 0 written.
    EXPECT_EQ(Run(&out, 19), -1);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0x5555);
    // The smallest size holds one block, its first line and one character.
    ASSERT_EQ(Run(&out, 20), 0);
    const std::vector<BlockOut> blocks = ReadBlocks(out.data(), 20);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].lines.size(), 1u);
    EXPECT_EQ(blocks[0].lines[0].Text(), u"a");
    // No output buffer: refused before anything is read or written.
    EXPECT_EQ(engine::OcrRecogContextModel(rgb.pixels(), rgb.width, rgb.height, 24, kEnglish, nullptr, kUnits, Record,
                                           nullptr),
              -1);
    EXPECT_EQ(engine::OcrRecogDocument(nullptr, kEnglish, nullptr, kUnits, nullptr, nullptr), -1);
}

TEST_F(DocumentGroups, BufferFullInTheMiddleOfALine) {
    GroupsOverLines();
    // Block header, line header, two characters of the first line: the third
    // does not fit before the closing unit.
    const int32_t size = 1 + 5 + 5 + 2 * 5 + 1 + 4;
    std::vector<int16_t> out;
    ASSERT_EQ(Run(&out, size), 0);
    const std::vector<BlockOut> blocks = ReadBlocks(out.data(), size);
    ASSERT_EQ(blocks.size(), 1u);
    ASSERT_EQ(blocks[0].lines.size(), 1u);
    EXPECT_EQ(blocks[0].lines[0].Text(), u"ab");
    EXPECT_EQ(out[1 + 10 + 10], -1);
}

TEST_F(DocumentGroups, OnlyTheFirst256GroupsAreRead) {
    const engine::DaGroupRecord g = GroupOver(page.lineBoxes[0]);
    FixedGroups().assign(300, g);
    std::vector<int16_t> out;
    ASSERT_EQ(Run(&out, kUnits, kEnglish, "Vornex"), 0);
    EXPECT_EQ(out[0], 256);
    EXPECT_EQ(std::count(ProgressLog::Get().types.begin(), ProgressLog::Get().types.end(), 2), 256);
    EXPECT_EQ(ReadBlocks(out.data(), kUnits).size(), 256u);
}

TEST_F(DocumentGroups, SmallTypeIsReadDoubledAndComesBackHalved) {
    const PackedPage bits = phrase_test::Pack(page.grey, 1);
    struct Case {
        int16_t charSize;
        const PackedPage* on;
        bool doubled;
        int16_t lineThickness = -1;  // -1: the analysis measures none
    };
    // Lines the layout measured 28 pixels thick or more are read at their
    // own size whatever the character size; thinner or unmeasured lines
    // leave the character-size rule to decide. The rule is the layout's
    // for a group it masks (an unmasked group of a grey page is read as the
    // line call reads it: AGroupReadsAsTheLineCallReadsItsRectangle), so
    // the group gets an erase mask over a corner of paper.
    FixedMasks().push_back({0, 0, 0, 0, engine::kMaskErase});
    const Case cases[] = {{46, &rgb, false},    {45, &rgb, true},    {45, &bits, false},   {45, &rgb, false, 28},
                          {45, &rgb, true, 27}, {45, &rgb, true, 0}, {46, &rgb, false, 20}};
    int plainHeight = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.charSize << " bits " << c.on->bitCount << " thickness "
                                        << c.lineThickness);
        FixedGroups().clear();
        FixedThickness().clear();
        if (c.lineThickness >= 0) FixedThickness().push_back(c.lineThickness);
        OneGroup(c.charSize);
        FixedGroups().back().maskFirst = 0;
        FixedGroups().back().maskEnd = 1;
        std::vector<int16_t> out;
        ASSERT_EQ(Run(&out, kUnits, kEnglish, nullptr, c.on), 0);
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].lines.size(), page.lineBoxes.size());
        // The fake characters are 8 columns wide in the line image, half
        // that on the page when the image was doubled.
        const Box first = blocks[0].lines[0].chars.at(0).box;
        EXPECT_EQ(first.right - first.left + 1, c.doubled ? 4 : 8);
        EXPECT_NEAR(first.left, page.lineBoxes[0].left, 3);
        EXPECT_NEAR(first.top, page.lineBoxes[0].top, 3);
        const int height = linedriver_test::FakeModule::Get().imageHeight;
        if (!c.doubled && plainHeight == 0) plainHeight = height;
        if (c.doubled) {
            EXPECT_GT(height, plainHeight * 3 / 2);
        } else {
            EXPECT_NEAR(height, plainHeight, 2);
        }
    }
}

// An unmasked group of a grey or colour page is read as the line call reads
// the same rectangle, whatever character size the layout noted: the same
// scale (the line call doubles these 40-pixel lines), the same lines and
// characters in the same places.
TEST_F(DocumentGroups, AGroupReadsAsTheLineCallReadsItsRectangle) {
    for (const int16_t charSize : {30, 60}) {
        SCOPED_TRACE(charSize);
        FixedGroups().clear();
        OneGroup(charSize);
        const engine::DaGroupRecord g = FixedGroups().front();
        std::vector<engine::CharCandidate> alone(512);
        ASSERT_EQ(
            engine::RecogRegionCandidates(rgb.width, rgb.height, 24, rgb.pixels(), {g.left, g.top, g.right, g.bottom},
                                          0, kEnglish, alone.data(), static_cast<int32_t>(alone.size())),
            0);
        const int aloneHeight = linedriver_test::FakeModule::Get().imageHeight;

        std::vector<int16_t> out;
        ASSERT_EQ(Run(&out, kUnits), 0);
        // The group is read with a few pixels of paper around its box.
        EXPECT_NEAR(linedriver_test::FakeModule::Get().imageHeight, aloneHeight, 8);
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].lines.size(), page.lineBoxes.size());
        size_t line = 0, at = 0;
        for (const engine::CharCandidate& r : alone) {
            if (static_cast<int16_t>(r.count) < 0) {
                EXPECT_EQ(at, blocks[0].lines[line].chars.size());
                if (static_cast<int16_t>(r.count) == -2) break;
                ++line;
                at = 0;
                continue;
            }
            ASSERT_LT(line, blocks[0].lines.size());
            ASSERT_LT(at, blocks[0].lines[line].chars.size());
            const CharOut& c = blocks[0].lines[line].chars[at++];
            EXPECT_EQ(c.code, r.codes[0]);
            EXPECT_NEAR(c.box.left, r.left, 1);
            EXPECT_NEAR(c.box.top, r.top, 1);
            EXPECT_NEAR(c.box.right, r.right, 1);
            EXPECT_NEAR(c.box.bottom, r.bottom, 1);
        }
        EXPECT_EQ(line + 1, page.lineBoxes.size());
    }
}

TEST_F(DocumentGroups, HalvedGroupsLeaveTheCallersRecordsAsTheyAre) {
    testkit::PageBox all = page.lineBoxes.front();
    all.bottom = page.lineBoxes.back().bottom;
    for (const testkit::PageBox& b : page.lineBoxes) all.right = std::max(all.right, b.right);
    // The group and an erase mask over nothing at twice the page's scale.
    engine::DaGroupRecord group = GroupOver(all);
    group.left = static_cast<int16_t>(group.left * 2);
    group.top = static_cast<int16_t>(group.top * 2);
    group.right = static_cast<int16_t>(group.right * 2 + 1);
    group.bottom = static_cast<int16_t>(group.bottom * 2 + 1);
    group.charSize = 120;
    group.maskFirst = 1;
    group.maskEnd = 2;
    std::vector<engine::GroupMaskRect> members = {{0, 0, 9, 9, 0}, {4, 4, 7, 7, engine::kMaskErase}};
    const std::vector<engine::GroupMaskRect> before = members;
    const engine::DaGroupRecord groupBefore = group;
    std::vector<engine::CharCandidate> list(64);
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(engine::OcrRecogGroups(rgb.width, rgb.height, 24, rgb.pixels(), 1, kEnglish, list.data(),
                                         static_cast<int32_t>(list.size()), &group, members.data(), nullptr, nullptr),
                  0);
        EXPECT_EQ(std::memcmp(members.data(), before.data(), sizeof(engine::GroupMaskRect) * members.size()), 0);
        EXPECT_EQ(std::memcmp(&group, &groupBefore, sizeof group), 0);
        // Read at the page's scale: the first character lies on the first line.
        EXPECT_NEAR(list[0].top, page.lineBoxes[0].top, 3);
    }
}

TEST_F(DocumentGroups, CancelStopsThePage) {
    struct Case {
        const char* when;
        int cancelType;
        int cancelAt;
        int32_t status;
        std::vector<size_t> linesPerBlock;
    };
    const Case cases[] = {
        {"after the analysis", 1, 1, -6, {}},
        {"at the start of the second group", 2, 2, 1, {3}},
        {"after the second group's first line", 3, 4, 1, {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        // Two groups: the first over the whole text, the second too.
        FixedGroups().clear();
        OneGroup();
        OneGroup();
        ProgressLog::Get() = ProgressLog();
        ProgressLog::Get().cancelType = c.cancelType;
        ProgressLog::Get().cancelAt = c.cancelAt;
        std::vector<int16_t> out;
        EXPECT_EQ(Run(&out, kUnits, kEnglish, "Vornex"), c.status);
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        ASSERT_EQ(blocks.size(), c.linesPerBlock.size());
        for (size_t b = 0; b < blocks.size(); ++b) EXPECT_EQ(blocks[b].lines.size(), c.linesPerBlock[b]);
    }
}

TEST_F(DocumentGroups, ProgressDependsOnTheClientTag) {
    GroupsOverLines();
    const std::vector<int> boxRecords = {1, 2, 3, 2, 3, 2, 3};
    const std::vector<int> lists = {1, 0, 0, 0};
    struct Case {
        const char* tag;
        const std::vector<int>* types;
    };
    const Case cases[] = {{"Vornex", &boxRecords},   {"VORNEX", &boxRecords}, {"tarnwell", &boxRecords},
                          {"TarnWell", &boxRecords}, {"Vornex2", &lists},     {"other", &lists},
                          {nullptr, &lists}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag != nullptr ? c.tag : "(null)");
        ProgressLog::Get() = ProgressLog();
        std::vector<int16_t> out;
        ASSERT_EQ(Run(&out, kUnits, kEnglish, c.tag), 0);
        EXPECT_EQ(ProgressLog::Get().types, *c.types);
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        if (c.types != &lists) continue;
        // Each list is the line's characters in page pixels, closed by the
        // line's mark, as they stand in the buffer.
        ASSERT_EQ(ProgressLog::Get().lists.size(), blocks.size());
        for (size_t k = 0; k < blocks.size(); ++k) {
            const std::vector<engine::CharCandidate>& list = ProgressLog::Get().lists[k];
            const LineOut& line = blocks[k].lines.at(0);
            ASSERT_EQ(list.size(), line.chars.size() + 1);
            for (size_t i = 0; i < line.chars.size(); ++i) {
                EXPECT_EQ(list[i].left, line.chars[i].box.left);
                EXPECT_EQ(list[i].bottom, line.chars[i].box.bottom);
                EXPECT_EQ(list[i].codes[0], line.chars[i].code);
            }
            EXPECT_EQ(static_cast<int16_t>(list.back().count), -1);
            EXPECT_EQ(list.back().left, line.box.left);
            EXPECT_EQ(list.back().right, line.box.right);
        }
    }
}

TEST_F(DocumentGroups, FailingGroupsAreSkippedAndAPageWithoutBlocksFails) {
    engine::DaGroupRecord outside = GroupOver(page.lineBoxes[0]);
    outside.left = outside.right = static_cast<int16_t>(rgb.width + 10);
    FixedGroups() = {outside, GroupOver(page.lineBoxes[1])};
    std::vector<int16_t> out;
    ASSERT_EQ(Run(&out, kUnits), 0);
    EXPECT_EQ(ReadBlocks(out.data(), kUnits).size(), 1u);
    FixedGroups() = {outside};
    EXPECT_EQ(Run(&out, kUnits), -4);
    EXPECT_EQ(out[0], 0);
    // A missing picture or JPEG.
    EXPECT_EQ(engine::OcrRecogDocumentJpegFile("/nonexistent/page.jpg", kEnglish, out.data(), kUnits), -1);
    EXPECT_EQ(engine::OcrRecogDocumentJpegMemory(nullptr, 10, kEnglish, out.data(), kUnits), -1);
    EXPECT_EQ(out[0], 0);
}

// ---- Small blurred type in a masked group, read by the real English module ----

// Lines of 12 px type out of focus, in one group the layout masks (an erase
// mask over a corner of paper: masked groups keep the layout's own work
// image rather than being read as the line call reads a picture). Blurred
// close letters fuse into one blot; the group is made again with its ink
// parted at the light valleys between strokes, as the line call makes the
// same lines, and reads their words as the line call does.
TEST_F(DocumentPage, SmallBlurredTypeInAMaskedGroupReadsAsTheLineCallReadsIt) {
    const std::vector<std::string> lines = {"mind the cold rain in Barcelona", "the modern barn burned in summer"};
    phrase_test::WriteEnglishWords(dir, lines);
    for (const char* face : {"DejaVuSans.ttf", "LiberationSerif-Regular.ttf"}) {
        const std::filesystem::path path = testkit::FindFont(face);
        if (path.empty()) continue;
        SCOPED_TRACE(face);
        const phrase_test::TextPage page = phrase_test::RenderPage(path, lines, 12);
        const PackedPage grey = phrase_test::Pack(phrase_test::Defocus(page.grey), 8);
        FixedGroups().clear();
        FixedMasks().assign(1, {0, 0, 0, 0, engine::kMaskErase});
        testkit::PageBox all = page.lineBoxes.front();
        all.bottom = page.lineBoxes.back().bottom;
        for (const testkit::PageBox& b : page.lineBoxes) all.right = std::max(all.right, b.right);
        FixedGroups().push_back(GroupOver(all, 12));
        FixedGroups().back().maskFirst = 0;
        FixedGroups().back().maskEnd = 1;
        const engine::DaGroupRecord& g = FixedGroups().back();
        std::vector<engine::CharCandidate> alone(1024);
        ASSERT_EQ(
            engine::RecogRegionCandidates(grey.width, grey.height, 8, grey.pixels(), {g.left, g.top, g.right, g.bottom},
                                          0, kEnglish, alone.data(), static_cast<int32_t>(alone.size())),
            0);
        std::vector<std::u16string> lineCall(1);
        for (const engine::CharCandidate& r : alone) {
            if (static_cast<int16_t>(r.count) == -2) break;
            if (static_cast<int16_t>(r.count) < 0) {
                lineCall.emplace_back();
                continue;
            }
            lineCall.back().push_back(static_cast<char16_t>(r.codes[0]));
        }
        std::vector<int16_t> out(kUnits, 0);
        {
            engine::ScopedInjection analysis{engine::SetDocumentAnalysis, &FixedAnalysis};
            ASSERT_EQ(
                engine::OcrRecogDocumentPixels(grey.pixels(), grey.width, grey.height, 8, kEnglish, out.data(), kUnits),
                0);
        }
        const std::vector<BlockOut> blocks = ReadBlocks(out.data(), kUnits);
        ASSERT_EQ(blocks.size(), 1u);
        ASSERT_EQ(blocks[0].lines.size(), lineCall.size());
        for (size_t i = 0; i < lineCall.size(); ++i) EXPECT_EQ(blocks[0].lines[i].Text(), lineCall[i]) << i;
    }
}

// ---- The group work image ----

TEST(GroupWorkImage, CutsOrBinarisesTheBoxAtTheAskedScale) {
    testkit::GreyImage grey;
    grey.width = 60;
    grey.height = 40;
    grey.pixels.assign(60 * 40, 255);
    for (int y = 10; y < 20; ++y) {
        for (int x = 10; x < 30; ++x) grey.pixels[y * 60 + x] = 0;
    }
    const PackedPage rgb = phrase_test::Pack(grey, 24);
    const PackedPage bits = phrase_test::Pack(grey, 1);
    struct Case {
        const PackedPage* page;
        std::array<int32_t, 4> box;
        int32_t askDoubled;
        int32_t status;
        int32_t doubled;
        int width, height;
    };
    const Case cases[] = {
        {&rgb, {5, 5, 34, 24}, 0, 0, 0, 30, 20},  {&rgb, {5, 5, 34, 24}, 1, 0, 1, 60, 40},
        {&bits, {5, 5, 34, 24}, 1, 0, 0, 30, 20}, {&rgb, {50, 5, 70, 24}, 0, -1, 0, 0, 0},
        {&bits, {-1, 5, 34, 24}, 0, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page->bitCount << " bits, box " << c.box[0] << ".." << c.box[2]);
        int32_t doubled = c.askDoubled;
        engine::BITMAPPTR image;
        ASSERT_EQ(engine::MakeGroupWorkImage(c.page->width, c.page->height, c.page->bitCount, c.page->pixels(),
                                             c.box.data(), &doubled, &image),
                  c.status);
        if (c.status != 0) {
            EXPECT_EQ(image.header, nullptr);
            continue;
        }
        EXPECT_EQ(doubled, c.doubled);
        EXPECT_EQ(image.header->biBitCount, 1);
        EXPECT_EQ(image.header->biWidth, c.width);
        EXPECT_EQ(image.header->biHeight, c.height);
        // The ink's top-left corner (page 10, 10) lands at box-relative
        // (5, 5), scaled: stored rows are bottom-up, a clear bit is ink.
        const int s = c.doubled ? 2 : 1;
        const size_t stride = engine::BitmapStride(c.width, 1);
        auto ink = [&](int x, int y) {
            const uint8_t* row = image.bits + stride * (c.height - 1 - y);
            return (row[x / 8] & (0x80 >> (x % 8))) == 0;
        };
        EXPECT_TRUE(ink(5 * s + 1, 5 * s + 1));
        EXPECT_FALSE(ink(2 * s, 2 * s));
        std::free(image.header);
    }
}

}  // namespace
