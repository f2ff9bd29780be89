// Reference lines of a line and the position of its glyphs: where a box
// sits on the line, which classes fit it, and the anchors the rows are
// judged from.
#include "modules/common/line_recognition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

uint16_t ClassifyBoxPosition(int left, int top, int right, int bottom, const LineMetrics& rows, int a, int b,
                             bool slant) {
    return ClassifyBoxPositionWithSlack(left, top, right, bottom, rows, a, b, slant, 0);
}

uint16_t ClassifyBoxPositionWithSlack(int left, int top, int right, int bottom, const LineMetrics& rows, int a, int b,
                                      bool slant, int smallMarkSlack) {
    const int w = right - left + 1, h = top - bottom + 1, T = top, B = bottom;
    const int A = rows.top, X = rows.xHeight, S = rows.baseline, D = rows.descender;
    const int xh = X - S, asc = A - X, desc = S - D;
    uint16_t flags = 0;
    bool marks = false;
    if ((2 * w <= a || (8 * w <= 5 * a && w < 2 * h)) && h - 1 < (b + 1) / 2 + smallMarkSlack) {
        flags = 16;
        marks = true;
    } else if (2 * h < b) {
        flags = 32;
        marks = true;
    }
    if (!marks) {
        const int t = ((h - 1 >= (asc + 2) / 3 + xh || (A == X && h - 1 >= 7 * (A - S) / 8)) &&
                       (T > X + (asc + 1) / 2 || (A == X && T >= A - h / 6)))
                          ? 4
                          : 0;
        if (h >= (desc + 2) / 3 + xh && ((S != D && B < S - desc / 2) || 3 * B < 3 * S - b)) {
            flags = static_cast<uint16_t>(t + 8);
        } else if (t == 4) {
            flags = 4;
        } else if (T >= A - (asc + 1) / 2 || (B <= S - desc / 2 && (S != D || 5 * B <= 5 * S - xh)) ||
                   ((A == X || h >= asc / 2 + xh) && 8 * h >= 7 * xh)) {
            if ((A != X && h >= A - S) || (S != D && h >= desc + xh))
                flags = 1024;
            else if (A > X && h - 1 < xh)
                flags = 2048;
            else
                flags = 0;
        } else {
            flags = 2;
        }
        if ((w - 1 < h / 2 && w - 1 < a / 2) || w - 1 < h / 4 || (slant && 5 * w <= 3 * a && 8 * w <= 3 * h))
            flags |= 64;
        if (!(A != X && w < 2 * h && T >= X && a >= 2 * w && 10 * h < 8 * b)) return flags;
    }
    const int r = A == X ? A - b / 8 : X;
    if (T >= r) {
        flags |= 128;
    } else if (3 * T > 3 * S + xh && (4 * B > 4 * S + xh || 2 * T > 2 * S + xh)) {
        if (!(xh <= 5 * w && w <= h - 1)) flags |= 512;
    } else {
        flags |= 256;
    }
    return flags;
}

bool InXHeightBand(uint16_t flags) {
    return (flags & 2) != 0 && (flags & (4 | 8 | 16 | 32)) == 0;
}

bool AtSmallLetterSize(int top, const LineMetrics& rows) {
    const int small = rows.smallLetterTop;
    return small > rows.baseline && rows.top > small && top <= small + std::max(1, (rows.top - small) / 4);
}

bool InLowXHeightBand(const CharNode& node, const LineMetrics& rows) {
    return InXHeightBand(node.positionFlags) && AtSmallLetterSize(node.top, rows);
}

bool SmallMarkAtMidLine(const CharNode& node, const LineMetrics& rows) {
    const int smallLetters = rows.xHeight - rows.baseline;
    return (node.positionFlags & (16 | 32 | 512)) == (16 | 512) && smallLetters > 0 &&
           4 * (node.bottom - rows.baseline) >= smallLetters && 8 * (rows.xHeight - node.top) >= smallLetters;
}

