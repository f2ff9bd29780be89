// The word under a point and the text between two points, read end to end
// from rendered English pages: binarisation, line finding, the line choice,
// the English module and the word cutting.

#include <gtest/gtest.h>
#include <png.h>

#include <sys/wait.h>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/word_under_point.h"
#include "base/engine_status.h"
#include "image_file.h"
#include "line_fixture.h"
#include "phrase_page.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"

namespace {

using phrase_test::PackedPage;
using phrase_test::PhraseRecordOut;
using phrase_test::ReadRecords;
using phrase_test::TextPage;

constexpr uint32_t kEnglish = 5 | 0x1000;
constexpr int32_t kUnits = 2048;

std::vector<std::string> Texts(const std::vector<PhraseRecordOut>& records) {
    std::vector<std::string> texts;
    for (const PhraseRecordOut& r : records) texts.push_back(r.text);
    return texts;
}

struct PhraseCalls : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        if (!HaveEnglishLineReading()) GTEST_SKIP() << "the English module reads no lines in this build";
        engine::OcrSetResourcePath(dir.path().string().c_str());
    }
    void TearDown() override { engine::FreeRecogLanguages(); }

    TextPage Page(const std::vector<std::string>& lines, int pixelSize, int blankBelow = 0) {
        phrase_test::WriteEnglishWords(dir, lines);
        return phrase_test::RenderPage(font, lines, pixelSize, blankBelow);
    }

    // The point call; records and status.
    int32_t AtPoint(const PackedPage& page, int x, int x2, int y, int32_t doubling,
                    std::vector<PhraseRecordOut>* records, int32_t* rect = nullptr, uint32_t mask = kEnglish) {
        std::vector<uint16_t> out(kUnits, 0x5555);
        const int32_t status = engine::OcrRecogPhraseAtPoint(
            page.width, page.height, page.bitCount, page.pixels(), static_cast<int16_t>(x), static_cast<int16_t>(x2),
            static_cast<int16_t>(y), doubling, mask, out.data(), kUnits, rect);
        *records = out[0] == 0x5555 ? std::vector<PhraseRecordOut>() : ReadRecords(out.data(), kUnits);
        return status;
    }

    int32_t Between(const PackedPage& page, int x1, int y1, int x2, int y2, std::vector<PhraseRecordOut>* records) {
        std::vector<uint16_t> out(kUnits, 0x5555);
        const int32_t status = engine::OcrRecogPhraseBetweenPoints(
            page.width, page.height, page.bitCount, page.pixels(), static_cast<int16_t>(x1), static_cast<int16_t>(y1),
            static_cast<int16_t>(x2), static_cast<int16_t>(y2), 0, kEnglish, out.data(), kUnits);
        *records = out[0] == 0x5555 ? std::vector<PhraseRecordOut>() : ReadRecords(out.data(), kUnits);
        return status;
    }

    std::filesystem::path font;
    testkit::TempDir dir;
};

// Every word of a page, pointed at its centre, comes back with its ink box
// in the caller's pixels, from 1-bit and 24-bit pictures, doubled or not.
TEST_F(PhraseCalls, WordAtItsCentreWithItsBox) {
    const TextPage page = Page({"Quick brown foxes jump", "over the lazy dog"}, 36);
    struct Case {
        int bitCount;
        int32_t doubling;
    };
    for (const Case c : {Case{1, 0}, Case{1, 1}, Case{24, 0}, Case{24, 1}}) {
        const PackedPage packed = phrase_test::Pack(page.grey, c.bitCount);
        // A 1-bit picture is never doubled.
        const bool doubled = c.bitCount != 1 && c.doubling > 0;
        for (size_t line = 0; line < page.lines.size(); ++line) {
            for (const phrase_test::WordOnPage& word : page.lines[line]) {
                SCOPED_TRACE(testing::Message() << c.bitCount << " bit, doubling " << c.doubling << ", " << word.text);
                std::vector<PhraseRecordOut> records;
                int32_t rect[4] = {0, 0, 0, 0};
                const int32_t height = AtPoint(packed, word.CentreX(), 0, word.CentreY(), c.doubling, &records, rect);
                ASSERT_GT(height, 0);
                ASSERT_FALSE(records.empty());
                EXPECT_EQ(records[0].text, word.text);
                const int tolerance = doubled ? 2 : 1;
                EXPECT_NEAR(records[0].box[0], word.box.left, tolerance);
                EXPECT_NEAR(records[0].box[1], word.box.top, tolerance);
                EXPECT_NEAR(records[0].box[2], word.box.right, tolerance);
                EXPECT_NEAR(records[0].box[3], word.box.bottom, tolerance);
                for (int k = 0; k < 4; ++k) EXPECT_EQ(rect[k], records[0].box[k]);
                // The height is the line's in work-image rows.
                const int lineHeight = page.lineBoxes[line].height();
                EXPECT_NEAR(height, doubled ? 2 * lineHeight : lineHeight, doubled ? 8 : 4);
            }
        }
    }
}

