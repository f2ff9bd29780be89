/*
 * Reads a strip image as one line of text, or regroups character boxes supplied by the caller into
 * lines and returns the first. For a strip, RunScanEyeProcess works on a copy and tries the
 * doubled image for small text, otherwise the strip at its own size; CScanEyeProcess::Run takes
 * the 1-bit image through component building, noise removal, grouping and line recognition. The
 * regrouping calls fill the same ScanResult from a box list without recognising anything, and a
 * converter turns it into the public result. Node trees live for one call, while the scan list
 * outlives the worker that fills it.
 */
#include "api/line/scan_eye_process.h"

#include <cstdlib>
#include <memory>
#include <new>

#include "api/line/scan_line.h"
#include "api/line/sdk_calls.h"
#include "api/phrase/image_preparation.h"
#include "barcode/barcode_reader.h"
#include "base/cc_node_tree.h"
#include "base/data_file.h"
#include "base/engine_status.h"
#include "base/hd_bitmap.h"
#include "base/image/packed_dib.h"
#include "base/image/scan_eye_image.h"
#include "base/picture_limits.h"
#include "layout/box_list_lines.h"
#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// The image tools group with the scan-eye grouping unless a caller installs
// another.
const bool kGroupingInstalled = [] {
    if (SetGroupingFactory(MakeScanEyeGrouping) != nullptr) return false;
    return true;
}();

// The node tree of one call, freed on every way out.
struct TreeHolder {
    CCNodeTree tree{};
    // Set only after Init succeeds, so the destructor does not free a tree that was never set up.
    bool ready = false;
    ~TreeHolder() {
        if (ready) CCNodeTree::Free(&tree);
    }
};

// Tests that entry 0 is black and entry 1 white; Run sends an image with another palette, or none,
// through ForceBlackWhite first.
bool RegularPalette(const BITMAPPTR& image) {
    const tagRGBQUAD* p = image.palette;
    return p != nullptr && p[0].rgbBlue == 0 && p[0].rgbGreen == 0 && p[0].rgbRed == 0 && p[1].rgbBlue == 255 &&
           p[1].rgbGreen == 255 && p[1].rgbRed == 255;
}

}  // namespace

CGroupingBase* MakeScanEyeGrouping(CHDBitmap* image, const OcrParams* params, int32_t flowCode, uint16_t modeWord) {
    auto* grouping = new (std::nothrow) CGroupingScanEye(image);
    if (grouping == nullptr) return nullptr;
    grouping->params = params;
    // Points into the caller's parameters, which must therefore outlive the grouping.
    grouping->paramsModeWord = params != nullptr ? &params->modeWord : nullptr;
    grouping->modeValue = flowCode;
    grouping->languageWord = static_cast<uint16_t>(modeWord & 0xFF00);
    return grouping;
}

int32_t ScanEyeFlowCode(bool rightHand, const OcrParams& params) {
    // The sum is also the direction byte that RecogScanLine switches on: rightHand with flow 16
    // gives 16 + 2 = 0x12, and without rightHand flow 0 gives 32 + 3 = 0x23.
    const int32_t flow = params.flow == 0 ? 3 : (params.flow == 16 ? 2 : 1);
    return (rightHand ? 16 : 32) + flow;
}

