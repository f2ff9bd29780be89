/*
 * Corrects the first reading of a recognised character by measuring the ink of its image. The
 * Chinese and Japanese rule functions turn the first candidate into its national code, pick a case
 * by that code, run a shape test or a proportion check on the bitmap, and move a replacement to
 * the front of the candidate list. The column-gap rule works differently: it keeps the order of
 * the list and lowers or raises distances according to the widest blank column run. An empty
 * candidate list leaves each of these three rules without effect. Nothing is remembered between
 * calls, so the list passed in carries the whole result.
 */
#include "modules/cjk/cjk_lookalikes.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <iterator>

namespace engine::cjk {

namespace {

// Pixels lie row by row without padding, so in an image 10 wide, row 2 column 3 is pixels[23].
// There is no bounds check: callers must keep y and x inside the image.
bool Ink(const CharImage& im, int y, int x) {
    return im.pixels[static_cast<size_t>(y) * im.width + x] == 1;
}

// The first code of a list as a national code (lead byte first), 0 for an
// empty list.
uint16_t FirstNational(const CandidateList* list) {
    return list->count > 0 ? NationalOfCode(list->codes[0]) : 0;
}

// The rules think in national codes while the list holds the form CodeOfNational returns, so the
// conversion has to happen before the code goes in.
void Replace(CandidateList* list, uint16_t national) {
    PutCandidateFirst(list, CodeOfNational(national), 0);
}

}  // namespace

// ---------------------------------------------------------------------------
// Ink components.

std::vector<InkComponent> BuildComponentsByRows(int w, int h, const std::function<void(int, uint8_t*)>& fillRow) {
    // Labels connected ink in one pass from top to bottom. Each row is cut into runs, each run
    // joins the pieces it touches in the row above, and boxes and ink totals grow as rows arrive,
    // so just two rows of runs are held at a time. The result is ordered by piece creation, that
    // is by first row and then left to right, except where merges interfere.
    std::vector<InkComponent> out;
    if (w <= 0 || h <= 0) return out;
    std::vector<uint8_t> rowInk(static_cast<size_t>(w));
    // Pieces in creation order; a piece absorbed by a merge is marked dead
    // and the absorbing one keeps its own place.
    struct Run {
        // Both columns are inclusive; piece is an index into `pieces`, or -1 until the run has
        // been joined to one.
        int start, end, piece;
    };
    std::vector<InkComponent> pieces;
    std::vector<uint8_t> alive;
    std::vector<Run> previous, current;
    // Runs are separated by at least one blank column, so a row of 5 holds at most 3 of them, (5 +
    // 1) / 2, and the vectors need not grow during the scan.
    previous.reserve(static_cast<size_t>(w + 1) / 2);
    current.reserve(static_cast<size_t>(w + 1) / 2);
    for (int y = 0; y < h; ++y) {
        current.clear();
        // The buffer is reused for every row, so the callback must write all w bytes or ink from
        // the row above would linger.
        fillRow(y, rowInk.data());
        const uint8_t* row = rowInk.data();
        for (int x = 0; x < w;) {
            if (row[x] == 0) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < w && row[x] != 0) ++x;
            current.push_back(Run{start, x - 1, -1});
        }
        for (size_t k = 0; k < current.size(); ++k) {
            Run& run = current[k];
            const int length = run.end - run.start + 1;
            for (const Run& p : previous) {
                // Runs are stored left to right, so once one starts beyond the diagonal neighbour
                // of this run's end, no later one can touch it.
                if (p.start > run.end + 1) break;
                // Diagonal contact counts as touching: a run over columns 3 to 5 joins one above
                // that ends at 2 or starts at 6, but not one that starts at 7.
                const bool touches = (p.start <= run.start && run.start <= p.end) ||
                                     (run.start <= p.start && p.start <= run.end) || run.start == p.end + 1 ||
                                     p.start == run.end + 1;
                if (!touches) continue;
                // The first touching run above decides the piece. The run's ink is added here
                // once; further contacts merge whole pieces and must not add it again. The top
                // needs no update because rows are visited downwards.
                if (run.piece < 0) {
                    run.piece = p.piece;
                    InkComponent& c = pieces[static_cast<size_t>(run.piece)];
                    c.left = std::min(c.left, run.start);
                    c.right = std::max(c.right, run.end);
                    c.bottom = y;
                    c.ink += length;
                } else if (p.piece != run.piece) {
                    // Copied by value because the relabelling loop over `previous` overwrites
                    // p.piece, which would otherwise change the number being searched for halfway
                    // through.
                    const int absorbed = p.piece;
                    InkComponent& into = pieces[static_cast<size_t>(run.piece)];
                    const InkComponent& from = pieces[static_cast<size_t>(absorbed)];
                    into.top = std::min(into.top, from.top);
                    into.bottom = std::max(into.bottom, from.bottom);
                    into.left = std::min(into.left, from.left);
                    into.right = std::max(into.right, from.right);
                    into.ink += from.ink;
                    alive[static_cast<size_t>(absorbed)] = 0;
                    // Both rows need relabelling: a run still carrying the absorbed number would
                    // let later ink be added to a dead piece and vanish from the result.
                    for (Run& q : previous)
                        if (q.piece == absorbed) q.piece = run.piece;
                    for (Run& q : current)
                        if (q.piece == absorbed) q.piece = run.piece;
                }
            }
            // Nothing above touches this run, so it starts a piece of its own. It may still be
            // absorbed further down, as happens to one arm of a U-shaped stroke.
            if (run.piece < 0) {
                run.piece = static_cast<int>(pieces.size());
                pieces.push_back(InkComponent{run.start, y, run.end, y, length});
                alive.push_back(1);
            }
        }
        // Swapping hands the finished row over without copying, and both vectors keep their
        // reserved capacity.
        std::swap(previous, current);
    }
    for (size_t i = 0; i < pieces.size(); ++i)
        if (alive[i]) out.push_back(pieces[i]);
    return out;
}

