/*
 * Puts space records into the wide gaps of recognised lines, rewriting the list in place from a
 * work copy. Each line is measured first: its character height, then its typical gap, then a
 * threshold drawn from both. Each neighbouring pair is then judged against a multiple of that
 * threshold, chosen by the classes and shapes of the two characters and the line's direction. The
 * order matters: the gap statistics already read the height held in LineMeasure, and the pair test
 * reads the threshold.
 */
#include "api/phrase/candidate_spaces.h"

#include <algorithm>
#include <vector>

#include "api/line/phrase_records.h"
#include "api/phrase/phrase_calls.h"
#include "api/phrase/word_under_point.h"
#include "base/memory_shortage.h"
#include "postproc/linepost/line_utils.h"

namespace engine {
namespace {

constexpr uint16_t kSpace = 32;

// A running integer mean.
struct Mean {
    int64_t sum = 0;
    int32_t n = 0;
    void Add(int64_t v) {
        sum += v;
        ++n;
    }
    bool Any() const { return n > 0; }
    // Drops the fraction, and gives 0 when nothing was added; Any() tells that apart from a true
    // mean of 0.
    int32_t Value() const { return n > 0 ? static_cast<int32_t>(sum / n) : 0; }
};

int32_t Height(const CharCandidate& c) {
    return c.bottom - c.top + 1;
}
int32_t Width(const CharCandidate& c) {
    return c.right - c.left + 1;
}
bool IsSpace(const CharCandidate& c) {
    return c.codes[0] == kSpace;
}

enum class CharClass { Ideograph, Letter, Digit, Other };

// The measurements of one line that the space decisions use.
struct LineMeasure {
    bool vertical = false;
    int32_t v = 0;  // character height
    int32_t s = 0;  // space threshold