// What the point picks: hyphenated words and apostrophes whole, a single
// letter joined to the next word, the strict, loose and range choices.
TEST_F(PhraseCalls, WordPicks) {
    const TextPage page = Page({"use state-of-the-art tools", "I don't know", "a cat sat", "a cat"}, 48);
    const PackedPage packed = phrase_test::Pack(page.grey, 24);
    auto word = [&](size_t line, size_t index) { return page.At(line, index); };
    struct Case {
        const char* name;
        int x, x2, y;
        int32_t status;  // > 0: a line height
        std::vector<std::string> texts;
    };
    const phrase_test::WordOnPage state = word(0, 1), dont = word(1, 1), a = word(2, 0), cat = word(2, 1),
                                  sat = word(2, 2), lone = word(3, 0), loneCat = word(3, 1);
    // The "of" of state-of-the-art lies at about a third of the word.
    const int ofX = state.box.left + (state.box.right - state.box.left) * 7 / 20;
    const int gapX = (cat.box.right + sat.box.left) / 2;
    const std::vector<Case> cases = {
        {"inside a hyphenated word", ofX, 0, state.CentreY(), 1, {"state-of-the-art", "state-of-the-art tools"}},
        {"an apostrophe before a letter", dont.CentreX(), 0, dont.CentreY(), 1, {"don't", "don't know"}},
        {"a single letter joins the next word", a.CentreX(), 0, a.CentreY(), 1, {"a cat", "a cat sat"}},
        {"a single letter and one word", lone.CentreX(), 0, lone.CentreY(), 1, {"a cat"}},
        {"a word followed by nothing", sat.CentreX(), 0, sat.CentreY(), 1, {"sat"}},
        {"strict, between two words", gapX, 0, cat.CentreY(), engine::kStatusNoResult, {}},
        {"loose, just after a word", cat.box.right + 3, -2, cat.CentreY(), 1, {"cat", "cat sat"}},
        {"range over two words", a.box.left, loneCat.box.right, lone.CentreY(), 1, {"a cat"}},
        {"range over one word", cat.box.left + 1, cat.box.right - 1, cat.CentreY(), 1, {"cat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PhraseRecordOut> records;
        const int32_t status = AtPoint(packed, c.x, c.x2, c.y, 0, &records);
        if (c.status > 0) {
            EXPECT_GT(status, 0);
        } else {
            EXPECT_EQ(status, c.status);
        }
        EXPECT_EQ(Texts(records), c.texts);
        EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English)) << "resources freed";
    }
}

