// Pictures above the engine's size limit or far longer than wide are refused
// by every call with a named status before any work, and every ocrtool
// command answers at once for a tiny JPEG that declares 16000 x 16000 pixels
// and for a 20000 x 20 picture.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "api/document/document_calls.h"
#include "api/line/phrase_records.h"
#include "api/line/scan_eye_process.h"
#include "api/line/sdk_calls.h"
#include "api/mode_mask.h"
#include "api/phrase/phrase_calls.h"
#include "api/snapshot_calls.h"
#include "base/bitmap_record.h"
#include "base/engine_status.h"
#include "base/jpeg_io.h"
#include "testkit/bmp_writer.h"
#include "testkit/temp_dir.h"
#include "word_list_writer.h"

namespace {

using namespace engine;

// A picture's shape together with the exact status that each call must return for it.
struct Picture {
    int width, height, bitCount;
    int status;
};

// Every call, handed the picture as pixel rows or as a record.
std::vector<std::pair<const char*, std::function<int32_t(const Picture&, const uint8_t*)>>> Calls() {
    using Call = std::function<int32_t(const Picture&, const uint8_t*)>;
    // The buffers are static because the closures run after Calls has returned, when ordinary
    // locals would be gone.
    static uint16_t units[256];
    static CharCandidate records[64];
    static int16_t blocks[256];
    const uint32_t mask = 5 | 0x1000;
    return {
        {"page", Call([&](const Picture& p, const uint8_t* px) {
             return OcrRecogContextModel(px, p.width, p.height, p.bitCount, mask, blocks, 256, nullptr, nullptr);
         })},
        {"phrase at a point", Call([&](const Picture& p, const uint8_t* px) {
             return OcrRecogPhraseAtPoint(p.width, p.height, p.bitCount, px, 5, -1, 5, 0, mask, units, 256, nullptr);
         })},
        {"phrase at its own scale", Call([&](const Picture& p, const uint8_t* px) {
             return RecogPhraseAtPointAutoScale(p.width, p.height, p.bitCount, px, 5, -1, 5, 0, mask, units, 256,
                                                nullptr);
         })},
        {"between two points", Call([&](const Picture& p, const uint8_t* px) {
             return OcrRecogPhraseBetweenPoints(p.width, p.height, p.bitCount, px, 1, 1, 9, 9, 0, mask, units, 256);
         })},
        {"region", Call([&](const Picture& p, const uint8_t* px) {
             // The region's corners are inclusive and span the whole picture, so a refusal cannot
             // be blamed on a region that lies outside it.
             return OcrRecogPhraseImage(p.width, p.height, p.bitCount, px, {0, 0, p.width - 1, p.height - 1}, 0, mask,
                                        units, 256);
         })},
        {"region candidates", Call([&](const Picture& p, const uint8_t* px) {
             return RecogRegionCandidates(p.width, p.height, p.bitCount, px, {0, 0, p.width - 1, p.height - 1}, 0, mask,
                                          records, 64);
         })},
        {"scanner strip", Call([&](const Picture& p, const uint8_t* px) {
             return OcrRecogSinglePhrase(p.width, p.height, p.bitCount, px, mask, kFlowOrientHorizontal, 1, units, 256,
                                         nullptr, nullptr, 0);
         })},
        {"line boxes", Call([&](const Picture& p, const uint8_t* px) {
             const uint16_t boxes[] = {0, 0, 5, 5, 0xFFFF};
             return OcrExtractLineRects(p.width, p.height, p.bitCount, px, mask, kFlowOrientHorizontal, 1, boxes, units,
                                        256);
         })},
        {"snapshot", Call([&](const Picture& p, const uint8_t* px) {
             // This call takes a record instead of loose arguments, so one is built around the
             // same rows. Header and palette live on the stack and are valid just until the call
             // returns.
             tagBITMAPINFOHEADER header{};
             BitmapWriteHeader(&header, p.width, p.height, p.bitCount, 2835, 2835, 0);
             tagRGBQUAD palette[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
             // The record's pixel pointer is not const, hence the cast.
             const BITMAPPTR record{&header, palette, const_cast<uint8_t*>(px)};
             return OcrRecogSnapshot(&record, 0, 0, 0, p.width - 1, p.height - 1, mask, units, 256, 0);
         })},
    };
}

TEST(PictureLimitsCalls, EveryCallRefusesPicturesOutOfBoundsAtOnce) {
    // The first two hold just 400000 pixels and are refused for their shape, once lying and once
    // standing. The third is nearly square with 67117056 pixels, and at 1 bit per pixel its rows
    // still take only about 8 MB.
    const Picture pictures[] = {
        {20000, 20, 8, kStatusPictureTooThin},
        {20, 20000, 8, kStatusPictureTooThin},
        {8193, 8192, 1, kStatusPictureTooLarge},
    };
    for (const Picture& p : pictures) {
        // The rows are allocated in full, so a call that did read pixels would fail on its status
        // or its time and not by reading out of bounds. The product is taken in 64 bits.
        const std::vector<uint8_t> rows(BitmapStride(p.width, p.bitCount) * static_cast<uint64_t>(p.height), 0xFF);
        for (const auto& [name, call] : Calls()) {
            const auto start = std::chrono::steady_clock::now();
            // The exact status is compared, since some other failure would not show that the size
            // check came first.
            EXPECT_EQ(call(p, rows.data()), p.status) << name << ", " << p.width << " x " << p.height;
            // A call that worked on the picture before refusing it could return the right status
            // and still fail here.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << name;
        }
    }
}

// The JPEG entries pass the reader's reason on.
TEST(PictureLimitsCalls, JpegEntriesSayWhyTheyReadNothing) {
    BITMAPPTR small;
    ASSERT_TRUE(BitmapCreate(&small, 16, 16, 8, 2835, 2835));
    std::vector<uint8_t> bytes(65536);
    // The buffer shrinks to the length the writer returns. A length of zero leaves it empty, which
    // the assertion below catches.
    bytes.resize(JpegWriteMemory(&small, bytes.data(), bytes.size()));
    std::free(small.header);
    ASSERT_FALSE(bytes.empty());
    // The search starts after the two bytes that open every JPEG and stops early enough for bytes
    // i + 5 to i + 8 to exist.
    for (size_t i = 2; i + 9 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            // In a baseline frame header the height follows the marker at offset 5 and the width
            // at offset 7, high byte first. 16000 is 62 * 256 + 128, so the bytes written are 62
            // and 128.
            bytes[i + 5] = bytes[i + 7] = 16000 >> 8;
            bytes[i + 6] = bytes[i + 8] = 16000 & 0xFF;
            break;
        }
    }
    int16_t blocks[64];
    // The data stays tiny while its header declares 256 million pixels, so the refusal has to come
    // from the declared size.
    EXPECT_EQ(OcrRecogContextModelJpegMemory(bytes.data(), static_cast<int32_t>(bytes.size()), 5, blocks, 64, nullptr,
                                             nullptr),
              kStatusPictureTooLarge);
    uint16_t units[64];
    EXPECT_EQ(OcrRecogSnapshotJpegMemory(bytes.data(), bytes.size(), 0, 0, 0, 9, 9, 5, units, 64),
              kStatusPictureTooLarge);
}

// What a user sees: every command of ocrtool answers in well under a second
// and names the reason.
TEST(PictureLimitsCalls, OcrtoolAnswersEveryCommandAtOnce) {
    testkit::TempDir dir;
    wordlists::WordList8 list;
    list.Add("word", 1);
    // The tool gets this directory as its resources, so it finds an English word list there.
    dir.write("dict_eng.dat", list.EnglishBytes());
    BITMAPPTR small;
    ASSERT_TRUE(BitmapCreate(&small, 16, 16, 8, 2835, 2835));
    const std::string jpeg = (dir.path() / "declares-16000.jpg").string();
    ASSERT_EQ(JpegWriteFile(&small, jpeg.c_str()), 1);
    std::free(small.header);
    {
        // The mode opens the file for update: its contents stay and four bytes are overwritten in
        // place.
        FILE* file = std::fopen(jpeg.c_str(), "r+b");
        ASSERT_NE(file, nullptr);
        std::vector<uint8_t> bytes(4096);
        bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
        for (size_t i = 2; i + 9 < bytes.size(); ++i) {
            if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
                const uint8_t sides[4] = {16000 >> 8, 16000 & 0xFF, 16000 >> 8, 16000 & 0xFF};
                // C requires a repositioning call between reading and writing on the same stream.
                // This one also moves to the height field.
                std::fseek(file, static_cast<long>(i + 5), SEEK_SET);
                std::fwrite(sides, 1, 4, file);
                break;
            }
        }
        std::fclose(file);
    }
    testkit::GreyImage thin;
    thin.width = 20000;
    thin.height = 20;
    thin.pixels.assign(20000 * 20, 255);
    // One-pixel strokes in rows 5 to 14 at every 37th column give the picture ink, so it is not
    // simply blank.
    for (int x = 100; x < 19900; x += 37)
        for (int y = 5; y < 15; ++y) thin.pixels[static_cast<size_t>(y) * 20000 + x] = 0;
    const std::string thinFile = (dir.path() / "thin.bmp").string();
    testkit::WriteBmp(thinFile, thin);