std::vector<InkComponent> BuildImageComponentList(const CharImage& im) {
    if (im.pixels == nullptr) return {};
    const int w = im.width;
    return BuildComponentsByRows(
        w, im.height, [&](int y, uint8_t* row) { std::copy_n(im.pixels + static_cast<size_t>(y) * w, w, row); });
}

// A component goes only if both sides of its box are at most `size`; with size 2 a stroke 1 wide
// and 9 high stays. The order of the remaining ones is preserved, which IsSemicolonShape relies on
// when it looks at the second.
void RemoveSmallComponents(std::vector<InkComponent>* list, int size) {
    list->erase(std::remove_if(list->begin(), list->end(),
                               [size](const InkComponent& c) { return c.Width() <= size && c.Height() <= size; }),
                list->end());
}

// Counts blank-to-ink changes along one column (vertical) or one row. An index outside the image
// gives 0, so callers may pass h / 2 or w / 2 of an empty image.
int CountInkRuns(const CharImage& im, bool vertical, int index) {
    const int length = vertical ? im.height : im.width;
    if (index < 0 || index >= (vertical ? im.width : im.height)) return 0;
    int runs = 0;
    bool inRun = false;
    for (int i = 0; i < length; ++i) {
        const bool ink = vertical ? Ink(im, i, index) : Ink(im, index, i);
        if (ink && !inRun) ++runs;
        inRun = ink;
    }
    return runs;
}

// Specks of up to 2 by 2 are dropped first so that noise does not spoil the count of two. The
// second piece in creation order, normally the lower one, must be at least 3 higher than wide: 4
// by 7 passes, 4 by 6 does not.
bool IsSemicolonShape(const CharImage& im) {
    std::vector<InkComponent> parts = BuildImageComponentList(im);
    RemoveSmallComponents(&parts, 2);
    return parts.size() == 2 && parts[1].Height() >= parts[1].Width() + 3;
}

bool HasTwoCompactComponents(const CharImage& im) {
    std::vector<InkComponent> parts = BuildImageComponentList(im);
    RemoveSmallComponents(&parts, 2);
    if (parts.size() != 2) return false;
    for (const InkComponent& c : parts) {
        const int longer = std::max(c.Width(), c.Height()), shorter = std::min(c.Width(), c.Height());
        // Compact means the longer side stays under twice the shorter: 5 by 3 passes, 6 by 3
        // fails.
        if (longer >= 2 * shorter) return false;
    }
    return true;
}

// The answer is 2 or 3 and nothing else: a middle column with no run or one run also reports 2.
int CountMiddleColumnStrokes(const CharImage& im) {
    return CountInkRuns(im, true, im.width / 2) > 2 ? 3 : 2;
}

bool IsSmallBox(const CharImage& im) {
    return im.width < 25 && im.height < 25;
}

// Distances stay at their positions, so a code that moves up takes over the distance of its new
// place. An index outside the filled part of the list makes the call do nothing.
void SwapCandidateCodes(CandidateList* list, int i, int j) {
    const int count = std::min<int>(list->count, kMaxCandidates);
    if (i < 0 || j < 0 || i >= count || j >= count) return;
    std::swap(list->codes[i], list->codes[j]);
}

int FindCandidateIndex(const CandidateList* list, uint16_t code, int count) {
    const int n = std::min<int>(count, kMaxCandidates);
    for (int i = 0; i < n; ++i)
        if (list->codes[i] == code) return i;
    // Not found is reported as the `count` passed in, not the clamped limit, so callers compare
    // the result with their own argument.
    return count;
}

// ---------------------------------------------------------------------------
// Chinese look-alike rules.

void ApplyChineseLookAlikeRules(const CharImage& im, bool traditional, bool setGiven, CandidateList* list) {
    // Codes with a case in the switch are settled there and return, replaced or not. The rest fall
    // through to the brackets, then the swap table, then the proportion rules, and the first rule
    // that applies ends the search.
    if (list->count == 0) return;
    const int w = im.width, h = im.height;
    const uint16_t a = FirstNational(list);
    const bool t = traditional, s = !traditional;
    switch (a) {
        case '-':
            // The wide test comes first. With setGiven, 30 by 5 becomes the script's full-size
            // code; without it the same shape stays '-', since 30 exceeds 5 + 2. A shape of 6 by 5
            // becomes '.'.
            if (setGiven && w >= 21) {
                Replace(list, t ? 0xA440 : 0xD2BB);
            } else if (w <= h + 2) {
                Replace(list, '.');
            }
            return;
        case '.':
            // The ratio decides for small marks and the fixed difference for larger ones: at width
            // 4 a height of 6 is enough by ratio, at width 10 a height of 13 by difference. The
            // two meet at width 6, height 9.
            if (2 * h >= 3 * w || h >= w + 3) Replace(list, ',');
            return;
        case ':':
            if (IsSemicolonShape(im)) Replace(list, ';');
            return;
        case 't':
            // Multiplying both sides avoids the rounding of a division; 9 wide by 10 high just
            // passes with 90 >= 90.
            if (setGiven && 10 * w >= 9 * h) Replace(list, t ? 0xA443 : 0xC6DF);
            return;
        case '(':
        case ')':
            // Two ink runs on the row a third of the way down mean a doubled stroke, so the single
            // parenthesis becomes the double form, on the same side.
            if (s && CountInkRuns(im, false, h / 3) == 2) Replace(list, a == '(' ? 0xA1B6 : 0xA1B7);
            return;
        default: break;
    }
    // Roman numerals and the multiplication sign read as Latin letters, and
    // 夭 for 天.
    struct Swap {
        uint16_t from, to;
    };
    static constexpr Swap kTraditionalSwaps[] = {{0xA2B9, 'I'}, {0xA2BD, 'V'}, {0xA2C2, 'X'}, {0xC6B5, 'i'},
                                                 {0xC6B9, 'v'}, {0xC6BE, 'x'}, {0xA1D1, 'x'}, {0xA4D4, 0xA4D1}};
    static constexpr Swap kSimplifiedSwaps[] = {{0xA2F1, 'I'}, {0xA2F5, 'V'}, {0xA2FA, 'X'}, {0xD8B2, 0xCCEC}};
    // The single- and double-stroke brackets: one ink run across the middle
    // (the middle column for the vertical forms) is the single one.
    static constexpr Swap kBrackets[] = {{0xA179, 0xA175}, {0xA17A, 0xA176}, {0xA17B, 0xA177},
                                         {0xA17C, 0xA178}, {0xA1BA, 0xA1B8}, {0xA1BB, 0xA1B9}};
    for (const Swap& b : kBrackets) {
        // The table serves both scripts: entries below 0xA1BA are traditional, the others
        // simplified. Skipping entries of the other script keeps equal code values from being
        // misread.
        const bool traditionalForm = b.from < 0xA1BA;
        if (b.from != a || traditionalForm != t) continue;
        const bool vertical = a == 0xA17B || a == 0xA17C;
        if (CountInkRuns(im, vertical, vertical ? w / 2 : h / 2) == 1) Replace(list, b.to);
        // A listed bracket with more than one run keeps its code, and the later rules are not
        // tried for it.
        return;
    }
    const Swap* begin = t ? std::begin(kTraditionalSwaps) : std::begin(kSimplifiedSwaps);
    const Swap* end = t ? std::end(kTraditionalSwaps) : std::end(kSimplifiedSwaps);
    for (const Swap* sw = begin; sw != end; ++sw)
        if (sw->from == a) {
            Replace(list, sw->to);
            return;
        }
    // 曰 and 日 by their proportions.
    const uint16_t yue = t ? 0xA4EA : 0xD4BB, ri = t ? 0xA4E9 : 0xC8D5;
    // The two limits leave a neutral band, so an image 9 wide by 10 high keeps whichever of the
    // two was read, and a shape near the limit is not pushed back and forth.
    if (a == yue && 10 * w < 8 * h) {
        Replace(list, ri);
    } else if (a == ri && w > h) {
        Replace(list, yue);
    } else if (s && a == 0xA1C0 && list->count >= 2 && list->codes[1] != 0) {
        // ± : the second reading is taken.
        PutCandidateFirst(list, list->codes[1], 0);
    }
}

