#pragma once

// The work image of one layout group: the group's box cut out of a 1-bit
// page as it stands, or binarised out of a deeper page into a new 1-bit image
// at 300 x 300 dpi, at twice the size when asked.

#include <cstdint>
#include <vector>

#include "api/phrase/image_preparation.h"
#include "base/bitmap_record.h"
#include "layout/da_result.h"

namespace engine {

// A group of the layout analysis as one reading works on it: a copy of its
// record and of its member records (re-indexed from 0), both halved when the
// records are at twice the page's scale, and its box kept inside the page.
// The caller's records are never changed.
struct GroupWorkCopy {
    DaGroupRecord record{};
    std::vector<GroupMaskRect> members;
    int32_t box[4]{};  // left, top, right, bottom in page pixels

    GroupWorkCopy(const DaGroupRecord& group, const GroupMaskRect* memberRecords, int32_t halving, int32_t width,
                  int32_t height);
    GroupWorkCopy() = default;

    // The member records for MaskGroupImage; null without members.
    GroupMaskRect* memberData() { return members.empty() ? nullptr : members.data(); }
};

// `groupBox` is left, top, right, bottom in page pixels, rows from the top,
// edges inclusive (already kept inside the page by the caller). *doubled
// asks for the doubled image on entry and says on return whether it was
// made doubled: always 0 for a 1-bit page, which is cut at its own size.
// 0 with *image a new record (the caller frees its block,
// free(image->header)); -1 for a missing argument, a box outside the page or
// no memory; -6 when the caller's cancel request stopped the binarisation;
// or the binarisation's own negative status. Nothing is left allocated on
// failure. `preparation`, when given, gets what the binarisation measured
// of a grey or colour page's box (BinarizeWorkImage); a 1-bit page leaves it
// as it was; one already measured is used as it is. A doubled image is cut
// `cutShift` percent thicker or thinner (BinarizeWorkImage), and with
// `openBlurredGaps` a doubled image of a box measured blurred has its ink
// parted at the light valleys between close strokes (PartsBlurredInk says
// when).
int32_t MakeGroupWorkImage(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                           const int32_t groupBox[4], int32_t* doubled, BITMAPPTR* image,
                           LinePreparation* preparation = nullptr, int cutShift = 0, bool openBlurredGaps = false);

}  // namespace engine
