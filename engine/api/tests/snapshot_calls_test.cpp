// Snapshot and pen-camera pictures: bands and rectangles cut out of a turned
// picture, read upright, and the answers moved back into the upright
// picture; rendered English pages turned by every right angle and saved as
// BMP and JPEG files.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/language_resources.h"
#include "api/line/phrase_records.h"
#include "api/snapshot_calls.h"
#include "base/jpeg_io.h"
#include "base/rotate_image.h"
#include "phrase_page.h"
#include "testkit/bmp_writer.h"
#include "testkit/packed_dib.h"
#include "testkit/temp_dir.h"

namespace {

using engine::CharCandidate;
using phrase_test::PhraseRecordOut;

// Checks that pictures stored at any right angle are read as if upright, with points taken and
// boxes returned in upright coordinates. The geometry test compares cut and turned pixels
// directly. The page tests render three known lines, store them turned as BMP or JPEG, and compare
// the words and boxes read with the page's own layout. They share the engine's resource path and
// its held picture, so the fixture sets up the first and releases the second around each test. Pen
// frames, failure codes, the command-line tool and the conversion of grey rows are covered as
// well.
constexpr uint32_t kEnglish = 5 | 0x1000;
// The kinds are the values 2 and 1 placed at bit 20 of the language word. They overlap neither the
// language bits nor kVertical nor the 0x400000 turn flag used further down, so all of these can be
// combined with OR.
constexpr uint32_t kSnapshotKind = 2u << 20;
constexpr uint32_t kPenKind = 1u << 20;
constexpr uint32_t kVertical = 0x2000;
constexpr int kAngles[] = {0, 90, 180, 270};

// The picture turned clockwise by 0, 90, 180 or 270 degrees.
testkit::GreyImage TurnClockwise(const testkit::GreyImage& image, int angle) {
    testkit::GreyImage out;
    const bool across = angle == 90 || angle == 270;
    out.width = across ? image.height : image.width;
    out.height = across ? image.width : image.height;
    out.pixels.resize(image.pixels.size());
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            int sx = x, sy = y;
            if (angle == 90) {
                sx = y, sy = image.height - 1 - x;
            } else if (angle == 180) {
                sx = image.width - 1 - x, sy = image.height - 1 - y;
            } else if (angle == 270) {
                sx = image.width - 1 - y, sy = x;
            }
            out.pixels[static_cast<size_t>(y) * out.width + x] = image.at(sx, sy);
        }
    }
    return out;
}

// The stored picture whose upright form (turned by `angle`) is `upright`.
testkit::GreyImage Stored(const testkit::GreyImage& upright, int angle) {
    // Turning by the rest of the full circle undoes the later turn: an angle of 90 stores the page
    // turned by 270, and 90 + 270 = 360. The remainder keeps 0 at 0.
    return TurnClockwise(upright, (360 - angle) % 360);
}

// An 8-bit picture with its engine record.
struct Picture {
    std::vector<uint8_t> block;
    // Built over the memory of block, which must therefore stay alive and unresized while the
    // record is in use. Nothing is freed through it, unlike the image of a Cut.
    engine::BITMAPPTR record;
    explicit Picture(const testkit::GreyImage& grey) : block(testkit::PackedDib(grey, 8)) {
        record = engine::BitmapRecordInBlock(block.data(), engine::BitmapColours(8));
    }
};

// The grey value at (x, y) (rows from the top) of an 8-bit record.
uint8_t GreyAt(const engine::BITMAPPTR& image, int x, int y) {
    const int h = image.header->biHeight;
    return image
        .bits[engine::BitmapStride(image.header->biWidth, 8) * static_cast<size_t>(h - 1 - y) + static_cast<size_t>(x)];
}

// A crop box cut out and turned by `angle`.
struct Cut {
    engine::BITMAPPTR image{};
    // Crops in stored coordinates first and turns the piece afterwards, the order in which the
    // boxes under test are meant to be used. The crop is only an intermediate and is freed here,
    // while the turned image belongs to the object.
    Cut(const engine::BITMAPPTR& picture, engine::BoxRect box, int angle) {
        engine::BITMAPPTR cut{};
        EXPECT_EQ(engine::BitmapCropBox(&picture, &cut, box, 0, 1), 1);
        EXPECT_EQ(engine::BitmapRotateOrtho(&cut, &image, angle), 1);
        std::free(cut.header);
    }
    // Frees the image this object owns, so a Cut must not be copied: two copies would free the
    // same block. The tests pass it by reference for this reason.
    ~Cut() { std::free(image.header); }
    int Width() const { return image.header->biWidth; }
    int Height() const { return image.header->biHeight; }
};

