/*
 * Makes a page-bounded copy of one layout group and turns the group's box into a 1-bit image. The
 * copy comes first, because its clamped box is the rectangle MakeGroupWorkImage expects. A 1-bit
 * page is simply cropped, while other depths go through BinarizeWorkImage, which can also double
 * the size.
 */
#include "api/document/group_work_image.h"

#include <algorithm>

#include "api/phrase/image_preparation.h"
#include "base/engine_status.h"
#include "layout/group_image.h"

namespace engine {

GroupWorkCopy::GroupWorkCopy(const DaGroupRecord& group, const GroupMaskRect* memberRecords, int32_t halving,
                             int32_t width, int32_t height)
    : record(group) {
    if (memberRecords != nullptr && group.maskFirst >= 0 && group.maskEnd > group.maskFirst) {
        members.assign(memberRecords + group.maskFirst, memberRecords + group.maskEnd);
        // The range must index the copied vector, not the caller's array: members 40 to 43 (end
        // exclusive) become 0 to 3.
        record.maskFirst = 0;
        record.maskEnd = static_cast<int16_t>(members.size());
    } else {
        record.maskFirst = record.maskEnd = -1;
    }
    // Works in place on the copies, so it has to follow the copying and come before the box is
    // taken from the record's sides.
    HalveGroupRecord(halving, &record, memberData());
    // A group lying wholly off the page ends up with left above right or top above bottom, which
    // MakeGroupWorkImage refuses.
    box[0] = std::max<int32_t>(record.left, 0);
    box[1] = std::max<int32_t>(record.top, 0);
    box[2] = std::min<int32_t>(record.right, width - 1);
    box[3] = std::min<int32_t>(record.bottom, height - 1);
}

int32_t MakeGroupWorkImage(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                           const int32_t groupBox[4], int32_t* doubled, BITMAPPTR* image, LinePreparation* preparation,
                           int cutShift, bool openBlurredGaps) {
    if (pixels == nullptr || groupBox == nullptr || doubled == nullptr || image == nullptr) return kStatusBadArgument;
    *image = BITMAPPTR{};
    const BinClipRect box{groupBox[0], groupBox[1], groupBox[2], groupBox[3]};
    if (width <= 0 || height <= 0 || box.left < 0 || box.top < 0 || box.left > box.right || box.top > box.bottom ||
        box.right >= width || box.bottom >= height) {
        return kStatusBadArgument;
    }
    if (bitCount == 1) {
        *doubled = 0;
        return CropPixelsToBitmap(width, height, bitCount, pixels, image, box) ? kStatusOk : kStatusBadArgument;
    }
    *doubled = *doubled != 0 ? 1 : 0;
    const int32_t status = BinarizeWorkImage(width, height, bitCount, pixels, box, *doubled != 0, 0, image,
                                             kMostPaperBorder, cutShift, preparation, false, openBlurredGaps);
    // Clearing the record leaves the caller no stale header to free. Positive statuses count as
    // success.
    if (status < 0) *image = BITMAPPTR{};
    return status < 0 ? status : kStatusOk;
}

}  // namespace engine
