// Typical character heights from histograms of character heights, and the
// side statistics of one line.

#include <cstdlib>
#include <cstring>

#include "pagelayout/scaneye/grouping_scan_eye.h"

namespace engine {
namespace {

// Heights index the bins directly, so 0 to 499 can be counted; Add drops anything taller, and it
// then has no part in counted either.
constexpr int kBins = 500;

// An empty histogram has smallest above largest. The estimators below test for that before they
// call Peak, because the slice length is only meaningful once a height has been added.
struct Histogram {
    uint16_t bins[kBins] = {};
    int32_t largest = 0;
    int32_t smallest = 0xFFFF;
    int32_t counted = 0;

    void Add(int32_t h) {
        if (h >= kBins) return;
        ++bins[h];
        ++counted;
        if (h > largest) largest = h;
        if (h < smallest) smallest = h;
    }
    // The peak height over [lo, largest].
    int32_t Peak(int32_t lo) const {
        // The search sees the slice that starts at lo, so its index is relative to lo. The extra 1
        // puts the result one above the peak bin: heights 20, 21, 21, 22 with lo 20 give index 1
        // and the result 22.
        const auto n = static_cast<uint16_t>(largest - lo + 1);
        return lo + PeakWindowIndex(bins + lo, n, 5) + 1;
    }
    // The lower end after cutting the short tail: from the largest height
    // down, the first height where enough(total) holds.
    template <class Enough>
    int32_t TailCut(Enough enough) const {
        int32_t total = 0;
        for (int32_t h = largest; h >= smallest; --h) {
            // The running total is the number of characters of height h or more, and that is what
            // the predicate judges.
            total += bins[h];
            if (enough(total)) return h;
        }
        return smallest;
    }
};

const LayoutNode* FirstLine(const CCNodeTree* tree) {
    return FirstLineOf(tree);
}

// Averages the characters that are less than twice as wide as high and exceed 10 in at least one
// direction, so dots and dashes don't pull the mean down. With margins set, a character lying
// wholly in a side margin is skipped; otherwise both limits are ignored. A line with no usable
// character yields 10.
int32_t MeanHeight(const LayoutNode* line, int32_t leftMargin, int32_t rightLimit, bool margins) {
    int32_t sum = 0, n = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (margins && !(c->box.right > leftMargin && c->box.left < rightLimit)) continue;
        const int32_t w = BoxW(c), h = BoxH(c);
        if (w < 2 * h && (w > 10 || h > 10)) {
            sum += h;
            ++n;
        }
    }
    return n > 0 ? sum / n : 10;
}

}  // namespace

// Finds the window with the largest sum and returns the index of the fullest bin inside it, so an
// isolated spike loses to a cluster of similar heights. With fewer bins than the window, it is
// simply the first fullest bin, or 0 if all are empty.
uint16_t PeakWindowIndex(const uint16_t* bins, uint16_t count, uint16_t window) {
    if (count < window) {
        uint16_t best = 0, index = 0;
        for (uint16_t i = 0; i < count; ++i) {
            if (bins[i] > best) {
                best = bins[i];
                index = i;
            }
        }
        return index;
    }
    uint16_t bestSum = 0, result = 0, peak = 0;
    for (int32_t i = 0; i + window <= count; ++i) {
        uint16_t sum = 0, top = 0;
        for (int32_t k = 0; k < window; ++k) {
            sum = static_cast<uint16_t>(sum + bins[i + k]);
            if (bins[i + k] > top) {
                top = bins[i + k];
                peak = static_cast<uint16_t>(k);
            }
        }
        // On equal sums the later window wins, which favours the greater height. Bins 3,0,0,0,0,3
        // with window 5 give sum 3 twice, and the result is 5, not 0.
        if (sum >= bestSum) {
            bestSum = sum;
            result = static_cast<uint16_t>(i + peak);
        }
    }
    return result;
}

uint16_t EstimateLineCharHeight(const LayoutNode* line) {
    Histogram hist;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const int32_t w = BoxW(c), h = BoxH(c);
        // Both flat shapes and thin strokes are left out; if nothing remains, the result is 1
        // rather than the line's box height.
        if (w < 2 * h && h < 3 * w) hist.Add(h);
    }
    if (hist.largest < hist.smallest) return 1;
    return static_cast<uint16_t>(hist.Peak(hist.smallest));
}

