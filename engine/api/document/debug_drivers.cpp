// Dumps of a group's work image and the reading of one group's lines.

#include "api/document/debug_drivers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/document/document_calls.h"
#include "api/document/group_work_image.h"
#include "api/language_resources.h"
#include "api/line/phrase_records.h"
#include "api/phrase/image_preparation.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/reading_choice.h"
#include "base/engine_status.h"
#include "base/image/bmp_file.h"
#include "base/recog_mode.h"
#include "layout/da_analysis.h"
#include "layout/group_image.h"

namespace engine {
namespace {

std::tm SystemLocalTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// Shared by all dumps and read without a lock, so it should be changed only while no dump is
// running on another thread.
LocalTimeFn g_clock = SystemLocalTime;

// Room for the directory, its slash and the longest name.
constexpr size_t kDumpPathSize = kDumpDirectoryMax + 64;

// The orientation bits of a mode mask.
constexpr uint32_t kLandscapeBit = 0x1000;
// GroupFlowMask treats the two bits as a pair: it sets one and clears the other.
constexpr uint32_t kPortraitBit = 0x2000;
constexpr int16_t kGroupFlowHorizontal = 0;
constexpr int16_t kGroupFlowVertical = 16;

// One group's copies, box, work image and line tree, released on every path.
struct GroupWork : CutWork {
    GroupWorkCopy group;
    int32_t doubled = 0;  // > 0 doubled; -1 the probe's image and tree

    // Has to run before the other members, which read the box, character size and member data of
    // this copy rather than the caller's record.
    void Copy(const DaGroupRecord& record, const GroupMaskRect* memberRecords, int32_t halving, int32_t width,
              int32_t height) {
        group = GroupWorkCopy(record, memberRecords, halving, width, height);
    }

    // Judged on the copy, so any halving has been applied before the size is compared with the
    // limit.
    bool CharSizeRule() const { return group.record.charSize <= kDoubledCharSizeLimit; }

    // The work image of the box, doubled when asked (never for 1-bit pages).
    int32_t Make(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, bool doubleIt) {
        // The flag goes in as a request and is passed by address, so it may come back changed.
        // Later steps must use `doubled`, not `doubleIt`, to know the scale of the image.
        doubled = doubleIt ? 1 : 0;
        return MakeGroupWorkImage(width, height, bitCount, pixels, group.box, &doubled, &image);
    }

