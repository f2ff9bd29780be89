/*
 * Turns the header of a mapped word-list file into a WordListView and answers look-ups through it.
 * ReadWordList checks the header against the file size and fills the view; the record and mask
 * readers then do plain pointer arithmetic with no range checks, so they depend on a view that
 * ReadWordList accepted. The view points into the caller's bytes, which must stay mapped while it
 * is in use. WideWordLookup searches 16-bit lists through the same readers.
 */
#include "postproc/wordlists/word_list_file.h"

#include <cstring>

#include "base/data_file.h"

namespace engine {
namespace {

int32_t ReadI32(const uint8_t* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Checks the block bounds H[2]..H[last] against an area of `areaChars`
// characters and records the blocks of lengths up to kWordListMaxLength.
bool ReadBlocks(const uint8_t* base, int last, int64_t areaChars, WordListView* view) {
    // Each end is also the start of the next block. With H[2] = 3 and H[3] = 11, length 1 has 3
    // words from character 0 and length 2 has (11 - 3) / 2 = 4 words from character 3. Starting at
    // 0 makes a negative end fail the first test.
    int64_t previous = 0;
    for (int n = 1; n + 1 <= last; ++n) {
        const int64_t end = ReadI32(base + 4 * (n + 1));
        if (end < previous || end > areaChars || (end - previous) % n != 0) return false;
        if (n <= kWordListMaxLength) {
            view->start[n] = static_cast<int32_t>(previous);
            view->count[n] = static_cast<int32_t>((end - previous) / n);
        }
        previous = end;
    }
    return true;
}

}  // namespace

bool ReadWordList(const uint8_t* base, uint32_t size, WordListLayout layout, WordListView* view) {
    if (base == nullptr || view == nullptr) return false;
    *view = WordListView{};
    view->layout = layout;
    if (layout == WordListLayout::kEnglish) {
        if (size < kEnglishHeaderSize) return false;
        // The subtraction is unsigned, so the size test above has to come first or it would wrap.
        const int64_t area = size - kEnglishHeaderSize;
        if (!ReadBlocks(base, 26, area, view)) return false;
        const int64_t classes = ReadI32(base + 4 * 30);
        if (classes < 0 ||
            !DataFileHasRange(static_cast<uint32_t>(area), static_cast<uint64_t>(classes), kWordClassHeaderSize)) {
            return false;
        }
        const uint8_t* section = base + kEnglishHeaderSize + classes;
        const int64_t maskCount = (area - classes - kWordClassHeaderSize) / 2;
        for (int n = 1; n <= 26 && n <= kWordListMaxLength; ++n) {
            // The header value of a length without words is not looked at; its firstMask stays 0.
            if (view->count[n] == 0) continue;
            const int64_t first = ReadI32(section + 4 * (n - 1));
            if (first < 0 || first + view->count[n] > maskCount) return false;
            view->firstMask[n] = static_cast<int32_t>(first);
        }
        // Set after the last check, so WordListCount answers 0 for a view whose reading failed.
        view->words = base + kEnglishHeaderSize;
        view->lengths = 25;
        view->masks = section + kWordClassHeaderSize;
        return true;
    }
    if (size < 12) return false;
    const int64_t headerSize = ReadI32(base + 4);
    if (headerSize < 12 || headerSize % 4 != 0 || headerSize > size) return false;
    const int64_t areaBytes = size - headerSize;
    const int64_t areaChars = layout == WordListLayout::kWide ? areaBytes / 2 : areaBytes;
    // The smallest header, 12 bytes, holds H[0] to H[2]: last is 2 and the view gets one length.
    if (!ReadBlocks(base, static_cast<int>(headerSize / 4) - 1, areaChars, view)) return false;
    view->words = base + headerSize;
    view->lengths = static_cast<int32_t>(headerSize / 4) - 2;
    return true;
}

int32_t WordListCount(const WordListView& view, int n) {
    return n >= 1 && n <= kWordListMaxLength && view.words != nullptr ? view.count[n] : 0;
}

const uint8_t* WordListRecord(const WordListView& view, int n, int32_t k) {
    // k must lie in 0..count[n]-1. In a wide list with start 10, n 3 and k 2, the position is
    // character 16, byte 32.
    const int64_t position = static_cast<int64_t>(view.start[n]) + static_cast<int64_t>(k) * n;
    return view.words + (view.layout == WordListLayout::kWide ? 2 * position : position);
}

uint16_t WordListMask(const WordListView& view, int n, int32_t k) {
    // Without masks every class bit is set, so a test against any non-zero mask passes.
    if (view.masks == nullptr) return 0xFFFF;
    const uint8_t* p = view.masks + 2 * (static_cast<int64_t>(view.firstMask[n]) + k);
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

int16_t WideWordLookup(const WordListView* view, const uint16_t* word) {
    if (view == nullptr || word == nullptr || view->layout != WordListLayout::kWide) return kWordListNoLookup;
    // The count stops at 26, so an overlong word is rejected without reading past its 26th unit.
    int n = 0;
    while (n <= 25 && word[n] != 0) ++n;
    if (n < 1 || n > 25) return kWordListNoLookup;
    const int32_t count = WordListCount(*view, n);
    if (count == 0) return kWordListNoLookup;
    int32_t lo = 0;
    int32_t hi = count - 1;
    int32_t mid = hi >> 1;
    while (lo <= hi) {
        const uint8_t* p = WordListRecord(*view, n, mid);
        int c = 0;
        for (int i = 0; i < n && c == 0; ++i) {
            const uint16_t unit = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
            if (word[i] != unit) c = word[i] < unit ? -1 : 1;
        }
        if (c == 0) return 0;
        if (c < 0) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
        // The midpoint repeats only when the range has run empty: with mid and hi both 4, lo
        // becomes 5 and (5 + 4) >> 1 is 4 again.
        const int32_t next = (lo + hi) >> 1;
        if (next == mid) break;
        mid = next;
    }
    return kWordNotFound;
}

}  // namespace engine