uint16_t EstimateLineCharHeightByMean(const LayoutNode* line) {
    const int32_t mean = MeanHeight(line, 0, 0, false);
    Histogram hist;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const int32_t w = BoxW(c), h = BoxH(c);
        // The mean sets a band from above half to below three times its value: a mean of 20 admits
        // heights 11 to 59.
        if (w < 2 * h && 2 * h > mean && h < 3 * mean) hist.Add(h);
    }
    if (hist.largest < hist.smallest) return static_cast<uint16_t>(BoxH(line));
    return static_cast<uint16_t>(hist.Peak(hist.smallest));
}

uint16_t EstimateFirstLineCharHeight(const CGroupingScanEye&, const CCNodeTree* tree) {
    const LayoutNode* line = FirstLine(tree);
    if (line == nullptr) return 0;
    Histogram hist;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (BoxW(c) < 2 * BoxH(c)) hist.Add(BoxH(c));
    }
    if (hist.largest < hist.smallest) return static_cast<uint16_t>(BoxH(line));
    // At least 11 characters must be as tall as lo or taller. A line with 10 or fewer therefore
    // keeps its full range, down to the smallest height.
    const int32_t lo = hist.TailCut([](int32_t total) { return total > 10; });
    return static_cast<uint16_t>(hist.Peak(lo));
}

uint16_t EstimateThaiCharHeight(const CGroupingScanEye& grouping, const CCNodeTree* tree) {
    const LayoutNode* line = FirstLine(tree);
    if (line == nullptr) return 0;
    const int32_t w = grouping.width;
    // The left margin is a twentieth of the width but at most 30, while the right one has no cap:
    // a width of 1000 gives the limits 30 and 950.
    const int32_t leftMargin = w / 20 < 30 ? w / 20 : 30;
    const int32_t rightLimit = w - w / 20;
    const int32_t mean = MeanHeight(line, leftMargin, rightLimit, true);
    Histogram hist;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (!(c->box.right > leftMargin && c->box.left < rightLimit)) continue;
        const int32_t cw = BoxW(c), h = BoxH(c);
        if (cw < 2 * h && 2 * h > mean && h < 3 * mean) hist.Add(h);
    }
    if (hist.largest < hist.smallest) return static_cast<uint16_t>(BoxH(line));
    const int32_t n = hist.counted;
    // Keeps the taller part holding more than half of the counted characters: of 9, the cut comes
    // at the fifth from the top, so small marks below can't form the peak.
    const int32_t lo = hist.TailCut([n](int32_t total) { return 10 * total > 5 * n; });
    return static_cast<uint16_t>(hist.Peak(lo));
}

