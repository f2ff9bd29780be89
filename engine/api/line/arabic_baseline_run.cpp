// The base-line run analysis: whether a long run of thick ink along a word's
// densest row supports the word's Arabic reading, or whether a solid block,
// a thin letter or letter shapes around the run speak against it.

#include <algorithm>
#include <cstdlib>

#include "api/line/arabic_word_image.h"

namespace engine {
namespace {

// With the defaults the word is kept. blockCounts can cancel a block that was found, and twin is
// no verdict: it only loosens the wide-letter test.
struct BaselineFlags {
    bool blockFound = false;
    bool blockCounts = true;
    bool thinFound = false;
    bool shapeFound = false;
    bool twin = false;
};

// `top` is the larger coordinate, so y grows upwards in all the tests below.
int32_t Height(const BoxRect& b) {
    return b.top - b.bottom;
}
int32_t Width(const BoxRect& b) {
    return b.right - b.left;
}

// Step 1: many rows of the run's columns almost full of ink.
void FindSolidBlock(const WordRunFacts& f, const WordImage& image, BaselineFlags* flags) {
    const int32_t h = f.top - f.bottom;
    const int32_t rl = f.re - f.rs;
    const int32_t wp = f.right - f.left;
    // Small areas are not judged: a run of 40 columns in a word 32 rows high gives 1280 and stops
    // here, while 33 rows give 1320 and go on.
    if (rl * h <= 1300) return;
    int32_t fullRows = 0, total = 0;
    for (int32_t y = f.bottom; y < f.top; ++y) {
        int32_t rowInk = 0;
        for (int32_t x = f.rs; x < f.re; ++x) rowInk += IsInk(image, x, y) ? 1 : 0;
        total += rowInk;
        // A row is full when more than 70 percent of the run's columns are ink: 29 of 40 are
        // enough, 28 are not.
        if (10 * rowInk > 7 * rl) ++fullRows;
    }
    int32_t lim;
    // About a fifth of the word's height, and never under 12 rows. A height of 60 needs 12 full
    // rows, or 13 when the longest run is over 100.
    if (f.longest >= 101) {
        lim = h >= 100 ? h / 5 : (h + 3) / 5 + 1;
    } else {
        lim = (h + 3) / 5;
    }
    lim = std::max<int32_t>(lim, 12);
    // Enough full rows count only if the word is more than twice as wide as maxInk or over 60
    // percent of the area is ink. The second branch needs more full rows but neither of these. The
    // third takes the opposite picture: under 10 percent ink, with a run over 2.5 times
    // prevLongest that ends in the right half of the image.
    if (fullRows >= lim && (5 * wp > 10 * f.maxInk || 10 * total > 6 * rl * h)) {
        flags->blockFound = true;
    } else if (fullRows > std::max<int32_t>((2 * h) / 5, 12)) {
        flags->blockFound = true;
    } else if (10 * total < rl * h && 25 * f.prevLongest < 10 * f.longest && image.width / 2 < f.re) {
        flags->blockFound = true;
    }
    // The block is cancelled when prevLongest is also long, over three quarters of meanTall times
    // factor, and maxInk is over 45 percent of the word's width. blockFound stays set, so the
    // analysis still ends there, but in favour of the word.
    if (flags->blockFound && 4.0 * f.prevLongest > 3.0 * f.meanTall * f.factor && 45 * wp < 100 * f.maxInk)
        flags->blockCounts = false;
}

// Step 3: the first letter the run lies over.
const LetterRecord* RunLetter(const WordRecord& word, int32_t rs, int32_t re) {
    // A letter matches if one of its side edges lies in the run and the run reaches over more than
    // three quarters of its width from that edge, or if it spans the whole run. A letter 40 wide
    // needs 31 columns. The first match in list order wins.
    for (const LetterRecord* l = word.firstLetter; l != nullptr; l = l->next) {
        const BoxRect& b = l->box;
        const int32_t lw = Width(b);
        if ((rs <= b.left && b.left <= re && (3 * lw) / 4 < re - b.left) ||
            (rs <= b.right && b.right <= re && (3 * lw) / 4 < b.right - rs) || (b.left <= rs && re <= b.right))
            return l;
    }
    return nullptr;
}

bool SameBox(const BoxRect& a, const BoxRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// The letter the run lies over with its neighbours (steps 4 on).
struct RunNeighbourhood {
    // The pointers are borrowed from the word's list, and a missing neighbour is null.
    const LetterRecord* L;
    const LetterRecord* P;
    const LetterRecord* N;
    const LetterRecord* N2;
    // Sizes and gaps of a missing neighbour are 0, which is also the gap of touching letters, so
    // tests that must tell them apart look at the pointer too.
    int32_t lh, lw, above, nh, nw, gap2, prevGap, nextGap;
};

RunNeighbourhood Around(const LetterRecord* L, int32_t br, BaselineFlags* flags) {
    RunNeighbourhood n{};
    n.L = L;
    n.P = L->prev;
    n.N = L->next;
    n.N2 = n.N != nullptr ? n.N->next : nullptr;
    n.lh = Height(L->box);
    n.lw = Width(L->box);
    n.above = L->box.top - br;
    n.nh = n.N != nullptr ? Height(n.N->box) : 0;
    n.nw = n.N != nullptr ? Width(n.N->box) : 0;
    n.gap2 = n.N2 != nullptr ? n.N2->box.left - n.N->box.right : 0;
    n.prevGap = n.P != nullptr ? L->box.left - n.P->box.right : 0;
    // Two equal boxes would give a gap of minus the letter's width. The fixed 3 lets the pair pass
    // the later tests for a positive gap.
    if (n.P == nullptr && n.N != nullptr && SameBox(n.N->box, L->box)) {
        n.nextGap = 3;
        flags->twin = true;
    } else {
        n.nextGap = n.N != nullptr ? n.N->box.left - L->box.right : 0;
    }
    return n;
}

// Step 5: a next letter of a different make beside a dominant run.
bool NeighbourMakesBlock(const RunNeighbourhood& n, const WordRunFacts& f, const WordImage& image) {
    const int32_t wp = f.right - f.left;
    // Only a dominant run is judged: prevLongest under half of it, the word more than twice as
    // wide as maxInk, and the image more than four times as wide as high.
    if (n.N == nullptr || 2 * (f.longest - f.prevLongest) <= f.longest || 5 * wp <= 10 * f.maxInk ||
        image.width <= 4 * image.height)
        return false;
    // Alike means areas within a factor of six and side differences adding up to less than half of
    // the letter's height plus width. A 20 by 20 letter beside one 20 high and 30 wide differs by
    // 10, under the limit of 20; at 45 wide it differs by 25 and makes a block.
    const bool alike = n.lh * n.lw <= 6 * n.nh * n.nw && n.nh * n.nw <= 6 * n.lh * n.lw &&
                       std::abs(n.nh - n.lh) + std::abs(n.nw - n.lw) < (n.lh + n.lw) / 2 &&
                       (10 * n.lh <= 9 * image.height || 10 * n.nh <= 9 * image.height) && f.row <= n.L->box.top + 10;
    return !alike;
}

// Step 6: a flat glyph on or across the base row.
bool ThinLetter(const RunNeighbourhood& n, const WordRunFacts& f) {
    const int32_t h = f.top - f.bottom;
    // A letter 10 high must be at least 41 wide, in a word at least 22 high.
    if (n.lh < 15 && 4 * n.lh < n.lw && n.lh < h / 2) return true;
    // The next letter is held to a similar shape, but the base row must pass strictly inside its
    // box.
    return n.N != nullptr && n.nh >= 4 && n.nh <= 14 && n.nw >= 4 * n.nh && f.longest <= 124 && n.N->box.top > f.row &&
           f.row > n.N->box.bottom;
}

// Step 7: a letter whose top lies just above the base row.
bool LowLetter(const RunNeighbourhood& n, const WordRunFacts& f, const WordImage& image) {
    const BoxRect& lb = n.L->box;
    const int32_t h = f.top - f.bottom;
    // Both letters' tops must be level to within 5 rows, with more than 5 image rows left above
    // the letter.
    if (n.N != nullptr && n.above > 0 && n.above < 6 && f.longest < 2 * std::min(n.lh, n.nh) && f.longest <= h &&
        std::abs(n.N->box.top - lb.top) < 6 && image.height - lb.top > 5)
        return true;
    // This looser form allows a top up to a quarter of the letter's height above the row, between
    // 9 and 25 rows: a letter 60 high allows 15. In return it wants both neighbours and a small
    // positive gap to the previous letter.
    if (n.above > 0 && n.above <= std::max<int32_t>(std::min<int32_t>(n.lh, 100) / 4, 9) && n.P != nullptr &&
        n.N != nullptr && Width(n.P->box) * Height(n.P->box) > 200 && n.prevGap > 0 && 3 * n.prevGap < n.lh &&
        std::abs(n.N->box.top - lb.top) < 16 && ((n.gap2 > 0 && 3 * n.gap2 < n.lh) || n.nextGap > 0) &&
        image.height - lb.top > 5)
        return true;
    return false;
}

// Step 8 (its guard): a letter wide against the run.
bool IsWideLetter(const RunNeighbourhood& n, const WordRunFacts& f, bool twin) {
    const int32_t h = f.top - f.bottom;
    const int32_t wp = f.right - f.left;
    const bool justAbove = n.above > 0 && n.above < n.lh / 4;
    // A run of 60 needs a letter more than 45 wide.
    if (n.lw <= std::max<int32_t>((3 * f.longest) / 4, 10)) return false;
    const bool shape =
        n.lw < 30 ||
        (h < wp && ((f.longest * 100 < n.lh * 105 && ((115 * n.lw < 100 * n.lh && 65 * h < 100 * n.lh) || twin)) ||
                    (justAbove && n.lw < 2 * n.lh)));
    // The gaps must be open where a neighbour exists, except that a top just above the row excuses
    // a next letter that touches.
    return shape && (n.P == nullptr || n.prevGap > 0) && (n.N == nullptr || n.nextGap > 0 || justAbove);
}

// Step 9.1: a second long run above or below the base row.
bool SecondRun(const RunNeighbourhood& n, const WordRunFacts& f, const WordImage& image) {
    const BoxRect& lb = n.L->box;
    const int32_t wp = f.right - f.left;
    if (!(n.lw < (3 * n.lh) / 2 || wp / 2 < f.maxInk)) return false;
    RowRunState state;
    bool found = false;
    const int32_t middle = (lb.top + lb.bottom) / 2;
    // The scan covers the half of the letter away from the base row, from 4 rows inside its edge
    // towards the middle. A letter from 10 to 50 with the row at 15 is tested at 46, 44 and so on
    // down to 32.
    const bool fromTop = f.row - lb.bottom < lb.top - f.row;
    for (int32_t y = fromTop ? lb.top - 4 : lb.bottom + 4; fromTop ? y > middle : y < middle; y += fromTop ? -2 : 2) {
        if (TestRunAtRow(lb, y, &state, f.row, f.top, f.bottom, f.longest, f.re, f.rs, 1, image)) {
            found = true;
            // This only ends the scan early. A run outside the letter's columns has already set
            // the result, and nothing clears it.
            if (state.startX < lb.right && lb.left < state.endX) break;
        }
    }
    return found;
}

// Step 9.2: an ink span that narrows while its left edge moves right.
bool NarrowingSpan(const RunNeighbourhood& n, const WordRunFacts& f, const WordImage& image) {
    const BoxRect& lb = n.L->box;
    const int32_t h = f.top - f.bottom;
    if (!(f.row - f.bottom + 2 < f.top - f.row && f.row - lb.bottom > 2)) return false;
    int32_t best = n.lw, count = 0, firstLeft = 0;
    // At least 1, or a word under 15 rows high would keep the loop on the same row.
    const int32_t step = std::max<int32_t>(h / 15, 1);
    for (int32_t y = f.row; y < f.top; y += step) {
        int32_t first = 0, last = 0;
        FindRowInkExtent(lb, y, &first, &last, image);
        if (first <= 0 || last <= 0) continue;
        const int32_t span = last - first;
        // After the first narrowing, a span counts only if it keeps more than four fifths of the
        // best so far; a sharper drop is passed over and a wider span ends the search. Success
        // takes six narrowings and a left edge more than 2 columns right of where the first one
        // had it.
        if (span < best && (span > (4 * best) / 5 || count == 0)) {
            ++count;
            if (count == 1) firstLeft = first;
            best = span;
            if (count > 5 && first - firstLeft > 2) return true;
        } else if (span > best) {
            break;
        }
    }
    return false;
}

// Step 9.3: many small gaps between the word's letters.
bool ManySmallGaps(const WordRecord& word, const WordRunFacts& f) {
    const int32_t wp = f.right - f.left;
    int32_t pairs = 0, small = 0;
    for (const LetterRecord* l = word.firstLetter; l != nullptr && l->next != nullptr; l = l->next) {
        ++pairs;
        const int32_t gap = l->next->box.left - l->box.right;
        if (gap > 0 && gap < 10) ++small;
    }
    int32_t bonus = 0;
    // A run ending beyond 65 percent of the word's width raises the bar slightly: 40 pairs then
    // need 28 small gaps instead of 27.
    if (f.left + (65 * wp) / 100 < f.re) bonus = pairs > 30 && pairs < 50 ? 2 : 1;
    return pairs > 15 && 2 * pairs + bonus < 3 * small;
}

bool Keeps(const BaselineFlags& flags) {
    return !((flags.blockFound && flags.blockCounts) || flags.thinFound || flags.shapeFound);
}

}  // namespace

// The steps run from the broadest evidence to the finest, and the first one that decides ends the
// analysis. True means that nothing spoke against the word, which is also the answer when the run
// lies over no letter.
bool AnalyseBaselineRun(const WordRecord& word, const WordRunFacts& f, const WordImage& image) {
    BaselineFlags flags;
    FindSolidBlock(f, image, &flags);
    if (flags.blockFound) return Keeps(flags);

    const LetterRecord* L = RunLetter(word, f.rs, f.re);
    if (L == nullptr) return Keeps(flags);
    const RunNeighbourhood n = Around(L, f.row, &flags);

    if (NeighbourMakesBlock(n, f, image)) {
        flags.blockFound = true;
        return Keeps(flags);
    }
    if (ThinLetter(n, f)) {
        flags.thinFound = true;
        return Keeps(flags);
    }
    if (LowLetter(n, f, image)) {
        flags.shapeFound = true;
        return Keeps(flags);
    }

    const int32_t h = f.top - f.bottom;
    const int32_t wp = f.right - f.left;
    // A wide letter ends the analysis even if neither condition below holds, so the searches of
    // step 9 never see it.
    if (IsWideLetter(n, f, flags.twin)) {
        if (wp >= 3 * h) {
            flags.shapeFound = true;
        } else if (!TestLetterBottomBand(L->box, image) && (6 * h < 10 * wp || 95 * (wp + 1) < 100 * f.maxInk)) {
            flags.shapeFound = true;
        }
        return Keeps(flags);
    }

    // Only short runs get the last three searches. With meanTall 40 and factor 1 the limit is 35,
    // and it never passes 100.
    const double limit = std::min(100.0, std::max<int32_t>(f.meanTall, 30) * f.factor * 7.0 / 8.0);
    if (limit > f.longest && (n.P == nullptr || n.prevGap > 0 || n.nextGap > 0)) {
        flags.shapeFound = SecondRun(n, f, image) || NarrowingSpan(n, f, image) || ManySmallGaps(word, f);
    }
    return Keeps(flags);
}

}  // namespace engine
