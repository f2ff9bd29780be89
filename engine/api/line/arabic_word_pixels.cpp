// The pixel and row-profile primitives of the Arabic word tests.

#include <algorithm>
#include <cstdlib>

#include "api/line/arabic_word_image.h"

namespace engine {

// The view borrows the page's pixels, so it must not outlive them.
WordImage WordImageOf(const BITMAPPTR& image) {
    WordImage view;
    if (image.header == nullptr || image.bits == nullptr || image.header->biBitCount != 1) return view;
    view.width = BitmapWidth(&image);
    view.height = BitmapHeight(&image);
    view.stride = static_cast<int32_t>(BitmapStride(view.width, 1));
    view.bits = image.bits;
    return view;
}

int PixelIsSet(int32_t x, int32_t y, int32_t width, int32_t height, int32_t stride, const uint8_t* bits) {
    // Without bits every point reads as ink, not paper, which is why TestWordImage turns an empty
    // view away before measuring.
    if (bits == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0;
    // The leftmost pixel is the high bit: x = 10 lies in byte 1 at shift 5.
    const uint8_t byte = bits[static_cast<size_t>(stride) * static_cast<size_t>(y) + static_cast<size_t>(x / 8)];
    return (byte >> (7 - x % 8)) & 1;
}

void BuildRowInkProfile(uint16_t* profile, int32_t bottom, int32_t top, int32_t left, int32_t right, int32_t* baseRow,
                        int32_t* maxInk, const WordImage& image) {
    for (int32_t y = bottom; y < top; ++y) {
        int32_t ink = 0;
        for (int32_t x = left; x < right; ++x) ink += IsInk(image, x, y) ? 1 : 0;
        profile[y - bottom] = static_cast<uint16_t>(std::min<int32_t>(ink, 0xFFFF));
        // Both outputs build on the caller's values: starting from 0, a word without ink leaves
        // them at 0.
        if (ink > *maxInk) {
            *maxInk = ink;
            *baseRow = y;
        }
    }
}

namespace {

// Five ink rows in a row within y - 5 .. y + 5 at column x.
bool ColumnIsStroked(const WordImage& image, int32_t x, int32_t y) {
    // Rows below the image count as ink, so near the lower edge fewer real rows are enough: at y =
    // 3 the window starts at -2, and ink in rows 0 to 2 completes the run.
    int32_t inkRun = 0;
    for (int32_t r = y - 5; r <= y + 5; ++r) {
        inkRun = IsInk(image, x, r) ? inkRun + 1 : 0;
        if (inkRun >= 5) return true;
    }
    return false;
}

}  // namespace

void FindLongestStrokeRun(int32_t x0, int32_t x1, int32_t y, int32_t* longest, int32_t* prevLongest, int32_t* runEnd,
                          int32_t* runStart, const WordImage& image) {
    int32_t run = 0;
    auto endRun = [&](int32_t x) {
        // *prevLongest gets the length just displaced, not the second longest run: starting from
        // 0, runs of 4, 9 and 6 give 9 and 4. Of equal runs the first is kept.
        if (run > *longest) {
            *prevLongest = *longest;
            *longest = run;
            *runEnd = x;
            *runStart = x - run;
        }
        run = 0;
    };
    for (int32_t x = x0; x < x1; ++x) {
        if (ColumnIsStroked(image, x, y)) {
            ++run;
        } else {
            endRun(x);
        }
    }
    // Closes a run that reaches the last column, which no unstroked column has ended.
    endRun(x1);
}

void MeanTallLetterHeight(const WordRecord& word, int32_t threshold, int32_t h, int32_t wordWidth, int32_t maxInk,
                          int32_t* meanTall, double* factor) {
    int32_t sum = 0, tall = 0, total = 0;
    for (const LetterRecord* l = word.firstLetter; l != nullptr; l = l->next) {
        ++total;
        const int32_t lh = l->box.top - l->box.bottom;
        if (lh > threshold) {
            sum += lh;
            ++tall;
        }
    }
    // A lone tall letter is set aside for the threshold when it would dominate the mean. With h =
    // 40 and threshold = 19, one letter of 34 rows among several gives 19, but one of 28 rows
    // stays the mean, since 4 * 28 is not over 120.
    if (tall == 0 || (tall == 1 && 4 * sum > 3 * h && (sum < h || total > 1) && 3 * h < 8 * threshold)) {
        *meanTall = threshold;
    } else {
        *meanTall = sum / tall;
    }
    *factor = 100 * maxInk > 48 * wordWidth && 10 * wordWidth > 35 * h ? 1.75 : 1.45;
}

// With a mean of 20 and factor 1.45 the reach is 29, so a run of 15 passes and 14 does not; strict
// asks for 19. An exact tie passes only for runs over 50.
bool RunExceedsLetterHeight(int32_t run, int32_t meanTall, bool strict, double factor) {
    if (strict) return 10 * run > 9 * meanTall;
    const double twice = 2.0 * run;
    const double reach = static_cast<double>(meanTall) * factor;
    return twice > reach || (twice == reach && run > 50);
}

// Writes the first row that passes and leaves *out alone if none does. Mode 1 wants over 9/10 of
// the most ink; mode 0 accepts over 13/20 if the ink falls over the next two rows or has just
// jumped up. Both stay more than five rows from the base row.
void FindProfilePeak(const uint16_t* profile, int32_t from, int32_t to, int32_t bottom, int32_t top, int32_t maxInk,
                     int32_t wordWidth, int32_t baseRow, int32_t* out, int mode) {
    const int32_t h = top - bottom;
    from = std::max<int32_t>(from, 0);
    to = std::min<int32_t>(to, h);
    for (int32_t i = from; i < to; ++i) {
        const int32_t p = profile[i];
        bool passes = false;
        if (mode == 1) {
            passes = 10 * p > 9 * maxInk && std::abs(bottom + i - baseRow) > 5;
        } else if (mode == 0) {
            // The two index checks come first because they keep profile[i - 1] and profile[i + 2]
            // inside the array.
            passes = bottom + i + 2 < top && i >= 1 && 20 * p > 13 * maxInk && std::abs(bottom + i - baseRow) > 5 &&
                     ((profile[i + 1] < p && profile[i + 2] < profile[i + 1]) ||
                      1000 * (p - profile[i - 1]) > 15 * wordWidth);
        } else {
            return;
        }
        if (passes) {
            *out = bottom + i;
            return;
        }
    }
}

// Searches below the base row before above it, on each side with the stricter mode first. *out
// must be 0 on entry, as that value means nothing has been found yet.
void FindSecondProfilePeak(const uint16_t* profile, int32_t bottom, int32_t top, int32_t maxInk, int32_t wordWidth,
                           int32_t baseRow, int32_t* out) {
    const int32_t h = top - bottom;
    const int32_t split = std::clamp<int32_t>(baseRow - bottom, 0, std::max<int32_t>(h, 0));
    const struct {
        int32_t from, to;
        int mode;
    } tries[] = {{0, split, 1}, {0, split, 0}, {split, h, 1}, {split, h, 0}};
    for (const auto& t : tries) {
        if (*out != 0) return;
        FindProfilePeak(profile, t.from, t.to, bottom, top, maxInk, wordWidth, baseRow, out, t.mode);
    }
}

// Strokes are found by the paper beside them, and two ink pixels are needed, so specks one column
// wide are passed over. The right scan begins one column past the box, which lets a stroke ending
// at box.right - 1 be found.
void FindRowInkExtent(const BoxRect& box, int32_t y, int32_t* first, int32_t* last, const WordImage& image) {
    *first = 0;
    *last = 0;
    for (int32_t x = box.left; x < box.right; ++x) {
        if (!IsInk(image, x, y) && IsInk(image, x + 1, y) && IsInk(image, x + 2, y)) {
            *first = x + 1;
            break;
        }
    }
    for (int32_t x = box.right; x > box.left; --x) {
        if (!IsInk(image, x, y) && IsInk(image, x - 1, y) && IsInk(image, x - 2, y)) {
            *last = x - 1;
            break;
        }
    }
}

bool TestRunAtRow(const BoxRect& box, int32_t y, RowRunState* state, int32_t refRow, int32_t d, int32_t e,
                  int32_t refLen, int32_t startLimit, int32_t endLimit, int type, const WordImage& image) {
    // The state carries over between rows, so len is the longest run in any row tested with it so
    // far, not just in row y.
    FindLongestStrokeRun(box.left, box.right, y, &state->len, &state->prevLen, &state->endX, &state->startX, image);
    bool found = false;
    if (type == 1) {
        found = (9 * refLen) / 10 < state->len && state->len < (3 * refLen) / 2 &&
                std::abs(y - refRow) > std::max<int32_t>((d - e) / 8, 5) && state->startX < startLimit &&
                endLimit < state->endX;
    } else if (type == 2) {
        found = state->len >= (7 * (box.right - box.left)) / 10;
    }
    if (found) state->hit = true;
    return found;
}

// Counts the tops of ink runs at least two rows high; a run still going at the box's top counts as
// well. *count is added to, so the caller clears it, while *y1 and *y2 get the row just above the
// first and second top and keep their values if there is none.
void CountColumnRunTops(const BoxRect& box, int32_t x, int32_t* count, int32_t* y1, int32_t* y2,
                        const WordImage& image) {
    int32_t seen = 0;
    for (int32_t y = box.bottom; y < box.top - 2; ++y) {
        if (IsInk(image, x, y) && IsInk(image, x, y + 1) && (!IsInk(image, x, y + 2) || y == box.top - 3)) {
            *count += 1;
            ++seen;
            if (seen == 1) *y1 = y + 2;
            if (seen == 2) *y2 = y + 2;
        }
    }
}

// Returns true to stop the caller's row scan, either on a hit or because the span has become
// narrower. Rows without a stroke and rows of equal span let the scan go on.
bool TrackWideningSpan(int32_t last, int32_t first, int32_t* best, int32_t* count, int32_t* firstLeft, int32_t* hits,
                       bool* done) {
    if (last <= 0 || first <= 0) return false;
    const int32_t span = last - first;
    if (span > *best) {
        *best = span;
        *count += 1;
        if (*count == 1) *firstLeft = first;
        // A hit needs a fifth widening and a left edge at least two columns left of where the
        // first one was: from 30, an edge at 28 is enough.
        if (*count > 4 && *firstLeft - first > 1) {
            *hits += 1;
            *done = true;
            return true;
        }
        return false;
    }
    return span < *best;
}

}  // namespace engine
