// The word image test and its single-letter shape tests.

#include "api/line/arabic_word_image.h"

#include <algorithm>

#include "base/memory_shortage.h"

namespace engine {
namespace {

int32_t InkInColumn(const WordImage& image, int32_t x, int32_t bottom, int32_t top) {
    int32_t ink = 0;
    for (int32_t y = bottom; y < top; ++y) ink += IsInk(image, x, y) ? 1 : 0;
    return ink;
}

// Ink pixels of columns l .. r - 1 in row y, and x1, the last column at
// which the running count was 1 (unchanged when the row has no ink).
int32_t RowInk(const WordImage& image, int32_t y, int32_t l, int32_t r, int32_t* x1) {
    int32_t count = 0;
    for (int32_t x = l; x < r; ++x) {
        if (IsInk(image, x, y)) ++count;
        // A solid stroke gives its first column: ink from 12 to 14 sets x1 to 12. When a single
        // ink pixel at 12 is followed by paper, x1 runs on to the column before the next ink, or
        // to r - 1.
        if (count == 1) *x1 = x;
    }
    return count;
}

}  // namespace

// Walks the middle column upward and passes only with exactly two run ends, more than 6/10 of the
// height in paper after the first end, and a right side column clearly fuller than the left one.
// For a letter 40 rows high that means a gap of 25 rows or more and at least 21 ink rows on the
// right; with 20 on the left the right needs 24.
bool TestLetterMiddleColumn(const BoxRect& b, const WordImage& image) {
    const int32_t l = b.left, r = b.right, t = b.top, bo = b.bottom;
    const int32_t lh = t - bo, lw = r - l;
    const int32_t xm = (l + r) / 2;
    int32_t ends = 0, gap = 0;
    bool afterFirstEnd = false;
    for (int32_t y = bo; y < t; ++y) {
        if (IsInk(image, xm, y)) {
            afterFirstEnd = false;
            // An end needs two paper rows above it, so a hole one row high does not split a run.
            if (y + 2 < image.height && !IsInk(image, xm, y + 1) && !IsInk(image, xm, y + 2)) {
                ++ends;
                afterFirstEnd = ends == 1;
            } else if (y == t - 1 && IsInk(image, xm, y + 1) && IsInk(image, xm, y + 2)) {
                // The run goes on above the letter's box, so the box's top row stands in for its
                // end.
                ++ends;
            }
        } else if (afterFirstEnd) {
            ++gap;
        }
    }
    if (ends != 2 || 10 * gap <= 6 * lh) return false;
    const int32_t inkR = InkInColumn(image, r - lw / 8, bo, t);
    if (inkR <= lh / 2) return false;
    const int32_t inkL = InkInColumn(image, l + lw / 8, bo, t);
    return 5 * inkL > 2 * lh && 100 * inkR > 115 * inkL;
}

// Works in two stages: the column an eighth in from the right must be inked over more than 7/10 of
// the height with its lowest ink above the bottom quarter; then the rows sampled every tenth of
// the height must hold exactly two counted wide ones.
bool TestLetterRightColumn(const BoxRect& b, const WordImage& image) {
    const int32_t l = b.left, r = b.right, t = b.top, bo = b.bottom;
    const int32_t lh = t - bo, lw = r - l;
    const int32_t xc = r - lw / 8;
    int32_t cnt = 0, y0 = -1;
    for (int32_t y = bo; y < t; ++y) {
        if (!IsInk(image, xc, y)) continue;
        if (cnt == 0) y0 = y;
        ++cnt;
    }
    if (!(10 * cnt > 7 * lh && y0 > bo + lh / 4)) return false;
    const int32_t step = std::max<int32_t>(lh / 10, 1);
    bool gapSeen = false, lowRowSeen = false;
    int32_t wideRows = 0, firstMark = 0, secondMark = 0, secondRow = 0;
    for (int32_t y = bo; y < t; y += step) {
        int32_t count = 0, mark = 0;
        for (int32_t x = l; x < r; ++x) {
            if (IsInk(image, x, y)) {
                ++count;
                if (gapSeen && wideRows == 1 && mark == 0) mark = x;
            } else if (count > 0 && wideRows == 1) {
                gapSeen = true;
                // Clearing mark on paper lets the next ink set it anew, so in the second wide row
                // it tells about where the last stretch of ink starts. If that row ends in paper,
                // mark is left at 0 and the secondMark test at the end fails.
                mark = 0;
            }
            if (count == 1) mark = x;
        }
        // After a counted row the next sample always takes the else branch, which only arms the
        // search again, so two counted rows lie at least two steps apart.
        if ((wideRows == 0 || lowRowSeen) && count > lw / 2) {
            ++wideRows;
            if (wideRows == 1) firstMark = mark;
            if (wideRows == 2) {
                secondRow = y;
                if (gapSeen) secondMark = mark;
            }
            lowRowSeen = false;
        } else {
            lowRowSeen = true;
        }
    }
    // With l = 100, lw = 20 and lh = 40, the first wide row must start left of column 104, the
    // last stretch of the second right of 108, and the second row must lie below bo + 20.
    return wideRows == 2 && firstMark < l + lw / 5 && secondMark > l + (2 * lw) / 5 && secondRow < bo + lh / 2;
}

// Follows the first ink column of the sampled rows upward. Until it comes within the left tenth of
// the letter, rows where it holds or moves left count; from then on, rows where it holds or moves
// right count. More than six must count, so a letter under seven rows high cannot pass, and the
// last edge must lie in the left fifth.
bool TestLetterLeftEdge(const BoxRect& b, const WordImage& image) {
    const int32_t l = b.left, r = b.right, t = b.top, bo = b.bottom;
    const int32_t lh = t - bo, lw = r - l;
    const int32_t step = std::max<int32_t>(lh / 10, 1);
    int32_t prevX = 0, count = 0, x = 0;
    bool phaseOne = true, phaseTwo = false;
    for (int32_t y = bo; y < t; y += step) {
        // A row without ink repeats the previous edge and so counts in either phase.
        x = prevX;
        for (int32_t c = l; c < r; ++c) {
            if (IsInk(image, c, y)) {
                x = c;
                break;
            }
        }
        if (x < l + lw / 10) {
            phaseTwo = true;
            phaseOne = false;
        }
        if (phaseOne && x <= prevX) ++count;
        if (phaseTwo && x >= prevX) ++count;
        prevX = x;
    }
    return count > 6 && x < l + lw / 5;
}

// Looks only at the lowest fifth of the letter; with fewer than five rows there is nothing to scan
// and the result is false. Once a row has ink over a fifth of the width, either an empty row with
// ink again above it or two rows of two close strokes passes.
bool TestLetterBottomBand(const BoxRect& b, const WordImage& image) {
    const int32_t l = b.left, r = b.right, bo = b.bottom;
    const int32_t lh = b.top - bo, lw = r - l;
    bool started = false;
    int32_t emptyRow = 0, inkAgain = 0, prevInk = 0, twoStrokeRows = 0;
    for (int32_t y = bo; y < bo + lh / 5; ++y) {
        int32_t ink = 0, ends = 0, gap = 0;
        bool afterEnd = false;
        for (int32_t x = l; x < r; ++x) {
            if (IsInk(image, x, y)) {
                ++ink;
                afterEnd = false;
                const bool end = (x + 2 < image.width && !IsInk(image, x + 1, y) && !IsInk(image, x + 2, y)) ||
                                 (x == r - 1 && IsInk(image, r - 2, y) && IsInk(image, r - 3, y));
                if (end) {
                    ++ends;
                    afterEnd = ends == 1;
                }
            } else if (afterEnd) {
                ++gap;
            }
        }
        if (ink > lw / 5) started = true;
        if (started) {
            if (ink == 0 && emptyRow == 0) {
                emptyRow = y;
            } else if (ink > 0 && emptyRow > 0 && inkAgain == 0) {
                inkAgain = y;
            }
            if (emptyRow > 0 && inkAgain > 0 && inkAgain - emptyRow < lh / 3) return true;
            // The increment stands last so that only rows passing the other checks are counted;
            // the two rows need not be adjacent.
            if (ink < prevInk && ink < lw / 2 && ends == 2 && gap < lw / 5 && ++twoStrokeRows == 2) return true;
        }
        prevInk = ink;
    }
    return false;
}

// Goes down through the upper third, looking for ink, then an empty row, then ink again close
// below. The row at t lies just above the box; AnyLetterShape's limit on b.top keeps it inside the
// image, since a row outside would read as solid ink.
bool TestLetterTopBand(const BoxRect& b, const WordImage& image) {
    const int32_t l = b.left, r = b.right, t = b.top;
    const int32_t lh = t - b.bottom, lw = r - l;
    bool started = false;
    int32_t most = 0, prevCount = 0, mark = 0, x1 = 0;
    for (int32_t y = t; y > t - lh / 3; --y) {
        const int32_t count = RowInk(image, y, l, r, &x1);
        most = std::max(most, count);
        if (count > lw / 5) started = true;
        // A fall of more than half the fullest row so far ends the test: with most = 10, losing 6
        // pixels from one row to the next fails.
        if (most / 2 < prevCount - count) return false;
        const int32_t third = l + lw / 3;
        // An empty row leaves x1 alone, so it still describes the last inked row above. Exactly on
        // the left third it is accepted only if the letter is not too slim, or is very slim and
        // the row lies in the lower two thirds of the image.
        if (started && mark == 0 && count == 0 &&
            (x1 > third || (x1 == third && (lh < 2.25 * lw || (y < (2 * image.height) / 3 && 3 * (lw + 1) <= lh)))))
            mark = y;
        // At lh = 40 the ink must return within three rows of mark. Under 20 rows lh / 10 is at
        // most 1 while mark - y is at least 1, so such a letter never passes.
        if (mark > 0 && count > 0 && mark - y < lh / 10) return true;
        prevCount = count;
    }
    return false;
}

bool TestLetterRightDrift(const BoxRect& b, const WordImage& image) {
    const int32_t l = b.left, r = b.right, t = b.top;
    const int32_t lh = t - b.bottom, lw = r - l;
    const int32_t step = std::max<int32_t>(lh / 10, 1);
    bool started = false, drifting = false;
    int32_t x1 = 0, steps = 0;
    for (int32_t y = b.bottom; y < t; y += step) {
        const int32_t prevX1 = x1;
        const int32_t count = RowInk(image, y, l, r, &x1);
        if (count > (4 * lw) / 5) started = true;
        if (started && x1 > (l + r) / 2 && count < lw / 3) drifting = true;
        if (drifting) {
            // The first thin row usually starts right of the wide row's x1; that move is allowed
            // because no step has been counted yet. After one counted step a move to the right
            // fails the letter. Empty rows keep x1 and count as steps.
            if (x1 <= prevX1) {
                ++steps;
            } else if (steps >= 1) {
                return false;
            }
        }
        if (started && steps > 3 && x1 > l + lw / 3) return true;
    }
    return false;
}

namespace {

// Step 9 of the word test: the single-letter shape tests, letter by letter
// until one fires.
//
// A comparison of the first letter with a second one that is far wider and
// lower would stand before these tests, but its guard asks for a letter
// before the word's first letter, which the letter list never holds; it is
// not built.
bool AnyLetterShape(const WordRecord& word, int32_t h, int32_t top, int32_t maxInk, int32_t wordWidth,
                    const WordImage& image) {
    for (const LetterRecord* L = word.firstLetter; L != nullptr; L = L->next) {
        const BoxRect& b = L->box;
        const int32_t lh = b.top - b.bottom, lw = b.right - b.left;
        // These tests are for the word's first letter alone, when it is tall and narrow; the band
        // and drift tests below run on every letter that meets their size limits.
        if (L == word.firstLetter && 10 * lh > 7 * h && lw < lh) {
            if (TestLetterMiddleColumn(b, image) || TestLetterRightColumn(b, image)) return true;
            if (7 * lw < 4 * lh && 10 * (top - b.top) > 3 * h && TestLetterLeftEdge(b, image)) return true;
        }
        if (100 * maxInk > 55 * wordWidth && TestLetterBottomBand(b, image)) return true;
        if (10 * lw > 3 * lh && 100 * b.top < 95 * image.height && TestLetterTopBand(b, image)) return true;
        if (10 * lw > 7 * lh && 10 * lh < 6 * h && TestLetterRightDrift(b, image)) return true;
    }
    return false;
}

}  // namespace

// Tries three kinds of evidence in turn: a long run along the base row or a second full row, then
// the stems and bars of the tall letters, then, for words narrower than three heights, the
// single-letter shapes. A later kind is tried only while keep is false.
bool TestWordImage(const WordRecord& word, const WordImage& image) {
    const int32_t left = word.box.left, top = word.box.top, right = word.box.right, bottom = word.box.bottom;
    const int32_t h = top - bottom;
    const int32_t wordWidth = right - left + 1;
    // Without pixels (a page that is not one bit deep) there is no evidence.
    if (image.bits == nullptr) return false;
    std::vector<uint16_t> profile;
    if (!EndsOnMemoryShortage([&] { profile.assign(static_cast<size_t>(std::max<int32_t>(h, 0)), 0); })) return false;
    // A row outside the profile (a word under four rows, or one without ink
    // whose base row stays 0) counts as empty.
    auto profileAt = [&](int32_t row) -> int32_t {
        const int32_t i = row - bottom;
        return i >= 0 && i < h ? profile[static_cast<size_t>(i)] : 0;
    };

    WordRunFacts f;
    f.top = top;
    f.bottom = bottom;
    f.left = left;
    f.right = right;
    int32_t baseRow = 0;
    BuildRowInkProfile(profile.data(), bottom, top, left, right, &baseRow, &f.maxInk, image);

    const int32_t row = std::min(std::max<int32_t>(baseRow, 3), top - 4);
    FindLongestStrokeRun(left, right, row, &f.longest, &f.prevLongest, &f.re, &f.rs, image);
    MeanTallLetterHeight(word, (19 * h) / 40, h, wordWidth, f.maxInk, &f.meanTall, &f.factor);

    bool keep = RunExceedsLetterHeight(f.longest, f.meanTall, false, f.factor);
    if (keep) {
        f.row = baseRow;
        keep = AnalyseBaselineRun(word, f, image);
    } else if (100 * f.maxInk < 35 * wordWidth && f.maxInk > 0) {
        int32_t second = 0;
        FindSecondProfilePeak(profile.data(), bottom, top, f.maxInk, wordWidth, baseRow, &second);
        if (second > 5) {
            // FindLongestStrokeRun replaces only a shorter length, so without this reset the base
            // row's run would hide a shorter one at the second row.
            f.longest = 0;
            FindLongestStrokeRun(left, right, std::min(std::max<int32_t>(second, 3), top - 4), &f.longest,
                                 &f.prevLongest, &f.re, &f.rs, image);
            keep = RunExceedsLetterHeight(f.longest, f.meanTall, true, f.factor);
            if (keep) {
                f.row = second;
                keep = AnalyseBaselineRun(word, f, image);
            }
        }
    }

    // The scan moves to just under the word's top when the base row lies mid-word. With bottom =
    // 10 and h = 40 that means base rows 22 to 36, provided the image is more than 110 rows high.
    int32_t scanRow = baseRow;
    if (bottom + (275 * h) / 1000 < baseRow && baseRow <= bottom + (2 * h) / 3 && 275 * h < 100 * image.height)
        scanRow = top - 4;
    if (!keep && 100 * f.maxInk < 55 * wordWidth && 10 * profileAt(scanRow) > wordWidth &&
        bottom > std::min<int32_t>(image.height / 15, 10)) {
        f.row = scanRow;
        keep = CountStemBarLetters(word, f, image);
    }

    if (!keep && wordWidth < 3 * h) keep = AnyLetterShape(word, h, top, f.maxInk, wordWidth, image);
    return keep;
}

}  // namespace engine