int16_t SmallLetterTop(const LangModule& module, const CharNode* line) {
    std::vector<int16_t> tops;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space || c->candidateCount == 0 || c->distances[0] >= 1200) continue;
        // A small letter, or a capital whose small twin of the same shape
        // comes next ("S" and "s").
        uint16_t cls = c->classes[0];
        if (Category(module, c) == 5 && c->candidateCount >= 2 &&
            CodeOf(module, c->classes[1]) == CodeOf(module, cls) + 32)
            cls = c->classes[1];
        const uint16_t props = PropsOf(module, cls);
        if ((props & 2) && !(props & (4 | 8)) && ClassCategory(module.description, cls) == 3) tops.push_back(c->top);
    }
    if (tops.size() < 3) return 0;
    std::nth_element(tops.begin(), tops.begin() + tops.size() / 2, tops.end());
    return tops[tops.size() / 2];
}

bool FitsPosition(uint16_t p, uint16_t code, uint16_t P) {
    if (P == 0) return true;
    if (P & (16 | 32)) {
        if ((P & 32) && !(p & 32)) return false;
        if (!(P & 32) && (P & 16) && !(p & 16)) return false;
        if (P & 128) return (p & 128) != 0;
        if (P & 256) return (p & 256) != 0;
        if (P & 512) return code == '-';
        return true;
    }
    for (uint16_t bit : {4, 8, 2})
        if ((P & bit) && !(p & bit)) return false;
    if (P & 64) return (p & 64) != 0;
    if (P & 1024) return (p & (4 | 8)) != 0;
    if (P & 2048) return (p & 2) != 0 || !(p & (4 | 8));
    return true;
}

namespace {

// An old-style "1" stands in the small letters' band, where neither the
// stroke letters nor the lining "1" fit, and reads "z" there as often as
// not; the "z" and the old-style "2" it stands for are wide, the "1" is
// narrower than three quarters of its height. In a word that holds a
// figure, a "$" or a "%", or whose other glyphs are rounds and the marks
// between a number's parts ("1oo", "1o:oo"), a narrow glyph with a "1"
// among its candidates before the first "z" is that "1" left for the
// number passes, not the "z".
bool NarrowOneInANumber(const LangModule& module, const CharNode* node, int zAt) {
    if (4 * (node->right - node->left + 1) >= 3 * (node->top - node->bottom + 1)) return false;
    bool one = false;
    for (int j = 0; j < zAt && !one; ++j) one = CodeOf(module, node->classes[j]) == '1';
    if (!one) return false;
    const CharNode* first = node;
    while (first->prev != nullptr && !first->prev->space) first = first->prev;
    bool figure = false, roundsOnly = true;
    int rounds = 0;
    for (const CharNode* x = first; x != nullptr && !x->space; x = x->next) {
        if (x == node || x->candidateCount == 0) continue;
        const uint16_t c = CodeOf(module, x->classes[0]);
        figure = figure || (c >= '0' && c <= '9') || c == '$' || c == '%';
        rounds += c == 'o' || c == 'O';
        roundsOnly = roundsOnly && (c == 'o' || c == 'O' || c == ':' || c == '.' || c == ',' || c == '-');
    }
    return figure || (roundsOnly && rounds > 0);
}

// A bar: wider than twice its height, and across the middle three quarters
// of its width every column's ink starts and ends on the same rows, give or
// take one (a tilde's wave rises and falls by more than that).
bool IsSolidBar(const CharNode& node) {
    const int w = node.right - node.left + 1, h = node.top - node.bottom + 1;
    if (node.bitmap == nullptr || 2 * h > w) return false;
    int lowTop = h, highTop = -1, lowBottom = h, highBottom = -1;
    for (int x = w / 8; x < w - w / 8; ++x) {
        int top = -1, bottom = -1;
        for (int y = 0; y < h; ++y) {
            if (node.bitmap[static_cast<size_t>(y) * w + x] != 0) continue;
            if (bottom < 0) bottom = y;
            top = y;
        }
        if (top < 0) return false;
        lowTop = std::min(lowTop, top), highTop = std::max(highTop, top);
        lowBottom = std::min(lowBottom, bottom), highBottom = std::max(highBottom, bottom);
    }
    return highTop - lowTop <= 1 && highBottom - lowBottom <= 1;
}

bool HangsAcrossBaseline(const CharNode& node, const LineMetrics& rows) {
    return rows.xHeight > rows.baseline && 2 * node.top < rows.xHeight + rows.baseline && node.bottom < rows.baseline;
}

}  // namespace