int32_t CScanEyeProcess::Run(BITMAPPTR image, OcrParams* runParams, bool rightHand, ScanResult* result) {
    if (state >= 2) return 0;
    params = runParams;
    flowCode = ScanEyeFlowCode(rightHand, *params);
    if (!RegularPalette(image)) ForceBlackWhite(&image);
    TreeHolder holder;
    if (CCNodeTree::Init(&holder.tree, 1000, 500) == 0) return kSdkNoTree;
    holder.ready = true;
    CCNodeTree* tree = &holder.tree;
    RepairColumns(&image);
    if (PrepBuildComponents(tree, &image) == 0) return kSdkNoComponents;
    PrepRemoveNoiseForMode(tree, params->modeWord, 2, 2, &image);
    if (CCNodeTree::IsEmpty(tree) != 0) return kSdkNothingLeft;
    if (PrepGroupComponents(tree, params, params->modeWord, flowCode, &image) == 0) return kSdkGroupingFailed;
    // Goes in as the flow code and comes back from the line call as a rotation, so the flow and
    // the return value below can only be derived after that call.
    auto f = static_cast<uint8_t>(flowCode & 0xFF);
    result->list = static_cast<uint16_t*>(ZeroAlloc(0, kScanResultUnits * sizeof(uint16_t)));
    if (result->list == nullptr) return kSdkNoBuffer;
    if (RecogCCTreeLines(&image, tree, *params, &f, 0, result->list, kScanResultUnits) < 0) return kSdkLineFailed;
    // Rotations 0 and 2 count as horizontal flow (16), the quarter turns as 32: a rotation of 3
    // gives flow 32 and the return value 4.
    result->flow = (f == 0 || f == 2) ? 16 : 32;
    return f + 1;
}

namespace {

// The mode mask of a line-scale probe for the call's language (the high byte
// of the mode word is the language code + 1), horizontal text.
uint32_t ProbeMask(const OcrParams& params) {
    // A zero high byte stays 0 instead of wrapping below zero; 0x0300 gives language 2.
    const uint32_t language = (params.modeWord >> 8) > 0 ? (params.modeWord >> 8) - 1u : 0u;
    return (language & kModeLanguageMask) | 0x1000u;
}

// A strip whose text is small is read from its grey doubled with
// interpolation, as the line call reads it: binarised at its own size, the
// strokes of 16 to 20 pixel text close up and the letters run together.
// True with the doubled 1-bit work image in `work` (the caller frees its
// block); false when the strip is read at its size.
bool DoubledSmallText(const tagBITMAPINFOHEADER* dib, const OcrParams& params, BITMAPPTR* work) {
    const int bits = dib->biBitCount;
    if (bits != 24 && bits != 32) return false;
    const int width = dib->biWidth, height = dib->biHeight;
    if (width <= 0 || height <= 0) return false;
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(dib) + dib->biSize;
    const BinClipRect all{0, 0, width - 1, height - 1};
    BITMAPPTR probed{};
    uint8_t* tree = nullptr;
    const int32_t scale = ProbeLineScale(width, height, bits, pixels, all, ProbeMask(params), &probed, &tree);
    if (scale == 0) {
        // Just the scale is wanted here, so whatever the probe handed back is released; both
        // pointers start as null, which free accepts.
        std::free(tree);
        std::free(probed.header);
    }
    if (scale != 1) return false;
    return BinarizeWorkImage(width, height, bits, pixels, all, true, 0, work) == 0;
}

// Boxes of a result read from the doubled strip, back in the strip's pixels.
void HalveScanResult(ScanResult* scan) {
    if (scan->list == nullptr) return;
    // A record is four box units, the code count and that many codes, so the step is count + 5;
    // the first test keeps r[4] inside the buffer. A box of 40, 10, 61, 33 becomes 20, 5, 30, 16,
    // and the codes stay as they are.
    for (int32_t at = 0; at + 5 < kScanResultUnits && scan->list[at] != kScanListEnd;) {
        uint16_t* r = scan->list + at;
        for (int k = 0; k < 4; ++k) r[k] = static_cast<uint16_t>(r[k] / 2);
        at += r[4] + 5;
    }
}

}  // namespace