// A drag over three lines gives the tail of the first, the whole middle and
// the head of the last, in either direction; a drag along one line gives
// the words between its ends.
TEST_F(PhraseCalls, TextBetweenTwoPoints) {
    const TextPage page =
        Page({"alpha beta gamma", "delta epsilon zeta", "theta iota kappa", "one two three four five six"}, 36, 400);
    const PackedPage packed = phrase_test::Pack(page.grey, 24);
    const phrase_test::WordOnPage beta = page.At(0, 1), iota = page.At(2, 1), two = page.At(3, 1), five = page.At(3, 4);
    struct Case {
        const char* name;
        int x1, y1, x2, y2;
        int32_t status;
        std::vector<std::string> texts;
    };
    const std::vector<Case> cases = {
        {"three lines",
         beta.CentreX(),
         beta.CentreY(),
         iota.CentreX(),
         iota.CentreY(),
         0,
         {"beta gamma", "delta epsilon zeta", "theta iota"}},
        {"three lines backwards",
         iota.CentreX(),
         iota.CentreY(),
         beta.CentreX(),
         beta.CentreY(),
         0,
         {"beta gamma", "delta epsilon zeta", "theta iota"}},
        {"one line", two.CentreX(), two.CentreY(), five.CentreX(), five.CentreY(), 0, {"two three four five"}},
        {"one line backwards",
         five.CentreX(),
         five.CentreY(),
         two.CentreX(),
         two.CentreY(),
         0,
         {"two three four five"}},
        {"an end far from any line",
         beta.CentreX(),
         beta.CentreY(),
         beta.CentreX(),
         packed.height - 20,
         engine::kStatusNotFound,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<PhraseRecordOut> records;
        EXPECT_EQ(Between(packed, c.x1, c.y1, c.x2, c.y2, &records), c.status);
        EXPECT_EQ(Texts(records), c.texts);
    }
}

// Arguments the calls refuse before touching the output, and a point whose
// doubled coordinates leave the range of the work image's coordinates.
TEST_F(PhraseCalls, RefusedArguments) {
    std::vector<uint16_t> out(16, 0x5555);
    std::vector<uint8_t> pixels(static_cast<size_t>(engine::BitmapStride(20000, 8)) * 200, 255);
    // Vertical text is read over the whole picture: x = 17,000 doubled is
    // 34,000, beyond the work image's coordinates (the picture is as long as
    // the calls read: 100 times as wide as tall at most).
    EXPECT_EQ(engine::OcrRecogPhraseAtPoint(20000, 200, 8, pixels.data(), 17000, 0, 4, 1, 5 | 0x2000, out.data(), 16,
                                            nullptr),
              engine::kStatusBadArgument);
    // Horizontal text is read in a window around the point, which fits: the
    // blank picture has no line there.
    EXPECT_EQ(
        engine::OcrRecogPhraseAtPoint(20000, 200, 8, pixels.data(), 17000, 0, 4, 1, kEnglish, out.data(), 16, nullptr),
        engine::kStatusNotFound);
    EXPECT_EQ(engine::OcrRecogPhraseAtPoint(20000, 200, 8, pixels.data(), 10, 0, 4, 1, kEnglish, nullptr, 16, nullptr),
              engine::kStatusBadArgument);
    EXPECT_EQ(
        engine::OcrRecogPhraseAtPoint(20000, 200, 8, pixels.data(), 10, 0, 4, 1, kEnglish, out.data(), 0, nullptr),
        engine::kStatusBadArgument);
    EXPECT_EQ(engine::OcrRecogPhraseBetweenPoints(20000, 200, 8, pixels.data(), 1, 1, 2, 2, 0, kEnglish, nullptr, 16),
              engine::kStatusBadArgument);
    EXPECT_EQ(out[0], 0x5555);
}

// A blank picture has no line at the point: -3, and the output untouched.
TEST_F(PhraseCalls, BlankPictureHasNoLine) {
    testkit::GreyImage blank;
    blank.width = 300;
    blank.height = 200;
    blank.pixels.assign(300 * 200, 255);
    for (int bitCount : {1, 24}) {
        SCOPED_TRACE(bitCount);
        const PackedPage packed = phrase_test::Pack(blank, bitCount);
        std::vector<PhraseRecordOut> records;
        EXPECT_EQ(AtPoint(packed, 150, 0, 100, 1, &records), engine::kStatusNotFound);
        EXPECT_TRUE(records.empty());
        EXPECT_EQ(Between(packed, 10, 10, 200, 150, &records), engine::kStatusNotFound);
        EXPECT_TRUE(records.empty());
    }
}

// A pick reads a long line only around the point: words at both ends and in
// the middle come back whole with their boxes, and with the word after
// them.
TEST_F(PhraseCalls, WordsAlongALongLine) {
    const TextPage page = Page({"alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo mango mike "
                                "november oscar papa quebec romeo sierra tango uniform victor whiskey"},
                               20);
    const PackedPage packed = phrase_test::Pack(page.grey, 24);
    const std::vector<phrase_test::WordOnPage>& words = page.lines[0];
    ASSERT_GT(words.back().box.right - words.front().box.left, 30 * page.lineBoxes[0].height());
    for (size_t i : {size_t{0}, size_t{1}, words.size() / 2, words.size() - 2, words.size() - 1}) {
        const phrase_test::WordOnPage& word = words[i];
        SCOPED_TRACE(word.text);
        std::vector<PhraseRecordOut> records;
        ASSERT_GT(AtPoint(packed, word.CentreX(), 0, word.CentreY(), 0, &records), 0);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records[0].text, word.text);
        EXPECT_NEAR(records[0].box[0], word.box.left, 1);
        EXPECT_NEAR(records[0].box[2], word.box.right, 1);
        if (i + 1 < words.size()) {
            ASSERT_EQ(records.size(), 2u);
            EXPECT_EQ(records[1].text, word.text + " " + words[i + 1].text);
        }
    }
}

