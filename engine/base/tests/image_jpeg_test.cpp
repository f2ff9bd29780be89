/*
 * Tests the JPEG reader and writer against independent tools: cjpeg makes input files, djpeg
 * decodes the same files for comparison, and libjpeg itself builds the CMYK pictures. Other inputs
 * are valid files whose bytes are cut, patched or damaged, to pin down which failures are reported
 * and how. Tests that depend on a command-line tool skip themselves when it is missing. Records
 * returned by the reader are released with BitmapFree, which also frees the record, while records
 * held in local variables give up only their block through FreeBlock.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <jpeglib.h>

#include "base/engine_status.h"
#include "base/jpeg_io.h"
#include "image_test_util.h"
#include "testkit/temp_dir.h"

using namespace engine;
using image_test::Pnm;

namespace {

// One encoder setting to test. The channel count picks a grey (1) or colour (3) source picture,
// and the options go unchanged into the cjpeg command line.
struct Fixture {
    const char* name;
    int width, height, channels;
    const char* cjpegOptions;
};

// JPEG files made by cjpeg from generated pictures, decoded by our reader and
// by djpeg with the same settings: the pixels must be identical.
const Fixture kFixtures[] = {
    {"baseline colour", 64, 48, 3, "-quality 90 -baseline"},
    {"progressive colour", 53, 37, 3, "-quality 80 -progressive"},
    {"grey", 40, 31, 1, "-quality 85"},
    {"odd size colour", 1, 1, 3, ""},
    {"odd size subsampled", 17, 3, 3, "-sample 2x2"},
    {"restart markers", 33, 29, 3, "-restart 1"},
};

// A JPEG file made by cjpeg from a generated picture; empty on failure.
std::string MakeJpeg(const testkit::TempDir& dir, int width, int height, int channels,
                     const std::string& options = "") {
    // The files are named in.pnm and in.jpg in the given directory. Several tests open in.jpg by
    // that name instead of using the returned path, and a second call with the same directory
    // overwrites both.
    image_test::WritePnm(dir.file("in.pnm"), image_test::MakePnm(width, height, channels));
    const std::string jpg = dir.file("in.jpg").string();
    if (image_test::Run("cjpeg " + options + " -outfile " + jpg + " " + dir.file("in.pnm").string()) != 0) return {};
    return jpg;
}

class JpegReadTest : public ::testing::TestWithParam<Fixture> {};

// For native and for grey output, djpeg writes a reference picture, and the file reader and the
// memory reader must both reproduce it exactly. Equality is only possible because both sides
// decode with the same settings.
TEST_P(JpegReadTest, DecodesLikeDjpeg) {
    if (!image_test::HaveTool("cjpeg") || !image_test::HaveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    const Fixture& f = GetParam();
    testkit::TempDir dir("skl-jpeg");
    const std::string jpg = MakeJpeg(dir, f.width, f.height, f.channels, f.cjpegOptions);
    ASSERT_FALSE(jpg.empty());
    for (bool grey : {false, true}) {
        SCOPED_TRACE(grey ? "grey output" : "native output");
        const std::string ref = dir.file(grey ? "g.pnm" : "c.pnm").string();
        ASSERT_EQ(
            image_test::Run(std::string("djpeg ") + (grey ? "-grayscale " : "") + "-pnm -outfile " + ref + " " + jpg),
            0);
        const Pnm expected = image_test::ReadPnm(ref);

        BITMAPPTR* fromFile = JpegReadFile(jpg.c_str(), 1, grey);
        ASSERT_NE(fromFile, nullptr);
        const std::string bytes = image_test::ReadFile(jpg);
        BITMAPPTR* fromMemory = JpegReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, grey);
        ASSERT_NE(fromMemory, nullptr);
        for (BITMAPPTR* r : {fromFile, fromMemory}) {
            const tagBITMAPINFOHEADER& h = *r->header;
            EXPECT_EQ(h.biWidth, f.width);
            EXPECT_EQ(h.biHeight, f.height);
            // The depth follows djpeg's output and not the grey flag alone: a grey JPEG gives 8
            // bits per pixel even when native output is asked for.
            EXPECT_EQ(h.biBitCount, expected.channels == 1 ? 8 : 24);
            EXPECT_EQ(h.biSizeImage, BitmapStride(f.width, h.biBitCount) * f.height);
            EXPECT_EQ(h.biXPelsPerMeter, 2835);
            EXPECT_EQ(h.biClrUsed, expected.channels == 1 ? 256u : 0u);
            if (h.biClrUsed == 256) {
                // An 8-bit record carries a grey ramp in which entry i has the value i, so pixel
                // bytes can be read directly as grey levels.
                EXPECT_EQ(r->palette[200].rgbGreen, 200);
            }
            // Converts the record's bottom-first, blue-green-red rows into the top-first,
            // red-green-blue order of a PNM without padding, so the pixel arrays can be compared
            // directly.
            const Pnm got = image_test::PnmFromRecord(*r);
            EXPECT_EQ(got.pixels, expected.pixels);
        }
        BitmapFree(fromFile);
        BitmapFree(fromMemory);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, JpegReadTest, ::testing::ValuesIn(kFixtures), [](const auto& info) {
    std::string name = info.param.name;
    for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in these names, so "odd size
        // colour" becomes "odd_size_colour". The cast is needed because isalnum is undefined for
        // negative char values. Two fixtures must not end up with the same name.
        if (!isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
});

TEST(JpegRead, ScaledOutputMatchesDjpeg) {
    if (!image_test::HaveTool("cjpeg") || !image_test::HaveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    testkit::TempDir dir("skl-jpeg");
    const std::string jpg = MakeJpeg(dir, 61, 45, 3);
    ASSERT_FALSE(jpg.empty());
    // libjpeg rounds scaled sizes up: a width of 61 becomes 31, 16 and 8. The expected width is
    // taken from djpeg's file, so this rounding is checked as well.
    for (int denominator : {2, 4, 8}) {
        SCOPED_TRACE(denominator);
        const std::string ref = dir.file("s.pnm").string();
        ASSERT_EQ(image_test::Run("djpeg -grayscale -scale 1/" + std::to_string(denominator) + " -pnm -outfile " + ref +
                                  " " + jpg),
                  0);
        const Pnm expected = image_test::ReadPnm(ref);
        BITMAPPTR* r = JpegReadFile(jpg.c_str(), denominator, true);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->header->biWidth, expected.width);
        EXPECT_EQ(image_test::PnmFromRecord(*r).pixels, expected.pixels);
        BitmapFree(r);
    }
    // A denominator of 0 is refused with a null result.
    EXPECT_EQ(JpegReadFile(jpg.c_str(), 0, true), nullptr);
}

TEST(JpegRead, LongMarkerSegmentsAreSkipped) {
    if (!image_test::HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    testkit::TempDir dir("skl-jpeg");
    ASSERT_FALSE(MakeJpeg(dir, 30, 20, 3).empty());
    const std::string good = image_test::ReadFile(dir.file("in.jpg"));
    // An application segment of 20,000 bytes right after the start marker,
    // longer than the reader's 4,096-byte refills.
    const size_t length = 20000;
    // A marker is FF plus a code, followed by a two-byte length with the high byte first. 20,000
    // is 0x4E20, so the length bytes are 4E and 20.
    std::string segment = "\xFF\xEF";
    segment += static_cast<char>(length >> 8);
    segment += static_cast<char>(length & 0xFF);
    // The length counts its own two bytes but not the marker, which leaves 19,998 bytes of filler.
    segment += std::string(length - 2, 'x');
    // The first two bytes are the start-of-image marker, which has to stay in front; the segment
    // goes between it and the rest of the file.
    const std::string padded = good.substr(0, 2) + segment + good.substr(2);
    BITMAPPTR* plain = JpegReadMemory(reinterpret_cast<const uint8_t*>(good.data()), good.size(), 1, false);
    BITMAPPTR* skipped = JpegReadMemory(reinterpret_cast<const uint8_t*>(padded.data()), padded.size(), 1, false);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(skipped, nullptr);
    EXPECT_EQ(image_test::PnmFromRecord(*skipped).pixels, image_test::PnmFromRecord(*plain).pixels);
    BitmapFree(plain);
    BitmapFree(skipped);
    // A segment that claims more bytes than there are ends the read cleanly.
    const std::string cut = good.substr(0, 2) + segment.substr(0, 5000);
    EXPECT_EQ(JpegReadMemory(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), 1, false), nullptr);
}

TEST(JpegRead, ColourRowsAreBlueGreenRedWithZeroPadding) {
    if (!image_test::HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    testkit::TempDir dir("skl-jpeg");
    ASSERT_FALSE(MakeJpeg(dir, 3, 2, 3).empty());
    BITMAPPTR* r = JpegReadFile(dir.file("in.jpg").string().c_str(), 1, false);
    ASSERT_NE(r, nullptr);
    // Three pixels take 9 bytes, padded to 12, and two rows make 24. Bytes 9 to 11 of a row belong
    // to no pixel and must be 0 instead of leftover memory.
    EXPECT_EQ(r->header->biSizeImage, 24u);
    for (int row = 0; row < 2; ++row) {
        for (int i = 9; i < 12; ++i) EXPECT_EQ(r->bits[row * 12 + i], 0) << "padding";
    }
    BitmapFree(r);
}

TEST(JpegRead, BrokenInputFailsWithoutEndingTheProcess) {
    if (!image_test::HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    testkit::TempDir dir("skl-jpeg");
    ASSERT_FALSE(MakeJpeg(dir, 64, 64, 3).empty());
    const std::string good = image_test::ReadFile(dir.file("in.jpg"));
    // Reads at full size with grey output and hands back the record, which the caller must free if
    // it is not null.
    auto read = [](const std::string& bytes) {
        return JpegReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, true);
    };

    // The pointer is valid and only the length is 0, which separates this case from the null
    // pointer below.
    EXPECT_EQ(JpegReadMemory(reinterpret_cast<const uint8_t*>(good.data()), 0, 1, true), nullptr) << "empty input";
    EXPECT_EQ(JpegReadMemory(nullptr, 10, 1, true), nullptr);
    EXPECT_EQ(read(good.substr(0, 100)), nullptr) << "cut inside the headers";
    EXPECT_EQ(read("not a jpeg at all, just text"), nullptr);
    std::string noSize = good;  // a frame of width 0
    // FF C0 opens a baseline frame header: marker at +0, length at +2, precision at +4, height at
    // +5 and width at +7, the last two as two bytes each.
    const size_t frame = noSize.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    noSize[frame + 7] = noSize[frame + 8] = 0;
    EXPECT_EQ(read(noSize), nullptr);
    std::string notJpeg = good;
    notJpeg[1] = 0;  // no start-of-image marker
    EXPECT_EQ(read(notJpeg), nullptr);
    EXPECT_EQ(JpegReadFile(dir.file("missing.jpg").string().c_str(), 1, true), nullptr);
    EXPECT_EQ(JpegReadFile(nullptr, 1, true), nullptr);

    // Cut inside the scan data: the library completes the picture.
    BITMAPPTR* partial = read(good.substr(0, good.size() * 2 / 3));
    ASSERT_NE(partial, nullptr);
    EXPECT_EQ(partial->header->biWidth, 64);
    BitmapFree(partial);

    // Cuts anywhere and damaged bytes anywhere: either a picture or a
    // failure, never a crash or a read outside the input (sanitizer build).
    std::vector<std::string> damaged;
    // Cuts at 1, 24, 47 and so on fall in the headers, the tables and the scan data alike.
    for (size_t cut = 1; cut < good.size(); cut += 23) damaged.push_back(good.substr(0, cut));
    uint32_t seed = 99;
    for (int trial = 0; trial < 150; ++trial) {
        std::string bytes = good;
        // One to four bytes are replaced per copy, depending on the trial number. Position and new
        // value come from different bits of the same seed, and the fixed start makes a failing
        // input reproducible.
        for (int k = 0; k < 1 + trial % 4; ++k) {
            seed = seed * 1103515245u + 12345u;
            bytes[(seed >> 8) % bytes.size()] = static_cast<char>(seed >> 24);
        }
        damaged.push_back(bytes);
    }
    for (const std::string& bytes : damaged) {
        for (bool grey : {true, false}) {
            BITMAPPTR* maybe = JpegReadMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1, grey);
            if (maybe != nullptr) {
                // Whether a damaged input still decodes is left open. If it does, the declared
                // image size must agree with width, height and depth, since callers walk the rows
                // by these numbers.
                EXPECT_EQ(maybe->header->biSizeImage,
                          BitmapStride(maybe->header->biWidth, maybe->header->biBitCount) * maybe->header->biHeight);
                BitmapFree(maybe);
            }
        }
    }
}

// A header that declares a picture above the engine's limit, or more pixels
// than its file could hold, is refused with its own status before anything is
// decoded or allocated; a legal picture of the same file size still reads.
TEST(JpegRead, DeclaredSizesBeyondTheLimitsAreRefusedAtOnce) {
    if (!image_test::HaveTool("cjpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    testkit::TempDir dir("skl-jpeg");
    ASSERT_FALSE(MakeJpeg(dir, 16, 16, 1).empty());
    const std::string good = image_test::ReadFile(dir.file("in.jpg"));
    const size_t frame = good.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // Returns the good 16 x 16 file with another size written into its frame header. Nothing else
    // changes, so the file stays a few hundred bytes long whatever it declares.
    auto declaring = [&](int width, int height) {
        std::string bytes = good;
        bytes[frame + 5] = static_cast<char>(height >> 8), bytes[frame + 6] = static_cast<char>(height & 0xFF);
        bytes[frame + 7] = static_cast<char>(width >> 8), bytes[frame + 8] = static_cast<char>(width & 0xFF);
        return bytes;
    };
    struct Case {
        const char* reason;
        std::string bytes;
        int status;
    } cases[] = {
        {"16000 x 16000 in a few hundred bytes", declaring(16000, 16000), kStatusPictureTooLarge},
        {"65000 x 65000", declaring(65000, 65000), kStatusPictureTooLarge},
        {"2000 x 2000 in a few hundred bytes", declaring(2000, 2000), kStatusPictureBeyondFile},
        {"the picture as it is", good, kStatusOk},
    };
    for (const Case& c : cases) {
        for (const bool grey : {true, false}) {
            // Starts from a value that no case expects, so the test also notices a reader that
            // leaves the status unset, on success as well as on failure.
            int status = -7;
            BITMAPPTR* record =
                JpegReadMemory(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), 1, grey, &status);
            EXPECT_EQ(status, c.status) << c.reason;
            EXPECT_EQ(record != nullptr, c.status == kStatusOk) << c.reason;
            if (record != nullptr) BitmapFree(record);
        }
        const std::string path = dir.file("declared.jpg").string();
        // The same bytes go through the file reader too, because it must report the same status as
        // the memory reader.
        image_test::WriteFile(path, c.bytes);
        int status = -7;
        BITMAPPTR* record = JpegReadFile(path.c_str(), 1, true, &status);
        EXPECT_EQ(status, c.status) << c.reason << " (file)";
        if (record != nullptr) BitmapFree(record);
    }
    int status = -7;
    EXPECT_EQ(JpegReadFile(dir.file("missing.jpg").string().c_str(), 1, true, &status), nullptr);
    // A missing file has a status of its own, while bytes that are not a JPEG give the general
    // failure.
    EXPECT_EQ(status, kStatusNotFound);
    EXPECT_EQ(JpegReadMemory(reinterpret_cast<const uint8_t*>("not a jpeg"), 10, 1, true, &status), nullptr);
    EXPECT_EQ(status, kStatusFailed);
}

// A flat four-component (CMYK) JPEG, written with the library directly since
// cjpeg makes none.
std::string FlatCmykJpeg(int width, int height, const uint8_t pixel[4]) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    // The error manager has to be in place before jpeg_create_compress, which already reports
    // through it. The standard one ends the process on a fatal error.
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With a null buffer and size 0 the library allocates the output and enlarges it as needed.
    // The caller must release it with free.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_CMYK;
    // The defaults depend on in_color_space, so that is set before this call, and the quality
    // after it, as the defaults would overwrite it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 100, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(static_cast<size_t>(width) * 4);
    // The picture has a single colour, so one row is prepared and written again for every
    // scanline.
    for (int x = 0; x < width; ++x) std::copy(pixel, pixel + 4, &row[static_cast<size_t>(x) * 4]);
    JSAMPROW rows[1] = {row.data()};
    while (cinfo.next_scanline < cinfo.image_height) jpeg_write_scanlines(&cinfo, rows, 1);
    // Flushes the remaining data and stores the final buffer address and size; out and size must
    // not be used before this.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::string bytes(reinterpret_cast<char*>(out), size);
    std::free(out);
    return bytes;
}

TEST(JpegRead, FourComponentPixelsAreScaledByTheFourth) {
    struct Case {
        uint8_t pixel[4];
        int blue, green, red;
    } cases[] = {
        {{200, 100, 50, 255}, 50, 100, 200}, {{200, 100, 50, 0}, 0, 0, 0}, {{255, 255, 255, 128}, 128, 128, 128}};
    for (const Case& c : cases) {
        const std::string jpeg = FlatCmykJpeg(9, 5, c.pixel);
        BITMAPPTR* r = JpegReadMemory(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), 1, false);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->header->biBitCount, 24);
        // Pixel 4 starts at byte 12 of the row. The tolerance of 2 allows for lossy coding even at
        // quality 100.
        EXPECT_NEAR(r->bits[4 * 3 + 0], c.blue, 2);
        EXPECT_NEAR(r->bits[4 * 3 + 1], c.green, 2);
        EXPECT_NEAR(r->bits[4 * 3 + 2], c.red, 2);
        BitmapFree(r);
        // The library has no CMYK-to-grey conversion: a failure, not a crash.
        EXPECT_EQ(JpegReadMemory(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), 1, true), nullptr);
    }
}

TEST(JpegWrite, RoundTripsThroughFileAndMemoryAtQuality75) {
    if (!image_test::HaveTool("djpeg")) GTEST_SKIP() << "libjpeg-turbo-progs missing";
    testkit::TempDir dir("skl-jpeg");
    for (int bitCount : {8, 24}) {
        SCOPED_TRACE(bitCount);
        const Pnm pic = image_test::MakePnm(45, 23, bitCount == 8 ? 1 : 3);
        BITMAPPTR src = image_test::RecordFromPnm(pic, bitCount);
        const std::string path = dir.file("out" + std::to_string(bitCount) + ".jpg").string();
        ASSERT_EQ(JpegWriteFile(&src, path.c_str()), 1);
        const std::string onDisk = image_test::ReadFile(path);

        std::vector<uint8_t> buffer(64 * 1024);
        // Returns the number of bytes written, or 0 on failure, so n is the exact size of the
        // stream.
        const size_t n = JpegWriteMemory(&src, buffer.data(), buffer.size());
        ASSERT_GT(n, 0u);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()), n), onDisk) << "file and memory agree";
        // One byte too few must give 0, not a shortened length. The same buffer is decoded below,
        // where the whole stream is still expected in it.
        EXPECT_EQ(JpegWriteMemory(&src, buffer.data(), n - 1), 0u) << "a stream that does not fit";
        EXPECT_EQ(JpegWriteMemory(&src, buffer.data(), 100), 0u);

        // The encoded picture is what our reader and djpeg both see, and is
        // close to the source (quality 75).
        BITMAPPTR* back = JpegReadMemory(buffer.data(), n, 1, false);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->header->biBitCount, bitCount);
        const Pnm got = image_test::PnmFromRecord(*back);
        ASSERT_EQ(image_test::Run("djpeg -pnm -outfile " + dir.file("ref.pnm").string() + " " + path), 0);
        EXPECT_EQ(got.pixels, image_test::ReadPnm(dir.file("ref.pnm")).pixels);
        double error = 0;
        // Sums the absolute differences, which are then averaged over all samples. The bound of 40
        // is loose on purpose of lossy coding, yet tight enough to expose swapped rows or colours.
        for (size_t i = 0; i < got.pixels.size(); ++i) error += std::abs(got.pixels[i] - pic.pixels[i]);
        EXPECT_LT(error / got.pixels.size(), 40.0) << "top row first, colours in order";
        EXPECT_NE(onDisk.find("\xFF\xC0"), std::string::npos) << "baseline frame";
        BitmapFree(back);
        image_test::FreeBlock(src);
    }
}

TEST(JpegWrite, RefusesRecordsItCannotEncode) {
    testkit::TempDir dir("skl-jpeg");
    std::vector<uint8_t> buffer(4096);
    BITMAPPTR mono;
    // The last argument 1 makes BitmapCreateEx allocate the block, which the test then has to
    // free.
    ASSERT_EQ(BitmapCreateEx(&mono, 8, 8, 1, 0, 0, 1), 1);
    EXPECT_EQ(JpegWriteFile(&mono, dir.file("m.jpg").string().c_str()), 0) << "black and white palette";
    EXPECT_EQ(JpegWriteMemory(&mono, buffer.data(), buffer.size()), 0u);
    image_test::FreeBlock(mono);

    BITMAPPTR grey;
    ASSERT_EQ(BitmapCreateEx(&grey, 8, 8, 8, 0, 0, 1), 1);
    // biBitCount stays 8 while the palette count now says there is none. Encoding such rows as
    // three bytes per pixel would read past their end.
    grey.header->biClrUsed = 0;  // 8-bit rows claiming to be 24-bit
    EXPECT_EQ(JpegWriteMemory(&grey, buffer.data(), buffer.size()), 0u);
    grey.header->biClrUsed = 256;
    // Entry 3 is no longer the grey (3, 3, 3). The pixel bytes are then indices instead of grey
    // levels and cannot be encoded as they stand.
    grey.palette[3].rgbRed = 9;
    EXPECT_EQ(JpegWriteMemory(&grey, buffer.data(), buffer.size()), 0u) << "not the identity ramp";
    image_test::FreeBlock(grey);

    EXPECT_EQ(JpegWriteMemory(nullptr, buffer.data(), buffer.size()), 0u);
    EXPECT_EQ(JpegWriteFile(nullptr, "x"), 0);
    BITMAPPTR ok;
    ASSERT_EQ(BitmapCreateEx(&ok, 8, 8, 24, 0, 0, 1), 1);
    EXPECT_EQ(JpegWriteMemory(&ok, nullptr, 10), 0u);
    EXPECT_EQ(JpegWriteFile(&ok, dir.file("no/such/dir/x.jpg").string().c_str()), 0);
    image_test::FreeBlock(ok);
}

}  // namespace