bool HasLowerRightStem(const CharNode& node) {
    const int w = node.right - node.left + 1, h = node.top - node.bottom + 1;
    // Smaller, a blurred "o" may show as much.
    if (node.bitmap == nullptr || w < 16 || h < 16) return false;
    const int k = std::max(3, std::min(w, h) / 5);
    int lowerRight = 0, lowerLeft = 0;
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
            lowerLeft += node.bitmap[static_cast<size_t>(y) * w + x] == 0;
            lowerRight += node.bitmap[static_cast<size_t>(y) * w + (w - 1 - x)] == 0;
        }
    return 2 * lowerRight >= k * k && 4 * lowerLeft <= lowerRight;
}

namespace {

// The one-storey "a" of small type: below 16 pixels a side its stem is a
// corner of two or three pixels, and a blurred or heavy "o" may fill its
// lower right corner as well, but an "o" fills its upper right corner as
// much as its lower right. A glyph of at least 8 pixels a side with ink in
// most of its lower right corner and hardly any in its lower left and
// upper right stands on a stem.
bool SmallRoundOnLowerRightStem(const CharNode& node) {
    const int w = node.right - node.left + 1, h = node.top - node.bottom + 1;
    if (node.bitmap == nullptr || w < 8 || h < 8) return false;
    const int k = std::max(3, std::min(w, h) / 5);
    int lowerRight = 0, lowerLeft = 0, upperRight = 0;
    for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
            lowerLeft += node.bitmap[static_cast<size_t>(y) * w + x] == 0;
            lowerRight += node.bitmap[static_cast<size_t>(y) * w + (w - 1 - x)] == 0;
            upperRight += node.bitmap[static_cast<size_t>(h - 1 - y) * w + (w - 1 - x)] == 0;
        }
    return 2 * lowerRight >= k * k && 4 * lowerLeft <= lowerRight && 4 * upperRight <= lowerRight;
}

// A round glyph read "o", "O", "0" or "Q" that stands on a stem at its lower
// right is the one-storey "a" of geometric faces: the classifier puts the
// round letters of its bowl or the "Q" of its tail first and the "a" behind
// them, in small type up to twice as far as the first reading. The "a"
// takes the front within twice the first distance where it fits the
// glyph's place.
template <typename Fits>
bool OneStoreyA(const LangModule& module, CharNode* node, int n, const Fits& fits) {
    const uint16_t c0 = CodeOf(module, node->classes[0]);
    if (c0 != 'o' && c0 != 'O' && c0 != '0' && c0 != 'Q') return false;
    if (!HasLowerRightStem(*node) && !SmallRoundOnLowerRightStem(*node)) return false;
    for (int j = 1; j < n; ++j) {
        if (CodeOf(module, node->classes[j]) != 'a') continue;
        if (!fits(j) || node->distances[j] >= 2u * node->distances[0]) return false;
        MoveCandidateToFront(node->classes, node->distances, j);
        return true;
    }
    return false;
}

}  // namespace