// ---------------------------------------------------------------------------
// Japanese look-alike rules.

namespace {

constexpr uint16_t kBackquote = '`';
constexpr uint16_t kIdeographicStop = 0x8142;

// The first ink run of a row from the left: start and last column, -1 for a
// blank row.
struct RowRun {
    int start = -1, last = -1;
    // A blank row reports length 1, not 0, so StemTest treats it like the thinnest possible
    // stroke.
    int Length() const { return start < 0 ? 1 : last - start + 1; }
};

RowRun FirstRunOfRow(const CharImage& im, int y) {
    RowRun r;
    int x = 0;
    while (x < im.width && !Ink(im, y, x)) ++x;
    if (x == im.width) return r;
    r.start = x;
    while (x < im.width && Ink(im, y, x)) ++x;
    r.last = x - 1;
    return r;
}

// Two rows' runs share at least two columns.
bool Overlap(const RowRun& a, const RowRun& b) {
    // Ends are inclusive: runs 2 to 5 and 4 to 8 share columns 4 and 5, giving 5 - 4 = 1. A blank
    // row holds -1 in both fields, which makes the difference at most 0, so it never overlaps.
    return std::min(a.last, b.last) - std::max(a.start, b.start) >= 1;
}

// Looks for a completely blank row in the middle half of the image; at height 40 that is rows 10
// to 29. A gap above or below that band is not seen.
bool HasDotGapJ(const CharImage& im) {
    const int w = im.width, h = im.height;
    if (h < 2) return false;
    for (int y = h / 4; y < h / 4 + h / 2 && y < h; ++y) {
        bool ink = false;
        for (int x = 0; x < w && !ink; ++x) ink = Ink(im, y, x);
        if (!ink) return true;
    }
    return false;
}

bool IsDot(const CharImage& im) {
    const int h = im.height;
    // One run through the centre is required, while the rows at one and two thirds may be blank
    // but must not show two runs, as two marks side by side would.
    return HasCentreRun(im) && CountInkRuns(im, false, h / 3) <= 1 && CountInkRuns(im, false, 2 * h / 3) <= 1;
}

// The small punctuation rule of ',' and '~': hollow gives 。, the backquote
// shape the backquote, anything else '.'.
void SmallMark(const CharImage& im, CandidateList* list) {
    if (!HasCentreRun(im)) {
        Replace(list, kIdeographicStop);
    } else {
        Replace(list, HasBackquoteShape(im) ? kBackquote : '.');
    }
}

// The dash rule: a tall dash gives way to the next reading that is neither
// `e` nor '>'; a flat one (or one without such a reading) keeps its code and
// takes `e` second at its own former distance. 一 first then yields to ー.
void DashRule(const CharImage& im, uint16_t e, CandidateList* list) {
    const int w = im.width, h = im.height;
    // Tall means higher than 30, or at least 11 wide with a width under 1.5 times the height. So
    // 12 by 9 is tall (120 < 135), 12 by 8 is flat, and 10 by 8 is flat because it is too narrow
    // for the ratio to count.
    const bool flat = !(h > 30 || (w >= 11 && 10 * w < 15 * h));
    const uint16_t eCode = CodeOfNational(e);
    int next = -1;
    if (!flat) {
        const int count = std::min<int>(list->count, kMaxCandidates);
        // The search starts at 1 because the first candidate is the dash itself. If nothing
        // suitable follows, `next` stays -1 and a tall dash is treated like a flat one.
        for (int i = 1; i < count && next < 0; ++i)
            if (list->codes[i] != eCode && list->codes[i] != '>') next = i;
    }
    if (next > 0) {
        PutCandidateFirst(list, list->codes[next], 0);
    } else {
        // Saved before the list is changed. With a first distance of 10, `e` gets 10 and the dash
        // 6, which keeps the dash ahead; below 4 the dash gets 0 so that the unsigned value cannot
        // wrap.
        const uint16_t first = list->dist[0];
        PutCandidateFirst(list, eCode, 1);
        if (list->count >= 2 && list->codes[1] == eCode) list->dist[1] = first;
        list->dist[0] = first >= 4 ? static_cast<uint16_t>(first - 4) : 0;
    }
    if (list->count > 0 && list->codes[0] == CodeOfNational(0x88EA)) Replace(list, 0x815B);
}

}  // namespace

