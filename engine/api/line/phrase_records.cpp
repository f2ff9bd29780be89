/*
 * Recognises the lines of a layout tree one after another and packs the results into a buffer of
 * the caller's. Both writers walk the groups and their lines, read a line into a scratch array of
 * candidates, append it with its box mapped from the work image to the caller's image, and stop
 * once an append reports the output full. The appends keep back the room for the closing marks, so
 * the writers can end the list without a further capacity check.
 */
#include "api/line/phrase_records.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "base/engine_status.h"

namespace engine {
namespace {

constexpr int32_t kWorkRecords = 512;

CharCandidate* AllocateWorkRecords() {
    return static_cast<CharCandidate*>(std::calloc(kWorkRecords, sizeof(CharCandidate)));
}

}  // namespace

// Doubling is undone before the origin is added, because the origin is already in caller pixels:
// with originX 10, a doubled x of 41 becomes 20 + 10 = 30.
int32_t MapWorkX(const WorkImagePlacement& placement, int32_t x) {
    return (placement.doubled > 0 ? x / 2 : x) + placement.originX;
}

int32_t MapWorkY(const WorkImagePlacement& placement, int32_t y) {
    return (placement.doubled > 0 ? y / 2 : y) + placement.originY;
}

uint32_t LineModeMask(uint32_t modeMask, const LayoutNode* line) {
    const uint32_t base = modeMask & ~(kModeLandscape | kModePortrait);
    return base | (NodeFlowOrient(line) == kFlowVertical ? kModePortrait : kModeLandscape);
}

bool AppendPhraseRecord(const WorkImagePlacement& placement, const CharCandidate* records, uint16_t* output,
                        int32_t capacity, int32_t* at) {
    int32_t n = *at;
    // A record's fixed part is six units (box, 0, separator) and the list end needs one more, so
    // at least one code fits once this passes: capacity 8 at n = 0 leaves unit 4 for a code and
    // unit 7 for the list end.
    if (n >= capacity - 7) return false;
    const int32_t boxAt = n;
    n += 4;
    int16_t left = 32767, top = 32767, right = 0, bottom = 0;
    for (const CharCandidate* r = records; r->left != -1; ++r) {
        // Keeps three units for the 0, the separator and the list end; a longer line is cut here,
        // and its box covers the characters written so far.
        if (n >= capacity - 3) break;
        if (r->left < left) left = static_cast<int16_t>(r->left);
        if (r->top < top) top = static_cast<int16_t>(r->top);
        if (r->right > right) right = static_cast<int16_t>(r->right);
        if (r->bottom > bottom) bottom = static_cast<int16_t>(r->bottom);
        output[n++] = r->codes[0];
    }
    output[boxAt] = static_cast<uint16_t>(MapWorkX(placement, left));
    output[boxAt + 1] = static_cast<uint16_t>(MapWorkY(placement, top));
    output[boxAt + 2] = static_cast<uint16_t>(MapWorkX(placement, right));
    output[boxAt + 3] = static_cast<uint16_t>(MapWorkY(placement, bottom));
    output[n++] = 0;
    output[n++] = kPhraseRecordSeparator;
    *at = n;
    return n < capacity - 1;
}

int WritePhraseRecords(const WorkImagePlacement& placement, LayoutTree* tree, uint32_t modeMask, uint16_t* output,
                       int32_t capacity, BITMAPPTR image, ReadingQuality* quality) {
    if (tree == nullptr || output == nullptr || capacity < 1) return kStatusBadArgument;
    // Set first so that the caller finds an empty list even when the work array cannot be
    // allocated.
    output[0] = kPhraseListEnd;
    CharCandidate* work = AllocateWorkRecords();
    if (work == nullptr) return kStatusBadArgument;

    int32_t n = 0;
    bool full = false;
    for (LayoutNode* group = tree->firstGroup; group != nullptr && !full; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr && !full; line = line->next) {
            if (RecogLineToCandidates(tree, line, LineModeMask(modeMask, line), work, kWorkRecords, image, quality) < 0)
                continue;
            full = !AppendPhraseRecord(placement, work, output, capacity, &n);
        }
    }
    std::free(work);
    // In range even when full, since an append never advances n past capacity - 1.
    output[n] = kPhraseListEnd;
    return 0;
}

bool AppendCandidateLine(const WorkImagePlacement& placement, const CharCandidate* records, CharCandidate* output,
                         int32_t capacity, int32_t* at) {
    int32_t i = *at;
    int16_t left = 32767, top = 32767, right = 0, bottom = 0;
    for (const CharCandidate* r = records; r->left != -1; ++r) {
        CharCandidate mapped = *r;
        mapped.left = static_cast<uint16_t>(MapWorkX(placement, r->left));
        mapped.top = static_cast<uint16_t>(MapWorkY(placement, r->top));
        mapped.right = static_cast<uint16_t>(MapWorkX(placement, r->right));
        mapped.bottom = static_cast<uint16_t>(MapWorkY(placement, r->bottom));
        if (mapped.left < left) left = static_cast<int16_t>(mapped.left);
        if (mapped.top < top) top = static_cast<int16_t>(mapped.top);
        if (mapped.right > right) right = static_cast<int16_t>(mapped.right);
        if (mapped.bottom > bottom) bottom = static_cast<int16_t>(mapped.bottom);
        output[i++] = mapped;
        // Stops with one slot left, which the line's mark takes: with capacity 10 and i starting
        // at 0, at most nine records go in and the mark lands at index 9.
        if (i >= capacity - 1) break;
    }
    CharCandidate& mark = output[i];
    mark.left = left;
    mark.top = top;
    mark.right = right;
    mark.bottom = bottom;
    mark.count = kCandidateLineEnd;
    *at = ++i;
    return i < capacity - 1;
}

int WriteCandidateList(const WorkImagePlacement& placement, LayoutTree* tree, uint32_t modeMask, CharCandidate* output,
                       int32_t capacity, BITMAPPTR image) {
    if (tree == nullptr || output == nullptr || capacity < 2) return kStatusBadArgument;
    output[0].count = kCandidateListEnd;
    CharCandidate* work = AllocateWorkRecords();
    if (work == nullptr) return kStatusBadArgument;

    int32_t i = 0;
    bool full = false;
    for (LayoutNode* group = tree->firstGroup; group != nullptr && !full; group = group->next) {
        for (LayoutNode* line = group->child; line != nullptr && !full; line = line->next) {
            if (RecogLineToCandidates(tree, line, LineModeMask(modeMask, line), work, kWorkRecords, image) < 0)
                continue;
            if (!AppendCandidateLine(placement, work, output, capacity, &i)) full = true;
        }
    }
    std::free(work);
    if (i == 0) return kStatusNoResult;
    // An append ends with its mark, so i - 1 is the last line's mark; changing its count from line
    // end to list end closes the list and keeps the box.
    output[i - 1].count = kCandidateListEnd;
    return 0;
}

}  // namespace engine