// Every cut, turned upright, is the part of the upright picture the caller
// named, and the cut's origin and the band's points lead back to it.
TEST(SnapshotGeometry, CutsAreTheUprightPartsAsked) {
    testkit::GreyImage upright;
    upright.width = 150;
    upright.height = 90;
    for (int y = 0; y < upright.height; ++y) {
        // Neighbouring pixels differ by 7 across and 13 down, modulo 251, so a cut that is one
        // column or row off shows up as a mismatch. The values stay at or below 250 and fit a
        // byte.
        for (int x = 0; x < upright.width; ++x) upright.pixels.push_back(static_cast<uint8_t>((x * 7 + y * 13) % 251));
    }
    // The part (left, top, right, bottom) of the upright picture the cut must be.
    auto expectPart = [&](const Cut& cut, int l, int t, int r, int b) {
        ASSERT_EQ(cut.Width(), r - l + 1);
        ASSERT_EQ(cut.Height(), b - t + 1);
        for (int y = 0; y < cut.Height(); ++y) {
            for (int x = 0; x < cut.Width(); ++x) {
                ASSERT_EQ(GreyAt(cut.image, x, y), upright.at(l + x, t + y)) << x << "," << y;
            }
        }
    };
    for (int angle : kAngles) {
        SCOPED_TRACE(angle);
        const Picture picture(Stored(upright, angle));
        // The size as stored, so for 90 and 270 degrees it is 90 x 150, while the points and
        // rectangles passed along with it stay in the 150 x 90 upright picture.
        const int W = picture.record.header->biWidth, H = picture.record.header->biHeight;
        const auto a = static_cast<int16_t>(angle);
        int32_t dx = 0, dy = 0;

        const engine::BoxRect rect = engine::SnapshotRectToBox(W, H, a, 20, 10, 99, 69);
        expectPart(Cut(picture.record, rect, angle), 20, 10, 99, 69);
        engine::SnapshotCutOrigin(W, H, a, rect, &dx, &dy);
        EXPECT_EQ(dx, 20);
        EXPECT_EQ(dy, 10);
        // A rectangle reaching past the picture is clamped to it.
        const engine::BoxRect past = engine::SnapshotRectToBox(W, H, a, -10, 40, 400, 300);
        expectPart(Cut(picture.record, past, angle), 0, 40, 149, 89);

        // Horizontal text: a third of the rows (30) around y = 50, 15 on
        // either side.
        engine::SnapshotBand band = engine::SnapshotBandAroundPoint(W, H, a, 70, 50, kEnglish);
        expectPart(Cut(picture.record, band.box, angle), 0, 35, 149, 65);
        EXPECT_EQ(band.x1, 70);
        EXPECT_EQ(band.y1, 15);
        // Vertical text: a third of the columns (50) around x = 140, the
        // last 50 columns.
        band = engine::SnapshotBandAroundPoint(W, H, a, 140, 50, kEnglish | kVertical);
        expectPart(Cut(picture.record, band.box, angle), 100, 0, 149, 89);
        engine::SnapshotCutOrigin(W, H, a, band.box, &dx, &dy);
        EXPECT_EQ(dx + band.x1, 140);
        EXPECT_EQ(dy + band.y1, 50);

        // A drag from (30, 20) to (120, 60) takes its rows with half a band
        // (15) above and below.
        band = engine::SegmentBand(W, H, a, 120, 60, 30, 20, kEnglish);
        expectPart(Cut(picture.record, band.box, angle), 0, 5, 149, 75);
        EXPECT_EQ(band.y1, 55);
        EXPECT_EQ(band.y2, 15);
    }
}