// A window that finds no line doubles its height up to 385 rows: a word in
// type several times the first window's height is still found, pointed at
// near its top.
TEST_F(PhraseCalls, WindowGrowsToLargeType) {
    const TextPage page = Page({"Big"}, 120);
    const PackedPage packed = phrase_test::Pack(page.grey, 24);
    const phrase_test::WordOnPage& big = page.At(0, 0);
    std::vector<PhraseRecordOut> records;
    EXPECT_GT(AtPoint(packed, big.CentreX(), 0, big.box.top + 8, 0, &records), 0);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].text, "Big");
}

// The probe reads pages of thin lines doubled, of thick lines at their own
// size, and very large pictures doubled without a look.
TEST_F(PhraseCalls, ProbeScale) {
    struct Case {
        int pixelSize;
        int32_t expected;
    };
    for (const Case c : {Case{20, 1}, Case{52, 0}}) {
        const TextPage page = Page({"Quick brown foxes", "jump over the", "lazy old dog"}, c.pixelSize);
        const PackedPage packed = phrase_test::Pack(page.grey, 24);
        for (bool retry : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.pixelSize << " px, retry " << retry);
            engine::BITMAPPTR image{};
            uint8_t* tree = nullptr;
            const engine::BinClipRect all{0, 0, packed.width - 1, packed.height - 1};
            const int32_t r = retry ? engine::ProbeLineScale(packed.width, packed.height, 24, packed.pixels(), all,
                                                             kEnglish, &image, &tree)
                                    : engine::ProbeLineScaleNoRetry(packed.width, packed.height, 24, packed.pixels(),
                                                                    all, kEnglish, &image, &tree);
            EXPECT_EQ(r, c.expected);
            if (r == 0) {
                ASSERT_NE(tree, nullptr);
                std::free(tree);
                std::free(image.header);
            }
        }
    }
    std::vector<uint8_t> large(static_cast<size_t>(engine::BitmapStride(2000, 8)) * 3000, 255);
    engine::BITMAPPTR image{};
    uint8_t* tree = nullptr;
    EXPECT_EQ(engine::ProbeLineScaleNoRetry(2000, 3000, 8, large.data(), {0, 0, 1999, 2999}, kEnglish, &image, &tree),
              2);
    EXPECT_EQ(tree, nullptr);
}

}  // namespace

