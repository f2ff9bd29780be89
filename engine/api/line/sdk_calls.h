#pragma once

// The SDK-style calls: a small image holding one line of text is read by the
// scan-eye process, and its characters come back as CharBoxRecords (a code
// and its box) in the orientation of the reading.

#include <cstddef>
#include <cstdint>

#include "api/mode_mask.h"
#include "base/image/packed_dib.h"
#include "base/ocr_char.h"

namespace engine {

// The scan-eye process's result: the flow code of the reading (16
// horizontal, 32 vertical) and its character list (per character left, top,
// right, bottom, count, the count codes; 0xFFFF after the last), malloc'd.
struct ScanResult {
    uint8_t flow = 0;
    uint16_t* list = nullptr;
};

// One character: its first code and its box in the turned image. A list ends
// with a record whose code is 0.
struct CharBoxRecord {
    uint16_t code;
    uint16_t left;
    uint16_t top;
    uint16_t right;
    uint16_t bottom;
};
static_assert(sizeof(CharBoxRecord) == 10);

constexpr size_t kRecogResultBufferSize = 32768;
constexpr int32_t kRecogResultRecords = static_cast<int32_t>(kRecogResultBufferSize / sizeof(CharBoxRecord));

// Orientation types: 1 upright, 2 turned by 90 degrees, 3 by 180, 4 by 270.
struct RecogResult {
    int32_t orientation = 0;
    PackedDib image = nullptr;  // the process's image turned by the orientation; owned
    int32_t words[2] = {0, 0};
    int32_t width = 0;
    int32_t height = 0;
    CharBoxRecord* records = nullptr;  // kRecogResultBufferSize bytes; owned
    COCRCharList* list = nullptr;      // the list form's characters; owned with its elements
};

// Status words of the SDK-style calls.
constexpr int32_t kSdkFailure = 0xE000;

// The scan-eye process: reads the line of `image` (which it may replace by
// the image it worked on, freeing the old one) into `scan`. Returns the
// chosen character rotation + 1 (1-4), a failure word (0xE000 and up), or 0
// when it could not copy the image.
using ScanEyeProcessFn = int32_t (*)(PackedDib* image, OcrParams* params, bool rightHand, ScanResult* scan);
// Installs the process (null: none, every call fails with kSdkFailure);
// returns the one installed before. RunScanEyeProcess is installed at start.
ScanEyeProcessFn SetScanEyeProcess(ScanEyeProcessFn fn);
// The engine's scan-eye process (api/line/scan_eye_process.h).
int32_t RunScanEyeProcess(PackedDib* image, OcrParams* params, bool rightHand, ScanResult* scan);
// Runs the installed process.
int32_t CallScanEyeProcess(PackedDib* image, OcrParams* params, bool rightHand, ScanResult* scan);

// 0 success, -100 no pixels, -102 no option bits, -1 no memory, or the
// process's failure word. The characters are written into pResult (units,
// five per character, then one 0 unit, within nResultSize); when pImageSize
// and pImageBits are given and the turned image's rows fit in
// imageBitsCapacity bytes, its rows and size are written too (else the size
// is written as 0, 0).
int32_t OcrRecogSinglePhrase(int32_t imageWidth, int32_t imageHeight, int32_t bitCount, const uint8_t* pixels,
                             uint32_t mode, int32_t iFlowOrient, int32_t rightHand, uint16_t* pResult,
                             int32_t nResultSize, uint16_t* pImageSize, uint8_t* pImageBits, size_t imageBitsCapacity);
// As OcrRecogSinglePhrase on a whole BMP file of `size` bytes in memory;
// -100 for a missing, short or empty image.
int32_t OcrRecogSinglePhraseBmp(const uint8_t* bmp, size_t size, uint32_t mode, int32_t iFlowOrient, int32_t rightHand,
                                uint16_t* pResult, int32_t nResultSize, uint16_t* pImageSize, uint8_t* pImageBits,
                                size_t imageBitsCapacity);

int32_t OcrRecogImageRequest(const OcrImageRequest& request, RecogResult* result);
// A pixel request from a mode mask and the caller's picture.
OcrImageRequest PixelImageRequest(uint32_t modeMask, int32_t iFlowOrient, int32_t width, int32_t height,
                                  int32_t bitCount, const uint8_t* pixels, int32_t rightHand);
// Runs the installed scan-eye process on a checked pixel request and turns
// its scan into `result` with `make`; the process's status.
using RecogResultMaker = void (*)(PackedDib image, int32_t* status, OcrParams* params, const ScanResult& scan,
                                  const OcrImageRequest& request, RecogResult* result);
int32_t RecogRequestThroughProcess(const OcrImageRequest& request, RecogResultMaker make, RecogResult* result);
void MakeRecogResult(PackedDib image, int32_t* status, OcrParams* params, const ScanResult& scan,
                     const OcrImageRequest& request, RecogResult* result);
// Writes at most `capacity` records, the end record included.
void ScanResultToCharBoxes(const uint16_t* list, CharBoxRecord* records, int32_t capacity, uint16_t width,
                           uint16_t height, int32_t orientation);
int FreeScanResult(ScanResult* scan);
int FreeRecogResult(RecogResult* result);

// The list form: the characters come back as COCRChar objects in a list, with
// their boxes as the process gave them (not turned). The request's image is a
// packed bitmap; rightHand is the scan-hand flag of OcrSetScanOptions.
// -100 for no image (or one whose header does not describe a usable bitmap),
// -102 for no option bits, else as OcrRecogImageRequest.
int32_t OcrRecogScanImageList(const ScanImageRequest& request, RecogResult* result);
// Checks a list-form request (statuses as above; the result is cleared first)
// and describes its packed bitmap as a pixel request with the scan-hand flag.
// 0 when it can be read.
int32_t ImageRequestOfPacked(const ScanImageRequest& request, RecogResult* result, OcrImageRequest* image);
void MakeRecogResultList(PackedDib image, int32_t* status, OcrParams* params, const ScanResult& scan,
                         const OcrImageRequest& request, RecogResult* result);
// Empties `list`, then appends one element (kind 12) per character of the
// scan's list whose box has a width and a height; at most 10 codes are kept.
void ScanResultToCharList(const uint16_t* scanList, COCRCharList* list);
// Destroys every element, then drops the nodes.
void ClearCharList(COCRCharList* list);
// -1 for a null record, else 0 after freeing the image copy, the elements and
// the list, and clearing the record.
int FreeRecogResultList(RecogResult* result);

// The scan options: the scan-hand flag (its low bit is kept; initially 1)
// that the list form passes as rightHand, and an option word (initially 2)
// that nothing reads.
void OcrSetScanOptions(int32_t optionWord, uint8_t rightHand);
uint8_t OcrScanHandFlag();
int32_t OcrScanOptionWord();
int OcrSdkStub(void* unused);

}  // namespace engine
