#pragma once

// Document recognition: a whole page is binarised once for the layout
// analysis, each text group it finds is cut again from the caller's pixels,
// binarised on its own (at twice the size for small type), split into lines
// and read line by line into the caller's block result buffer. Progress goes
// to an optional callback, synchronously, on the caller's thread.
//
// Block result buffer (signed 16-bit units): the block count; per block
// left, top, right, bottom and its line count; per line left, top, right,
// bottom and its character count; per character left, top, right, bottom and
// its UTF-16 code; a closing -1. Boxes in pixels of the caller's picture,
// y from its top line, all sides inclusive.

#include <cstdint>

#include "api/line/line_driver.h"
#include "base/bitmap_record.h"
#include "layout/da_result.h"

namespace engine {

// The smallest block result buffer in units.
constexpr int32_t kBlockResultMinUnits = 20;
// Groups read per page; further groups are ignored.
constexpr int32_t kDocumentMaxGroups = 256;
// Records of the group list.
constexpr int32_t kGroupListRecords = 6144;
// Groups whose typical character size is at most this are read doubled,
// unless their lines, as the layout measured them, are at least
// kScaleOneLineThickness thick: type that large reads as well at its own
// size, and doubling it quadruples the work.
constexpr int16_t kDoubledCharSizeLimit = 45;
constexpr int32_t kScaleOneLineThickness = 28;

// Whether a group is read doubled: by its character size, and by its lines'
// mean thickness when known (> 0).
constexpr int32_t ReadsDoubled(int32_t charSize, int32_t lineThickness) {
    return charSize <= kDoubledCharSizeLimit && (lineThickness <= 0 || lineThickness < kScaleOneLineThickness) ? 1 : 0;
}

// Progress record types.
constexpr int16_t kProgressLayoutDone = 1;
constexpr int16_t kProgressGroupStart = 2;
constexpr int16_t kProgressLineDone = 3;

struct RecogProgressRecord {
    int16_t type;
    int16_t left;
    int16_t top;
    int16_t right;
    int16_t bottom;
};

// (client tag, record). For the tags "Vornex" and "tarnwell" (any case) the
// record is a RecogProgressRecord of type 1, 2 or 3; for any other tag, a
// null tag included, the type-1 record once and then, after each line, the
// line's CharCandidate records in page pixels ended by its line-end mark
// (count -1). The result is ignored.
using OcrProgressCallback = int (*)(void* clientTag, const void* record);

// The layout analysis the page is divided with (DaAnalysis_Conn unless a
// test installs another). Its result is released with DaFreeData, so any
// other analysis must allocate its arrays with malloc.
using DocumentAnalysisFn = int (*)(BITMAPPTR* image, DaResult* result, int16_t orientation, int16_t language);
// Installs the analysis; null restores DaAnalysis_Conn. Returns the one it
// replaces.
DocumentAnalysisFn SetDocumentAnalysis(DocumentAnalysisFn fn);

// Reads the page into `out` (outSize units). 0 done; 1 cancelled after at
// least one block was written; -1 bad size, no memory, image preparation
// failed; -3 the analysis gave no group array; -4 no block written; -6
// cancelled before any block; other non-zero statuses of the analysis or the
// binarisation passed on; kStatusPictureTooLarge or kStatusPictureTooThin
// for a picture refused before any work (base/picture_limits.h). Unit 0 of
// `out` always holds the blocks written; a null `out` gives -1 with nothing
// written.
int32_t OcrRecogDocument(const BITMAPPTR* image, uint32_t modeMask, int16_t* out, int32_t outSize,
                         OcrProgressCallback callback, void* clientTag);

// One group of the analysis into `list` (CharCandidate records, each line
// closed by a mark of count -1, the last of count -2). 0, 1 cancelled part
// way, -1, -2 language not loadable, -3 line finding failed, -4 nothing
// read, -6 cancelled with nothing written, or the binarisation's status.
int32_t OcrRecogGroups(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halve,
                       uint32_t modeMask, CharCandidate* list, int32_t listCapacity, const DaGroupRecord* group,
                       GroupMaskRect* memberRecords, OcrProgressCallback callback, void* clientTag);

// The lines of the group's line tree into `list`; groupBox is left, top,
// right, bottom in page pixels. 0, 1, -1, -4, -6 as OcrRecogGroups.
int32_t RecogGroupLines(const int32_t groupBox[4], LayoutTree* tree, int32_t doubled, uint32_t modeMask,
                        CharCandidate* list, int32_t listCapacity, BITMAPPTR groupImage, OcrProgressCallback callback,
                        void* clientTag);

// Context-model entries: the page as pixel rows (a negative height means
// top-down rows), JPEG bytes or a JPEG file (read as 8-bit grey). They return
// OcrRecogDocument's status, -1 when the picture cannot be prepared, or the
// status of a size refused before any work (base/picture_limits.h).
int32_t OcrRecogContextModel(const uint8_t* pixels, int32_t width, int32_t height, int32_t bitCount, uint32_t modeMask,
                             int16_t* out, int32_t outSize, OcrProgressCallback callback, void* clientTag);
int32_t OcrRecogDocumentPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t bitCount,
                               uint32_t modeMask, int16_t* out, int32_t outSize);
int32_t OcrRecogContextModelJpegMemory(const uint8_t* bytes, int32_t byteCount, uint32_t modeMask, int16_t* out,
                                       int32_t outSize, OcrProgressCallback callback, void* clientTag);
int32_t OcrRecogDocumentJpegMemory(const uint8_t* bytes, int32_t byteCount, uint32_t modeMask, int16_t* out,
                                   int32_t outSize);
int32_t OcrRecogContextModelJpegFile(const char* path, uint32_t modeMask, int16_t* out, int32_t outSize,
                                     OcrProgressCallback callback, void* clientTag);
int32_t OcrRecogDocumentJpegFile(const char* path, uint32_t modeMask, int16_t* out, int32_t outSize);

}  // namespace engine