void ResolvePositionConflict(const LangModule& module, CharNode* node, const LineMetrics* rows) {
    if (node->space) return;
    const int n = std::min<int>(node->candidateCount, kCandidateSlots);
    const uint16_t P = node->positionFlags;
    auto fits = [&](int i) {
        return FitsPosition(PropsOf(module, node->classes[i]), CodeOf(module, node->classes[i]), P);
    };
    if (P != 0 && OneStoreyA(module, node, n, fits)) return;
    int i = 0;
    while (i < n && !fits(i)) ++i;
    if (i == 0) return;
    if (i < n) {
        const uint32_t d0 = node->distances[0];
        const uint16_t c0 = CodeOf(module, node->classes[0]), ci = CodeOf(module, node->classes[i]);
        uint32_t r = 11;
        if (node->positionSource != 0) {
            r = 18;
            if (!(P & 16) && (!(P & 32) || c0 == '~' || c0 == '"')) {
                if ((P & 2) && (PropsOf(module, node->classes[0]) & 8))
                    r = 11;
                else
                    r = d0 <= 999 ? 15
                                  : 11 + (d0 < 1400 ? 1 : 0) +
                                        (HasRole(module, node->classes[0], kPositionAmbiguousRole) ? 2 : 0);
                if ((P & 128) && c0 == '"' && ci == '~') r = 10;
                // A capital read well at a small letter's size is no capital:
                // a round letter with a stem or tail ("a" read "Q"). One read
                // poorly may be two letters touching, left to the cuts.
                if (rows != nullptr && node->positionSource == 128 && d0 < 1400 && InLowXHeightBand(*node, *rows) &&
                    Category(module, node) == 5)
                    r = std::max<uint32_t>(r, 16);
            }
        }
        if ((PropsOf(module, node->classes[i]) & 16) && !(P & 16) && ci != '-') r = ci == ',' ? 12 : 11;
        // A glyph hanging from below the middle of the small letters' band to
        // below the baseline holds no figure, capital or tall letter: a comma
        // read there as "7" or "9" (a heavy head with a long tail) gives way
        // within 1.5 times the distance.
        if (ci == ',' && rows != nullptr && (PropsOf(module, node->classes[0]) & 4) &&
            HangsAcrossBaseline(*node, *rows))
            r = std::max<uint32_t>(r, 15);
        // A solid bar at the middle of the small letters is a hyphen however
        // the classifier takes its proportions: a tilde's wave leaves much of
        // its box empty.
        if ((P & 512) && c0 == '~' && ci == '-' && IsSolidBar(*node)) r = 18;
        if (module.IsLookAlike(node->classes[0], node->classes[i])) r = 20;
        if (10u * node->distances[i] < r * d0 && !(ci == 'z' && NarrowOneInANumber(module, node, i))) {
            MoveCandidateToFront(node->classes, node->distances, i);
            return;
        }
    }
    node->positionSource = 1;
}

namespace {

uint16_t FirstDistance(const CharNode* n) {
    return n->distances[0];
}
uint16_t SecondDistance(const CharNode* n) {
    return n->candidateCount >= 2 ? n->distances[1] : 0xFFFF;
}

// The index of the greatest count in c[from..to]; ties go to the highest
// index when `highest`, else the lowest.
int PeakIndex(const std::vector<int>& c, int from, int to, bool highest) {
    int best = from;
    for (int i = from; i <= to; ++i)
        if (c[i] > c[best] || (highest && c[i] == c[best])) best = i;
    return best;
}

bool HasPositionShape(uint16_t flags) {
    const bool top = (flags & 4) != 0, descends = (flags & 8) != 0;
    return (flags & 2) != 0 || top != descends;
}

}  // namespace