// True when the middle row has exactly one run and that run reaches the centre. In a row 10 wide,
// ink over columns 3 to 6 passes (6 <= 10 and 14 >= 10) and ink over 6 to 8 fails (12 > 10). A
// hollow ring shows two runs there, which is how the punctuation rules tell it from a filled dot.
bool HasCentreRun(const CharImage& im) {
    const int w = im.width, h = im.height;
    if (h == 0 || CountInkRuns(im, false, h / 2) != 1) return false;
    const int y = h / 2;
    int s = 0;
    while (s < w && !Ink(im, y, s)) ++s;
    int e = s;
    while (e < w && Ink(im, y, e)) ++e;
    return 2 * s <= w && (e == w || 2 * e >= w);
}

bool HasBackquoteShape(const CharImage& im) {
    const int w = im.width, h = im.height;
    int tl = 0, tr = 0, bl = 0, br = 0;
    if (h >= 2) {
        // With an odd size the middle row or column belongs to neither half and is left out, so
        // the four quadrants are equally large: at 5 by 5, row 2 and column 2 are skipped.
        const int bottomFrom = h / 2 + (h % 2), rightFrom = w / 2 + (w % 2);
        for (int y = 0; y < h; ++y) {
            if (y >= h / 2 && y < bottomFrom) continue;
            const bool top = y < h / 2;
            for (int x = 0; x < w; ++x) {
                if ((x >= w / 2 && x < rightFrom) || !Ink(im, y, x)) continue;
                const bool left = x < w / 2;
                (top ? (left ? tl : tr) : (left ? bl : br)) += 1;
            }
        }
    }
    // The margin is 40 percent of a quadrant's area, and 2 for tiny images. At 10 by 10 a quadrant
    // is 25 pixels and the margin 10.
    int t = (4 * ((w / 2) * h / 2)) / 10;
    if (t < 3) t = 2;
    // The ink must lean from top left to bottom right: both of those quadrants beat the bottom
    // left by the margin, while the top right stays lighter. An image under two rows has zero
    // counts and fails.
    return tl - bl >= t && br - bl >= t && br - tr >= 2 && tl >= tr;
}

int CountStrokesDownTheMiddle(const CharImage& im) {
    const int w = im.width, h = im.height;
    // The caller acts on exactly 2, so the values for an empty image, 3 here and 0 below, leave
    // its reading alone.
    if (h == 0) return 3;
    if (w == 0) return 0;
    const int x = w / 2;
    int runs = 0;
    bool inRun = false;
    for (int y = 0; y < h; ++y) {
        const bool ink = Ink(im, y, x);
        // A first run that starts below the top quarter counts double, as if a stroke above it had
        // been missed. At height 20, runs starting at rows 2 and 15 give 2, while runs starting at
        // 8 and 15 give 3.
        if (ink && !inRun) runs += (runs == 0 && 4 * y > h) ? 2 : 1;
        inRun = ink;
    }
    return runs;
}

// Judges the shape from the first ink run of each row. It returns -1 when the crossbar is at least
// 3 longer than the stem just below it, -2 when the foot widens by 3 or more, and 1 when neither
// happens. The caller replaces the reading on 1 and raises a concern through the distance on -2.
int StemTest(const CharImage& im) {
    const int h = im.height;
    std::vector<RowRun> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) rows[static_cast<size_t>(y)] = FirstRunOfRow(im, y);
    auto overlapsAbove = [&](int y) {
        return y >= 1 && Overlap(rows[static_cast<size_t>(y)], rows[static_cast<size_t>(y - 1)]);
    };
    // The crossbar: the longest first run between the top quarter and two
    // thirds down, the lowest on ties.
    int c = -1, d = 0;
    for (int y = 2 * h / 3; y >= h / 4 + 1 && y < h; --y) {
        const int len = rows[static_cast<size_t>(y)].Length();
        if (len > d) c = y, d = len;
    }
    // The stem is measured close under the crossbar, within half its length and not below two
    // thirds of the height. With the bar at row 10, length 8 and height 30, rows 11 to 13 are
    // used.
    const int lim = std::min(c + d / 2, 2 * h / 3);
    // Starting far above ordinary run lengths means that, if no row qualifies, the difference is
    // negative and this check passes. `m` below works the same way.
    int f = 9999;
    for (int y = std::max(c + 1, 0); y < lim && y < h; ++y)
        if (overlapsAbove(y)) f = std::min(f, rows[static_cast<size_t>(y)].Length());
    if (d - f >= 3) return -1;
    int l = 0, m = 9999;
    // Covers the bottom fifth with its start rounded up; at height 30 these are rows 24 to 29.
    for (int y = h - 1; y >= (4 * h + 4) / 5 && y >= 0; --y) {
        const int len = rows[static_cast<size_t>(y)].Length();
        l = std::max(l, len);
        if (overlapsAbove(y)) m = std::min(m, len);
    }
    return l - m < 3 ? 1 : -2;
}

