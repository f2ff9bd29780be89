/*
 * Reads a picture of one text line through a replaceable recognition process and hands the
 * characters back as a flat array of boxes or as a list of character objects. Both forms go
 * through RecogRequestThroughProcess, which builds a bitmap, runs the process and lets a maker
 * function convert the scan. A maker turns a status of 1 to 4 into the result's orientation and
 * reports 0, while a failure word passes through unchanged. Each form has its own free function,
 * and the two are not interchangeable. The process pointer and the scan options are globals shared
 * by all callers.
 */
#include "api/line/sdk_calls.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "base/box_rect.h"
#include "base/engine_status.h"
#include "base/picture_limits.h"

namespace engine {
namespace {

// Both result forms call through this one pointer, so swap it only while no recognition is
// running.
ScanEyeProcessFn g_process = RunScanEyeProcess;

// Puts the value together from its low byte up, so neither the machine's byte order nor the
// alignment of p matters: 2C 01 00 00 gives 300.
uint32_t ReadU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

ScanEyeProcessFn SetScanEyeProcess(ScanEyeProcessFn fn) {
    ScanEyeProcessFn before = g_process;
    g_process = fn;
    return before;
}

int32_t CallScanEyeProcess(PackedDib* image, OcrParams* params, bool rightHand, ScanResult* scan) {
    // kSdkFailure is above 4, so a maker takes the absent process for a failure and not for an
    // orientation type.
    if (g_process == nullptr) return kSdkFailure;
    return g_process(image, params, rightHand, scan);
}

// The scan's boxes refer to the image before turning, while width and height are those of the
// turned image. Each case maps two opposite corners and swaps them where needed, so that left
// stays below right and top below bottom.
void ScanResultToCharBoxes(const uint16_t* list, CharBoxRecord* records, int32_t capacity, uint16_t width,
                           uint16_t height, int32_t orientation) {
    if (records == nullptr || capacity < 1) return;
    int32_t n = 0;
    // Entries vary in length: five fixed units, then the codes, so an entry with 3 codes moves p
    // on by 8. One slot is held back for the end record, so a capacity of 10 takes 9 characters.
    for (const uint16_t* p = list; p != nullptr && p[0] != 0xFFFF && n < capacity - 1; p += p[4] + 5) {
        const uint16_t u0 = p[0], u1 = p[1], u2 = p[2], u3 = p[3];
        const auto w1 = static_cast<uint16_t>(width - 1), h1 = static_cast<uint16_t>(height - 1);
        CharBoxRecord& r = records[n++];
        r.code = p[4] > 0 ? p[5] : 0;
        switch (orientation) {
            // The old vertical position, counted back from the right edge, becomes the horizontal
            // one. In a turned image 40 wide, the box 10, 5, 20, 35 becomes 4, 10, 34, 20.
            case 2: r = {r.code, static_cast<uint16_t>(w1 - u3), u0, static_cast<uint16_t>(w1 - u1), u2}; break;
            case 3:
                r = {r.code, static_cast<uint16_t>(w1 - u2), static_cast<uint16_t>(h1 - u3),
                     static_cast<uint16_t>(w1 - u0), static_cast<uint16_t>(h1 - u1)};
                break;
            // The opposite quarter turn counts back from the bottom edge instead. In a turned
            // image 100 high, the box 10, 5, 20, 35 becomes 5, 79, 35, 89.
            case 4: r = {r.code, u1, static_cast<uint16_t>(h1 - u2), u3, static_cast<uint16_t>(h1 - u0)}; break;
            default: r = {r.code, u0, u1, u2, u3}; break;
        }
    }
    // Written even for a null or empty list, because readers run until they meet a code of 0.
    records[n] = CharBoxRecord{0, 0, 0, 0, 0};
}

namespace {

// The start both result forms share: the image turned upright by the
// process's orientation type (the status, 1-4) and its size. False, with the
// status set, when there is nothing more to convert.
bool StartRecogResult(PackedDib image, int32_t* status, RecogResult* result) {
    *result = RecogResult();
    // Failure words start at 0xE000 and are left as they are, so the caller learns the process's
    // own reason.
    if (*status > 4) return false;
    if (*status < 1) {
        // The process could not copy the image: nothing to turn or measure.
        *status = kSdkFailure;
        return false;
    }
    // The turned copy belongs to the result, apart from the process's image, which
    // RecogRequestThroughProcess frees once the maker returns.
    if (DibCopyRotated(&result->image, static_cast<uint32_t>(*status), image) == 0 || result->image == nullptr) {
        *status = kStatusBadArgument;
        return false;
    }
    result->width = result->image->biWidth;
    // A negative biHeight marks rows stored from the top down; only its magnitude is a size.
    result->height = result->image->biHeight < 0 ? -result->image->biHeight : result->image->biHeight;
    return true;
}

}  // namespace

void MakeRecogResult(PackedDib image, int32_t* status, OcrParams* params, const ScanResult& scan,
                     const OcrImageRequest&, RecogResult* result) {
    if (!StartRecogResult(image, status, result)) return;
    // Saved first because *status is both input and output: it brings the orientation type in and
    // takes 0 out.
    const int32_t type = *status;
    // 32768 bytes hold 3276 records of 10 bytes, so at most 3275 characters and the end record.
    result->records = static_cast<CharBoxRecord*>(std::calloc(1, kRecogResultBufferSize));
    if (result->records == nullptr) {
        // A failure, not an orientation type the caller would take for success.
        std::free(result->image);
        // Cleared so that a later FreeRecogResult does not free the copy a second time.
        result->image = nullptr;
        *status = kStatusBadArgument;
        return;
    }
    params->flow = scan.flow;
    ScanResultToCharBoxes(scan.list, result->records, kRecogResultRecords, static_cast<uint16_t>(result->width),
                          static_cast<uint16_t>(result->height), type);
    result->orientation = type;
    *status = 0;
}

int FreeScanResult(ScanResult* scan) {
    if (scan != nullptr && scan->list != nullptr) {
        std::free(scan->list);
        // Clearing the pointer makes a second call on the same scan harmless.
        scan->list = nullptr;
    }
    return 1;
}

// Works on a result that was refused or only partly made, since free accepts null. It does not
// release result->list, so a list-form result must go to FreeRecogResultList.
int FreeRecogResult(RecogResult* result) {
    if (result == nullptr) return kStatusBadArgument;
    std::free(result->image);
    std::free(result->records);
    *result = RecogResult();
    return 0;
}

// Expects a request whose checks have already passed. The image and the scan are released here on
// success and failure alike, so a maker must copy whatever the result is to keep.
int32_t RecogRequestThroughProcess(const OcrImageRequest& request, RecogResultMaker make, RecogResult* result) {
    OcrParams params;
    OcrSetupParams(&params, request);
    int32_t unused = 0;
    PackedDib image = DibFromPixels(request.ImageWidth, request.ImageHeight, request.bitCount, request.pixels,
                                    request.iFlowOrient, &unused);
    if (image == nullptr) return kStatusBadArgument;
    ScanResult scan;
    // The image goes by address because the process may free it and put another in its place; from
    // here on only the updated pointer is valid.
    int32_t status = CallScanEyeProcess(&image, &params, request.rightHand != 0, &scan);
    make(image, &status, &params, scan, request, result);
    std::free(image);
    FreeScanResult(&scan);
    // This is the status as the maker left it: 0 after a conversion, otherwise a failure.
    return status;
}

OcrImageRequest PixelImageRequest(uint32_t modeMask, int32_t iFlowOrient, int32_t width, int32_t height,
                                  int32_t bitCount, const uint8_t* pixels, int32_t rightHand) {
    OcrImageRequest request;
    // Decoding a mask gives nonzero options even when no class bit is set. For language code 0 it
    // leaves both sets at the 0 they start with.
    OcrDecodeModeMask(modeMask, &request.options, &request.set, &request.outputSet);
    request.iFlowOrient = iFlowOrient;
    request.ImageWidth = width;
    request.ImageHeight = height;
    request.bitCount = bitCount;
    request.pixels = pixels;
    request.rightHand = rightHand != 0 ? 1 : 0;
    return request;
}

int32_t OcrRecogImageRequest(const OcrImageRequest& request, RecogResult* result) {
    // Cleared before any check, so the caller can free the result whatever status comes back.
    if (result != nullptr) *result = RecogResult();
    if (request.pixels == nullptr) return kStatusNoImage;
    if (request.options == 0) return kStatusNoOptions;
    if (result == nullptr) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(request.ImageWidth, request.ImageHeight); refused != kStatusOk)
        return refused;
    return RecogRequestThroughProcess(request, MakeRecogResult, result);
}

int32_t OcrRecogSinglePhrase(int32_t imageWidth, int32_t imageHeight, int32_t bitCount, const uint8_t* pixels,
                             uint32_t mode, int32_t iFlowOrient, int32_t rightHand, uint16_t* pResult,
                             int32_t nResultSize, uint16_t* pImageSize, uint8_t* pImageBits, size_t imageBitsCapacity) {
    const OcrImageRequest request =
        PixelImageRequest(mode, iFlowOrient, imageWidth, imageHeight, bitCount, pixels, rightHand);
    RecogResult result;
    const int32_t status = OcrRecogImageRequest(request, &result);
    // On any other status none of the caller's buffers is touched.
    if (status == 0) {
        if (pResult != nullptr && nResultSize >= 1) {
            int32_t used = 0;
            for (const CharBoxRecord* r = result.records; r->code != 0; ++r) {
                // Stops while there is still room for the closing 0 unit. An nResultSize of 12
                // takes two characters and the 0, while 11 takes only one character.
                if (used + 5 >= nResultSize - 1) break;
                std::memcpy(pResult + used, r, sizeof *r);
                used += 5;
            }
            pResult[used] = 0;
        }
        if (pImageSize != nullptr && pImageBits != nullptr) {
            const BITMAPPTR view = PackedDibView(result.image);
            const uint64_t rows =
                BitmapStride(result.width, view.header->biBitCount) * static_cast<uint64_t>(result.height);
            // The rows are copied whole or not at all; a size of 0, 0 tells the caller that
            // pImageBits was not filled.
            if (rows <= imageBitsCapacity) {
                std::memcpy(pImageBits, view.bits, rows);
                pImageSize[0] = static_cast<uint16_t>(result.width);
                pImageSize[1] = static_cast<uint16_t>(result.height);
            } else {
                pImageSize[0] = pImageSize[1] = 0;
            }
        }
    }
    FreeRecogResult(&result);
    return status;
}

int32_t OcrRecogSinglePhraseBmp(const uint8_t* bmp, size_t size, uint32_t mode, int32_t iFlowOrient, int32_t rightHand,
                                uint16_t* pResult, int32_t nResultSize, uint16_t* pImageSize, uint8_t* pImageBits,
                                size_t imageBitsCapacity) {
    constexpr size_t kFileHeader = 14;
    // This length check must come first, as the fixed offsets read below lie within the two
    // headers.
    if (bmp == nullptr || size < kFileHeader + kBitmapHeaderSize) return kStatusNoImage;
    const auto width = static_cast<int32_t>(ReadU32(bmp + 18));
    const auto height = static_cast<int32_t>(ReadU32(bmp + 22));
    const int32_t bitCount = bmp[28] | bmp[29] << 8;
    // A negative height, which marks rows stored from the top down, is refused here.
    if (width <= 0 || height <= 0 || width > kMaxBitmapSide || height > kMaxBitmapSide) return kStatusNoImage;
    // The rows must lie in the buffer (below), so the size is in proportion
    // to the bytes; the engine's own limit is checked before anything else.
    if (const int refused = CheckPictureSize(width, height); refused != kStatusOk) return refused;
    // The rows are taken to follow the headers and a full palette directly; the file header's own
    // offset field is not read.
    const uint64_t rowsAt = kFileHeader + kBitmapHeaderSize + 4ull * BitmapColours(bitCount);
    const uint64_t rows = BitmapStride(width, bitCount) * static_cast<uint64_t>(height);
    // The sum is done in 64 bits, so large sides cannot wrap it round to a small value that would
    // pass.
    if (rows == 0 || rowsAt + rows > size) return kStatusNoImage;
    return OcrRecogSinglePhrase(width, height, bitCount, bmp + rowsAt, mode, iFlowOrient, rightHand, pResult,
                                nResultSize, pImageSize, pImageBits, imageBitsCapacity);
}

namespace {

uint8_t g_scanHand = 1;
int32_t g_scanOptionWord = 2;

}  // namespace

void OcrSetScanOptions(int32_t optionWord, uint8_t rightHand) {
    g_scanOptionWord = optionWord;
    // Only the low bit counts, so 2 stores 0 here, whereas PixelImageRequest turns any nonzero
    // value into 1.
    g_scanHand = rightHand & 1;
}

uint8_t OcrScanHandFlag() {
    return g_scanHand;
}

int32_t OcrScanOptionWord() {
    return g_scanOptionWord;
}

int OcrSdkStub(void*) {
    return 1;
}

void ClearCharList(COCRCharList* list) {
    if (list == nullptr) return;
    // GetNext moves the position on before the element is deleted, and the nodes stay in place
    // until RemoveAll, so the walk never uses a freed node.
    for (SDKPosition at = list->GetHeadPosition(); at != nullptr;) delete list->GetNext(at);
    list->RemoveAll();
}

void ScanResultToCharList(const uint16_t* scanList, COCRCharList* list) {
    if (list == nullptr) return;
    ClearCharList(list);
    for (const uint16_t* p = scanList; p != nullptr && p[0] != 0xFFFF; p += p[4] + 5) {
        const BoxRect box{static_cast<int16_t>(p[0]), static_cast<int16_t>(p[1]), static_cast<int16_t>(p[2]),
                          static_cast<int16_t>(p[3])};
        if (RectWidth(box) == 0 || RectHeight(box) == 0) continue;
        // Only the copy is capped at 10. The loop still steps by the full count, so an entry with
        // 12 codes moves p on by 17 and the next entry is read from its start.
        const uint16_t count = p[4] < 10 ? p[4] : 10;
        const uint16_t first = count > 0 ? p[5] : 0;
        auto* c = new (std::nothrow) COCRChar(first, 12);
        if (c == nullptr) return;
        c->candidateCount = count;
        c->auxiliaryValue = 1;
        c->left = box.left;
        c->top = box.top;
        c->right = box.right;
        c->bottom = box.bottom;
        std::memset(c->candidateCodes, 0, sizeof c->candidateCodes);
        std::memset(c->firstAuxiliary, 0, sizeof c->firstAuxiliary);
        std::memset(c->secondAuxiliary, 0, sizeof c->secondAuxiliary);
        std::memcpy(c->candidateCodes, p + 5, count * sizeof(uint16_t));
        c->chosenCode = first;
        if (list->AddTail(c) == nullptr) {
            // The list did not take the element, so it is still owned here; those appended earlier
            // stay in the list.
            delete c;
            return;
        }
    }
}

int FreeRecogResultList(RecogResult* result) {
    if (result == nullptr) return kStatusBadArgument;
    std::free(result->image);
    // The elements must go before the list object, because the list holds only pointers to them.
    ClearCharList(result->list);
    delete result->list;
    *result = RecogResult();
    return 0;
}

void MakeRecogResultList(PackedDib image, int32_t* status, OcrParams* params, const ScanResult& scan,
                         const OcrImageRequest&, RecogResult* result) {
    if (!StartRecogResult(image, status, result)) return;
    const int32_t type = *status;
    result->list = new (std::nothrow) COCRCharList(10);
    if (result->list == nullptr) {
        std::free(result->image);
        result->image = nullptr;
        *status = kStatusBadArgument;
        return;
    }
    params->flow = scan.flow;
    // The boxes keep the process's coordinates, although the result's image, width and height are
    // those of the turned copy.
    ScanResultToCharList(scan.list, result->list);
    result->orientation = type;
    *status = 0;
}

int32_t ImageRequestOfPacked(const ScanImageRequest& request, RecogResult* result, OcrImageRequest* image) {
    if (result != nullptr) *result = RecogResult();
    const auto* header = reinterpret_cast<const tagBITMAPINFOHEADER*>(request.image);
    if (header == nullptr || PackedDibSize(header) == 0) return kStatusNoImage;
    if (request.options == 0) return kStatusNoOptions;
    if (result == nullptr) return kStatusBadArgument;
    image->options = request.options;
    image->set = request.set;
    image->outputSet = request.outputSet;
    image->iFlowOrient = request.iFlowOrient;
    image->ImageWidth = header->biWidth;
    image->ImageHeight = header->biHeight;
    image->bitCount = header->biBitCount;
    // Points into the caller's block without copying, so request.image must stay alive until the
    // recognition is over.
    image->pixels = request.image + kBitmapHeaderSize + 4ull * BitmapColours(header->biBitCount);
    image->rightHand = g_scanHand;
    return CheckPictureSize(image->ImageWidth, image->ImageHeight);
}

int32_t OcrRecogScanImageList(const ScanImageRequest& request, RecogResult* result) {
    OcrImageRequest image;
    if (const int32_t refused = ImageRequestOfPacked(request, result, &image); refused != 0) return refused;
    // On success the result owns a list and no records, so release it with FreeRecogResultList.
    return RecogRequestThroughProcess(image, MakeRecogResultList, result);
}

}  // namespace engine
