#include "api/document/document_calls.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "api/document/block_text.h"
#include "api/document/group_work_image.h"
#include "api/language_resources.h"
#include "api/line/cjk_line_finder.h"
#include "api/line/phrase_records.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/reading_choice.h"
#include "base/bitmap_record.h"
#include "base/engine_status.h"
#include "base/jpeg_io.h"
#include "base/memory_shortage.h"
#include "base/ocr_cancel.h"
#include "base/picture_limits.h"
#include "base/scoped_injection.h"
#include "layout/da_analysis.h"
#include "layout/group_image.h"

namespace engine {
namespace {

// Chinese, Japanese and Korean pages reach the line finder of the CJK page
// layout (installed with its file, which this reference links in).
[[maybe_unused]] const bool kCjkLineFinder = CjkLineFinderInstalled();

// Records of the line buffer a line is read into.
constexpr int32_t kLineRecords = 512;
// Mode-mask bits read here.
constexpr uint32_t kLandscapeBit = 0x1000;
constexpr uint32_t kPortraitBit = 0x2000;
constexpr uint32_t kRunningTextBit = 0x80000;
constexpr uint32_t kLanguageBits = 0x7F;
// Units of one block or line header, and of one character.
constexpr int32_t kHeaderUnits = 5;
constexpr int32_t kCharUnits = 5;
constexpr int16_t kBufferEnd = -1;
constexpr int16_t kMarkLineEnd = -1;
constexpr int16_t kMarkListEnd = -2;

DocumentAnalysisFn g_analysis = DaAnalysis_Conn;

int32_t RecogGroupAtScale(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halve,
                          uint32_t modeMask, CharCandidate* list, int32_t listCapacity, const DaGroupRecord* group,
                          GroupMaskRect* memberRecords, int32_t lineThickness, OcrProgressCallback callback,
                          void* clientTag);

using BlockPtr = std::unique_ptr<void, decltype(&std::free)>;

int16_t CountOf(const CharCandidate& record) {
    return static_cast<int16_t>(record.count);
}

bool IsMark(const CharCandidate& record) {
    return CountOf(record) < 0;
}

void SetCount(CharCandidate* record, int16_t count) {
    record->count = static_cast<uint16_t>(count);
}

// A box union started from {32767, 32767, 0, 0}, compared as 16-bit values.
struct BoxUnion {
    int16_t left = 32767, top = 32767, right = 0, bottom = 0;