// Finds the longest stroke in the bottom third, follows the stem up from it, and then checks the
// foot to the left of the stem. Rows are counted from the bottom and runs from the right edge, so
// small numbers mean close to the lower right corner.
bool HookTest(const CharImage& im) {
    const int w = im.width, h = im.height;
    if (w == 0 || h == 0) return false;
    // An even top: no bar or serif across the top quarter.
    if (h >= 4) {
        int smallest = 0, largest = 0;
        for (int y = 0; y < h / 4; ++y) {
            int n = 0;
            for (int x = 0; x < w; ++x) n += Ink(im, y, x) ? 1 : 0;
            // Blank rows are skipped because 0 in `smallest` means that no row has been measured
            // yet.
            if (n == 0) continue;
            smallest = smallest == 0 ? n : std::min(smallest, n);
            largest = std::max(largest, n);
        }
        // Ink counts may differ by 5 between rows: 4 and 9 pass, 4 and 10 are rejected.
        if (smallest + 5 < largest) return false;
    }
    const int n = h / 3;
    // The lowest ink run of each column within the bottom third, from the
    // bottom (start n and length 0 for none).
    std::vector<int> colStart(static_cast<size_t>(w), n), colLength(static_cast<size_t>(w), 0);
    for (int x = 0; x < w; ++x) {
        int k = 0;
        while (k < n && !Ink(im, h - 1 - k, x)) ++k;
        if (k == n) continue;
        int end = k;
        while (end < n && Ink(im, h - 1 - end, x)) ++end;
        colStart[static_cast<size_t>(x)] = k;
        colLength[static_cast<size_t>(x)] = end - k;
    }
    // The rightmost ink run of each of those rows, from the right.
    std::vector<int> rowStart(static_cast<size_t>(n), -1), rowEnd(static_cast<size_t>(n), -1);
    int c = -1, d = 0;
    for (int i = 0; i < n; ++i) {
        const int y = h - 1 - i;
        int sAt = 0;
        while (sAt < w && !Ink(im, y, w - 1 - sAt)) ++sAt;
        if (sAt == w) continue;
        int eAt = sAt;
        while (eAt < w && Ink(im, y, w - 1 - eAt)) ++eAt;
        rowStart[static_cast<size_t>(i)] = sAt;
        rowEnd[static_cast<size_t>(i)] = eAt;
        // The >= lets the higher of two equally long rows win, so the climb to the stem starts
        // from the top edge of the foot.
        if (eAt - sAt >= d) c = i, d = eAt - sAt;
    }
    // This return also protects the code below: with no ink in the bottom third, d is 0 and c is
    // still -1, and the function must leave before c is used as an index. With w = 20, a stroke of
    // 10 leaves here and one of 11 goes on.
    if (w >= 2 * d) return true;  // no long bottom stroke
    // Up from the longest row while the runs shorten: the stem above the foot.
    int e = c, current = d, equal = 0;
    // Up to two repeats of the same length are tolerated before the climb stops, and e stays on
    // the row where that length first appeared. Lengths 12, 9, 9, 5 end with e on the 5.
    for (int i = c + 1; i < n; ++i) {
        if (rowStart[static_cast<size_t>(i)] < 0) break;
        const int length = rowEnd[static_cast<size_t>(i)] - rowStart[static_cast<size_t>(i)];
        if (length > current) break;
        if (length == current) {
            if (++equal > 2) break;
            continue;
        }
        e = i, current = length, equal = 0;
    }
    // The right edges of stem and foot must agree to within 2 columns, so the stem rises from the
    // foot's right end.
    if (rowStart[static_cast<size_t>(e)] - rowStart[static_cast<size_t>(c)] > 2) return false;
    const int l = w - rowEnd[static_cast<size_t>(e)];  // the stem's left column
    // At least five columns must lie left of the stem for the foot to be judged; the upper bound
    // keeps l valid as a column index.
    if (l <= 4 || l >= w) return false;
    // Left of the stem the foot keeps an even thickness.
    int x = l - 1, f = colLength[static_cast<size_t>(x)];
    while (x > 0 && colLength[static_cast<size_t>(x - 1)] <= f) f = colLength[static_cast<size_t>(--x)];
    // The walk left has stopped where the foot thickens again. If a column beyond the one next to
    // x is at least 3 thicker than the thinnest part, the stroke turns up or swells and the test
    // fails.
    if (x > 0) {
        int g = 0;
        for (int k = 0; k < x - 1; ++k) g = std::max(g, colLength[static_cast<size_t>(k)]);
        if (x - 1 > 0 && g - f >= 3) return false;
    }
    // And its bottom stays level on both sides of the stem.
    int m = colStart[static_cast<size_t>(l)];
    // Follows the bottom edge leftwards while it sinks by at most 3 a column, ending at the lowest
    // level reached. The loop after it follows the edge to the right while it climbs by at most 3.
    for (int k = l - 1; k >= 0; --k) {
        const int o = colStart[static_cast<size_t>(k)];
        if (o > m || m - o > 3) break;
        m = o;
        if (o == 0) break;
    }
    int hp = colStart[static_cast<size_t>(l)];
    for (int k = l + 1; k < w; ++k) {
        const int o = colStart[static_cast<size_t>(k)];
        if (o > hp + 3 || o < hp) break;
        hp = o;
    }
    // With a lowest level of 0 on the left, a right side that climbs to 3 still counts as level
    // and one that climbs to 4 does not.
    return hp - m < 4;
}

bool LegsTest(const CharImage& im) {
    const int w = im.width, h = im.height;
    auto lowest = [&](int x) {  // row of the lowest ink counted from the bottom, -1 for none
        for (int y = h - 1; y >= 0; --y)
            if (Ink(im, y, x)) return h - 1 - y;
        return -1;
    };
    int x = -1;
    for (int col = w - 1; col >= 0 && x < 0; --col) {
        int ink = 0;
        for (int y = 0; y < h; ++y) ink += Ink(im, y, col) ? 1 : 0;
        // The stem is the rightmost column inked in more than half of its rows. If there is none,
        // or it is column 0, the test fails.
        if (ink > h / 2) x = col;
    }
    if (x <= 0) return false;
    // The comparison column, kept inside the image and on an inked column
    // (column x itself has ink).
    int x2 = std::min(w - (w - x) / 5, w - 1);
    while (x2 > x && lowest(x2) < 0) --x2;
    // To the right of the stem the bottom may rise by one row in four columns: over 8 columns a
    // rise of 2 passes and 3 fails. A bottom lower than the stem's gives a negative rise and
    // passes, as does having no inked column beyond the stem (0 >= 0).
    return x2 - x >= 4 * (lowest(x2) - lowest(x));
}