int32_t RunScanEyeProcess(PackedDib* image, OcrParams* params, bool rightHand, ScanResult* scan) {
    // The copy is sized from width, height and bit count, not from the
    // header's image-size field.
    PackedDib copy = nullptr;
    if (image == nullptr || params == nullptr || scan == nullptr || DibCopy(&copy, *image, 0) == 0) return 0;
    const std::unique_ptr<tagBITMAPINFOHEADER, decltype(&std::free)> ownedCopy(copy, &std::free);
    BITMAPPTR work;
    if (DoubledSmallText(copy, *params, &work)) {
        CScanEyeProcess process;
        const int32_t status = process.Run(work, params, rightHand, scan);
        std::free(work.header);
        // Run returns these two statuses before it allocates its list, so a second attempt can
        // start afresh; any other outcome, failures included, is final for the strip.
        if (status != kSdkNothingLeft && status != kSdkGroupingFailed) {
            if (status > 0 && status < kSdkFailure) HalveScanResult(scan);
            return status;
        }
        // Nothing to read doubled (a strip of specks, whose probe found no
        // line, is one): the strip is read at its size.
        std::free(scan->list);
        scan->list = nullptr;
    }
    if (barcode::PrepareBarcodeBitmap(copy, &work) != 1) return 0;
    CScanEyeProcess process;
    const int32_t status = process.Run(work, params, rightHand, scan);
    std::free(work.header);
    return status;
}

// Builds a tree from the boxes, tidies its lines, lets CGroupingScanEye regroup them and copies
// out the first line. The image supplies the size and the grouping's bitmap; the codes come from
// the tree, not from a recognition.
int32_t RegroupBoxList(PackedDib* image, OcrParams* params, int32_t rightHand, const uint16_t* boxList,
                       ScanResult* scan) {
    const int32_t height = (*image)->biHeight;
    const int32_t width = (*image)->biWidth;
    const int32_t mode = ScanEyeFlowCode((rightHand & 1) != 0, *params);
    TreeHolder holder;
    if (CCNodeTree::Init(&holder.tree, 1000, 500) == 0) return kSdkNothingLeft;
    holder.ready = true;
    CCNodeTree* tree = &holder.tree;
    switch (ParseBoxList(tree, boxList, width, height)) {
        case BoxListParse::Empty: return kSdkEmptyBoxList;
        case BoxListParse::NoNode: return kSdkNoTree;
        case BoxListParse::Ok: break;
    }
    LayoutNode* group = CCNodeTree::FirstGroup(tree);
    for (LayoutNode* line = group->child; line != nullptr;) {
        LayoutNode* next = line->next;
        if (line->child == nullptr) CCNodeTree::ReleaseLine(tree, line);
        line = next;
    }
    if (group->child == nullptr) return kSdkNoTree;
    if (SplitLinesAtBackstep(tree) < 0) return kSdkNoTree;
    DropDuplicateLines(tree);
    MergeRepeatedSpaces(tree);
    DropEdgeLines(tree, height);
    // The steps above can split lines and drop characters, so the line boxes are recomputed from
    // the children before the grouping runs.
    for (LayoutNode* line = group->child; line != nullptr; line = line->next) {
        CCNodeTree::UpdateBoxFromChildren(tree, line);
    }
    {
        const BITMAPPTR view = PackedDibView(*image);
        CHDBitmap bitmap(&view);
        if (bitmap.GetBits() == nullptr) return kSdkNoBuffer;
        // Declared after `bitmap`, so it is destroyed before the bitmap it was built on.
        std::unique_ptr<CGroupingBase> grouping(MakeScanEyeGrouping(&bitmap, params, mode, params->modeWord));
        // The cast holds because MakeScanEyeGrouping creates no other type; a failed allocation
        // stays null and is caught next.
        auto* scanEye = static_cast<CGroupingScanEye*>(grouping.get());
        if (scanEye == nullptr) return kSdkNoBuffer;
        if (!scanEye->Regroup(tree)) return kSdkNoTree;
    }
    MergeRepeatedSpaces(tree);
    scan->list = static_cast<uint16_t*>(ZeroAlloc(0, kScanResultUnits * sizeof(uint16_t)));
    if (scan->list == nullptr) return kSdkNoBuffer;
    int32_t used = 0;
    if (LayoutNode* first = FirstLineOf(tree)) {
        for (const LayoutNode* c = first->child; c != nullptr; c = c->next) {
            // Stops while the end unit still fits: at six units per character, 2730 characters
            // take 16380 of the 16384 units.
            if (used + 6 >= kScanResultUnits - 1) break;
            uint16_t* r = scan->list + used;
            r[0] = static_cast<uint16_t>(c->box.left);
            // Tree rows count up from the bottom, result rows down from the top: at height 100 a
            // top of 90 becomes 9 and a bottom of 60 becomes 39.
            r[1] = static_cast<uint16_t>(height - 1 - c->box.top);
            r[2] = static_cast<uint16_t>(c->box.right);
            r[3] = static_cast<uint16_t>(height - 1 - c->box.bottom);
            r[4] = 1;
            r[5] = c->cand.codes[0];
            used += 6;
        }
    }
    scan->list[used] = kScanListEnd;
    scan->flow = 16;
    return 1;
}