struct SnapshotPages : ::testing::Test {
    void SetUp() override {
        font = testkit::FindFont("DejaVuSans.ttf");
        if (font.empty()) GTEST_SKIP() << "fonts-dejavu-core missing";
        const engine::LanguageModuleOps* ops = engine::InstalledLanguageModule(engine::LanguageFamily::English);
        if (ops == nullptr || ops->recognizeLine == nullptr) GTEST_SKIP() << "the English module reads no lines";
        // The words of the page go into the directory that the resource path names next, so the
        // engine finds a word list that covers the text it is about to read.
        phrase_test::WriteEnglishWords(dir, kLines);
        engine::OcrSetResourcePath(dir.path().string().c_str());
        page = phrase_test::RenderPage(font, kLines, 32);
    }
    // Runs after a skipped SetUp too, so both releases have to work when nothing was loaded. It
    // also runs before the members are destroyed, so the engine lets go of its languages while dir
    // still exists.
    void TearDown() override {
        engine::ReleaseHeldSnapshot();
        engine::FreeRecogLanguages();
    }

    // The stored picture of the page for `angle`, as a BMP or JPEG file.
    std::string Save(const testkit::GreyImage& grey, int angle, const std::string& name, bool jpeg) {
        const testkit::GreyImage stored = Stored(grey, angle);
        const std::string path = dir.file(name).string();
        if (jpeg) {
            Picture picture(stored);
            EXPECT_EQ(engine::JpegWriteFile(&picture.record, path.c_str()), 1);
        } else {
            testkit::WriteBmp(path, stored);
        }
        return path;
    }

    // The lines of a candidate list as text and boxes.
    static std::vector<PhraseRecordOut> Lines(const std::vector<CharCandidate>& list) {
        std::vector<PhraseRecordOut> lines;
        PhraseRecordOut line{};
        for (const CharCandidate& c : list) {
            if (c.count == engine::kCandidateLineEnd || c.count == engine::kCandidateListEnd) {
                line.box[0] = c.left, line.box[1] = c.top, line.box[2] = c.right, line.box[3] = c.bottom;
                lines.push_back(line);
                line = PhraseRecordOut{};
                if (c.count == engine::kCandidateListEnd) break;
                continue;
            }
            line.text.push_back(static_cast<char>(c.codes[0]));
        }
        return lines;
    }

    static void ExpectBox(const int box[4], const testkit::PageBox& truth, int tolerance) {
        EXPECT_NEAR(box[0], truth.left, tolerance);
        EXPECT_NEAR(box[1], truth.top, tolerance);
        EXPECT_NEAR(box[2], truth.right, tolerance);
        EXPECT_NEAR(box[3], truth.bottom, tolerance);
    }

    const std::vector<std::string> kLines = {"Quick brown foxes jump", "over lazy dogs and", "then rest quietly"};
    std::filesystem::path font;
    testkit::TempDir dir;
    phrase_test::TextPage page;
};