// Within the left two fifths, finds a heavy column band, the light gap after it and the start of a
// second heavy band, then asks whether enough gap columns are crossed by three or more strokes.
// Heavy means ink in more than half of the rows. Without a second heavy band in range the result
// is false.
bool LeftStrokesTest(const CharImage& im) {
    const int w = im.width, h = im.height;
    const int end = 2 * w / 5;
    auto inkOf = [&](int x) {
        int n = 0;
        for (int y = 0; y < h; ++y) n += Ink(im, y, x) ? 1 : 0;
        return n;
    };
    auto runsOf = [&](int x) {  // vertical runs of at least two pixels
        int n = 0;
        for (int y = 0; y + 1 < h; ++y)
            if (Ink(im, y, x) && Ink(im, y + 1, x) && (y == 0 || !Ink(im, y - 1, x))) ++n;
        return n;
    };
    int x = 0;
    while (x < end && inkOf(x) <= h / 2) ++x;
    while (x < end && inkOf(x) > h / 2) ++x;
    const int e = x;
    while (x < end && inkOf(x) <= h / 2) ++x;
    if (x >= end) return false;
    const int i = x;
    int many = 0;
    for (int col = e; col < i; ++col) many += runsOf(col) > 2 ? 1 : 0;
    // Roughly half of the gap must qualify: a gap of 8 columns needs 3. A gap of 1 or 2 columns
    // gives 0 and asks for 2 instead, so a one-column gap cannot pass and a two-column gap needs
    // both.
    const int need = (i - e - 1) / 2;
    return many >= (need < 1 ? 2 : need);
}

bool ArcTest(const CharImage& im) {
    const int w = im.width, h = im.height;
    if (10 * w < 15 * h) return false;
    std::vector<InkComponent> parts = BuildImageComponentList(im);
    // Pieces of up to 5 by 5 are ignored before checking that the shape is a single one; a shape
    // made up entirely of such small pieces also gets through.
    RemoveSmallComponents(&parts, 5);
    if (parts.size() > 1) return false;
    if (15 * h < 10 * w && h > 1) {
        int previous = w;
        for (int y = 0; y < h / 2; ++y) {
            // The default is larger than any inset the scan can find, so a row without two
            // adjacent ink pixels in the right half fails when it follows one that has them.
            int inset = w - w / 2;
            for (int x = w - 1; x >= w / 2 && x >= 1; --x)
                if (Ink(im, y, x) && Ink(im, y, x - 1)) {
                    inset = w - 1 - x;
                    break;
                }
            // Going down the upper half, the right edge may move outwards or stay but not retreat:
            // insets 12, 8, 5 pass, 5 followed by 8 fails.
            if (inset > previous) return false;
            previous = inset;
        }
    }
    return true;
}

// Each case of the switch returns, so the katakana table at the end is reached only by codes that
// have no case of their own.
void ApplyJapaneseLookAlikeRules(const CharImage& im, bool setGiven, CandidateList* list) {
    if (list->count == 0) return;
    const int w = im.width, h = im.height;
    const uint16_t a = FirstNational(list);
    const bool small = w <= 19 && h <= 19;
    switch (a) {
        case '"':
            if (IsDot(im)) Replace(list, '.');
            return;
        case '\'':
            if (!HasCentreRun(im)) {
                Replace(list, kIdeographicStop);
            } else if (HasBackquoteShape(im)) {
                Replace(list, kBackquote);
            }
            return;
        case ',':
            if (small && h <= w + 2) SmallMark(im, list);
            return;
        case '-':
            if (2 * w >= 3 * h) {
                if (setGiven) DashRule(im, 0x88EA, list);
            } else {
                // A mark that is not clearly wide is no dash. It becomes the ideographic stop only
                // if it is both small and hollow at the centre; otherwise it becomes '.'.
                Replace(list, !small || HasCentreRun(im) ? '.' : kIdeographicStop);
            }
            return;
        case '.':
            if (2 * w >= 3 * h) {
                Replace(list, '-');
            } else if (!small || HasCentreRun(im)) {
                if (HasBackquoteShape(im)) Replace(list, kBackquote);
            } else {
                Replace(list, kIdeographicStop);
            }
            return;
        case '~':
            if (w <= h + 3 && small) SmallMark(im, list);
            return;
        case 'J':
        case 'j':
            if (HookTest(im)) Replace(list, 0x8176);
            return;
        case 'f': {
            const int stem = StemTest(im);
            if (stem == 1) Replace(list, 0x8175);
            // The reading stays but is given a fixed distance in place of its measured one. A
            // result of -1 changes nothing.
            if (stem == -2) list->dist[0] = 2500;
            return;
        }
        case 'i':
            if (!HasDotGapJ(im)) Replace(list, '1');
            return;
        case 0x8141:
        case 0x98A4: Replace(list, kBackquote); return;
        case 0x9E48:
            // The comparison is strict here and in the opposite case below, so an image at exactly
            // 9 to 10 keeps the reading it came with.
            if (10 * w < 9 * h) Replace(list, 0x93FA);
            return;
        case 0x93FA:
            if (10 * w > 9 * h) Replace(list, 0x9E48);
            return;
        case 0x8E4F:
            if (CountStrokesDownTheMiddle(im) == 2) Replace(list, 0x93F1);
            return;
        case 0x98B5: Replace(list, 0x938C); return;
        case 0x88EA: DashRule(im, '-', list); return;
        case 0x815A: Replace(list, '0'); return;
        case 0x94AA: Replace(list, 0x836E); return;
        case 0x8282:
            if (w >= h) Replace(list, 0x82C2);
            return;
        case 0x99CA:
            if (10 * h > 12 * w) Replace(list, 'r');
            return;
        // Here and in the next case a failed test causes the replacement, the reverse of the hook
        // and left-stroke cases.
        case 0x81DC:
            if (!ArcTest(im)) Replace(list, 0x94AA);
            return;
        case 0x9958:
            if (!LegsTest(im)) Replace(list, 0x838B);
            return;
        case 0x96A1:
            if (LeftStrokesTest(im)) Replace(list, 0x9686);
            return;
        case 0x8DEE:
            if (LeftStrokesTest(im)) Replace(list, 0x8DF0);
            return;
        default: break;
    }
    // Kanji read where the katakana of the same form stands.
    static constexpr uint16_t kKatakana[][2] = {{0x8D48, 0x8347}, {0x975B, 0x835E}, {0x966D, 0x8367}, {0x9971, 0x8393},
                                                {0x97CD, 0x834A}, {0x96D8, 0x837A}, {0x93F1, 0x836A}, {0x8CFB, 0x838D}};
    for (const auto& k : kKatakana)
        if (k[0] == a) {
            Replace(list, k[1]);
            return;
        }
}