namespace {

// Copies the request's pixels, regroups the box list over the copy and
// converts the first line into `converted`; kSdkNoBuffer when the pixels
// cannot be copied (nothing is converted then).
int32_t RegroupRequest(const OcrImageRequest& request, int32_t rightHand, const uint16_t* boxList,
                       RecogResultMaker convert, RecogResult* converted) {
    // Checked before the pixels are copied, so a refused size costs no image memory; `converted`
    // is then left as it came in.
    if (const int refused = CheckPictureSize(request.ImageWidth, request.ImageHeight); refused != kStatusOk)
        return refused;
    OcrParams params;
    OcrSetupParams(&params, request);
    int32_t unused = 0;
    PackedDib image =
        DibFromPixels(request.ImageWidth, request.ImageHeight, request.bitCount, request.pixels, 0, &unused);
    if (image == nullptr) return kSdkNoBuffer;
    ScanResult scan;
    int32_t status = RegroupBoxList(&image, &params, rightHand, boxList, &scan);
    // Runs for failed regroupings too and may change the status: RegroupBoxList reports success as
    // 1, while OcrExtractLineRects tests for 0. The image and the scan are freed only afterwards,
    // as the conversion is given both.
    convert(image, &status, &params, scan, request, converted);
    std::free(image);
    FreeScanResult(&scan);
    return status;
}

}  // namespace

int32_t OcrExtractLineRects(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, uint32_t modeMask,
                            int32_t iFlowOrient, int32_t rightHand, const uint16_t* boxList, uint16_t* result,
                            int32_t resultSize) {
    const OcrImageRequest request =
        PixelImageRequest(modeMask, iFlowOrient, width, height, bitCount, pixels, rightHand);
    RecogResult converted;
    const int32_t status = RegroupRequest(request, rightHand, boxList, MakeRecogResult, &converted);
    if (status == 0 && result != nullptr && resultSize >= 1) {
        int32_t used = 0;
        for (const CharBoxRecord* r = converted.records; r != nullptr && r->code != 0; ++r) {
            // Keeps a unit for the closing 0: resultSize 12 takes two records and puts the 0 at
            // index 10.
            if (!(used + 5 < resultSize - 1)) break;
            const uint16_t units[5] = {r->code, r->left, r->top, r->right, r->bottom};
            for (int i = 0; i < 5; ++i) result[used + i] = units[i];
            used += 5;
        }
        result[used] = 0;
    }
    // Needed on failure as well, since the conversion also runs after a failed regrouping.
    FreeRecogResult(&converted);
    return status;
}

int32_t OcrExtractLineRectsToList(const ScanImageRequest& request, const uint16_t* boxList, RecogResult* recogResult) {
    OcrImageRequest image;
    if (const int32_t refused = ImageRequestOfPacked(request, recogResult, &image); refused != 0) return refused;
    return RegroupRequest(image, image.rightHand, boxList, MakeRecogResultList, recogResult);
}

}  // namespace engine