TEST_F(SnapshotPages, TurnedPagesReadUprightFromBmpAndJpeg) {
    // Line and word are counted from 0: the second word of "over lazy dogs and".
    const phrase_test::WordOnPage& lazy = page.At(1, 1);
    for (bool jpeg : {false, true}) {
        for (int angle : kAngles) {
            SCOPED_TRACE(testing::Message() << (jpeg ? "JPEG " : "BMP ") << angle);
            // JPEG is lossy and blurs the edges of letters, so its boxes may be a pixel further
            // off than those from the exact BMP copy.
            const int tolerance = jpeg ? 2 : 1;
            const auto a = static_cast<int16_t>(angle);
            const std::string path = Save(page.grey, angle, jpeg ? "page.jpg" : "page.bmp", jpeg);

            // Every line as a candidate list, the whole picture.
            std::vector<CharCandidate> list(1024);
            // Four times -1 in place of a rectangle reads the whole picture, and the answer 0
            // means success. The phrase calls below differ: they return a height above 0.
            ASSERT_EQ(engine::OcrRecogSnapshotFile(path.c_str(), a, -1, -1, -1, -1, 0, kEnglish, list.data(), 1024), 0);
            const std::vector<PhraseRecordOut> lines = Lines(list);
            ASSERT_EQ(lines.size(), kLines.size());
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_EQ(lines[i].text, kLines[i]);
                ExpectBox(lines[i].box, page.lineBoxes[i], tolerance);
            }

            // The word under a point.
            std::vector<uint16_t> out(1530, 0x5555);
            int32_t wordBox[4] = {0, 0, 0, 0};
            // The point is the centre of the word on the upright page for each angle, and both the
            // record's box and wordBox must come back in those same coordinates.
            EXPECT_GT(engine::OcrRecogSnapshotPhraseFile(path.c_str(), a, static_cast<int16_t>(lazy.CentreX()),
                                                         static_cast<int16_t>(lazy.CentreY()), -2, 0,
                                                         kEnglish | kSnapshotKind, out.data(), 1530, wordBox),
                      0);
            const std::vector<PhraseRecordOut> word = phrase_test::ReadRecords(out.data(), 1530);
            ASSERT_FALSE(word.empty());
            EXPECT_EQ(word[0].text, "lazy");
            ExpectBox(word[0].box, lazy.box, tolerance);
            ExpectBox(wordBox, lazy.box, tolerance);

            // A drag from the second word of the first line to the first
            // word of the last.
            const phrase_test::WordOnPage &from = page.At(0, 1), &to = page.At(2, 0);
            // Loading replaces the picture held from the previous round, so the pointer from
            // HeldSnapshot must be fetched again after each load.
            ASSERT_EQ(engine::LoadHeldSnapshotFile(path.c_str()), 1);
            out.assign(1530, 0x5555);
            ASSERT_GE(
                engine::OcrRecogSnapshotSpan(engine::HeldSnapshot(), a, static_cast<int16_t>(from.CentreX()),
                                             static_cast<int16_t>(from.CentreY()), static_cast<int16_t>(to.CentreX()),
                                             static_cast<int16_t>(to.CentreY()), kEnglish, out.data(), 1530),
                0);
            const std::vector<PhraseRecordOut> span = phrase_test::ReadRecords(out.data(), 1530);
            // A drag takes the first line from its word to the end, the lines between in full, and
            // the last line up to its word. That gives three records here, "then" being the last.
            ASSERT_EQ(span.size(), 3u);
            EXPECT_EQ(span[0].text, "brown foxes jump");
            EXPECT_EQ(span[1].text, kLines[1]);
            EXPECT_EQ(span[2].text, "then");
            ExpectBox(span[1].box, page.lineBoxes[1], tolerance);
        }
    }
}

TEST_F(SnapshotPages, PenFrameOverABaseStroke) {
    // A 1280 x 720 camera frame: a line of text over a flat 250 x 40 stroke
    // in the lower middle, and specks.
    testkit::GreyImage frame;
    frame.width = 1280;
    frame.height = 720;
    frame.pixels.assign(1280 * 720, 255);
    const testkit::GreyImage& text = page.grey;
    // The offset of the page within the frame. It is added to each point passed in and to each box
    // expected back.
    const int x0 = 400, y0 = 420;  // where the page goes
    for (int y = 0; y < text.height; ++y) {
        for (int x = 0; x < text.width; ++x) frame.pixels[static_cast<size_t>(y0 + y) * 1280 + x0 + x] = text.at(x, y);
    }
    auto fill = [&](int left, int top, int width, int height) {
        for (int y = top; y < top + height; ++y) {
            for (int x = left; x < left + width; ++x) frame.pixels[static_cast<size_t>(y) * 1280 + x] = 0;
        }
    };
    const int strokeTop = y0 + page.lineBoxes[2].bottom + 12;
    // Columns 515 to 764 put the middle of the stroke at 515 + 125 = 640, half the frame's width,
    // and it begins 12 rows below the last line of text. The two specks are 2 x 2 pixels, far
    // smaller than the stroke, and must not disturb the reading.
    fill(515, strokeTop, 250, 40);
    fill(200, strokeTop + 50, 2, 2);
    fill(1100, strokeTop + 10, 2, 2);
    // The pen points under the last line.
    const phrase_test::WordOnPage& rest = page.At(2, 1);
    const Picture picture(frame);
    std::vector<uint16_t> out(1530, 0x5555);
    int32_t wordBox[4] = {0, 0, 0, 0};
    EXPECT_GT(engine::OcrRecogSnapshotPhrase(&picture.record, 0, static_cast<int16_t>(x0 + rest.CentreX()),
                                             static_cast<int16_t>(y0 + rest.CentreY()), -2, kEnglish | kPenKind,
                                             out.data(), 1530, wordBox),
              0);
    const std::vector<PhraseRecordOut> word = phrase_test::ReadRecords(out.data(), 1530);
    ASSERT_FALSE(word.empty());
    EXPECT_EQ(word[0].text, "rest");
    EXPECT_NEAR(wordBox[0], x0 + rest.box.left, 1);
    EXPECT_NEAR(wordBox[1], y0 + rest.box.top, 1);
}