    void Widen(int32_t l, int32_t t, int32_t r, int32_t b) {
        left = std::min(left, static_cast<int16_t>(l));
        top = std::min(top, static_cast<int16_t>(t));
        right = std::max(right, static_cast<int16_t>(r));
        bottom = std::max(bottom, static_cast<int16_t>(b));
    }
};

// The progress tags that get the box records of groups and lines; any other
// tag, a missing one included, gets each line's candidate records.
bool IsBoxProgressTag(const void* clientTag) {
    if (clientTag == nullptr) return false;
    const auto* tag = static_cast<const char*>(clientTag);
    return strcasecmp(tag, "Vornex") == 0 || strcasecmp(tag, "tarnwell") == 0;
}

void SendProgress(OcrProgressCallback callback, void* clientTag, int16_t type, int32_t left, int32_t top, int32_t right,
                  int32_t bottom) {
    const RecogProgressRecord record{type, static_cast<int16_t>(left), static_cast<int16_t>(top),
                                     static_cast<int16_t>(right), static_cast<int16_t>(bottom)};
    callback(clientTag, &record);
}

// A work-image value in page pixels, kept to 16 bits and zero-extended.
int32_t ToPage(int32_t value, int32_t doubled, int32_t origin) {
    return static_cast<uint16_t>((doubled != 0 ? value / 2 : value) + origin);
}

// Writes one group list into the buffer from unit `*used` as a block. False
// when the buffer became full (the block is still complete and counted).
bool WriteBlock(const CharCandidate* list, int32_t listCapacity, int16_t* out, int32_t limit, int32_t* used) {
    int32_t u = *used;
    const int32_t blockAt = u;
    int32_t lineAt = u + kHeaderUnits;
    u += 2 * kHeaderUnits;
    BoxUnion block;
    int16_t lines = 0, characters = 0;
    bool full = false;
    for (int32_t i = 0; i < listCapacity; ++i) {
        const CharCandidate& r = list[i];
        if (!IsMark(r)) {
            if (full) continue;
            if (u + kCharUnits >= limit) {
                full = true;
                continue;
            }
            out[u] = static_cast<int16_t>(r.left);
            out[u + 1] = static_cast<int16_t>(r.top);
            out[u + 2] = static_cast<int16_t>(r.right);
            out[u + 3] = static_cast<int16_t>(r.bottom);
            out[u + 4] = static_cast<int16_t>(r.codes[0]);
            ++characters;
            u += kCharUnits;
            continue;
        }
        out[lineAt] = static_cast<int16_t>(r.left);
        out[lineAt + 1] = static_cast<int16_t>(r.top);
        out[lineAt + 2] = static_cast<int16_t>(r.right);
        out[lineAt + 3] = static_cast<int16_t>(r.bottom);
        out[lineAt + 4] = characters;
        block.Widen(r.left, r.top, r.right, r.bottom);
        ++lines;
        characters = 0;
        if (CountOf(r) == kMarkListEnd || full) break;
        if (u + kHeaderUnits >= limit) {
            full = true;
            break;
        }
        lineAt = u;
        u += kHeaderUnits;
    }
    out[blockAt] = block.left;
    out[blockAt + 1] = block.top;
    out[blockAt + 2] = block.right;
    out[blockAt + 3] = block.bottom;
    out[blockAt + 4] = lines;
    *used = u;
    return !full;
}

// Reads a group's next line into `buffer` (kLineRecords records, ended by a
// record whose left is -1), its status in *status (negative: the line gives
// nothing); false when no line is left.
using NextGroupLine = std::function<bool(CharCandidate* buffer, int* status)>;

// Writes the lines `nextLine` reads into `list` in page pixels (groupBox is
// left, top, right, bottom in page pixels), each closed by its mark, with
// the progress of every line. As RecogGroupLines.
int32_t WriteGroupLines(const int32_t groupBox[4], int32_t doubled, CharCandidate* list, int32_t listCapacity,
                        OcrProgressCallback callback, void* clientTag, const NextGroupLine& nextLine) {
    SetCount(&list[0], kMarkListEnd);
    std::unique_ptr<CharCandidate[]> buffer(new (std::nothrow) CharCandidate[kLineRecords]);
    if (buffer == nullptr) return kStatusBadArgument;

    const bool boxProgress = callback != nullptr && IsBoxProgressTag(clientTag);
    if (boxProgress) {
        SendProgress(callback, clientTag, kProgressGroupStart, groupBox[0], groupBox[1], groupBox[2], groupBox[3]);
    }
    const int32_t originX = groupBox[0], originY = groupBox[1];
    int32_t written = 0;
    bool full = false, cancelled = false;
    int c = 0;
    while (!full && !cancelled && nextLine(buffer.get(), &c)) {
        if (c == kStatusCancelled) cancelled = true;
        if (c < 0) continue;
        BoxUnion box;
        int32_t at = 0;
        while (at < kLineRecords - 1 && buffer[at].left != -1) {
            CharCandidate& r = buffer[at++];
            r.left = ToPage(r.left, doubled, originX);
            r.right = ToPage(r.right, doubled, originX);
            r.top = ToPage(r.top, doubled, originY);
            r.bottom = ToPage(r.bottom, doubled, originY);
            box.Widen(r.left, r.top, r.right, r.bottom);
            list[written++] = r;
            if (written >= listCapacity - 1) {
                full = true;
                break;
            }
        }
        CharCandidate mark{};
        mark.left = box.left;
        mark.top = box.top;
        mark.right = box.right;
        mark.bottom = box.bottom;
        SetCount(&mark, kMarkLineEnd);
        list[written] = mark;
        buffer[at] = mark;
        if (boxProgress) {
            SendProgress(callback, clientTag, kProgressLineDone, box.left, box.top, box.right, box.bottom);
        } else if (callback != nullptr) {
            callback(clientTag, buffer.get());
        }
        if (++written >= listCapacity - 1) full = true;
    }
    if (written == 0) return cancelled ? kStatusCancelled : kStatusNoResult;
    SetCount(&list[written - 1], kMarkListEnd);
    return cancelled ? 1 : kStatusOk;
}

// The chosen reading of a group (ReadUnderCuts) into `list`, as
// RecogGroupLines writes the lines it reads.
int32_t WriteGroupReading(const int32_t groupBox[4], const RegionReading& reading, int32_t doubled, CharCandidate* list,
                          int32_t listCapacity, OcrProgressCallback callback, void* clientTag) {
    size_t next = 0;
    return WriteGroupLines(groupBox, doubled, list, listCapacity, callback, clientTag,
                           [&](CharCandidate* buffer, int* status) {
                               if (next >= reading.lines.size()) return false;
                               const std::vector<CharCandidate>& records = reading.lines[next++].records;
                               const size_t n = std::min(records.size(), static_cast<size_t>(kLineRecords));
                               std::copy_n(records.begin(), n, buffer);
                               if (n > 0) buffer[n - 1].left = -1;
                               *status = n > 1 ? kStatusOk : kStatusNoResult;
                               return true;
                           });
}

// Whether a group is read as the line call reads a picture
// (RecogRegionCandidates) rather than through the layout's own work image:
// a group of horizontal text in an alphabetic script (codes 5 and up) on a
// grey or colour page, without overlap masks. The line call chooses the
// scale from the group's own strokes (it doubles type whose lines are thin,
// where the layout's character size reads type of 30-odd pixels at its own
// size and misreads its hairlines), binarises it with the paper around its
// ink, keeps faint dots and accents, and reads a small, blurred or noisy
// group under every cut, so a paragraph reads on a page as its lines read
// alone. Masked groups, whose work image hides a neighbour's ink, 1-bit
// pages, vertical groups and CJK scripts keep the layout's work image.
bool ReadsGroupAsPicture(const DaGroupRecord& group, int32_t bitCount, uint32_t modeMask) {
    return bitCount != 1 && group.flowCode == 0 && (group.maskFirst < 0 || group.maskEnd <= group.maskFirst) &&
           (modeMask & kLanguageBits) >= 5;
}

// Page pixels around a group's box read with it (ReadGroupAsPicture).
constexpr int32_t kGroupPaperMargin = 2;

// Reads the group box `groupBox` (page pixels) and a margin of
// kGroupPaperMargin around it as the line call reads a picture, and writes
// its lines into `list` as RecogGroupLines does (progress included). The
// status is RecogRegionCandidates' when it read nothing, else
// WriteGroupLines'.
int32_t ReadGroupAsPicture(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                           const int32_t groupBox[4], uint32_t modeMask, CharCandidate* list, int32_t listCapacity,
                           OcrProgressCallback callback, void* clientTag) {
    SetCount(&list[0], kMarkListEnd);
    std::unique_ptr<CharCandidate[]> region(new (std::nothrow) CharCandidate[listCapacity]);
    if (region == nullptr) return kStatusBadArgument;
    // The layout's box ends where the binarised ink ends; the soft edge of
    // the ink lies a pixel or two beyond it, and a letter cut there (the stem
    // of an "l" at the start of a line, the dots of an "Ö" on the first line)
    // reads as another.
    const BinClipRect rect{std::max(groupBox[0] - kGroupPaperMargin, 0), std::max(groupBox[1] - kGroupPaperMargin, 0),
                           std::min(groupBox[2] + kGroupPaperMargin, width - 1),
                           std::min(groupBox[3] + kGroupPaperMargin, std::abs(height) - 1)};
    const int32_t read =
        RecogRegionCandidates(width, height, bitCount, pixels, rect, 0, modeMask, region.get(), listCapacity);
    if (read < 0) return read;
    // The region's records are in page pixels; WriteGroupLines takes them
    // from the group's corner.
    const auto fromCorner = [](int32_t value, int32_t origin) { return std::max<int32_t>(value - origin, 0); };
    int32_t at = 0;
    bool ended = false;
    return WriteGroupLines(groupBox, 0, list, listCapacity, callback, clientTag,
                           [&](CharCandidate* buffer, int* status) {
                               if (ended || at >= listCapacity) return false;
                               // A cancel request stops the group at the
                               // next line, as it stops the line driver.
                               if (OcrTestCancel()) {
                                   *status = kStatusCancelled;
                                   return true;
                               }
                               int32_t n = 0;
                               while (at < listCapacity) {
                                   CharCandidate r = region[at++];
                                   if (IsMark(r)) {
                                       ended = CountOf(r) == kMarkListEnd;
                                       break;
                                   }
                                   if (n >= kLineRecords - 1) continue;
                                   r.left = fromCorner(r.left, groupBox[0]);
                                   r.right = fromCorner(r.right, groupBox[0]);
                                   r.top = fromCorner(r.top, groupBox[1]);
                                   r.bottom = fromCorner(r.bottom, groupBox[1]);
                                   buffer[n++] = r;
                               }
                               buffer[n].left = -1;
                               *status = n > 0 ? kStatusOk : kStatusNoResult;
                               return true;
                           });
}

// Runs one page record through the document path; the header of the record
// is the caller's.
int32_t RecogPageRows(const uint8_t* rows, int32_t width, int32_t height, int32_t bitCount, uint32_t modeMask,
                      int16_t* out, int32_t outSize, OcrProgressCallback callback, void* clientTag) {
    tagBITMAPINFOHEADER header{};
    header.biSize = kBitmapHeaderSize;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = static_cast<uint16_t>(bitCount);
    BITMAPPTR record;
    record.header = &header;
    record.bits = const_cast<uint8_t*>(rows);
    return OcrRecogDocument(&record, modeMask, out, outSize, callback, clientTag);
}

int32_t RecogPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t bitCount, uint32_t modeMask,
                    int16_t* out, int32_t outSize, OcrProgressCallback callback, void* clientTag) {
    if (out == nullptr) return kStatusBadArgument;
    out[0] = 0;
    if (pixels == nullptr || width <= 0 || height == 0 || height < -kMaxBitmapSide) return kStatusBadArgument;
    if (const int refused = CheckPictureSize(width, height < 0 ? -int64_t{height} : height); refused != kStatusOk)
        return refused;
    if (height > 0) return RecogPageRows(pixels, width, height, bitCount, modeMask, out, outSize, callback, clientTag);
    BlockPtr reversed(CopyRowsReversed(pixels, width, -height, bitCount), &std::free);
    if (reversed == nullptr) return kStatusBadArgument;
    return RecogPageRows(static_cast<const uint8_t*>(reversed.get()), width, -height, bitCount, modeMask, out, outSize,
                         callback, clientTag);
}

// `readStatus` is the JPEG reader's status: a size it refused is passed on,
// any other failure is -1.
int32_t RecogJpeg(BITMAPPTR* record, int readStatus, uint32_t modeMask, int16_t* out, int32_t outSize,
                  OcrProgressCallback callback, void* clientTag) {
    if (record == nullptr) {
        return readStatus == kStatusPictureTooLarge || readStatus == kStatusPictureBeyondFile ? readStatus
                                                                                              : kStatusBadArgument;
    }
    const int32_t status = OcrRecogDocument(record, modeMask, out, outSize, callback, clientTag);
    BitmapFree(record);
    return status;
}

}  // namespace

