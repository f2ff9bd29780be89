/*
 * Decodes a fuzz input into a call number, a small picture, five coordinates, an angle and an
 * output capacity, then makes the one chosen recognition call. The settings are read first and in
 * a fixed order, and the rows take what is left. Buffers for text and candidates are made for each
 * input, whichever call is chosen. The snapshot calls get the picture as a bitmap record, and one
 * of the strip calls gets it as a BMP file built in memory. Results are ignored.
 */
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "api/engine_state.h"
#include "api/fuzz/fuzz_pictures.h"
#include "api/fuzz/recognition_fuzz_targets.h"
#include "api/line/phrase_records.h"
#include "api/line/sdk_calls.h"
#include "api/mode_mask.h"
#include "api/phrase/phrase_calls.h"
#include "api/snapshot_calls.h"
#include "base/bitmap_record.h"
#include "base/image/bmp_file.h"
#include "base/recog_mode.h"
#include "testkit/fuzz/fuzz_input.h"

namespace engine {
namespace {

// The order is part of the input format, because byte 0 modulo kCallCount picks the call. A value
// put in the middle changes what saved inputs do, and kCallCount has to stay last.
enum Call {
    kAtPoint,
    kAtPointAutoScale,
    kBetweenPoints,
    kRegionPhrases,
    kRegionCandidates,
    kSnapshotPhrase,
    kSnapshotRegion,
    kSnapshotSpan,
    kSinglePhrase,
    kSinglePhraseBmp,
    kCallCount
};

// BMP fields are little-endian, so the low byte goes first: 0x1234 is written as 34 12.
void PutU16(std::string* out, uint32_t v) {
    out->push_back(static_cast<char>(v & 0xFF));
    out->push_back(static_cast<char>(v >> 8 & 0xFF));
}

// The low half goes first, so 40 becomes 28 00 00 00 in hexadecimal.
void PutU32(std::string* out, uint32_t v) {
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}

// The picture as a BMP file whose header may claim other sides than the
// rows (`claimed`), cut to `keep` bytes.
std::string BmpFile(const std::vector<uint8_t>& rows, int width, int height, int bitCount, int claimedWidth,
                    int claimedHeight, size_t keep) {
    // Depths up to 8 bits carry a palette of four bytes a colour between the headers and the rows.
    // The rows then start at byte 62 for 1 bit, 1078 for 8 bits and 54 for the depths without a
    // palette.
    const uint32_t colours = bitCount <= 8 ? 1u << bitCount : 0;
    const uint32_t offset = 14 + 40 + 4 * colours;
    std::string out = "BM";
    // The size is that of the uncut file, so a file shortened below still announces its full
    // length.
    PutU32(&out, offset + static_cast<uint32_t>(rows.size()));
    PutU32(&out, 0);
    PutU32(&out, offset);
    PutU32(&out, 40);
    // A claimed side of 0 means the true one. A negative claim is stored as its two's complement,
    // which a BMP reader takes as a negative side.
    PutU32(&out, static_cast<uint32_t>(claimedWidth != 0 ? claimedWidth : width));
    PutU32(&out, static_cast<uint32_t>(claimedHeight != 0 ? claimedHeight : height));
    PutU16(&out, 1);
    PutU16(&out, static_cast<uint32_t>(bitCount));
    PutU32(&out, 0);
    PutU32(&out, static_cast<uint32_t>(rows.size()));
    PutU32(&out, 2835);
    PutU32(&out, 2835);
    PutU32(&out, colours);
    PutU32(&out, 0);
    for (uint32_t i = 0; i < colours; ++i) {
        // An even grey ramp from black to white: two colours give 0 and 255, so set bits are
        // white, and 256 colours give i itself. The test for one colour keeps the division from
        // being by zero.
        const auto v = static_cast<char>(colours == 1 ? 0 : i * 255 / (colours - 1));
        out += std::string{v, v, v, 0};
    }
    out.append(rows.begin(), rows.end());
    // This only shortens. A larger `keep`, such as SIZE_MAX, leaves the file whole.
    if (keep < out.size()) out.resize(keep);
    return out;
}

}  // namespace

int FuzzPhraseCalls(const uint8_t* data, size_t size) {
    static const int kDepths[] = {1, 8, 16, 24, 32};
    static const uint32_t kCodes[] = {5, 26, 6, 7};
    static const int16_t kAngles[] = {0, 90, 180, 270};
    fuzzkit::InputReader input(data, size);
    const int call = input.Byte() % kCallCount;
    const int bitCount = kDepths[input.Byte() % 5];
    // For example 0x25 gives code 26 from bits 0-1, input kind 1 from bits 2-4 and vertical text
    // from bit 5.
    const uint8_t languageByte = input.Byte();
    // The language, the input kind (bits 20-22: pen, snapshot) and vertical
    // text now and then.
    const uint32_t mask = kCodes[languageByte & 3] | kModeLandscape |
                          (static_cast<uint32_t>(languageByte >> 2 & 7) << 20) |
                          ((languageByte & 0x20) != 0 ? kModePortrait : 0);
    // Small pictures: a phrase of a few glyphs is read in a few dozen
    // milliseconds under the sanitizers.
    const int width = 8 + input.Byte() % 128;
    const int height = 8 + input.Byte() % 40;
    int16_t at[5];
    // The words are taken as signed, so 0xFFFF is -1. Points can lie outside the picture and the
    // sides of a rectangle can come in the wrong order; nothing here corrects them.
    for (int16_t& v : at) v = static_cast<int16_t>(input.U16());
    const uint16_t angleWord = input.U16();
    // A set top bit keeps the word as a negative angle, 0x8001 being -32767. Otherwise the low two
    // bits pick a right angle, 2 giving 180.
    const int16_t angle = (angleWord & 0x8000) != 0 ? static_cast<int16_t>(angleWord) : kAngles[angleWord & 3];
    const int32_t capacity = input.U16() % 2048;
    // One byte serves several switches, depending on the call: bit 0 is the doubling or the choice
    // of candidates, bit 1 asks for the box, and two of the point calls take the whole byte.
    const uint8_t doubling = input.Byte();
    const std::vector<uint8_t> rows = fuzzpictures::PictureRows(&input, width, height, bitCount);

    OcrSetResourcePath(fuzzpictures::LanguageFolder());
    // Outputs of exactly the capacity asked for, so a write past it is seen.
    std::unique_ptr<uint16_t[]> units(new uint16_t[static_cast<size_t>(capacity)]());
    std::unique_ptr<CharCandidate[]> records(new CharCandidate[static_cast<size_t>(capacity)]());
    int32_t box[4] = {0, 0, 0, 0};
    const BinClipRect rect{at[0], at[1], at[2], at[3]};
    switch (call) {
        case kAtPoint:
            (void)OcrRecogPhraseAtPoint(width, height, bitCount, rows.data(), at[0], at[2], at[1], doubling & 1, mask,
                                        units.get(), capacity, (doubling & 2) != 0 ? box : nullptr);
            break;
        case kAtPointAutoScale:
            (void)RecogPhraseAtPointAutoScale(width, height, bitCount, rows.data(), at[0], at[2], at[1], doubling, mask,
                                              units.get(), capacity, box);
            break;
        case kBetweenPoints:
            (void)OcrRecogPhraseBetweenPoints(width, height, bitCount, rows.data(), at[0], at[1], at[2], at[3],
                                              doubling, mask, units.get(), capacity);
            break;
        case kRegionPhrases:
            (void)OcrRecogPhraseImage(width, height, bitCount, rows.data(), rect, doubling & 1, mask, units.get(),
                                      capacity);
            break;
        case kRegionCandidates:
            (void)RecogRegionCandidatesWithSpaces(width, height, bitCount, rows.data(), rect, doubling & 1, mask,
                                                  records.get(), capacity);
            break;
        case kSnapshotPhrase:
        case kSnapshotRegion:
        case kSnapshotSpan: {
            BITMAPPTR picture;
            // 16-bit pictures are not tried as snapshots. Both exits come before there is a bitmap
            // to release.
            if (bitCount == 16 || !BitmapCreate(&picture, width, height, bitCount, 2835, 2835)) break;
            // The copy is of the whole row buffer, so the bitmap must use the same row stride as
            // PictureRows.
            std::memcpy(picture.bits, rows.data(), rows.size());
            if (call == kSnapshotPhrase) {
                (void)OcrRecogSnapshotPhrase(&picture, angle, at[0], at[1], at[2], mask, units.get(), capacity,
                                             (doubling & 2) != 0 ? box : nullptr);
            } else if (call == kSnapshotRegion) {
                // The buffer and the last argument must change together, since that argument tells
                // the call which kind of element the untyped pointer leads to. Both buffers hold
                // `capacity` elements.
                const bool candidates = (doubling & 1) != 0;
                (void)OcrRecogSnapshot(&picture, angle, at[0], at[1], at[2], at[3], mask,
                                       candidates ? static_cast<void*>(records.get()) : units.get(), capacity,
                                       candidates ? 1 : 0);
            } else {
                (void)OcrRecogSnapshotSpan(&picture, angle, at[0], at[1], at[2], at[3], mask, units.get(), capacity);
            }
            // The bitmap belongs to this case, so all three snapshot calls come through here.
            BitmapRelease(&picture);
            break;
        }
        case kSinglePhrase:
        case kSinglePhraseBmp: {
            // The turned image's rows come back into a buffer of the size asked for.
            const size_t imageCapacity = static_cast<size_t>(static_cast<uint16_t>(at[4])) * 4;
            // The fifth coordinate is read as unsigned here, so the buffer runs from 0 to 262140
            // bytes.
            std::unique_ptr<uint8_t[]> imageBits(new uint8_t[imageCapacity]());
            uint16_t imageSize[2] = {0, 0};
            // Picks one of three consecutive flow codes: a byte of 5 gives kFlowOrientAuto + 2.
            const int32_t flow = kFlowOrientAuto + (doubling % 3);
            if (call == kSinglePhrase) {
                (void)OcrRecogSinglePhrase(width, height, bitCount, rows.data(), mask, flow, doubling >> 7, units.get(),
                                           capacity, imageSize, imageBits.get(), imageCapacity);
            } else {
                // A header that may claim other sides than its rows, in a file
                // that may be cut short.
                const bool lie = (doubling & 0x40) != 0;
                // Bit 6 turns the claimed sides on and bit 5 the cut. The cut length is the same
                // word that sized the image buffer above, so the two vary together.
                const std::string bmp = BmpFile(rows, width, height, bitCount, lie ? at[2] : 0, lie ? at[3] : 0,
                                                (doubling & 0x20) != 0 ? static_cast<uint16_t>(at[4]) : SIZE_MAX);
                // The call gets a writable copy of exactly the file's length, so a read past a cut
                // file leaves the allocation.
                std::vector<uint8_t> file(bmp.begin(), bmp.end());
                (void)OcrRecogSinglePhraseBmp(file.data(), file.size(), mask, flow, doubling >> 7, units.get(),
                                              capacity, imageSize, imageBits.get(), imageCapacity);
            }
            break;
        }
        default: break;
    }
    return 0;
}

}  // namespace engine
