/*
 * Feeds arbitrary bytes to the BMP, JPEG and code-table readers and then reads back what a
 * successful read promises, so that a size or pointer that does not match its block shows as a bad
 * access. BMP and table input goes through files in one shared temporary folder, JPEG input
 * straight from memory. Input that a reader refuses ends its trial quietly, except that a JPEG
 * failure without an error status traps.
 */
#include "base/image/fuzz/base_fuzz_targets.h"

#include <cstdio>

#include <string>

#include "base/bitmap_record.h"
#include "base/code_table.h"
#include "base/engine_status.h"
#include "base/image/bmp_file.h"
#include "base/jpeg_io.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// Adds up every row byte the header promises, stride times height, and the red byte of each
// palette entry. The sum may wrap; only the reads matter.
uint32_t SumBlock(const BITMAPPTR& record) {
    if (record.header == nullptr) return 0;
    const tagBITMAPINFOHEADER& h = *record.header;
    uint32_t sum = 0;
    // A negative height is widened to 64 bits before its sign is turned, as the lowest 32-bit
    // value has no positive counterpart.
    const uint64_t rows = BitmapStride(h.biWidth, h.biBitCount) *
                          static_cast<uint64_t>(h.biHeight < 0 ? -static_cast<int64_t>(h.biHeight) : h.biHeight);
    for (uint64_t i = 0; i < rows; ++i) sum += record.bits[i];
    if (record.palette != nullptr) {
        for (uint32_t i = 0; i < BitmapColours(h.biBitCount); ++i) sum += record.palette[i].rgbRed;
    }
    return sum;
}

}  // namespace

int FuzzBmpFile(const uint8_t* data, size_t size) {
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    if (!folder.Write("input.bmp", {reinterpret_cast<const char*>(data), size})) return 0;
    BITMAPPTR record;
    if (ReadBmpFile(folder.FilePath("input.bmp").c_str(), &record) != kBmpReadOk) return 0;
    // Volatile makes the compiler keep the sum, and with it the reads.
    volatile uint32_t sum = SumBlock(record);
    (void)sum;
    if (WriteBmpFile(folder.FilePath("output.bmp").c_str(), record) == 0) {
        BITMAPPTR again;
        if (ReadBmpFile(folder.FilePath("output.bmp").c_str(), &again) == kBmpReadOk) BitmapRelease(&again);
    }
    BitmapRelease(&record);
    return 0;
}

int FuzzJpeg(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // Headers that declare any size reach the reader: its own limits
    // (base/picture_limits.h) refuse what it must not decode.
    static const int kScales[] = {1, 2, 4, 8};
    // The byte is also part of the picture data; 0x06, for example, gives index 2 and scale 4. The
    // colour pass keeps scale 1.
    const int scale = kScales[data[size - 1] & 3];
    for (const bool grey : {false, true}) {
        int status = kStatusOk;
        BITMAPPTR* record = JpegReadMemory(data, size, grey ? scale : 1, grey, &status);
        if (record == nullptr) {
            if (status == kStatusOk) __builtin_trap();  // a failure must say why
            continue;
        }
        volatile uint32_t sum = SumBlock(*record);
        (void)sum;
        BitmapFree(record);
    }
    return 0;
}

int FuzzCodeTable(const uint8_t* data, size_t size) {
    fuzzkit::InputReader input(data, size);
    const int kind = input.Byte() % 6;
    const uint32_t length = input.U32() % (4 * 18526 * 2 + 64);
    const std::string_view body = input.Rest();
    std::string file(length, '\0');
    if (!body.empty()) {
        // A three-byte body and length 8 give body bytes 0, 1, 2, 0, 1, 2, 0, 1; an empty body
        // leaves zeros.
        for (uint32_t i = 0; i < length; ++i) file[i] = body[i % body.size()];
    }
    const fuzzkit::TempFolder& folder = fuzzkit::TempFolder::Shared();
    if (kind < 4) {
        const auto codeType = static_cast<int16_t>(kind + 1);
        const CodeTableLayout* layout = FindCodeTableLayout(codeType);
        if (layout == nullptr || !folder.Write(layout->fileName, file)) return 0;
        if (LoadCodeTable(codeType, folder.Path().c_str()) == 1) {
            uint32_t sum = 0;
            // The counter is wider than the code: a 16-bit one would wrap after 0xFFFF and never
            // end the loop.
            for (uint32_t code = 0x80; code <= 0xFFFF; ++code) {
                sum += CodeToUnicode(static_cast<uint16_t>(code), codeType, kOutputSetBig5);
                sum += CodeToUnicode(static_cast<uint16_t>(code), codeType, kOutputSetGb);
            }
            volatile uint32_t keep = sum;
            (void)keep;
        }
        // Done after a failed load as well, so that neither table nor file is left for the next
        // input.
        FreeCodeTable();
        folder.Remove(layout->fileName);
        return 0;
    }
    // The Big5/GB pair: the fuzzed file beside a well-formed partner.
    const char* fuzzed = kind == 4 ? "BIG5-GB.DAT" : "GB-BIG5.DAT";
    const char* partner = kind == 4 ? "GB-BIG5.DAT" : "BIG5-GB.DAT";
    if (!folder.Write(fuzzed, file) || !folder.Write(partner, std::string(4 * 18526, '\x01'))) return 0;
    Big5GbPair pair;
    if (Big5GbLoad(&pair, folder.Path().c_str()) == 1) {
        uint32_t sum = 0;
        for (uint32_t i = 0; i < pair.big5GbSize; ++i) sum += pair.big5GbBase[i];
        for (uint32_t i = 0; i < pair.gbBig5Size; ++i) sum += pair.gbBig5Base[i];
        volatile uint32_t keep = sum;
        (void)keep;
    }
    Big5GbUnload(&pair);
    return 0;
}

}  // namespace engine
