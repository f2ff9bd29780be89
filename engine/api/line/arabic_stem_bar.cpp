// The stem-and-bar letter count: the word's tall letters examined for a bar
// near the scan row with one or two stems, or for a widening outline.

#include <algorithm>

#include "api/line/arabic_word_image.h"

namespace engine {
namespace {

// Rows of the column (with its two neighbours) inked from the first inked
// row up to the first row without ink after it.
int32_t ColumnInkRun(const BoxRect& b, int32_t x, const WordImage& image) {
    int32_t run = 0;
    for (int32_t y = b.bottom; y < b.top; ++y) {
        const bool ink = IsInk(image, x - 1, y) || IsInk(image, x, y) || IsInk(image, x + 1, y);
        if (ink) {
            ++run;
        } else if (run > 0) {
            break;
        }
    }
    return run;
}

// Step 1.2: a bar with one stem and one or two column runs, or two stems.
bool HasStemsUnderBar(const BoxRect& b, int32_t xm, const WordImage& image) {
    const int32_t lh = b.top - b.bottom, lw = b.right - b.left;
    int32_t stems = 0, lastStemX = 0;
    bool gapSeen = false;
    for (int32_t x = b.left; x < b.right; ++x) {
        const int32_t run = ColumnInkRun(b, x, image);
        if (run > (7 * lh) / 10 && (gapSeen || stems == 0) && (lastStemX == 0 || x - lastStemX > (lw + 1) / 5)) {
            ++stems;
            lastStemX = x;
            gapSeen = false;
        } else if (run < lh / 3) {
            gapSeen = true;
        }
    }
    int32_t trans = 0, y1 = 0, y2 = 0;
    CountColumnRunTops(b, xm, &trans, &y1, &y2, image);
    if (stems == 1) {
        if (trans == 1) return true;
        return trans == 2 && (b.right + b.left + 1 < 2 * lastStemX || 2 * y1 <= b.top + b.bottom + 1) &&
               y2 > b.bottom + (3 * lh) / 4;
    }
    return stems == 2 && trans == 2;
}

// Step 1.3: the letter's ink span widens row after row, from the word's
// bottom up or, failing that, from its top down.
void CountWideningOutline(const BoxRect& b, const WordRunFacts& f, const WordImage& image, int32_t* hits) {
    const int32_t lh = b.top - b.bottom;
    const int32_t step = std::max<int32_t>(lh / 15, 1);
    bool done = false;
    int32_t best = 0, count = 0, firstLeft = 0;
    for (int32_t y = f.bottom; y < f.top; y += step) {
        int32_t first = 0, last = 0;
        FindRowInkExtent(b, y, &first, &last, image);
        if (TrackWideningSpan(last, first, &best, &count, &firstLeft, hits, &done)) break;
    }
    if (done) return;
    best = 0;
    count = 0;
    for (int32_t y = f.top; y > f.bottom; y -= step) {
        int32_t first = 0, last = 0;
        FindRowInkExtent(b, y, &first, &last, image);
        if (TrackWideningSpan(last, first, &best, &count, &firstLeft, hits, &done)) break;
    }
}

}  // namespace

bool CountStemBarLetters(const WordRecord& word, const WordRunFacts& f, const WordImage& image) {
    int32_t hits = 0, tall = 0;
    for (const LetterRecord* l = word.firstLetter; l != nullptr && l->next != nullptr; l = l->next) {
        const BoxRect& b = l->box;
        const int32_t lh = b.top - b.bottom, lw = b.right - b.left;
        if (l->next->box.left - b.right > 0 && lh > f.meanTall / 2) {
            const int32_t xm = b.left + (11 * (lw + 1)) / 20;
            RowRunState state;
            bool bar = false;
            for (int32_t y = f.row; y > (f.top + f.bottom) / 2; y -= 2) {
                if (TestRunAtRow(b, y, &state, f.row, f.top, f.bottom, f.longest, f.re, f.rs, 2, image)) {
                    bar = true;
                    break;
                }
            }
            if (bar && lh >= lw) {
                if (HasStemsUnderBar(b, xm, image)) ++hits;
            } else if (lw < (11 * lh) / 10) {
                int32_t trans = 0, y1 = 0, y2 = 0;
                CountColumnRunTops(b, xm, &trans, &y1, &y2, image);
                if (trans == 1) CountWideningOutline(b, f, image, &hits);
            }
        }
        if (lw / 4 < lh && f.meanTall / 2 < lh && lw < (3 * lh) / 2) ++tall;
    }
    return tall >= 4 && tall <= 24 && hits >= 3 && hits >= (7 * tall) / 10;
}

}  // namespace engine
