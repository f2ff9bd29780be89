#pragma once

// Aids for looking at one layout group of a page outside the document path:
// its work image written as a BMP file (as handed to the recogniser, or with
// the layout's frames painted in, or plain), and its lines read into a
// candidate list.
//
// Every routine takes the page as bare pixels (width, height, bits per pixel,
// rows bottom-up and padded to 32 bits), a group record of the analysis and
// the member records its indexes point into. It works on copies of the group
// and of its members: the caller's records are never changed. With the
// halving flag set, the records are at twice the page's scale and the copies
// are halved first. The group's box is kept inside the page; groups whose
// typical character size is at most 45 pixels are read from an image made at
// twice the page's scale (the character-size rule).

#include <cstddef>
#include <cstdint>
#include <ctime>

#include "api/document/box_painting.h"
#include "api/line/line_driver.h"
#include "layout/da_result.h"

namespace engine {

// The local time that names a dump. Null restores the system's local time.
// Returns the clock installed before.
using LocalTimeFn = std::tm (*)();
LocalTimeFn SetDumpClock(LocalTimeFn clock);

// The longest directory a dump accepts, its closing slash included.
constexpr size_t kDumpDirectoryMax = 271;

// The dump's file path: the directory, a "/" unless it ends with one, then
// "[MM-DD]hhmm-ss(left,top)(right,bottom).bmp" from the time and the group
// record as the caller gave it, with "Frame" in front when `frame`. False
// (and nothing usable in `out`) for a null or empty directory, one longer
// than kDumpDirectoryMax, or a path that does not fit `size` bytes.
bool MakeDumpPath(char* out, size_t size, const char* directory, bool frame, const std::tm& time,
                  const DaGroupRecord& group);

// Statuses of the dumps: 0 the file was written; -1 no group record, no
// pixels, a box outside the page, no memory, or a directory MakeDumpPath
// refuses; -2 the file could not be written; -6 the caller's cancel request
// stopped the binarisation; or the binarisation's own negative status.

// Writes the group's work image into `directory`. Unless `plain` is set the
// image follows the character-size rule, is masked by the group's members
// and has the layout's frames (`layout`, `boxes`; either may be null)
// painted in; a plain dump is the group's box at the page's scale as it
// binarises, and its name begins with "Frame".
int32_t DumpGroupImageWithFrames(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                 int32_t halving, const DaGroupRecord* group, const GroupMaskRect* members,
                                 const char* directory, const DaResultEx* layout, const BoxListHeads* boxes,
                                 int32_t plain);

// Writes the group's work image, masked by its members, as the recogniser
// sees it.
int32_t DumpGroupImage(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halving,
                       const DaGroupRecord* group, const GroupMaskRect* members, const char* directory);

// Reads the group's lines into `output` (CharCandidate records, capacity in
// records, at least 2; each line closed by a mark of count -1, the list by a
// mark of count -2; boxes in page pixels, y from the top). The group's flow
// code decides the orientation: 0 horizontal (the mask's landscape bit), 16
// vertical (its portrait bit), whatever orientation the mask carried. A
// negative height means the page's rows run top-down.
// 0; -1 no output, capacity below 2, no group record, no pixels, no memory
// or a box outside the page; -2 the language cannot be opened; -3 line
// finding failed or had no memory; -4 no line gave a record; -6 the
// caller's cancel request stopped the binarisation or line finding; or the
// binarisation's own negative status. With an output, its first record
// holds the list end on every failure.
int32_t RecogGroupCandidates(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, int32_t halving,
                             uint32_t modeMask, CharCandidate* output, int32_t capacity, const DaGroupRecord* group,
                             const GroupMaskRect* members);

// The page laid out into the groups the routines above take: binarised at
// its own scale and analysed with the mask's language, in the flow the mask
// names (landscape horizontal, portrait vertical; both or neither
// automatic, as the document call lays out a page). 0 with the analysis in *layout, which the caller
// releases with DaFreeData; otherwise the binarisation's or the analysis's
// negative status, and *layout holds nothing to release. The analysis
// writes its own progress lines to standard output.
int32_t LayOutPageGroups(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels, uint32_t modeMask,
                         DaResult* layout);

// As RecogGroupCandidates for bottom-up pages only. Scale switch 0: the
// character-size rule, and the image is masked and has the layout's frames
// painted in before its lines are found. Any other switch: the scale is
// chosen by line thickness (ProbeLineScaleNoRetry; its failure statuses are
// passed on), and nothing is masked or painted.
int32_t RecogGroupCandidatesWithFrames(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                       int32_t halving, uint32_t modeMask, CharCandidate* output, int32_t capacity,
                                       const DaGroupRecord* group, const GroupMaskRect* members,
                                       const DaResultEx* layout, const BoxListHeads* boxes, int32_t scaleSwitch);

}  // namespace engine