namespace {

// A word's extent on a line with word spaces: a mark between two letters
// with no space record between belongs to the word (a hyphen set wide, or a
// letter read as a mark), and so does one between two digits ("10-16");
// marks around the word, and between a digit and a letter, do not. On a
// line without spaces a hyphen still has to be close compared with the gaps
// beside it.
TEST(CollectWordAt, WordSpacesBoundTheWord) {
    struct Case {
        const char* text;
        int markGap;     // gap on both sides of the mark (letters are 1 apart)
        int maximumGap;  // the line's word gap; 7,999 without spaces
        const char* expected;
    };
    const Case cases[] = {
        {"dpkg-source", 6, 8, "dpkg-source"},
        {"dpkg-source", 6, 7999, "dpkg"},
        {"apt-get", 10, 8, "apt-get"},
        {"5.Handling", 3, 8, "5"},
        {"10-16", 3, 8, "10-16"},
        {"5.8.1", 3, 8, "5.8.1"},
        {"10-16", 3, 7999, "10"},
        {"s(rength", 3, 8, "s(rength"},
        {"(see", 3, 8, "see"},
        {"end.", 3, 8, "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " gap " << c.markGap << " limit " << c.maximumGap);
        std::vector<engine::CharCandidate> list;
        int x = 0;
        const std::string text = c.text;
        for (size_t i = 0; i < text.size(); ++i) {
            const bool mark = !std::isalnum(static_cast<unsigned char>(text[i]));
            const bool afterMark = i > 0 && !std::isalnum(static_cast<unsigned char>(text[i - 1]));
            x += i == 0 ? 0 : (mark || afterMark ? c.markGap : 1);
            engine::CharCandidate r{};
            r.left = x, r.right = x + (mark ? 3 : 9), r.top = 10, r.bottom = 30, r.count = 1;
            r.codes[0] = static_cast<uint16_t>(text[i]);
            list.push_back(r);
            x = r.right;
        }
        engine::CharCandidate end{};
        end.left = -1;
        list.push_back(end);
        engine::CollectedWord word{};
        engine::CollectWordAt(40, 5, c.maximumGap, list.data(), 0, &word);
        std::string got;
        for (int i = 0; word.text[i] != 0; ++i) got.push_back(static_cast<char>(word.text[i]));
        EXPECT_EQ(got, c.expected);
    }
}

// `ocrtool word` prints the word at a point and its box. Its image loader
// reads the BMP file and the PNG files (what screenshot tools write) of the
// same page, in the layouts a PNG file may have (grey, colour, colour with
// the paper transparent, a palette), as the page's own grey levels; the
// tool itself, a process each run, is run on one of them.
TEST_F(PhraseCalls, OcrtoolPrintsTheWordAtAPoint) {
    const TextPage page = Page({"Quick brown foxes jump"}, 28);
    testkit::WriteBmp(dir.path() / "page.bmp", page.grey);
    struct PngLayout {
        const char* file;
        png_uint_32 format;
        int channels;
    };
    const PngLayout layouts[] = {
        {"grey.png", PNG_FORMAT_GRAY, 1},
        {"page.png", PNG_FORMAT_RGBA, 4},
        {"clear.png", PNG_FORMAT_RGBA, 4},  // black ink, its cover in alpha
        {"palette.png", PNG_FORMAT_RGB_COLORMAP, 3},
    };
    for (const PngLayout& layout : layouts) {
        const bool clear = std::string(layout.file) == "clear.png";
        std::vector<uint8_t> samples;
        for (const uint8_t v : page.grey.pixels) {
            if (clear) {
                samples.insert(samples.end(), {0, 0, 0, static_cast<uint8_t>(255 - v)});
            } else if (layout.channels == 1) {
                samples.push_back(v);
            } else {
                samples.insert(samples.end(), {v, v, v});
                if (layout.channels == 4) samples.push_back(255);
            }
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(page.grey.width);
        image.height = static_cast<png_uint_32>(page.grey.height);
        image.format = layout.format & ~PNG_FORMAT_FLAG_COLORMAP;
        if ((layout.format & PNG_FORMAT_FLAG_COLORMAP) != 0) {
            // A palette of the grey levels the page uses.
            std::vector<uint8_t> colours, indexes;
            for (size_t i = 0; i < samples.size(); i += 3) {
                size_t at = 0;
                while (at < colours.size() && colours[at] != samples[i]) at += 3;
                if (at == colours.size()) colours.insert(colours.end(), {samples[i], samples[i], samples[i]});
                indexes.push_back(static_cast<uint8_t>(at / 3));
            }
            ASSERT_LE(colours.size(), 256u * 3);
            image.format = layout.format;
            image.colormap_entries = static_cast<png_uint_32>(colours.size() / 3);
            ASSERT_NE(png_image_write_to_file(&image, (dir.path() / layout.file).c_str(), 0, indexes.data(), 0,
                                              colours.data()),
                      0);
            continue;
        }
        ASSERT_NE(png_image_write_to_file(&image, (dir.path() / layout.file).c_str(), 0, samples.data(), 0, nullptr), 0)
            << layout.file;
    }
    {
        std::ofstream damaged(dir.path() / "damaged.png", std::ios::binary);
        damaged << "\x89PNG\r\n\x1a\n" << std::string(40, 'x');
    }
    const phrase_test::WordOnPage& brown = page.At(0, 1);
    const std::filesystem::path out = dir.path() / "out.txt";
    auto run = [&](const char* file, int x, int y) {
        const std::string command = std::string(OCRTOOL_PATH) + " word '" + (dir.path() / file).string() + "' " +
                                    std::to_string(x) + " " + std::to_string(y) + " --lang 5 --resources '" +
                                    dir.path().string() + "' > '" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        std::ifstream in(out);
        std::string line;
        std::getline(in, line);
        return std::make_pair(WEXITSTATUS(status), line);
    };
    for (const char* file : {"page.bmp", "grey.png", "page.png", "clear.png", "palette.png"}) {
        SCOPED_TRACE(file);
        engine::PictureBlock block;
        std::string error;
        ASSERT_TRUE(ocrtool::LoadGreyImage8((dir.path() / file).string(), &block, &error)) << error;
        const engine::tagBITMAPINFOHEADER* header = engine::BitmapHeaderInBlock(block.data());
        ASSERT_EQ(header->biWidth, page.grey.width);
        ASSERT_EQ(header->biHeight, page.grey.height);
        ASSERT_EQ(header->biBitCount, 8);
        const size_t stride = engine::BitmapStride(page.grey.width, 8);
        int worst = 0;  // the transparent paper is composed over white, rounded
        for (int y = 0; y < page.grey.height; ++y) {
            const uint8_t* row = block.data() + engine::kBitmapHeaderSize + stride * (page.grey.height - 1 - y);
            for (int x = 0; x < page.grey.width; ++x) worst = std::max(worst, std::abs(row[x] - page.grey.at(x, y)));
        }
        EXPECT_LE(worst, 1);
    }
    {
        // The colour file, as a screenshot tool writes it.
        const auto [status, line] = run("page.png", brown.CentreX(), brown.CentreY());
        EXPECT_EQ(status, 0);
        EXPECT_EQ(line.substr(0, line.find('\t')), "brown");
        int left = 0, top = 0, right = 0, bottom = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + line.find('\t') + 1, "%d %d %d %d", &left, &top, &right, &bottom), 4);
        EXPECT_NEAR(left, brown.box.left, 2);
        EXPECT_NEAR(bottom, brown.box.bottom, 2);
        // Paper far from the line: nothing found, status 1, and said so.
        const auto [none, message] = run("page.png", 2, page.grey.height - 2);
        EXPECT_EQ(none, 1);
        EXPECT_NE(message.find("no word at"), std::string::npos) << message;
    }
    // A file with a PNG signature and nothing readable after it is refused.
    const auto [status, line] = run("damaged.png", 1, 1);
    EXPECT_EQ(status, 2);
    EXPECT_NE(line.find("PNG"), std::string::npos) << line;

    // The word pick decodes a PNG file's rows as far as it is asked to: the
    // rows it made ready are those of the whole file; a file cut short
    // before the rows a pick needs is refused, not read from rows it never
    // decoded.
    engine::PictureBlock whole;
    std::string error;
    ASSERT_TRUE(ocrtool::LoadGreyImage8((dir.path() / "page.png").string(), &whole, &error)) << error;
    ocrtool::GreyPictureRows rows;
    ASSERT_TRUE(rows.Open((dir.path() / "page.png").string(), &error)) << error;
    const int half = page.grey.height / 2;
    ASSERT_TRUE(rows.RowsReady(half));
    ASSERT_TRUE(rows.RowsReady(3));
    const size_t stride = engine::BitmapStride(page.grey.width, 8);
    for (int y = 0; y <= half; ++y) {
        const size_t at = engine::kBitmapHeaderSize + stride * (page.grey.height - 1 - y);
        ASSERT_TRUE(std::equal(rows.block() + at, rows.block() + at + page.grey.width, whole.data() + at)) << y;
    }
    {
        std::ifstream full(dir.path() / "page.png", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(full)), std::istreambuf_iterator<char>());
        std::ofstream cut(dir.path() / "cut.png", std::ios::binary);
        cut << bytes.substr(0, bytes.size() / 3);
    }
    ocrtool::GreyPictureRows cut;
    ASSERT_TRUE(cut.Open((dir.path() / "cut.png").string(), &error)) << error;
    EXPECT_FALSE(cut.RowsReady(page.grey.height - 1));
    EXPECT_NE(cut.error().find("PNG"), std::string::npos) << cut.error();