    // Each picture is paired with words that the tool's error text must contain.
    const struct {
        std::string file;
        const char* reason;
    } pictures[] = {{jpeg, "too large"}, {thinFile, "too long and thin"}};
    const char* commands[] = {"line {} --lang 5", "word {} 10 10 --lang 5", "phrase {} --lang 5",
                              "page {} --lang 5", "groups {} --lang 5",     "snapshot {} --angle 0 --lang 5"};
    for (const auto& picture : pictures) {
        // The command is copied on each pass because the placeholder is replaced in it, and the
        // template is needed again for the second picture.
        for (std::string command : commands) {
            // The quotes keep a path with spaces together in the shell.
            command.replace(command.find("{}"), 2, "'" + picture.file + "'");
            SCOPED_TRACE(command);
            const std::string err = (dir.path() / "err.txt").string();
            const auto start = std::chrono::steady_clock::now();
            // Standard output is dropped and the error text goes to a file, which the shell
            // empties at the start of each run, so no message is left over from the command
            // before.
            const int status = std::system((std::string(OCRTOOL_PATH) + " " + command + " --resources '" +
                                            dir.path().string() + "' >/dev/null 2>'" + err + "'")
                                               .c_str());
            // The limit is wider than for the direct calls because it also covers starting a shell
            // and the tool.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
            // A crash or a tool that cannot start gives a nonzero status too, so the message is
            // checked as well.
            EXPECT_NE(status, 0);
            FILE* in = std::fopen(err.c_str(), "r");
            ASSERT_NE(in, nullptr);
            // The array starts out zeroed and at most 511 bytes are read, so the text always ends
            // with a zero.
            char text[512] = {};
            (void)std::fread(text, 1, sizeof text - 1, in);
            std::fclose(in);
            EXPECT_NE(std::string(text).find(picture.reason), std::string::npos) << text;
        }
    }
}

}  // namespace