    // Masks the image by the members and paints the layout's frames in.
    void MaskAndPaint(const DaResultEx* layout, const BoxListHeads* boxes) {
        // Masking comes first and the frames are painted onto the masked image. The region stays
        // at page scale because the painting routines apply `doubled` themselves; either list may
        // be null, in which case its routine paints nothing.
        MaskGroupImage(&image, doubled, &group.record, group.memberData());
        const BoxRect region{group.record.left, group.record.top, group.record.right, group.record.bottom};
        PaintLayoutBoxes(image.header, image.bits, layout, &region, doubled);
        PaintBoxesExceptComponents(image.header, image.bits, boxes, &region, doubled);
    }
};

int32_t WriteDump(const GroupWork& work, const DaGroupRecord& group, const char* directory, bool frame) {
    // The 64 spare bytes are enough: "Frame" (5), the date and time (7 + 7), two pairs of 16-bit
    // coordinates (at most 30) and ".bmp" (4) make 53 characters, plus the closing zero.
    char path[kDumpPathSize];
    // The name is built from the caller's record, so it shows the coordinates the caller knows
    // even when the working copy was halved.
    if (!MakeDumpPath(path, sizeof path, directory, frame, g_clock(), group)) return kStatusBadArgument;
    return WriteBmpFile(path, work.image) == 0 ? kStatusOk : kStatusFailed;
}

bool DirectoryFits(const char* directory) {
    if (directory == nullptr || directory[0] == '\0') return false;
    // The scan stops one past the limit, so an overlong string isn't read to its end. A missing
    // slash counts as one more character: 271 characters ending in "/" fit, 271 without it need
    // 272 and are refused.
    const size_t length = strnlen(directory, kDumpDirectoryMax + 1);
    return length + (directory[length - 1] == '/' ? 0 : 1) <= kDumpDirectoryMax;
}

// How the group image of a dump is made.
enum class DumpKind { Masked, Painted, Plain };

int32_t Dump(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halving,
             const DaGroupRecord* group, const GroupMaskRect* members, const char* directory, const DaResultEx* layout,
             const BoxListHeads* boxes, DumpKind kind) {
    // The directory is checked before any image is made, so a bad path costs no binarisation.
    if (group == nullptr || !DirectoryFits(directory)) return kStatusBadArgument;
    GroupWork work;
    work.Copy(*group, members, halving, width, height);
    // A plain dump asks for page scale whatever the character size, and below it is neither masked
    // nor painted.
    const int32_t made = work.Make(width, height, bitCount, pixels, kind != DumpKind::Plain && work.CharSizeRule());
    if (made < 0) return made;
    if (kind == DumpKind::Masked) {
        MaskGroupImage(&work.image, work.doubled, &work.group.record, work.group.memberData());
    } else if (kind == DumpKind::Painted) {
        work.MaskAndPaint(layout, boxes);
    }
    return WriteDump(work, *group, directory, kind == DumpKind::Plain);
}

// The mask with the orientation bits of the group's flow.
uint32_t GroupFlowMask(uint32_t modeMask, int16_t flowCode) {
    // Exactly one orientation bit is left: mask 0x3005 becomes 0x1005 for flow 0 and 0x2005 for
    // flow 16. Any other flow code keeps the caller's bits.
    if (flowCode == kGroupFlowHorizontal) return (modeMask & ~kPortraitBit) | kLandscapeBit;
    if (flowCode == kGroupFlowVertical) return (modeMask & ~kLandscapeBit) | kPortraitBit;
    return modeMask;
}

// The group's lines, found on the work image unless the probe found them,
// read with the language resources open for the call.
int32_t ReadGroupLines(GroupWork* work, uint32_t modeMask, CharCandidate* output, int32_t capacity) {
    // The value -1 means the scale probe has already filled both the image and the line tree, so a
    // second search is skipped.
    if (work->doubled >= 0) {
        const int32_t found = FindPhraseLines(&work->image, modeMask, &work->tree);
        // Any failure of line finding but a cancel leaves no line to read.
        if (found < 0) return found == kStatusCancelled ? found : kStatusNotFound;
    }
    // The scope has to outlive WriteCandidateList, which reads with these resources; they are
    // released only after the return value has been computed. Opening them after line finding
    // spares the load when there is no line to read.
    RecogLanguageScope language(modeMask);
    if (!language.loaded()) return language.status();
    // Carries the box's origin and the scale, which are needed to give positions found in the work
    // image as page pixels.
    const WorkImagePlacement placement{work->group.box[0], work->group.box[1], work->doubled};
    return WriteCandidateList(placement, reinterpret_cast<LayoutTree*>(work->tree), modeMask, output, capacity,
                              work->image);
}

bool CandidateArgumentsValid(CharCandidate* output, int32_t capacity, const DaGroupRecord* group) {
    // The end mark is written before anything is refused, so every later failure leaves the caller
    // an empty list. It needs only one slot, which is why a capacity of 1 still gets it although
    // the call is then turned down.
    if (output != nullptr && capacity >= 1) output[0].count = kCandidateListEnd;
    // A line needs one slot for a character and one for its mark.
    return output != nullptr && capacity >= 2 && group != nullptr;
}

}  // namespace

LocalTimeFn SetDumpClock(LocalTimeFn clock) {
    const LocalTimeFn previous = g_clock;
    g_clock = clock != nullptr ? clock : SystemLocalTime;
    return previous;
}

bool MakeDumpPath(char* out, size_t size, const char* directory, bool frame, const std::tm& time,
                  const DaGroupRecord& group) {
    if (out == nullptr || size == 0) return false;
    // Emptied first, so a refused directory leaves an empty string rather than old contents.
    out[0] = '\0';
    if (!DirectoryFits(directory)) return false;
    const size_t length = std::strlen(directory);
    const char* slash = directory[length - 1] == '/' ? "" : "/";
    // tm_mon counts from 0, hence the + 1. With tm_mon 2, tm_mday 9, time 14:05:07 and box
    // (10,20)(300,400), directory "out" gives "out/[03-09]1405-07(10,20)(300,400).bmp". The time
    // is only as fine as a second, so two dumps of the same group and kind within one second get
    // the same path.
    const int written = std::snprintf(out, size, "%s%s%s[%02d-%02d]%02d%02d-%02d(%d,%d)(%d,%d).bmp", directory, slash,
                                      frame ? "Frame" : "", time.tm_mon + 1, time.tm_mday, time.tm_hour, time.tm_min,
                                      time.tm_sec, group.left, group.top, group.right, group.bottom);
    // snprintf returns the length it wanted to write, so a value of `size` or more means the path
    // was cut. The cut path is erased, as it would name a different file.
    if (written < 0 || static_cast<size_t>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

int32_t DumpGroupImageWithFrames(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                 int32_t halving, const DaGroupRecord* group, const GroupMaskRect* members,
                                 const char* directory, const DaResultEx* layout, const BoxListHeads* boxes,
                                 int32_t plain) {
    return Dump(width, height, bitCount, pixels, halving, group, members, directory, layout, boxes,
                plain != 0 ? DumpKind::Plain : DumpKind::Painted);
}

int32_t DumpGroupImage(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halving,
                       const DaGroupRecord* group, const GroupMaskRect* members, const char* directory) {
    return Dump(width, height, bitCount, pixels, halving, group, members, directory, nullptr, nullptr,
                DumpKind::Masked);
}

int32_t RecogGroupCandidates(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halving,
                             uint32_t modeMask, CharCandidate* output, int32_t capacity, const DaGroupRecord* group,
                             const GroupMaskRect* members) {
    // The order of the tests matters: CandidateArgumentsValid runs first and writes the end mark,
    // so a call with null pixels still leaves an empty list.
    if (!CandidateArgumentsValid(output, capacity, group) || pixels == nullptr) return kStatusBadArgument;
    GroupWork work;
    // The copy needs the real number of rows to keep the box inside the page, so the sign that
    // only marks top-down order is removed.
    work.Copy(*group, members, halving, width, height < 0 ? -height : height);
    int32_t made;
    if (height < 0) {
        // Top-down rows: read from a bottom-up copy.
        uint8_t* rows = CopyRowsReversed(pixels, width, -height, bitCount);
        if (rows == nullptr) return kStatusBadArgument;
        made = work.Make(width, -height, bitCount, rows, work.CharSizeRule());
        // Freed before the status is looked at, so the copy is released whether or not the image
        // could be made.
        std::free(rows);
    } else {
        made = work.Make(width, height, bitCount, pixels, work.CharSizeRule());
    }
    if (made < 0) return made;
    MaskGroupImage(&work.image, work.doubled, &work.group.record, work.group.memberData());
    return ReadGroupLines(&work, GroupFlowMask(modeMask, work.group.record.flowCode), output, capacity);
}

int32_t RecogGroupCandidatesWithFrames(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                       int32_t halving, uint32_t modeMask, CharCandidate* output, int32_t capacity,
                                       const DaGroupRecord* group, const GroupMaskRect* members,
                                       const DaResultEx* layout, const BoxListHeads* boxes, int32_t scaleSwitch) {
    if (!CandidateArgumentsValid(output, capacity, group) || pixels == nullptr) return kStatusBadArgument;
    GroupWork work;
    work.Copy(*group, members, halving, width, height);
    // Computed once, as both the probe and the later reading have to work with the same
    // orientation.
    const uint32_t mask = GroupFlowMask(modeMask, work.group.record.flowCode);
    if (scaleSwitch == 0) {
        const int32_t made = work.Make(width, height, bitCount, pixels, work.CharSizeRule());
        if (made < 0) return made;
        work.MaskAndPaint(layout, boxes);
    } else if (bitCount == 1) {
        const int32_t made = work.Make(width, height, bitCount, pixels, false);
        if (made < 0) return made;
    } else {
        const BinClipRect rect{work.group.box[0], work.group.box[1], work.group.box[2], work.group.box[3]};
        // A negative result is a failure. 0 means the probe's own image and tree are used as they
        // are, 1 asks for a doubled image, and any other positive value for one at page scale; in
        // the last two cases ReadGroupLines finds the lines itself.
        const int32_t r = ProbeLineScaleNoRetry(width, height, bitCount, pixels, rect, mask, &work.image, &work.tree);
        if (r < 0) return r;
        if (r == 0) {
            work.doubled = -1;
        } else {
            const int32_t made = work.Make(width, height, bitCount, pixels, r == 1);
            if (made < 0) return made;
        }
    }
    return ReadGroupLines(&work, mask, output, capacity);
}

int32_t LayOutPageGroups(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, uint32_t modeMask,
                         DaResult* layout) {
    if (layout == nullptr) return kStatusBadArgument;
    *layout = DaResult{};
    BITMAPPTR page{};
    // The rectangle's edges are inclusive: a page 100 pixels wide runs from 0 to 99.
    const int32_t binarised =
        BinarizeWorkImage(width, height, bitCount, pixels, {0, 0, width - 1, height - 1}, false, 0, &page);
    if (binarised < 0) return binarised;
    // The analysis takes an orientation (0 automatic, 2 vertical, any other
    // value horizontal), not a flow code: a mask naming one flow gives it; one
    // naming both or neither is laid out automatically, as the document call
    // lays out every page.
    const uint32_t named = modeMask & (kModeLandscape | kModePortrait);
    // Comparing the masked pair for equality sends "both bits set" and "no bit set" alike to 0;
    // testing single bits would let one orientation win when both are set.
    const int16_t orientation = named == kModePortrait ? 2 : named == kModeLandscape ? 1 : 0;
    const int analysed =
        DaAnalysis_Conn(&page, layout, orientation, static_cast<int16_t>(modeMask & kModeLanguageMask));
    // The binarised page is needed only during the analysis and is released before the result is
    // checked, so success and failure share this one release.
    std::free(page.header);
    if (analysed != 0) {
        // A failed analysis may leave partial results, so these are released here. The record is
        // then cleared, so that the caller is left with no pointer to freed memory.
        DaFreeData(layout);
        *layout = DaResult{};
        return analysed;
    }
    return kStatusOk;
}

}  // namespace engine