DocumentAnalysisFn SetDocumentAnalysis(DocumentAnalysisFn fn) {
    const DocumentAnalysisFn before = g_analysis;
    g_analysis = fn != nullptr ? fn : DaAnalysis_Conn;
    return before;
}

namespace {

// Whether the page binarised doubled stays within the layout's 16-bit
// coordinates and the work-image limit; 1-bit pages are never doubled.
bool DoubledPageFits(const BITMAPPTR& image) {
    const int64_t width = image.header->biWidth, height = std::abs(image.header->biHeight);
    return image.header->biBitCount != 1 && 2 * width < 32767 && 2 * height < 32767 &&
           4 * width * height <= kMaxWorkPixels;
}

// Whether the grey page shows a row of small type that the analysis at the
// page's own size left outside every group. Faint strokes of small type (the
// hairlines of a light serif face at 12 pixels) are lost when the page is
// binarised at its own size, so the line finder sees only a few specks of
// such a line and notes nothing; the grey page still shows it. A row counts
// when no group crosses it and it crosses at least kOutsideTextRuns runs of
// ink darker than mid grey; a band of such rows a small line's middle tall
// is taken for small type. A rule is one run, a picture is taller, and noise
// is seldom darker than mid grey.
constexpr int32_t kOutsideTextRuns = 6;
constexpr int32_t kOutsideBandLeast = 3;
constexpr int32_t kOutsideBandMost = 16;

bool GreyTextOutsideGroups(const BITMAPPTR& image, const DaResult& result) {
    // Rows are stored bottom-up, or top-down under a negative height.
    const int32_t width = image.header->biWidth, height = std::abs(image.header->biHeight);
    const bool topDown = image.header->biHeight < 0;
    const int32_t bitCount = image.header->biBitCount;
    if (image.bits == nullptr || width <= 0 || height <= 0 || (bitCount != 8 && bitCount != 24 && bitCount != 32))
        return false;
    const int32_t bytes = bitCount / 8;
    const size_t stride = static_cast<size_t>(BitmapStride(width, bitCount));
    std::vector<uint8_t> crossed(static_cast<size_t>(height), 0);
    for (int32_t k = 0; result.groups != nullptr && k < result.groupCount; ++k) {
        const int32_t top = std::max<int32_t>(result.groups[k].top, 0);
        const int32_t bottom = std::min<int32_t>(result.groups[k].bottom, height - 1);
        for (int32_t y = top; y <= bottom; ++y) crossed[y] = 1;
    }
    int32_t band = 0;
    for (int32_t y = 0; y <= height; ++y) {
        int32_t runs = 0;
        if (y < height && crossed[y] == 0) {
            const uint8_t* row = image.bits + static_cast<size_t>(topDown ? y : height - 1 - y) * stride;
            bool inRun = false;
            for (int32_t x = 0; x < width; ++x) {
                const uint8_t* p = row + static_cast<size_t>(x) * bytes;
                const bool ink = (bytes == 1 ? p[0] : (p[0] + p[1] + p[2]) / 3) < 128;
                if (ink && !inRun) ++runs;
                inRun = ink;
            }
        }
        if (runs >= kOutsideTextRuns) {
            ++band;
        } else {
            if (band >= kOutsideBandLeast && band <= kOutsideBandMost) return true;
            band = 0;
        }
    }
    return false;
}

// The page analysed once, at its own size or doubled, and its groups read
// into `out` from unit *used on, *blocks counting the blocks written. The
// groups of a doubled analysis are read halved, each at the scale its own
// size asks for. The status is OcrRecogDocument's. With `wantsDoubled`, an
// analysis at the page's own size that leaves small type unread reads
// nothing and sets *wantsDoubled instead.
int32_t ReadPageGroups(const BITMAPPTR* image, uint32_t modeMask, int32_t analysisDoubled, int16_t* out, int32_t limit,
                       int32_t* used, int16_t* blocks, bool* layoutReported, OcrProgressCallback callback,
                       void* clientTag, bool* wantsDoubled = nullptr) {
    const int32_t width = image->header->biWidth, height = image->header->biHeight;
    const int32_t bitCount = image->header->biBitCount;
    const uint8_t* pixels = image->bits;

    // The page once more as a 1-bit image for the analysis.
    const int32_t pageBox[4] = {0, 0, width - 1, height - 1};
    int32_t doubled = analysisDoubled;
    BITMAPPTR page;
    const int32_t made = MakeGroupWorkImage(width, height, bitCount, pixels, pageBox, &doubled, &page);
    if (made != 0) return made;
    BlockPtr pageBlock(page.header, &std::free);

    DaResult result{};
    const int analysed = g_analysis(&page, &result, 0, static_cast<int16_t>(modeMask & kLanguageBits));
    pageBlock.reset();
    if (analysed != 0) {
        DaFreeData(&result);
        return analysed;
    }
    if (wantsDoubled != nullptr && analysisDoubled == 0 && DoubledPageFits(*image) &&
        (result.smallTypeLeft > 0 || GreyTextOutsideGroups(*image, result))) {
        DaFreeData(&result);
        *wantsDoubled = true;
        return kStatusOk;
    }
    // The layout's end is reported once a page, however often it is analysed.
    if (callback != nullptr && !*layoutReported) SendProgress(callback, clientTag, kProgressLayoutDone, 0, 0, 0, 0);
    *layoutReported = true;

    int32_t status = kStatusOk;
    std::unique_ptr<CharCandidate[]> list;
    if (result.groups == nullptr) {
        status = kStatusNotFound;
    } else {
        list.reset(new (std::nothrow) CharCandidate[kGroupListRecords]);
        if (list == nullptr) status = kStatusBadArgument;
    }
    if (list != nullptr) {
        const int32_t groups = std::min<int32_t>(result.groupCount, kDocumentMaxGroups);
        for (int32_t k = 0; k < groups; ++k) {
            const int32_t thickness = result.lineThickness != nullptr ? result.lineThickness[k] : 0;
            const int32_t r =
                RecogGroupAtScale(width, height, bitCount, pixels, doubled, modeMask, list.get(), kGroupListRecords,
                                  &result.groups[k], result.masks, thickness, callback, clientTag);
            if (r == kStatusCancelled) {
                status = 1;
                break;
            }
            if (r < 0) continue;
            if (*used + 2 * kHeaderUnits >= limit) break;
            const bool room = WriteBlock(list.get(), kGroupListRecords, out, limit, used);
            ++*blocks;
            if (!room) break;
            if (r == 1) {
                status = 1;
                break;
            }
        }
        if (*blocks == 0) status = status == 1 ? kStatusCancelled : kStatusNoResult;
    }
    DaFreeData(&result);
    return status;
}

// Whether a page the analysis at its own size gave nothing to read is
// analysed again doubled: type of 12 or 13 pixels breaks into specks and
// slivers the layout sets aside, as a line of it does at scale 1. Only a
// deeper page is binarised doubled, and only while the doubled page stays
// within the layout's 16-bit coordinates and the work-image limit.
bool AnalysesDoubled(const BITMAPPTR& image, int32_t status) {
    if (status != kStatusNotFound && status != kStatusNoResult && status != kDaStatusNoLines) return false;
    return DoubledPageFits(image);
}

}  // namespace

