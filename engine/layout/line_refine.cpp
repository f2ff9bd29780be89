/*
 * Turns the built line chains into the final list of text lines. RefineTextLines measures the
 * chains, votes their body heights into bins of three pixels, lets one of two estimators rewrite
 * work->charHeight, sorts the chains by top and runs the joining passes. DropImplausibleLines then
 * judges what is left against that height and the heights of the longer lines. Both histograms
 * live in the caller's stats array, whose slots are overwritten. Low but otherwise plausible lines
 * leave a record in work->lowLines before they are freed.
 */
#include "layout/line_refine.h"

#include <algorithm>
#include <cstdint>

#include "base/box_geometry.h"
#include "layout/arabic_lines.h"
#include "layout/line_chains.h"
#include "layout/line_components.h"
#include "layout/line_fragments.h"
#include "layout/line_joins.h"

namespace engine {

constexpr uint16_t kRightToLeftLanguage = 28;

namespace {

// Lines under 13 pixels are not kept as lines at this scale, but a line of
// several letters, some pixels tall, that passes every other test is most
// likely small type; it is noted for the page's analysis, which may look at
// the page again doubled. At this scale the line finder often breaks a line
// of small type at its word spaces (12 px type comes in pieces of two to
// four letters, its one-letter pieces dropped), so pieces on one row within
// a few of their heights of each other are noted as one line, which counts
// from five components on. Rows of dashes and specks stay out.
constexpr int32_t kLowLineFewestComponents = 5;
constexpr int32_t kLowLineLeastHeight = 6;
constexpr int32_t kLowLinePieceGap = 6;  // heights between pieces of one row

// Whether a piece lies on the row of a noted line and near enough to it
// along the row to be part of it.
bool OnNotedRow(const BoxRect& noted, const BoxRect& piece) {
    // Both edge rows belong to a box, hence the added one; boxes on separate rows give zero or
    // less.
    const int32_t overlap = int32_t{std::min(noted.bottom, piece.bottom)} - std::max(noted.top, piece.top) + 1;
    const int32_t gap = std::max(int32_t{piece.left} - noted.right, int32_t{noted.left} - piece.right);
    // Pieces 8 and 10 pixels high need 4 shared rows and may lie up to 60 pixels apart. Pieces
    // that overlap along the row have a negative gap and pass.
    return 2 * overlap >= std::min<int32_t>(BoxHeight(noted), BoxHeight(piece)) &&
           gap <= kLowLinePieceGap * std::max<int32_t>(BoxHeight(noted), BoxHeight(piece));
}

// Grows the first record found on the same row, or appends a new one. Box and count are copied, so
// the caller may free the chain afterwards.
void NoteLowLine(LineWorkArea* work, const LineChain& line, int32_t height) {
    if (height < kLowLineLeastHeight) return;
    const int32_t count = std::min<int32_t>(line.count, INT16_MAX);
    for (int32_t k = 0; k < work->lowLineCount; ++k) {
        LowLineRecord& noted = work->lowLines[k];
        if (!OnNotedRow(noted.box, line.box)) continue;
        noted.box = BoxRect{std::min(noted.box.left, line.box.left), std::min(noted.box.top, line.box.top),
                            std::max(noted.box.right, line.box.right), std::max(noted.box.bottom, line.box.bottom)};
        noted.components = static_cast<int16_t>(std::min<int32_t>(noted.components + count, INT16_MAX));
        return;
    }
    if (work->lowLineCount >= kLowLineRecords) {
        // Full: a row of too few components that ends above this piece is
        // complete and gives its place.
        int32_t k = 0;
        while (k < work->lowLineCount && (work->lowLines[k].components >= kLowLineFewestComponents ||
                                          work->lowLines[k].box.bottom >= line.box.top))
            ++k;
        // The places are held by full lines or by rows that may still grow, so this piece goes
        // unrecorded.
        if (k == work->lowLineCount) return;
        // The last record fills the freed place and the count drops by one, which makes room for
        // the append below; the order of the records is not kept.
        work->lowLines[k] = work->lowLines[--work->lowLineCount];
    }
    work->lowLines[work->lowLineCount++] = LowLineRecord{line.box, static_cast<int16_t>(count)};
}

// Only the noted lines of five components or more stay noted.
void KeepFullLowLines(LineWorkArea* work) {
    // Compacts in place: kept never passes k, so no record is overwritten before it has been read.
    int32_t kept = 0;
    for (int32_t k = 0; k < work->lowLineCount; ++k)
        if (work->lowLines[k].components >= kLowLineFewestComponents) work->lowLines[kept++] = work->lowLines[k];
    work->lowLineCount = kept;
}

}  // namespace

// Searches the bins above the present height first and falls back to those just below. Bin i holds
// heights 3i to 3i + 2 and yields 3(i + 1): at height 20 the search starts at bin 10, and a win
// for bin 12 makes the new height 39.
void EstimateHeightFromLines(LineWorkArea* work, const int32_t* hist, int32_t n) {
    const int32_t th = work->charHeight;
    const int32_t start = (th + 10) / 3;
    int32_t best = -1, bestCount = 0;
    bool any = false;
    for (int32_t i = std::max(start, 0); i <= 99; ++i) {
        if (hist[i] > 0) {
            any = true;
            // On equal votes the taller bin wins here; in the downward search below, the shorter
            // one does.
            if (hist[i] >= bestCount) {
                bestCount = hist[i];
                best = i;
            }
        }
    }
    if (!any) {
        const int32_t lo = std::max(10, th / 3);
        for (int32_t i = std::min(start, 99); i >= lo && i >= 0; --i) {
            if (hist[i] > 0 && hist[i] >= bestCount) {
                bestCount = hist[i];
                best = i;
            }
        }
    }
    // With 20 voting lines the bin needs 4 votes, from 50 lines on it needs 10. The test on best
    // also keeps -1 from indexing hist.
    if (best > 0 && hist[best] >= std::min(10, n / 5)) work->charHeight = static_cast<int16_t>((best + 1) * 3);
}

// Starts from j, the first bin near the present height with two votes or more, then prefers a
// dominant shorter bin, and otherwise drifts towards taller ones.
void EstimateHeightFromLinesRtl(LineWorkArea* work, const int32_t* H, int32_t n) {
    const int32_t th = work->charHeight;
    // A character height under 3 would start below the first bin.
    int32_t i = std::clamp(th / 3 - 1, 0, 99);
    while (i < 99 && H[i] <= 1) ++i;
    const int32_t j = i;
    // A shorter bin must hold six times the votes of j and a third of the lines: with 3 votes at j
    // and 30 lines, 18 votes.
    const int32_t T = std::max(6 * H[j], n / 3);
    int32_t e = -1;
    for (int32_t k = 6; k <= j - 1; ++k) {
        if (H[k] >= T) {
            e = k;
            break;
        }
    }
    if (e < 0) {
        int32_t floor = 0;
        // Tries j + 2, then j + 1, and ends with m equal to j if neither is strong enough. With 50
        // votes at j, a neighbour needs 6.
        int32_t m = j + 2;
        while (m > j) {
            if (m < 100 && H[m] >= 4 && 10 * H[m] > H[j]) {
                floor = H[m] - 2;
                break;
            }
            --m;
        }
        if (floor == 0) floor = H[j] >= 4 ? H[j] - 2 : std::min(2, H[j] + 1);
        int32_t peak = -1, peakCount = 0;
        for (int32_t idx = m; idx <= 99; ++idx) {
            // With 9 votes at m the floor is 7. A later bin of 7 is taken, then one of 12, after
            // which a bin of 8 is refused for being under 12 - 3.
            if (H[idx] >= floor && H[idx] != 0 && (e < 0 || H[idx] >= H[e] - 3)) e = idx;
            if (H[idx] > peakCount) {
                peakCount = H[idx];
                peak = idx;
            }
        }
        // Ten bins are 30 pixels: a weaker bin that far above the peak gives way to the peak.
        if (e >= 0 && peak >= 0 && e >= peak + 10 && H[e] < H[peak]) {
            floor = peakCount;
            e = peak;
        }
        // So low a floor means thin evidence, so a shorter bin with ten times the votes overrides
        // it. H[e] is not zero here, so an empty bin cannot pass.
        if (floor <= 3 && e >= 0) {
            for (int32_t k = j; k >= 6; --k) {
                if (H[k] >= 10 * H[e]) {
                    e = k;
                    break;
                }
            }
        }
    }
    if (e > 0) work->charHeight = static_cast<int16_t>((e + 1) * 3);
}

void RefineTextLines(LineWorkArea* work, CompSizeStats& stats, uint16_t code) {
    const int32_t lastRow = work->height - 1;
    int32_t* hist = stats.data() + kCompHeightSumBase;
    std::fill(hist, hist + 100, 0);
    int32_t n = 0;
    for (LineChain* l = work->lines; l; l = l->next) {
        l->bodyHeight = l->ascent = l->descent = -1;
        // A chain that already carries a reference height is not measured and does not vote; its
        // first component stands for its body.
        if (l->refHeight != 0) {
            l->bodyHeight = static_cast<int16_t>(l->first ? CompHeight(*l->first) : 0);
            l->ascent = l->descent = 0;
            continue;
        }
        MeasureLineMetrics(l, lastRow, 1);
        const int32_t bin = l->bodyHeight / 3;
        if (bin >= 0 && bin < 100 && l->count >= 5) {
            ++hist[bin];
            ++n;
        }
    }
    if (n > 0) {
        if (code == kRightToLeftLanguage) {
            EstimateHeightFromLinesRtl(work, hist, n);
        } else {
            EstimateHeightFromLines(work, hist, n);
        }
    }
    int32_t k = 0;
    LineChain* last = nullptr;
    for (LineChain* l = work->lines; l; l = l->next) {
        ++k;
        last = l;
    }
    QuickSortListByTop(work, work->lines, last, 0, k - 1, k);
    // The order of the passes depends on the script: here overlapped lines are absorbed before
    // joining, for right-to-left text after it.
    if (code != kRightToLeftLanguage) {
        AttachFragmentLines(work, lastRow);
        AttachMarkRows(work);
        AbsorbOverlappedLines(work);
    }
    // A join can make a further join possible, so passes repeat until one reports no change.
    while (JoinLinesPass(work, code)) {
    }
    if (code == kRightToLeftLanguage) {
        AbsorbOverlappedLines(work);
        JoinArabicLines(work);
        while (AttachArabicMarkLines(work)) {
        }
        AttachMarkLines(work);
    }
    DropImplausibleLines(work, stats, lastRow, code);
}

// Sets refHeight for the lines, derives a page reference from the long ones and frees lines that
// do not fit. A list of fewer than two lines is left as it is.
int DropImplausibleLines(LineWorkArea* work, CompSizeStats& stats, int32_t lastRow, uint16_t) {
    if (work->lines == nullptr || work->lines->next == nullptr) return 0;
    const int32_t th = work->charHeight;
    int32_t n = 0;
    int32_t bestLen = -1, bestCount = -1;
    bool model = false;
    for (LineChain* l = work->lines; l; l = l->next) {
        ++n;
        // The model line must match or beat the best so far in both length and component count.
        if ((th >> 1) <= l->bodyHeight && l->bodyHeight <= 10 * th && l->count > 1 && LineLength(*l) >= bestLen &&
            l->count >= bestCount) {
            bestLen = LineLength(*l);
            bestCount = l->count;
            model = true;
        }
    }
    // Without a model, height 20 on a page 1000 wide asks for a length of 320.
    const int32_t minLen = model ? bestLen >> 2 : std::min(std::max(16 * th, work->width >> 3), work->width >> 1);
    int32_t* R = stats.data() + kCompHeightCountBase;
    std::fill(R, R + 100, 0);
    for (LineChain* l = work->lines; l; l = l->next) {
        // Components under 80% of the smaller height stay out of the mean: for heights 30 and 20,
        // those under 16 pixels.
        const int32_t T = std::min(8 * th, 8 * l->bodyHeight);
        int32_t sum = 0, cnt = 0;
        for (LineComponent* c = l->first; c; c = c->nextInLine) {
            if (10 * CompHeight(*c) >= T) {
                sum += CompHeight(*c);
                ++cnt;
            }
        }
        const int32_t mean = cnt ? sum / cnt : l->bodyHeight;
        l->refHeight = mean;
        int32_t bin;
        // With a mean of 24, a body height from 11 to 95 is believed; otherwise the mean takes its
        // place.
        if (l->bodyHeight > (mean >> 2) && l->bodyHeight > 10 && l->bodyHeight < 4 * mean) {
            l->refHeight = l->bodyHeight;
            bin = l->bodyHeight / 3;
        } else {
            bin = mean / 3;
            if (l->count == 1) l->bodyHeight = static_cast<int16_t>(mean);
        }
        if (LineLength(*l) >= minLen && bin >= 0 && bin < 100) ++R[bin];
    }
    int32_t best = 3, bestC = -1, second = 0, secondC = -1;
    for (int32_t i = 3; i <= 99; ++i) {
        // A single vote never makes a best bin, and equal votes go to the taller bin.
        if (R[i] >= bestC && R[i] > 1) {
            if (bestC != -1) {
                second = best;
                secondC = bestC;
            }
            best = i;
            bestC = R[i];
        } else if (R[i] < bestC && R[i] >= secondC) {
            second = i;
            secondC = R[i];
        }
    }
    // A clearly taller runner-up wins if nearly as strong: with 30 lines, 10 votes in bin 8 lose
    // to 6 votes in bin 15. At character height 40 its 45 pixels are then halved to 22.
    if (second != 0 && bestC - secondC < std::max(3, n / 5) && second - best > 5 && 2 * secondC > bestC && secondC > 1)
        best = second;
    int32_t ref;
    if (R[best] != 0) {
        ref = 3 * best;
        if (ref > th) ref >>= 1;
    } else {
        ref = th >> 1;
    }
    for (LineChain* l = work->lines; l;) {
        LineChain* next = l->next;
        const int32_t lh = LineHeight(*l);
        const bool implausible = ((l->box.top == 0 || l->box.bottom == lastRow) && 10 * l->refHeight < 4 * ref) ||
                                 l->refHeight < ref / 3 || l->count == 1 || l->bodyHeight < (l->refHeight >> 2) ||
                                 l->bodyHeight > 4 * l->refHeight || 10 * lh > 12 * LineWidth(*l);
        // The note must be taken before the chain is freed.
        if (lh < 13 && !implausible) NoteLowLine(work, *l, lh);
        if (lh < 13 || implausible) FreeLineChain(work, l);
        l = next;
    }
    KeepFullLowLines(work);
    return 0;
}

}  // namespace engine