namespace {

// The top line A and the x-height line X from the histogram c of glyph tops
// (n glyphs, the first row lo, the last index top).
void FindTopRows(const std::vector<int>& c, int n, int lo, int top, int H, int& A, int& X) {
    const int g = PeakIndex(c, 0, top, false);
    const int q = c[g] / 4 + 1;
    if (4 * (top - g) < H) {
        A = lo + g;
        X = A;
        for (int i = g - H / 8; i >= 1; --i) {
            if (c[i - 1] <= n / 10 && c[i] <= q) {
                const int best = PeakIndex(c, 0, i - 1, true);
                if (c[best] >= 1 && c[best] >= n / 20) X = lo + best;
                break;
            }
        }
    } else {
        X = lo + g;
        A = X;
        const int firstK = g + H / 8 + 1;
        const int lastK = std::max(firstK, g + 1 + ((top + 1) - g) / 2);
        int valley = -1;
        for (int k = firstK; k <= lastK; ++k) {
            if (k < 1 || k > top) {
                valley = -1;
                break;
            }
            valley = k;
            if (c[k] <= n / 10 && c[k - 1] <= q) break;
        }
        if (valley >= 1 && valley + 1 <= top) {
            const int best = PeakIndex(c, valley + 1, top, true);
            if (c[best] >= 1 && c[best] >= n / 20) A = lo + best;
        }
    }
}

// The baseline S and the descender line D from the histogram d of glyph
// bottoms (nb glyphs, the first row blo, the last index bottomEnd).
void FindBottomRows(const std::vector<int>& d, int nb, int blo, int bottomEnd, int H, int& S, int& D) {
    const int gb = PeakIndex(d, 0, bottomEnd, false);
    const int qb = d[gb] / 4 + 1;
    if (H < 4 * gb) {
        S = D = blo + gb;
        for (int i = gb - H / 6; i >= 1; --i) {
            if (d[i - 1] <= nb / 10 && d[i] <= qb) {
                const int best = PeakIndex(d, 0, i - 1, true);
                if (d[best] >= 1) D = blo + best;
                break;
            }
        }
    } else {
        D = S = blo + gb;
        for (int k = gb + H / 6 + 1; k <= bottomEnd; ++k) {
            if (k >= 1 && d[k] <= nb / 8 && d[k - 1] <= qb) {
                const int best = PeakIndex(d, k, bottomEnd, false);
                if (d[best] > nb / 10) S = blo + best;
                break;
            }
        }
    }
}

// One top line only: when the confident glyphs are mostly x-height ones, the
// line found was the x-height and the top line goes a third of it higher.
void RaiseSingleTopLine(const LangModule& module, const CharNode* first, int X, int S, int& A) {
    auto raise = [&](bool confident) {
        int t = 0, x = 0;
        for (const CharNode* e = first; e; e = e->next) {
            if (e->space) continue;
            const uint16_t props = PropsOf(module, e->classes[0]);
            if (confident ? !(12 * FirstDistance(e) < 10 * SecondDistance(e) && !(props & 1)) : FirstDistance(e) > 1699)
                continue;
            t += (props & 4) != 0;
            x += (props & (2 | 8)) != 0;
        }
        return std::pair<int, int>(t, x);
    };
    auto [t, x] = raise(true);
    bool raised = false;
    if (3 * t < x) A = X + (X - S) / 3, raised = true;
    if (x < 4 && t < 3) {
        std::tie(t, x) = raise(false);
        if (3 * t < x && !raised) A = X + (X - S) / 3;
    }
}

}  // namespace

bool FindReferenceLines(const LangModule& module, const CharNode* line, LineMetrics* rows, int H) {
    const CharNode* first = line->firstChild;
    if (first == nullptr) return true;
    auto takesPart = [&](const CharNode* c) { return !c->space && 2 * Height(c) > H; };
    int lo = first->top, hi = first->top, blo = first->bottom, bhi = first->bottom;
    for (const CharNode* c = first->next; c; c = c->next) {
        if (!takesPart(c)) continue;
        lo = std::min<int>(lo, c->top), hi = std::max<int>(hi, c->top);
        blo = std::min<int>(blo, c->bottom), bhi = std::max<int>(bhi, c->bottom);
    }
    std::vector<int> c(static_cast<size_t>(hi - lo + 1), 0), d(static_cast<size_t>(bhi - blo + 1), 0);
    int n = 0, nb = 0;
    for (const CharNode* g = first; g; g = g->next) {
        if (!takesPart(g)) continue;
        if (g->top >= lo && g->top <= hi) ++c[g->top - lo], ++n;
        if (g->bottom >= blo && g->bottom <= bhi) ++d[g->bottom - blo], ++nb;
    }
    const int top = hi - lo, bottomEnd = bhi - blo;
    int A = 0, X = 0, S = 0, D = 0;
    FindTopRows(c, n, lo, top, H, A, X);
    FindBottomRows(d, nb, blo, bottomEnd, H, S, D);
    if (A == X) RaiseSingleTopLine(module, first, X, S, A);
    rows->top = static_cast<int16_t>(A);
    rows->xHeight = static_cast<int16_t>(X);
    rows->baseline = static_cast<int16_t>(S);
    rows->descender = static_cast<int16_t>(D);
    return true;
}