int32_t OcrRecogDocument(const BITMAPPTR* image, uint32_t modeMask, int16_t* out, int32_t outSize,
                         OcrProgressCallback callback, void* clientTag) {
    if (out == nullptr) return kStatusBadArgument;
    out[0] = 0;
    if (outSize < kBlockResultMinUnits) return kStatusBadArgument;
    if (image == nullptr || image->header == nullptr || image->bits == nullptr) return kStatusBadArgument;
    const int32_t limit = outSize - 1;
    if (const int refused = CheckPictureSize(image->header->biWidth, image->header->biHeight); refused != kStatusOk)
        return refused;

    int32_t used = 1;
    int16_t blocks = 0;
    bool layoutReported = false;
    bool wantsDoubled = false;
    int32_t status = ReadPageGroups(image, modeMask, 0, out, limit, &used, &blocks, &layoutReported, callback,
                                    clientTag, &wantsDoubled);
    if (wantsDoubled) {
        // Small type beside larger: the whole page doubled. Should that read
        // nothing, the page is read at its own size after all.
        status = ReadPageGroups(image, modeMask, 1, out, limit, &used, &blocks, &layoutReported, callback, clientTag);
        if (blocks == 0 && status != kStatusCancelled)
            status =
                ReadPageGroups(image, modeMask, 0, out, limit, &used, &blocks, &layoutReported, callback, clientTag);
    } else if (AnalysesDoubled(*image, status)) {
        status = ReadPageGroups(image, modeMask, 1, out, limit, &used, &blocks, &layoutReported, callback, clientTag);
    }
    out[used] = kBufferEnd;
    out[0] = blocks;
    return status;
}