// The pen frame holds the text turned a quarter: the point is given, and
// the boxes come back, in the frame's own coordinates.
TEST_F(SnapshotPages, PenFrameWithVerticalText) {
    // The pen points at "rest" in the frame. Which line the pen rule picks
    // along the point's column, and how well the word reads, are the line
    // choice's and the recogniser's business; the record must come back
    // with the box of a word of the page, carried into the frame.
    const phrase_test::WordOnPage& rest = page.At(2, 1);
    const int pw = page.grey.width, ph = page.grey.height;
    struct Case {
        const char* reason;
        uint32_t turn;   // 0x400000 or 0
        int frameAngle;  // the page turned clockwise into the frame
        int fx, fy;      // the centre of "rest" in the frame
        std::function<testkit::PageBox(const testkit::PageBox&)> inFrame;
    };
    // The expected places follow from the turn: at 270 degrees page (x, y) goes to (y, pw - 1 -
    // x), at 90 degrees to (ph - 1 - y, x). Along the reversed axis the far edge becomes the near
    // one, so a box's top is made from its right edge in the first case and its left from its
    // bottom edge in the second.
    const Case cases[] = {
        {"read turned clockwise", 0x400000, 270, rest.CentreY(), pw - 1 - rest.CentreX(),
         [&](const testkit::PageBox& b) {
             return testkit::PageBox{b.top, pw - 1 - b.right, b.bottom, pw - 1 - b.left};
         }},
        {"read turned counter-clockwise", 0, 90, ph - 1 - rest.CentreY(), rest.CentreX(),
         [&](const testkit::PageBox& b) {
             return testkit::PageBox{ph - 1 - b.bottom, b.left, ph - 1 - b.top, b.right};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const Picture picture(TurnClockwise(page.grey, c.frameAngle));
        std::vector<uint16_t> out(1530, 0x5555);
        int32_t wordBox[4] = {0, 0, 0, 0};
        EXPECT_GT(
            engine::OcrRecogSnapshotPhrase(&picture.record, 0, static_cast<int16_t>(c.fx), static_cast<int16_t>(c.fy),
                                           -2, 5 | kPenKind | kVertical | c.turn, out.data(), 1530, wordBox),
            0);
        const std::vector<PhraseRecordOut> word = phrase_test::ReadRecords(out.data(), 1530);
        ASSERT_FALSE(word.empty());
        // The page word whose box, carried into the frame, holds the
        // record's box (the band may cut a word at its side).
        const phrase_test::WordOnPage* found = nullptr;
        for (const auto& line : page.lines) {
            for (const phrase_test::WordOnPage& w : line) {
                const testkit::PageBox f = c.inFrame(w.box);
                // One pixel of slack is allowed on each side. The last condition demands a box
                // with some width, so an empty record cannot pass as lying inside a word.
                if (f.left - 1 <= word[0].box[0] && f.top - 1 <= word[0].box[1] && word[0].box[2] <= f.right + 1 &&
                    word[0].box[3] <= f.bottom + 1 && word[0].box[0] < word[0].box[2]) {
                    found = &w;
                }
            }
        }
        ASSERT_NE(found, nullptr) << word[0].text;
        // wordBox has to repeat the first record's box exactly, without the tolerance used against
        // the page.
        EXPECT_EQ(std::vector<int32_t>(wordBox, wordBox + 4), std::vector<int32_t>(word[0].box, word[0].box + 4));
        if (c.turn != 0) {
            // The pen below the text picks the lowest line over the point.
            EXPECT_EQ(word[0].text, "rest");
            ExpectBox(word[0].box, c.inFrame(rest.box), 1);
        }
    }
}

TEST_F(SnapshotPages, Cases) {
    const phrase_test::WordOnPage& lazy = page.At(1, 1);
    const std::string bmp = Save(page.grey, 0, "page.bmp", false);
    const std::string capitals = Save(page.grey, 90, "PAGE.JPG", true);
    const std::string jpeg = Save(page.grey, 0, "page.jpg", true);
    std::ifstream in(jpeg, std::ios::binary);
    const std::vector<uint8_t> jpegBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string png = dir.write("page.png", "\x89PNG\r\n").string();
    dir.write("broken.bmp", "BMxx");

    // The page on a larger grey frame: 1000 x 800 is read doubled, 1024 x 600
    // is not; the point call answers with the line height in work rows.
    auto framed = [&](int width, int height) {
        // The page sits in the top left corner of a white frame, so its coordinates hold in the
        // frame without an offset.
        std::vector<uint8_t> rows(static_cast<size_t>(width) * height, 255);
        for (int y = 0; y < page.grey.height; ++y) {
            for (int x = 0; x < page.grey.width; ++x) rows[static_cast<size_t>(y) * width + x] = page.grey.at(x, y);
        }
        return rows;
    };
    // The frame that is doubled has 800,000 pixels and the one that is not has 614,400, so pixel
    // count alone cannot be what decides.
    const std::vector<uint8_t> small = framed(1000, 800), large = framed(1024, 600);
    // The height of the line that holds "lazy". The grey calls must answer with about twice this
    // when the picture is doubled and about this much when it is not.
    const int lineHeight = page.lineBoxes[1].height();

    std::vector<uint16_t> out(1530);
    std::vector<CharCandidate> list(64);
    auto point = [&](int32_t (*call)(const char*, int16_t, int16_t, int16_t, uint32_t, uint16_t*, int32_t),
                     const std::string& path) {
        return call(path.c_str(), 0, static_cast<int16_t>(lazy.CentreX()), static_cast<int16_t>(lazy.CentreY()),
                    kEnglish, out.data(), 1530);
    };
    // Gives an empty string when no record was written, so a failed reading shows as a wrong word
    // instead of an access past the end.
    auto firstWord = [&] {
        const std::vector<PhraseRecordOut> r = phrase_test::ReadRecords(out.data(), 1530);
        return r.empty() ? std::string() : r[0].text;
    };
    auto greyPoint = [&](const std::vector<uint8_t>& rows, int width, int height) {
        // Passes a null word box, so these cases also show that the caller may leave that answer
        // out.
        return engine::OcrRecogSnapshotPhraseGrey(rows.data(), width, height, 0, static_cast<int16_t>(lazy.CentreX()),
                                                  static_cast<int16_t>(lazy.CentreY()), -2, 0, kEnglish, out.data(),
                                                  1530, nullptr);
    };

    struct Case {
        const char* reason;
        std::function<int32_t()> call;
        std::function<bool(int32_t)> holds;
        std::function<bool()> after;
    };
    auto is = [](int32_t want) { return [want](int32_t got) { return got == want; }; };
    auto none = [] { return true; };
    // The cases run in this order and share out, list and the held picture. The last ones build on
    // each other: nothing is held at first, a .bmp is loaded and read, JPEG bytes replace it, and
    // a PNG that fails to load empties the slot. Moving one of them changes what the next one
    // finds.
    const Case cases[] = {
        {"band of a 1,600 x 1,200 picture at y = 100: rows 0 to 399",
         [] {
             const engine::SnapshotBand b = engine::SnapshotBandAroundPoint(1600, 1200, 0, 800, 100, kEnglish);
             // Packs two edges into one number. A third of 1200 rows is 400, and centred on row
             // 100 the band would start above the picture, so it is moved to rows 0 to 399. Rows
             // are stored bottom first, which makes these 1199 - 0 = 1199 and 1199 - 399 = 800.
             return static_cast<int32_t>(b.box.top * 10000 + b.box.bottom);  // memory rows 1199 to 800
         },
         is(1199 * 10000 + 800), none},
        {"the same picture at 90: columns 0 to 399, all rows",
         [] {
             const engine::SnapshotBand b = engine::SnapshotBandAroundPoint(1600, 1200, 90, 800, 100, kEnglish);
             // At 90 degrees the upright rows are the stored columns, so the band shows in left
             // and right: 0 * 10000 + 399 = 399. The comparison counts as 1 or 0, so a box that
             // does not span all 1200 rows turns the answer into 0 and fails.
             return static_cast<int32_t>(b.box.left * 10000 + b.box.right) * (b.box.top == 1199 && b.box.bottom == 0);
         },
         is(399), none},
        {"small flag: 1,000 x 800 is read doubled", [&] { return greyPoint(small, 1000, 800); },
         [&](int32_t h) { return std::abs(h - 2 * lineHeight) <= 3; }, [&] { return firstWord() == "lazy"; }},
        {"small flag: 1,024 x 600 is read at its size", [&] { return greyPoint(large, 1024, 600); },
         [&](int32_t h) { return std::abs(h - lineHeight) <= 2; }, [&] { return firstWord() == "lazy"; }},
        {"no grey rows", [&] { return greyPoint({}, 0, 0); }, is(-1), none},
        {"a PNG path: -2 and an empty list",
         [&] { return engine::OcrRecogSnapshotFile(png.c_str(), 0, -1, -1, -1, -1, 0, kEnglish, list.data(), 64); },
         is(-2), [&] { return list[0].count == engine::kCandidateListEnd; }},
        {"a .bmp that cannot be read: -2",
         [&] {
             return engine::OcrRecogSnapshotFile(dir.file("broken.bmp").string().c_str(), 0, -1, -1, -1, -1, 0,
                                                 kEnglish, list.data(), 64);
         },
         is(-2), none},
        {"a missing JPEG: -1",
         [&] {
             return engine::OcrRecogSnapshotFile(dir.file("none.jpg").string().c_str(), 0, -1, -1, -1, -1, 0, kEnglish,
                                                 list.data(), 64);
         },
         is(-1), none},
        {"an extension in capitals is read as JPEG",
         [&] {
             return engine::OcrRecogSnapshotFile(capitals.c_str(), 90, -1, -1, -1, -1, 0, kEnglish, list.data(), 64);
         },
         is(0), [&] { return list[0].codes[0] == 'Q'; }},
        {"a JPEG file's phrase, loose pick", [&] { return point(engine::OcrRecogSnapshotPhraseJpegFile, jpeg); },
         [](int32_t h) { return h > 0; }, [&] { return firstWord() == "lazy"; }},
        {"JPEG bytes, records of a rectangle (the middle line)",
         [&] {
             // Four rows are added above and below the line, and the rectangle spans the full
             // width, so the record holds the whole line and not a single word.
             const testkit::PageBox& line = page.lineBoxes[1];
             return engine::OcrRecogSnapshotJpegMemory(
                 jpegBytes.data(), jpegBytes.size(), 0, 0, static_cast<int16_t>(line.top - 4),
                 static_cast<int16_t>(page.grey.width - 1), static_cast<int16_t>(line.bottom + 4), kEnglish, out.data(),
                 1530);
         },
         is(0), [&] { return firstWord() == "over lazy dogs and"; }},
        {"undecodable JPEG bytes: -1 and an empty list",
         [&] {
             // Begins with the JPEG start marker FF D8 and has no picture after it, so the failure
             // comes from decoding and not from a missing signature.
             static const uint8_t junk[] = {0xFF, 0xD8, 0x00};
             return engine::OcrRecogSnapshotJpegMemory(junk, sizeof junk, 0, 0, 0, 10, 10, kEnglish, out.data(), 1530);
         },
         is(-1), [&] { return out[0] == engine::kPhraseListEnd; }},
        {"no picture held: -1",
         [&] { return engine::OcrRecogHeldSnapshotPhrase(0, 10, 10, kEnglish, out.data(), 1530); }, is(-1), none},
        {"a .bmp file held", [&] { return engine::LoadHeldSnapshotFile(bmp.c_str()); }, is(1),
         [] { return engine::HeldSnapshot() != nullptr && engine::HeldSnapshotIsBmp(); }},
        {"the held picture's phrase",
         [&] {
             return engine::OcrRecogHeldSnapshotPhrase(0, static_cast<int16_t>(lazy.CentreX()),
                                                       static_cast<int16_t>(lazy.CentreY()), kEnglish, out.data(),
                                                       1530);
         },
         [](int32_t h) { return h > 0; }, [&] { return firstWord() == "lazy"; }},
        {"JPEG bytes replace the held .bmp",
         [&] { return engine::LoadHeldSnapshotJpegMemory(jpegBytes.data(), jpegBytes.size()); }, is(1),
         [] { return engine::HeldSnapshot() != nullptr && !engine::HeldSnapshotIsBmp(); }},
        {"a PNG cannot be held, and the slot is emptied", [&] { return engine::LoadHeldSnapshotFile(png.c_str()); },
         is(-1), [] { return engine::HeldSnapshot() == nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        // The call has to run before after(), which looks at the buffers and the held picture the
        // call leaves behind.
        const int32_t status = c.call();
        EXPECT_TRUE(c.holds(status)) << status;
        EXPECT_TRUE(c.after());
        // The calls that fail early count here too: whatever they return, the English module must
        // be closed again, or the next case would start from a different state.
        EXPECT_FALSE(engine::IsLanguageFamilyOpen(engine::LanguageFamily::English)) << "closed on every path";
    }
}

// ocrtool snapshot prints the lines of a turned picture with their boxes in
// the upright picture.
TEST_F(SnapshotPages, OcrtoolReadsATurnedPicture) {
    const std::string path = Save(page.grey, 270, "turned.bmp", false);
    const std::filesystem::path out = dir.file("out.txt");
    // The paths are in single quotes to keep the shell from splitting them, and 5 is the language
    // number without the flag that kEnglish adds. The output goes to a file because std::system
    // returns just the exit status.
    const std::string command = std::string(OCRTOOL_PATH) + " snapshot '" + path + "' --angle 270 --lang 5" +
                                " --resources '" + dir.path().string() + "' > '" + out.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(in, line);) printed.push_back(line);
    // Has to hold before the loop, which uses the same index for the printed lines and the
    // expected ones.
    ASSERT_EQ(printed.size(), kLines.size());
    for (size_t i = 0; i < kLines.size(); ++i) {
        const size_t tab = printed[i].find('\t');
        ASSERT_NE(tab, std::string::npos);
        EXPECT_EQ(printed[i].substr(0, tab), kLines[i]);
        PhraseRecordOut line{};
        // Each printed line is the text, a tab and the four edges. A result of 4 means that all
        // the numbers were read.
        ASSERT_EQ(std::sscanf(printed[i].c_str() + tab + 1, "%d %d %d %d", &line.box[0], &line.box[1], &line.box[2],
                              &line.box[3]),
                  4);
        ExpectBox(line.box, page.lineBoxes[i], 1);
    }
}

TEST(SnapshotGrey, RowsBecomeAnUprightPictureDarkenedBy16) {
    const uint8_t rows[] = {10, 16, 200, 255, 0, 17};  // two rows of three, top first
    engine::BITMAPPTR* picture = engine::BitmapFromGreyRows(rows, 3, 2);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->header->biBitCount, 8);
    EXPECT_EQ(picture->header->biXPelsPerMeter, 3000);
    // Each value drops by 16 and stops at 0: 200 becomes 184 and 255 becomes 239, while 10 becomes
    // 0 and does not wrap round to 250. The second row gives 239, 0 and 1, which also shows that
    // the rows were not swapped when stored bottom first.
    EXPECT_EQ(std::vector<uint8_t>({GreyAt(*picture, 0, 0), GreyAt(*picture, 1, 0), GreyAt(*picture, 2, 0)}),
              std::vector<uint8_t>({0, 0, 184}));
    EXPECT_EQ(std::vector<uint8_t>({GreyAt(*picture, 0, 1), GreyAt(*picture, 1, 1), GreyAt(*picture, 2, 1)}),
              std::vector<uint8_t>({239, 0, 1}));
    engine::BitmapFree(picture);
    EXPECT_EQ(engine::BitmapFromGreyRows(nullptr, 3, 2), nullptr);
}

}  // namespace