    // Both sides must be under half the height, so a long dash is not small.
    bool Small(const CharCandidate& c) const { return 2 * Width(c) < v && 2 * Height(c) < v; }
    CharClass Class(const CharCandidate& c) const {
        const uint16_t code = c.codes[0];
        // A CJK code in a small box is not counted as an ideograph and falls through to the tests
        // below.
        if (IsCJKCharacter(code) && !Small(c)) return CharClass::Ideograph;
        if (IsLatinLetter(code)) return CharClass::Letter;
        if (IsAsciiDigit(code)) return CharClass::Digit;
        return CharClass::Other;
    }
    bool Wide(const CharCandidate& c) const {
        // 0x4E00 is the single horizontal stroke. Such flat shapes leave blank above and below
        // their box, which makes gaps in a vertical line look larger than they are.
        return c.codes[0] == 0x4E00 || (Width(c) > 2 * Height(c) && 2 * Width(c) > v);
    }
    int32_t Gap(const CharCandidate& a, const CharCandidate& b) const {
        // Boxes include their last pixel, so touching neighbours have a gap of 1 and overlapping
        // ones 0 or less.
        return vertical ? b.top - a.bottom : b.left - a.right;
    }
};

// The height of the line's characters; false when the line has no
// character other than spaces.
bool CharacterHeight(const CharCandidate* c, int32_t m, int32_t* v) {
    // Works in two passes: a rough mean, then a mean without the outliers. Heights 40, 40, 42 and
    // a comma of 10 give e = 33; the comma fails 2 * h > e, and the rest average 40.
    Mean upright, all;
    for (int32_t k = 0; k < m; ++k) {
        if (IsSpace(c[k])) continue;
        all.Add(Height(c[k]));
        if (Width(c[k]) < 2 * Height(c[k])) upright.Add(Height(c[k]));
    }
    if (!all.Any()) return false;
    const int32_t e = upright.Any() ? upright.Value() : all.Value();
    Mean body, cjk;
    for (int32_t k = 0; k < m; ++k) {
        const int32_t h = Height(c[k]);
        if (IsSpace(c[k]) || 2 * h <= e || h >= 3 * e || Width(c[k]) >= 2 * h) continue;
        body.Add(h);
        if (IsCJKCharacter(c[k].codes[0])) cjk.Add(h);
    }
    *v = body.Any() ? body.Value() : e;
    // The CJK mean can only raise the result, so shorter letters in a mixed line do not pull it
    // down.
    if (cjk.Any() && cjk.Value() > *v) *v = cjk.Value();
    return true;
}

// The gap between two characters that the line calls ordinary.
int32_t TypicalGap(const LineMeasure& line, const CharCandidate* c, int32_t m) {
    Mean all, sized, cjk, latin;
    for (int32_t k = 0; k + 1 < m; ++k) {
        const CharCandidate &a = c[k], &b = c[k + 1];
        const int32_t gap = line.Gap(a, b);
        if (gap < 0) continue;
        all.Add(gap);
        const bool isSized =
            line.vertical ? 2 * Height(a) >= line.v && 2 * Height(b) >= line.v : !line.Small(a) && !line.Small(b);
        if (!isSized) continue;
        sized.Add(gap);
        if (IsCJKCharacter(a.codes[0]) || IsCJKCharacter(b.codes[0])) {
            cjk.Add(gap);
        } else if (IsLatinLetter(a.codes[0]) || IsLatinLetter(b.codes[0])) {
            latin.Add(gap);
        }
    }
    int32_t g = sized.Any() ? sized.Value() : all.Value();
    // In a mixed line, tight letter gaps would drag the mean down. With CJK gaps averaging 12 and
    // Latin ones 4, 12 is used.
    if (cjk.Any() && latin.Any() && cjk.Value() > 2 * latin.Value()) g = cjk.Value();
    return g;
}

// Splits the gaps at t into small and medium ones and sets the threshold between their means. For
// ideographs with v = 40 and gaps 5, 5, 6, 36: g = 13, t = 22, mS = 6, mM = 36; x = 21 is cut to
// 18, raised to 20, and the last floor makes it 28.
int32_t SpaceThreshold(const LineMeasure& line, const CharCandidate* c, int32_t m) {
    const int32_t v = line.v;
    const int32_t g = TypicalGap(line, c, m);
    int32_t t = (5 * g + 1) / 3;
    if (2 * t < v) t = v / 2;
    Mean small, medium;
    for (int32_t k = 0; k + 1 < m; ++k) {
        const int32_t gap = line.Gap(c[k], c[k + 1]);
        if (gap < 0) continue;
        if (gap <= t) {
            small.Add(gap);
        } else if (gap <= 3 * t) {
            medium.Add(gap);
        }
    }
    // The added 1 keeps mS above 0 when the small gaps average 0, so that 0 means there were none.
    const int32_t mS = small.Any() ? small.Value() + 1 : 0;
    const int32_t mM = medium.Any() ? medium.Value() : 0;
    int32_t s;
    if (mS > 0 && mM > 0) {
        int32_t x = (mS + mM) / 2;
        if (x > 3 * mS) {
            x = 3 * mS;
        } else {
            x = std::max(x, mS + 3);
            x = std::max(x, 3 * mS / 2);
        }
        s = x;
        if (2 * s < v) {
            s = v / 2;
        } else {
            s = std::clamp(s, 2 * mS, 4 * mS);
        }
    } else {
        s = g * 15 / 10;
        if (2 * s < v) s = v / 2;
    }
    const int32_t k = line.vertical ? 6 : 7;
    if (10 * s < k * v) s = k * v / 10;
    return s;
}

// Whether the gap after `a` holds a space before `b`.
bool SpaceDue(const LineMeasure& line, const CharCandidate& a, const CharCandidate& b) {
    const int32_t gap = line.Gap(a, b);
    const int32_t s = line.s;
    if (gap <= s) return false;
    // For s = 28 these are 33, 42, 50, 56 and 70.
    const int32_t s12 = s * 12 / 10, s15 = s * 15 / 10, s18 = s * 18 / 10, s20 = 2 * s, s25 = s * 25 / 10;
    const CharClass ca = line.Class(a), cb = line.Class(b);
    const int ideographs = (ca == CharClass::Ideograph) + (cb == CharClass::Ideograph);
    const int wide = line.Wide(a) + line.Wide(b);
    const bool other = ca == CharClass::Other || cb == CharClass::Other;
    if (ideographs == 2) {
        if (!line.vertical) return gap >= s12;
        return gap >= (wide == 2 ? s25 : wide == 1 ? s18 : s12);
    }
    if (ideographs == 1) {
        if (!line.vertical) return gap >= (other ? s20 : s15);
        if (wide == 2) return gap >= s25;
        if (wide == 1) {
            // Just one of the two is wide here, so the other is the narrow one.
            const CharCandidate& narrow = line.Wide(a) ? b : a;
            return gap >= (2 * Height(narrow) < line.v ? s25 : s20);
        }
        return gap >= (other ? s20 : s18);
    }
    return gap >= s25;
}

CharCandidate SpaceBetween(const CharCandidate& a, const CharCandidate& b, bool vertical) {
    CharCandidate space{};
    space.count = 1;
    space.codes[0] = kSpace;
    if (vertical) {
        space.top = a.bottom + 1;
        space.bottom = b.top - 1;
        space.left = std::min(a.left, b.left);
        space.right = std::max(a.right, b.right);
    } else {
        space.left = a.right + 1;
        space.right = b.left - 1;
        space.top = std::min(a.top, b.top);
        space.bottom = std::max(a.bottom, b.bottom);
    }
    return space;
}

bool IsMark(const CharCandidate& c) {
    return c.count == kCandidateLineEnd || c.count == kCandidateListEnd;
}

}  // namespace

void InsertCandidateSpaces(CharCandidate* list, int32_t capacity, bool vertical) {
    if (list == nullptr || capacity < 1) return;
    int32_t n = 0;
    while (n < capacity && list[n].count != kCandidateListEnd) ++n;
    if (n == capacity) return;
    ++n;  // the list-end mark
    // Inserted spaces push the writing position ahead of the reading position, which would
    // overwrite unread records without a copy.
    std::vector<CharCandidate> copy;
    if (!EndsOnMemoryShortage([&] { copy.assign(list, list + n); })) return;

    int32_t out = 0;   // records written
    int32_t next = 0;  // records of the copy taken
    // A space fits while the rest of the copy still fits behind it.
    auto room = [&] { return out + 1 + (n - next) <= capacity; };
    while (next < n) {
        const CharCandidate* c = copy.data() + next;
        // The copy ends with the list-end mark, so this scan stops inside it.
        int32_t m = 0;
        while (!IsMark(c[m])) ++m;
        LineMeasure line;
        line.vertical = vertical;
        if (m == 0 || !CharacterHeight(c, m, &line.v)) {
            // A line without characters, or of spaces only, stays as it was.
            for (int32_t k = 0; k <= m; ++k) list[out++] = c[k];
            next += m + 1;
            continue;
        }
        line.s = SpaceThreshold(line, c, m);
        for (int32_t k = 0; k + 1 < m; ++k) {
            const int32_t at = out;
            list[out++] = c[k];
            // Counted as taken before room() is asked; otherwise this character would be reserved
            // twice and a space that fits refused.
            ++next;
            if (!SpaceDue(line, c[k], c[k + 1])) continue;
            // k > 0 keeps the look back within this line.
            if (k > 0 && at > 0 && IsSpace(list[at - 1]) && line.Class(c[k]) == CharClass::Other) {
                // A mark after a space: it moves back over the space, and
                // the gap after it gets none either.
                list[at - 1] = c[k];
                out = at;
                continue;
            }
            if (room()) list[out++] = SpaceBetween(c[k], c[k + 1], vertical);
        }
        list[out++] = c[m - 1];
        list[out++] = c[m];
        // The last character and the line's mark.
        next += 2;
    }
}

// The status is passed on unchanged even when spaces were added, so it does not reflect the new
// length of the list.
int32_t RecogRegionCandidatesWithSpaces(int32_t width, int32_t height, int32_t bitCount, const uint8_t* pixels,
                                        BinClipRect rect, int32_t doubling, uint32_t modeMask, CharCandidate* output,
                                        int32_t capacity) {
    const int32_t status =
        RecogRegionCandidates(width, height, bitCount, pixels, rect, doubling, modeMask, output, capacity);
    const uint32_t language = modeMask & 0x7F;
    // A failed call, or a language code outside 1 to 3, leaves the output as the recogniser wrote
    // it.
    if (status < 0 || language < 1 || language > 3) return status;
    InsertCandidateSpaces(output, capacity, (modeMask & kModePortrait) != 0);
    return status;
}

}  // namespace engine