int32_t OcrRecogGroups(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halve,
                       uint32_t modeMask, CharCandidate* list, int32_t listCapacity, const DaGroupRecord* group,
                       GroupMaskRect* memberRecords, OcrProgressCallback callback, void* clientTag) {
    return RecogGroupAtScale(width, height, bitCount, pixels, halve, modeMask, list, listCapacity, group, memberRecords,
                             0, callback, clientTag);
}

namespace {

int32_t RecogGroupAtScale(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halve,
                          uint32_t modeMask, CharCandidate* list, int32_t listCapacity, const DaGroupRecord* group,
                          GroupMaskRect* memberRecords, int32_t lineThickness, OcrProgressCallback callback,
                          void* clientTag) {
    if (list != nullptr && listCapacity > 0) SetCount(&list[0], kMarkListEnd);
    if (OcrTestCancel()) return kStatusCancelled;
    if (list == nullptr || listCapacity <= 0 || group == nullptr || pixels == nullptr) return kStatusBadArgument;

    // The group and its members are halved in copies: the caller's records
    // stay as they are.
    GroupWorkCopy copy(*group, memberRecords, halve, width, height);
    const int32_t* box = copy.box;
    uint32_t mask = modeMask;
    if (copy.record.flowCode == 0) {
        mask = (mask & ~(kLandscapeBit | kPortraitBit)) | kLandscapeBit;
    } else if (copy.record.flowCode == 16) {
        mask = (mask & ~(kLandscapeBit | kPortraitBit)) | kPortraitBit;
    }
    if (ReadsGroupAsPicture(copy.record, bitCount, mask)) {
        const int32_t s =
            ReadGroupAsPicture(width, height, bitCount, pixels, box, mask, list, listCapacity, callback, clientTag);
        if (s == 0 && (mask & kRunningTextBit) != 0) AssembleBlockText(mask, list, listCapacity);
        return s;
    }
    int32_t doubled = ReadsDoubled(copy.record.charSize, halve != 0 ? lineThickness / 2 : lineThickness);
    BITMAPPTR image;
    LinePreparation preparation;
    // A doubled grey or colour group is measured first: its cut depends on
    // the measures (FirstReadingCut).
    int firstCut = 0;
    if (doubled != 0 && bitCount != 1) {
        preparation = ChooseLinePreparation(width, height, bitCount, pixels, {box[0], box[1], box[2], box[3]});
        preparation.measured = true;
        firstCut = FirstReadingCut(preparation, true, bitCount, modeMask);
    }
    const int32_t made =
        MakeGroupWorkImage(width, height, bitCount, pixels, box, &doubled, &image, &preparation, firstCut);
    if (made != 0) return made;
    BlockPtr imageBlock(image.header, &std::free);
    MaskGroupImage(&image, doubled, &copy.record, copy.memberData());
    const ScopedInjection conditions(modules::SetLineConditions, LineConditionsOf(preparation, doubled != 0));

    uint8_t* treeBlock = nullptr;
    const int32_t found = FindPhraseLines(&image, mask, &treeBlock);
    BlockPtr tree(treeBlock, &std::free);
    if (found == kStatusCancelled || found == kStatusBadArgument) return found;
    if (found < 0) return kStatusNotFound;
    // The group made again at another cut or parted: kept when it gives lines.
    const auto remakeGroup = [&](int cut, bool parted) {
        int32_t remadeDoubled = doubled;
        BITMAPPTR remade;
        if (MakeGroupWorkImage(width, height, bitCount, pixels, box, &remadeDoubled, &remade, &preparation, cut,
                               parted) != 0)
            return false;
        BlockPtr remadeBlock(remade.header, &std::free);
        MaskGroupImage(&remade, doubled, &copy.record, copy.memberData());
        uint8_t* remadeTreeBlock = nullptr;
        const int32_t remadeFound = FindPhraseLines(&remade, mask, &remadeTreeBlock);
        BlockPtr remadeTree(remadeTreeBlock, &std::free);
        if (remadeFound < 0) return false;
        image = remade;
        imageBlock.swap(remadeBlock);
        tree.swap(remadeTree);
        return true;
    };
    // Small blurred type is made again with its ink parted at the light
    // valleys between its strokes, as the line call makes it (the lines found
    // tell its size); every other cut is then parted too. Should the parted
    // image not be made or give no lines, the group is read as it was.
    const bool partsBlurredInk =
        PartsBlurredInk(preparation, doubled != 0, bitCount, mask, reinterpret_cast<const LayoutTree*>(tree.get())) &&
        remakeGroup(firstCut, true);
    // Large type under strong noise is made again cut thicker, as the line
    // call makes it; every other cut is then as much thicker.
    int cutShift = 0;
    if (const int shift = LargeNoisyCutShift(firstCut, reinterpret_cast<const LayoutTree*>(tree.get()));
        shift != 0 && remakeGroup(firstCut + shift, partsBlurredInk))
        cutShift = shift;

    int32_t s = kStatusFailed;
    {
        RecogLanguageScope language(mask);
        if (!language.loaded()) return language.status();
        // A blurred, noisy or small group is read under every cut, as a line
        // is (ReadUnderCuts), the other cuts masked as the group's image.
        std::optional<RegionReading> chosen;
        if (ReadsUnderOtherCuts(preparation, doubled != 0, bitCount, mask,
                                reinterpret_cast<const LayoutTree*>(tree.get()))) {
            const BinClipRect rect{box[0], box[1], box[2], box[3]};
            const auto makeCut = [&](int cut, CutWork* other) {
                if (OcrTestCancel() ||
                    BinarizeWorkImage(width, height, bitCount, pixels, rect, true, 0, &other->image, kMostPaperBorder,
                                      cut + cutShift, &preparation, false, partsBlurredInk) < 0)
                    return false;
                MaskGroupImage(&other->image, doubled, &copy.record, copy.memberData());
                return FindPhraseLines(&other->image, mask, &other->tree) >= 0;
            };
            if (!EndsOnMemoryShortage([&] {
                    chosen = ReadUnderCuts(reinterpret_cast<LayoutTree*>(tree.get()), image, mask, makeCut, firstCut,
                                           CrispInk(preparation));
                }))
                chosen.reset();
        }
        s = chosen ? WriteGroupReading(box, *chosen, doubled, list, listCapacity, callback, clientTag)
                   : RecogGroupLines(box, reinterpret_cast<LayoutTree*>(tree.get()), doubled, mask, list, listCapacity,
                                     image, callback, clientTag);
        tree.reset();
        imageBlock.reset();
    }
    if (s == 0 && (mask & kRunningTextBit) != 0) AssembleBlockText(mask, list, listCapacity);
    return s;
}

}  // namespace