// ---------------------------------------------------------------------------
// The column-gap rule.

namespace {

// The per-script tables of the column-gap rule (national codes, ascending).
constexpr uint16_t kTradNoGap[] = {0xA4DF};
// A code may sit in more than one list. 0xA4DF earns the bonus with no gap or a narrow one, but is
// penalised for a wide gap because kTradFar lacks it.
constexpr uint16_t kTradNear[] = {
    0xA44B, 0xA4C2, 0xA4C6, 0xA4D5, 0xA4DF, 0xA4E3, 0xA550, 0xA55B, 0xA55F, 0xA566, 0xA56E, 0xA573, 0xA577, 0xA57E,
    0xA5B7, 0xA5BE, 0xA5C6, 0xA5C7, 0xA5E4, 0xA5FC, 0xA645, 0xA646, 0xA647, 0xA64C, 0xA660, 0xA6B5, 0xA6C9, 0xA6FB,
    0xA742, 0xA74D, 0xA74F, 0xA751, 0xA759, 0xA75A, 0xA761, 0xA76F, 0xA847, 0xA851, 0xA8BA, 0xA8D9, 0xA8EA, 0xA944,
    0xA945, 0xA9AC, 0xA9D2, 0xAA41, 0xAA67, 0xAA79, 0xAAB6, 0xAAC2, 0xAAF5, 0xAAF9, 0xAB44, 0xAB51, 0xAB62, 0xAB63,
    0xAB64, 0xAB66, 0xAB68, 0xAB7C, 0xABA5, 0xABD3, 0xABDC, 0xAC44, 0xACAB, 0xACAD, 0xAD72, 0xADA6, 0xADD2, 0xADD3,
    0xADD6, 0xAE7A, 0xAEE7, 0xAEFE, 0xAF4A, 0xB043, 0xB056, 0xB078, 0xB07A, 0xB0AB, 0xB0D8, 0xB0E8, 0xB172, 0xB1BF,
    0xB1C6, 0xB249, 0xB2B7, 0xB3A9, 0xB3D0, 0xB5CC, 0xB5E1, 0xB85C, 0xB8DA, 0xB9A5, 0xBA5E, 0xBDDA, 0xC6AB, 0xC6AC,
    0xC6AD, 0xC6AE, 0xC6AF, 0xC6B0, 0xC6B1, 0xC6B2, 0xC6B3};
constexpr uint16_t kTradFar[] = {0xA14B, 0xA1A7, 0xA1A8, 0xA2BA, 0xA449, 0xA470, 0xA474, 0xA4B2, 0xA4DE};
constexpr uint16_t kSimpNoGap[] = {0xD0C4};
constexpr uint16_t kSimpNear[] = {
    0xA2C5, 0xA2C6, 0xA2C7, 0xA2C8, 0xA2C9, 0xA2CA, 0xA2CB, 0xA2CC, 0xA2CD, 0xB0C7, 0xB0DD, 0xB1B1, 0xB1F0, 0xB2B0,
    0xB2B9, 0xB7C7, 0xB7C8, 0xB7CC, 0xB8BC, 0xB8D5, 0xBBAF, 0xBBEC, 0xBCB4, 0xBDCB, 0xBDD0, 0xBEC9, 0xC0C9, 0xC0F1,
    0xC1D9, 0xC2D1, 0xC3AE, 0xC3C5, 0xC5BF, 0xC5C5, 0xC5C7, 0xC6CB, 0xC6D3, 0xC6EE, 0xCBA7, 0xCBEF, 0xCCF4, 0xCCF7,
    0xCDE2, 0xCED4, 0xCFF7, 0xD0A1, 0xD0C4, 0xD1B1, 0xD1B5, 0xD1BE, 0xD1DB, 0xD2A6, 0xD4FA, 0xD5D7, 0xD6AC};
constexpr uint16_t kSimpFar[] = {0xA1AD, 0xA1B0, 0xA1B1, 0xA2F2, 0xB0C8, 0xB0CB, 0xB4A8, 0xB6F9, 0xC6CD, 0xD2FD};
// 0x8FAC is here and in kJapFar, so it earns the bonus whatever the gap.
constexpr uint16_t kJapNoGap[] = {0x8F42, 0x8FAC, 0x9053, 0x94AA, 0x966B};
constexpr uint16_t kJapNear[] = {0x82AF, 0x82B0, 0x836E, 0x836F, 0x8370, 0x838A, 0x89BB, 0x8B8C,
                                 0x8BA9, 0x8C50, 0x8F42, 0x9053, 0x9240, 0x94AA, 0x966B};
constexpr uint16_t kJapFar[] = {0x82A2, 0x82C9, 0x838B, 0x88F8, 0x8FAC, 0x90EC};
constexpr uint16_t kKorNoGap[] = {0xF1B6};
constexpr uint16_t kKorNear[] = {0xB0A1, 0xB0BC, 0xB3A2, 0xB6F3, 0xB8AE, 0xB8B6, 0xB8CF, 0xB9F2,
                                 0xBBE7, 0xBDC3, 0xBEC6, 0xBEDF, 0xC4AB, 0xC4BC, 0xC5B0};
constexpr uint16_t kKorFar[] = {0xB1E2, 0xB9CC, 0xB9D9, 0xBAF1, 0xC0CC};

// Guards the long tables against a lost or doubled entry; a deliberate change in length must be
// made here too.
static_assert(std::size(kTradNear) == 105 && std::size(kTradFar) == 9);
static_assert(std::size(kSimpNear) == 55 && std::size(kSimpFar) == 10);

// One script's column-gap configuration: when a blank run is a gap, which
// candidates the outcome changes, the bonus, and the code lists that earn it
// without a gap, with a narrow gap (below w/4) and with any gap.
struct ColumnGapRules {
    bool gapAtEighth;     // G >= w/8 is a gap (else G > w/8)
    bool allCandidates;   // the outcome changes every distance (else the first)
    int bonus;            // added to the distance
    uint16_t strongCode;  // a first code with the larger bonus (0 none)
    int strongBonus;
    const uint16_t* noGap;
    int noGapCount;
    const uint16_t* nearGap;
    int nearGapCount;
    const uint16_t* anyGap;
    int anyGapCount;
};

// The array sizes are deduced from the arguments, so the stored counts cannot drift from the
// tables. Just pointers are kept, so the tables must outlive the rules, as these namespace
// constants do.
template <size_t A, size_t B, size_t C>
constexpr ColumnGapRules Rules(bool atEighth, bool all, uint16_t strong, int strongBonus, const uint16_t (&noGap)[A],
                               const uint16_t (&nearGap)[B], const uint16_t (&anyGap)[C]) {
    return ColumnGapRules{atEighth,
                          all,
                          -250,
                          strong,
                          strongBonus,
                          noGap,
                          static_cast<int>(A),
                          nearGap,
                          static_cast<int>(B),
                          anyGap,
                          static_cast<int>(C)};
}

constexpr ColumnGapRules kTraditionalGap = Rules(true, true, 0xA55F, -600, kTradNoGap, kTradNear, kTradFar);
constexpr ColumnGapRules kSimplifiedGap = Rules(true, true, 0xB1B1, -600, kSimpNoGap, kSimpNear, kSimpFar);
constexpr ColumnGapRules kJapaneseGap = Rules(false, false, 0, 0, kJapNoGap, kJapNear, kJapFar);
constexpr ColumnGapRules kKoreanGap = Rules(false, false, 0, 0, kKorNoGap, kKorNear, kKorFar);

const ColumnGapRules& ColumnGapRulesOf(CjkScript script) {
    switch (script) {
        case CjkScript::kTraditional: return kTraditionalGap;
        case CjkScript::kSimplified: return kSimplifiedGap;
        case CjkScript::kJapanese: return kJapaneseGap;
        case CjkScript::kKorean: break;
    }
    return kKoreanGap;
}

// A distance moved by `delta`, computed wide and kept within 1 .. 65535.
uint16_t Moved(uint16_t distance, int delta) {
    // A distance of 100 with the bonus of -250 ends at 1, so the unsigned result cannot wrap round
    // into a huge distance.
    const long moved = static_cast<long>(distance) + delta;
    return static_cast<uint16_t>(std::clamp<long>(moved, 1, 65535));
}

}  // namespace