    // The point call asks for the rows of its window, the point's among
    // them, before it reads them, and fails when they cannot be had (the
    // word picks above read through the supply of `ocrtool word`).
    int32_t asked = -1;
    engine::PictureRows refusing;
    refusing.context = &asked;
    refusing.ready = [](void* context, int32_t lastRow) {
        *static_cast<int32_t*>(context) = lastRow;
        return false;
    };
    std::vector<uint16_t> result(4096);
    EXPECT_EQ(engine::RecogPhraseAtPointAutoScale(
                  page.grey.width, page.grey.height, 8, whole.data() + engine::kBitmapHeaderSize,
                  static_cast<int16_t>(brown.CentreX()), 0, static_cast<int16_t>(brown.CentreY()), 0, kEnglish,
                  result.data(), static_cast<int32_t>(result.size()), nullptr, &refusing),
              engine::kStatusFailed);
    EXPECT_GE(asked, brown.CentreY());
}

// A colour PNG file's pixels come out as the grey of their own red, green
// and blue (weights 5, 9 and 2 sixteenths), with or without alpha, whatever
// the order the decoder hands the samples over in.
TEST(OcrtoolPng, ColourPixelsKeepTheWeightsOfTheirChannels) {
    testkit::TempDir dir;
    const uint8_t colours[][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {200, 120, 40}};
    const struct {
        const char* file;
        png_uint_32 format;
        int channels;
    } layouts[] = {{"rgb.png", PNG_FORMAT_RGB, 3}, {"rgba.png", PNG_FORMAT_RGBA, 4}};
    for (const auto& layout : layouts) {
        SCOPED_TRACE(layout.file);
        std::vector<uint8_t> samples;
        for (const auto& c : colours) {
            samples.insert(samples.end(), {c[0], c[1], c[2]});
            if (layout.channels == 4) samples.push_back(255);
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = static_cast<png_uint_32>(std::size(colours));
        image.height = 1;
        image.format = layout.format;
        const std::string path = (dir.path() / layout.file).string();
        ASSERT_NE(png_image_write_to_file(&image, path.c_str(), 0, samples.data(), 0, nullptr), 0);
        engine::PictureBlock block;
        std::string error;
        ASSERT_TRUE(ocrtool::LoadGreyImage8(path, &block, &error)) << error;
        const uint8_t* row = block.data() + engine::kBitmapHeaderSize;
        for (size_t i = 0; i < std::size(colours); ++i) {
            EXPECT_EQ(row[i], engine::GreyOfBgr(colours[i][2], colours[i][1], colours[i][0])) << i;
        }
    }
}

}  // namespace