int32_t RecogGroupLines(const int32_t groupBox[4], LayoutTree* tree, int32_t doubled, uint32_t modeMask,
                        CharCandidate* list, int32_t listCapacity, BITMAPPTR groupImage, OcrProgressCallback callback,
                        void* clientTag) {
    if (OcrTestCancel()) return kStatusCancelled;
    // A line needs a slot for a character and one for its mark.
    if (tree == nullptr || groupBox == nullptr || list == nullptr || listCapacity < 2) return kStatusBadArgument;
    LayoutNode* group = tree->firstGroup;
    LayoutNode* line = group != nullptr ? group->child : nullptr;
    return WriteGroupLines(
        groupBox, doubled, list, listCapacity, callback, clientTag, [&](CharCandidate* buffer, int* status) {
            while (line == nullptr) {
                if (group == nullptr || (group = group->next) == nullptr) return false;
                line = group->child;
            }
            *status = RecogLineToCandidates(tree, line, LineModeMask(modeMask, line), buffer, kLineRecords, groupImage);
            line = line->next;
            return true;
        });
}

int32_t OcrRecogContextModel(const uint8_t* pixels, int32_t width, int32_t height, int32_t bitCount, uint32_t modeMask,
                             int16_t* out, int32_t outSize, OcrProgressCallback callback, void* clientTag) {
    return RecogPixels(pixels, width, height, bitCount, modeMask, out, outSize, callback, clientTag);
}

