/*
 * Checks a stored bitmap and describes it as a flat pixel view that borrows its bits, so the view
 * must not outlive the image.
 */
#include "barcode/image_rows.h"

namespace engine::barcode {

bool ScanImage::From(const BITMAPPTR* image, ScanImage* out) {
    if (image == nullptr || image->header == nullptr || image->bits == nullptr) return false;
    const tagBITMAPINFOHEADER& h = *image->header;
    if (h.biBitCount != 1 && h.biBitCount != 8) return false;
    // Negative heights are refused as well.
    if (h.biWidth <= 0 || h.biHeight <= 0) return false;
    out->bits = image->bits;
    out->width = h.biWidth;
    out->height = h.biHeight;
    out->bitCount = h.biBitCount;
    out->stride = RowStride(h.biWidth, h.biBitCount);
    return true;
}

}  // namespace engine::barcode