void CollectLineSideStats(const CGroupingScanEye& grouping, const LayoutNode* line, LineSideStats* out) {
    // Cleared first, so that a failed allocation leaves all statistics at zero.
    std::memset(out, 0, sizeof *out);
    constexpr int kMax = 300;
    // One block is cut into five arrays of 300: two indexed by character position, three by
    // height. A single free at the end releases them all.
    auto* work = static_cast<uint16_t*>(std::calloc(5 * kMax, sizeof(uint16_t)));
    if (work == nullptr) return;
    uint16_t* heights = work;
    uint16_t* flags = work + kMax;
    uint16_t* histAll = work + 2 * kMax;
    uint16_t* histLeft = work + 3 * kMax;
    uint16_t* histRight = work + 4 * kMax;
    enum : uint16_t { Wide = 1, Tall = 2, Small = 4, Edge = 8, LeftHalf = 16, RightHalf = 32 };

    const int32_t lw = BoxW(line), L = line->box.left, R = line->box.right;
    const int32_t half = L + lw / 2;
    auto leftThird = [&](const LayoutNode* c) { return c->box.left < L + lw / 3; };
    // A character wide enough to reach both outer thirds counts for the left one only.
    auto rightThird = [&](const LayoutNode* c) { return !leftThird(c) && c->box.right > R - lw / 3; };

    int32_t n = 0, sumL = 0, nL = 0, sumR = 0, nR = 0;
    for (const LayoutNode* c = line->child; c != nullptr && n < kMax; c = c->next, ++n) {
        const int32_t cw = BoxW(c), ch = BoxH(c);
        heights[n] = static_cast<uint16_t>(ch);
        uint16_t f = 0;
        if (cw > 2 * ch) f |= Wide;
        if (10 * ch > 25 * cw) f |= Tall;
        if (ch < 15) f |= Small;
        if (c->box.bottom == 0 || c->box.top == grouping.height - 1) f |= Edge;
        if (c->box.left < half) f |= LeftHalf;
        // A character whose left edge is exactly on the middle gets neither half flag and so
        // enters neither side histogram.
        if (c->box.left > half) f |= RightHalf;
        flags[n] = f;
        if (leftThird(c)) {
            sumL += CentreY(c);
            ++nL;
        } else if (rightThird(c)) {
            sumR += CentreY(c);
            ++nR;
        }
    }
    const int32_t cL = nL > 0 ? sumL / nL : 0, cR = nR > 0 ? sumR / nR : 0;
    int32_t dL = 0, dR = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        if (leftThird(c)) {
            dL += std::abs(CentreY(c) - cL);
        } else if (rightThird(c)) {
            dR += std::abs(CentreY(c) - cR);
        }
    }
    if (nL > 0) dL /= nL;
    if (nR > 0) dR /= nR;
    int32_t sumLC = 0, nLC = 0, sumRC = 0, nRC = 0;
    for (const LayoutNode* c = line->child; c != nullptr; c = c->next) {
        const int32_t cy = CentreY(c);
        // Centres further from the side's mean than twice the mean deviation are dropped before
        // averaging again. For 50 five times and 110 once, the mean is 60 and the deviation 16, so
        // 110 falls out and the centre is 50.
        if (leftThird(c) && std::abs(cy - cL) <= 2 * dL) {
            sumLC += cy;
            ++nLC;
        } else if (c->box.right > R - lw / 3 && std::abs(cy - cR) <= 2 * dR) {
            sumRC += cy;
            ++nRC;
        }
    }

    out->charCount = static_cast<uint16_t>(n);
    // Below 10 characters the halves aren't measured apart: the side counts stay 0 and both side
    // heights copy the overall one.
    const bool sides = n >= 10;
    int32_t loA = kMax, hiA = -1, loL = kMax, hiL = -1, loR = kMax, hiR = -1;
    auto count = [](uint16_t* hist, int32_t h, int32_t& lo, int32_t& hi) {
        ++hist[h];
        if (h < lo) lo = h;
        if (h > hi) hi = h;
    };
    for (int32_t i = 0; i < n; ++i) {
        const uint16_t f = flags[i];
        // Edge contacts are counted before the shape test, so wide and tall characters are
        // included here though not in the histograms.
        if ((f & Edge) != 0) {
            ++out->edgeCount;
            if ((f & LeftHalf) != 0) ++out->leftEdgeCount;
            if ((f & RightHalf) != 0) ++out->rightEdgeCount;
        }
        if ((f & (Wide | Tall)) != 0) continue;
        // Heights from 299 up share the last bin, which keeps the index inside the 300 entries.
        const int32_t h = heights[i] > kMax - 1 ? kMax - 1 : heights[i];
        count(histAll, h, loA, hiA);
        if (!sides) continue;
        if ((f & LeftHalf) != 0) {
            count(histLeft, h, loL, hiL);
            ++out->leftCount;
            if ((f & Small) != 0) ++out->leftSmallCount;
        } else if ((f & RightHalf) != 0) {
            count(histRight, h, loR, hiR);
            ++out->rightCount;
            if ((f & Small) != 0) ++out->rightSmallCount;
        }
    }
    auto typical = [](const uint16_t* hist, int32_t lo, int32_t hi) -> uint16_t {
        if (hi < lo) return 1;
        return static_cast<uint16_t>(lo + PeakWindowIndex(hist + lo, static_cast<uint16_t>(hi - lo + 1), 5) + 1);
    };
    out->height = typical(histAll, loA, hiA);
    if (sides) {
        out->leftHeight = typical(histLeft, loL, hiL);
        out->rightHeight = typical(histRight, loR, hiR);
        // A lone right-hand shape above three quarters of the image height, beside more than three
        // left characters below half of it, isn't taken as text height. The reset must come before
        // tallSide and maxHeight, which both read rightHeight.
        if (out->rightCount == 1 && 4 * out->rightHeight > 3 * grouping.height && out->leftCount > 3 &&
            2 * out->leftHeight < grouping.height) {
            out->rightHeight = 1;
        }
    } else {
        out->leftHeight = out->height;
        out->rightHeight = out->height;
    }
    // The left side enters with its tallest counted height, not its typical one. Without side
    // statistics hiL is still -1, and 0 stands in for it.
    const int32_t tallestLeft = hiL > 0 ? hiL : 0;
    out->tallSide = static_cast<uint16_t>(tallestLeft > out->rightHeight ? tallestLeft : out->rightHeight);
    uint16_t mx = out->height;
    if (out->leftHeight > mx) mx = out->leftHeight;
    if (out->rightHeight > mx) mx = out->rightHeight;
    out->maxHeight = mx;
    out->leftCentre = static_cast<uint16_t>(nLC > 0 ? sumLC / nLC : 0);
    out->rightCentre = static_cast<uint16_t>(nRC > 0 ? sumRC / nRC : 0);
    std::free(work);
}

}  // namespace engine