int32_t OcrRecogDocumentPixels(const uint8_t* pixels, int32_t width, int32_t height, int32_t bitCount,
                               uint32_t modeMask, int16_t* out, int32_t outSize) {
    return RecogPixels(pixels, width, height, bitCount, modeMask, out, outSize, nullptr, nullptr);
}

int32_t OcrRecogContextModelJpegMemory(const uint8_t* bytes, int32_t byteCount, uint32_t modeMask, int16_t* out,
                                       int32_t outSize, OcrProgressCallback callback, void* clientTag) {
    if (out == nullptr) return kStatusBadArgument;
    out[0] = 0;
    if (bytes == nullptr || byteCount <= 0) return kStatusBadArgument;
    int read = kStatusOk;
    BITMAPPTR* record = JpegReadMemory(bytes, static_cast<size_t>(byteCount), 1, true, &read);
    return RecogJpeg(record, read, modeMask, out, outSize, callback, clientTag);
}

int32_t OcrRecogDocumentJpegMemory(const uint8_t* bytes, int32_t byteCount, uint32_t modeMask, int16_t* out,
                                   int32_t outSize) {
    return OcrRecogContextModelJpegMemory(bytes, byteCount, modeMask, out, outSize, nullptr, nullptr);
}

int32_t OcrRecogContextModelJpegFile(const char* path, uint32_t modeMask, int16_t* out, int32_t outSize,
                                     OcrProgressCallback callback, void* clientTag) {
    if (out == nullptr) return kStatusBadArgument;
    out[0] = 0;
    if (path == nullptr) return kStatusBadArgument;
    int read = kStatusOk;
    BITMAPPTR* record = JpegReadFile(path, 1, true, &read);
    return RecogJpeg(record, read, modeMask, out, outSize, callback, clientTag);
}

int32_t OcrRecogDocumentJpegFile(const char* path, uint32_t modeMask, int16_t* out, int32_t outSize) {
    return OcrRecogContextModelJpegFile(path, modeMask, out, outSize, nullptr, nullptr);
}

}  // namespace engine