void LocalReferenceLines(LineMetrics* out, const CharNode* r, const LineMetrics& rows, int Ha, int flags) {
    *out = rows;
    int A = rows.top, X = rows.xHeight, S = rows.baseline, D = rows.descender;
    const uint16_t F = flags >= 0 ? static_cast<uint16_t>(flags) : r->positionFlags;
    const int Tr = r->top, Br = r->bottom, hr = Height(r);
    if (F & (2 | 4)) {
        const int shiftBottom = Br - S;
        S += shiftBottom, D += shiftBottom;
        const int shiftTop = (F & 4) ? Tr - A : Tr - X;
        A += shiftTop, X += shiftTop;
        if ((F & 4) && 3 * (A - X) > hr)
            X = A - hr / 4;
        else if ((F & 2) && 2 * (A - X) > hr)
            A = X + (2 * hr) / 5;
        D = std::min(D, S - (X - S) / 3);
    } else if (F & 8) {
        const int shiftTop = Tr - X, shiftBottom = Br - D;
        A += shiftTop, X += shiftTop, S += shiftBottom, D += shiftBottom;
        if (hr < 3 * (A - X)) A = X + hr / 3;
    }
    if (A == X) {
        if (F & (2 | 8))
            A = X + Ha / 4;
        else if (F & 4)
            X = X - Ha / 4;
    }
    if (S == D && (F & 8)) S = D + Ha / 4;
    out->top = static_cast<int16_t>(A);
    out->xHeight = static_cast<int16_t>(X);
    out->baseline = static_cast<int16_t>(S);
    out->descender = static_cast<int16_t>(D);
}

uint16_t ComputePositionClass(const LangModule& module, int left, int top, int right, int bottom, const CharNode* prev,
                              const CharNode* next, const LineMetrics& rows, int Wa, int Ha, bool slant,
                              BoxPositionFn boxPosition) {
    auto hasRole = [&](const CharNode* n, ClassRole role) { return HasRole(module, n->classes[0], role); };
    auto usable = [&](const CharNode* n) {
        return !n->space && (n->positionSource == 128 || n->positionSource == 255) &&
               HasPositionShape(n->positionFlags) && (FirstDistance(n) < 1600 || n->positionSource == 255);
    };
    const CharNode* backward = nullptr;
    const CharNode* secondary = nullptr;
    int i = 1, j = 100, walked = 0;
    for (const CharNode* n = prev; n; n = n->prev, ++walked) {
        const int step = walked + 1;
        if (!usable(n)) continue;
        if (secondary == nullptr && hasRole(n, kPositionReferenceRole)) secondary = n, j = step;
        if (hasRole(n, kPositionAnchorRole)) {
            backward = n;
            i = step;
            break;
        }
    }
    if (backward == nullptr) i = walked + 1;
    int k = 0;
    bool forward = false;
    for (const CharNode* n = next; n; n = n->next) {
        ++k;
        if (!n->space && n->positionSource == 255 && HasPositionShape(n->positionFlags) && FirstDistance(n) <= 1699 &&
            hasRole(n, kPositionAnchorRole)) {
            forward = true;
            break;
        }
    }
    if (i > 3 && 3 * j <= i) {
        backward = secondary;
        i = 3 * j;
    }
    // An old-style figure stands on the rows of a small letter, not on
    // those of its class: "0", "1" and "2" stop at the x-height, "3", "4",
    // "5", "7" and "9" also hang below the baseline. Rows moved to its top
    // as to a capital's would raise a hyphen beside it to an apostrophe's
    // place. The small letters' top is that of the line's surely read ones
    // (the rows' x-height may be the capitals' on a line of capitals and
    // figures); a figure read poorly may be a smudge and keeps its class's
    // rows.
    const auto smallLettersTop = [&](const CharNode* n) {
        while (n->prev != nullptr) n = n->prev;
        int top = -1;
        for (; n != nullptr; n = n->next) {
            if (n->space || !(14 * FirstDistance(n) < 10 * SecondDistance(n))) continue;
            const uint16_t props = PropsOf(module, n->classes[0]);
            const uint16_t code = CodeOf(module, n->classes[0]);
            if ((props & 2) && !(props & (4 | 8)) && code >= 'a' && code <= 'z') top = std::max<int>(top, n->top);
        }
        return top;
    };
    const auto standsOn = [&](const CharNode* n) -> int {
        const uint16_t code = CodeOf(module, n->classes[0]);
        const uint16_t F = n->positionFlags;
        if (code < '0' || code > '9' || !(F & 4) || FirstDistance(n) >= 1600) return -1;
        const int small = smallLettersTop(n);
        if (small < 0 || rows.top <= small || 4 * (n->top - small) >= rows.top - small) return -1;
        const bool hangs =
            rows.baseline > rows.descender && 2 * (rows.baseline - n->bottom) > rows.baseline - rows.descender;
        return hangs ? 8 : 2;
    };
    LineMetrics local = rows;
    if (backward && (!forward || i < k)) {
        LocalReferenceLines(&local, backward, rows, Ha, standsOn(backward));
    } else {
        for (const CharNode* n = next; n; n = n->next) {
            if (!usable(n)) continue;
            if (n->positionSource == 255 || (FirstDistance(n) < 1600 && hasRole(n, kPositionAnchorRole))) {
                if (n->left - left < 10 * Ha) LocalReferenceLines(&local, n, rows, Ha, standsOn(n));
                break;
            }
        }
    }
    if (boxPosition == nullptr) boxPosition = ClassifyBoxPosition;
    return boxPosition(left, top, right, bottom, local, Wa, Ha, slant);
}