// A blank run is recorded when an inked column ends it, so blank columns at the right edge do not
// count and an image without ink gives 0.
int LongestInnerColumnGap(const CharImage& im) {
    int longest = 0, run = 0;
    for (int x = 0; x < im.width; ++x) {
        bool ink = false;
        for (int y = 0; y < im.height && !ink; ++y) ink = Ink(im, y, x);
        if (!ink) {
            ++run;
            continue;
        }
        if (run >= longest) longest = run;
        run = 0;
    }
    return longest;
}

// Returns true only when a penalty was applied; a bonus returns false just like no change. The
// list is not sorted again, so where just the first distance moves, it can end up above the
// second.
bool AdjustForColumnGap(const CharImage& im, CjkScript script, CandidateList* list) {
    if (list->count == 0) return false;
    const ColumnGapRules& r = ColumnGapRulesOf(script);
    const int w = im.width;
    const int g = LongestInnerColumnGap(im);
    const uint16_t a = FirstNational(list);
    // At width 40 the limit is 5: a gap of exactly 5 counts for the two Chinese scripts but not
    // for Japanese or Korean.
    const bool gap = r.gapAtEighth ? g >= w / 8 : g > w / 8;
    enum { kNothing, kBonus, kPenalty } outcome = kNothing;
    if (!gap) {
        if (FindSortedCode(r.noGap, r.noGapCount, a) >= 0) outcome = kBonus;
    } else if (a < 0x100) {
        // For codes below 0x100 a gap speaks against the reading, except for '"', whose two marks
        // have one by nature.
        outcome = a == '"' ? kBonus : kPenalty;
    } else if (g < w / 4 && FindSortedCode(r.nearGap, r.nearGapCount, a) >= 0) {
        outcome = kBonus;
    } else {
        outcome = FindSortedCode(r.anyGap, r.anyGapCount, a) >= 0 ? kBonus : kPenalty;
    }
    if (outcome == kNothing) return false;
    // The penalty grows with the gap: 6 blank columns add 96, so a distance of 300 becomes 396.
    // The bonus is a fixed negative amount, larger for the script's strong code.
    const int delta = outcome == kPenalty ? 16 * g : (r.strongCode != 0 && a == r.strongCode ? r.strongBonus : r.bonus);
    const int last = r.allCandidates ? std::min<int>(list->count, kMaxCandidates) : 1;
    for (int i = 0; i < last; ++i) list->dist[i] = Moved(list->dist[i], delta);
    return outcome == kPenalty;
}

}  // namespace engine::cjk