void AssignPositionClasses(const LangModule& module, CharNode* line, const LineMetrics& rows, int Wa, int Ha,
                           bool slant, BoxPositionFn boxPosition) {
    int f = 0, capitals = 0, glyphs = 0, anchors = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        ++f;
        if (c->space) continue;
        ++glyphs;
        const uint16_t cls = c->classes[0];
        if (cls < module.description.classCount && module.description.categories[cls] == 5) ++capitals;
    }
    // A glyph whose top stays at the x-height line anchors no tall class: a
    // round letter read as a capital ("a" as "Q") is the misreading, not
    // the line.
    auto anchorClass = [&](const CharNode* c) {
        const uint16_t props = PropsOf(module, c->classes[0]);
        if ((props & 4) && AtSmallLetterSize(c->top, rows)) return false;
        // Nor does a glyph read as a descender whose foot stands on the
        // baseline: a "9" whose tail is a straight stem reads "q".
        if ((props & 8) && rows.baseline > rows.descender &&
            4 * (rows.baseline - c->bottom) < rows.baseline - rows.descender)
            return false;
        return HasRole(module, c->classes[0], kPositionAnchorRole);
    };
    auto makeAnchor = [&](CharNode* c) {
        c->positionFlags = PropsOf(module, c->classes[0]);
        c->positionSource = 255;
        ++anchors;
    };
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space) continue;
        c->positionFlags = 0;
        c->positionSource = 0;
        if (14 * FirstDistance(c) < 10 * SecondDistance(c) && anchorClass(c) && 2 * Height(c) > Ha &&
            !(8 * f < 10 * capitals && CodeOf(module, c->classes[0]) == 'n'))
            makeAnchor(c);
    }
    if (10 * anchors < glyphs)
        for (CharNode* c = line->firstChild; c; c = c->next)
            if (!c->space && c->positionSource != 255 && 13 * FirstDistance(c) < 10 * SecondDistance(c) &&
                anchorClass(c) && 2 * Height(c) > Ha)
                makeAnchor(c);
    for (int pass = 0; pass < 2; ++pass) {
        for (CharNode* c = line->firstChild; c; c = c->next) {
            if (c->space || c->positionSource == 255 || (pass == 0 && c->positionSource != 0)) continue;
            c->positionFlags = ComputePositionClass(module, c->left, c->top, c->right, c->bottom, c->prev, c->next,
                                                    rows, Wa, Ha, slant, boxPosition);
            c->positionSource = c->positionFlags ? 128 : 0;
        }
    }
}

bool LangModule::EstimateLineMetrics(LineContext& context, int resolve, bool measure) const {
    CharNode* line = context.line;
    const bool slant = context.slant;
    if (line == nullptr || line->firstChild == nullptr) return false;
    if (measure) {
        uint16_t w = 0, h = 0;
        MeasureGlyphSizes(line, &w, &h);
        context.metrics.typicalWidth = static_cast<int16_t>(w);
        context.metrics.typicalHeight = static_cast<int16_t>(h);
        if (!FindReferenceLines(*this, line, &context.metrics, h)) return false;
        context.metrics.smallLetterTop = SmallLetterTop(*this, line);
        AssignPositionClasses(*this, line, context.metrics, w, h, slant);
    }
    if (resolve == 1)
        for (CharNode* c = line->firstChild; c; c = c->next) ResolvePositionConflict(*this, c, &context.metrics);
    return true;
}

}  // namespace engine::modules
