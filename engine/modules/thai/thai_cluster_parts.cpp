// A Thai cluster read by its parts. The classifier ranks a glyph against all
// 1,109 classes at once, and the classes of one consonant with different
// marks lie close together for it: a tone mark or an upper vowel is a small
// part of the normalised glyph. Printed marks mostly stand apart from their
// consonant, so the glyph is cut into its connected parts: the body (the
// largest part, or the consonant a heavier cluster of marks stands on, and
// what shares its rows) is read against the consonants,
// each band of parts above it (at most two: a vowel, then a tone mark) and
// the parts below it against the marks of the mark set (kMarkClassifierTables),
// and the best sequence of their first classes that is a class names the
// glyph's class. It leads the glyph's candidates when the whole glyph's
// distance to it stays close to the first candidate's (a consonant whose own
// stroke stands apart, as the tail of YO YING, is thereby kept whole).
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/glyph_profiles.h"
#include "modules/common/line_stage_support.h"
#include "modules/thai/thai_classes.h"
#include "modules/thai/thai_module.h"

namespace engine::thai {
namespace {

// The consonants marks stack on (the first codes of the sequence classes),
// and the classes of the mark set above and below a consonant.
struct PartClasses {
    std::vector<uint16_t> bodies, upper, lower;
    PartClasses() {
        std::array<bool, kOutputClassCount> first{};
        for (int c = kOutputClassCount; c < kClassCount; ++c) {
            int n = 0;
            first[ClassOfCode(ClassCodes(static_cast<uint16_t>(c), &n)[0])] = true;
        }
        for (uint16_t c = kFirstThaiClass; c < kOutputClassCount; ++c)
            if (first[c]) bodies.push_back(c);
        for (uint16_t m = 0; m < kMarkClassCount; ++m) (m < kFirstLowerMarkClass ? upper : lower).push_back(m);
    }
};

const PartClasses& ClassesOfParts() {
    static const PartClasses classes;
    return classes;
}

// One 8-connected part of a glyph (rows counted from the bottom).
struct Part {
    int left, right, bottom, top;
    int pixels = 0;
    int role = 0;  // 0 body, 1 above, 2 below
    int band = 0;  // bands above: 0 the lower, 1 the upper
};

constexpr int kMaxParts = 12;

// The index of the consonant's part: the part of most pixels (the first
// among equals), unless it lies wholly over another part at least half as
// wide, with half its pixels and three quarters of its rows: a bold vowel
// with a tone mark touching it outweighs a small consonant under it. Then
// the largest such part under it. A vowel below or a stroke standing apart
// under the consonant is much lower than the consonant.
size_t BodyPart(const std::vector<Part>& parts) {
    size_t largest = 0;
    for (size_t i = 0; i < parts.size(); ++i)
        if (parts[i].pixels > parts[largest].pixels) largest = i;
    const Part& over = parts[largest];
    size_t body = largest;
    for (size_t i = 0; i < parts.size(); ++i) {
        const Part& p = parts[i];
        if (i == largest || p.top >= over.bottom || 2 * p.pixels < over.pixels ||
            2 * (p.right - p.left + 1) < over.right - over.left + 1 ||
            4 * (p.top - p.bottom + 1) < 3 * (over.top - over.bottom + 1))
            continue;
        if (body == largest || p.pixels > parts[body].pixels) body = i;
    }
    return body;
}

// Fills the region of cell `start` of a w x h grid (cells counted row by
// row) over the cells `open(k)` allows, 8-connected with `diagonals`, else
// 4-connected: `take(k)` marks each cell as it is reached (so that `open`
// refuses it after), `visit(x, y)` is called once for each.
template <typename Open, typename Take, typename Visit>
void FillRegion(int w, int h, int start, bool diagonals, Open open, Take take, Visit visit) {
    std::vector<int> stack(1, start);
    take(start);
    while (!stack.empty()) {
        const int at = stack.back();
        stack.pop_back();
        const int x = at % w, y = at / w;
        visit(x, y);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if ((dx == 0 && dy == 0) || (!diagonals && dx != 0 && dy != 0)) continue;
                const int nx = x + dx, ny = y + dy;
                if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                const int k = ny * w + nx;
                if (open(k)) {
                    take(k);
                    stack.push_back(k);
                }
            }
    }
}

// Labels the glyph's parts; false when there are more than kMaxParts.
bool LabelParts(const modules::GlyphRecord& g, std::vector<uint8_t>& labels, std::vector<Part>& parts) {
    const int w = g.width, h = g.height;
    labels.assign(static_cast<size_t>(w) * h, 0);
    auto open = [&](int k) { return g.bitmap[k] == 0 && labels[static_cast<size_t>(k)] == 0; };
    for (int start = 0; start < w * h; ++start) {
        if (!open(start)) continue;
        if (static_cast<int>(parts.size()) == kMaxParts) return false;
        parts.push_back({start % w, start % w, start / w, start / w});
        Part& p = parts.back();
        const uint8_t label = static_cast<uint8_t>(parts.size());
        FillRegion(
            w, h, start, true, open, [&](int k) { labels[static_cast<size_t>(k)] = label; },
            [&](int x, int y) {
                ++p.pixels;
                p.left = std::min(p.left, x), p.right = std::max(p.right, x);
                p.bottom = std::min(p.bottom, y), p.top = std::max(p.top, y);
            });
    }
    return true;
}

// The glyph of the parts of one place (and band), cropped to their ink.
ThaiModule::PartImage CropParts(const modules::GlyphRecord& g, const std::vector<uint8_t>& labels,
                                const std::vector<Part>& parts, int role, int band) {
    ThaiModule::PartImage image;
    image.place = static_cast<uint8_t>(role);
    auto member = [&](const Part& p, int r) { return p.role == r && (r != 1 || p.band == band); };
    auto box = [&](int r, int* l, int* right, int* b, int* t) {
        *l = g.width, *right = -1, *b = g.height, *t = -1;
        for (const Part& p : parts)
            if (member(p, r))
                *l = std::min(*l, p.left), *right = std::max(*right, p.right), *b = std::min(*b, p.bottom),
                *t = std::max(*t, p.top);
    };
    int l, r, b, t;
    box(role, &l, &r, &b, &t);
    if (r < 0) return image;
    image.width = static_cast<uint16_t>(r - l + 1);
    image.height = static_cast<uint16_t>(t - b + 1);
    image.pixels.assign(static_cast<size_t>(image.width) * image.height, 255);
    for (int y = std::max(b, 0); y <= std::min(t, g.height - 1); ++y)
        for (int x = l; x <= r; ++x) {
            const uint8_t label = labels[static_cast<size_t>(y) * g.width + x];
            if (label != 0 && member(parts[label - 1u], role))
                image.pixels[static_cast<size_t>(y - b) * image.width + (x - l)] = 0;
        }
    return image;
}

// Gives the parts above bands: each its own (when `apart` and there are at
// most two), else parts whose rows overlap by more than half of the lower
// one's height share one. The number of bands.
int SetBands(std::vector<Part>& parts, bool apart) {
    std::vector<Part*> above;
    for (Part& p : parts)
        if (p.role == 1) above.push_back(&p);
    std::sort(above.begin(), above.end(), [](const Part* a, const Part* b) { return a->bottom < b->bottom; });
    if (apart && above.size() <= 2) {
        for (size_t i = 0; i < above.size(); ++i) above[i]->band = static_cast<int>(i);
        return static_cast<int>(above.size());
    }
    int bands = 0, bandTop = -1, bandBottom = 0;
    for (Part* p : above) {
        const bool overlaps = bands > 0 && 2 * (std::min(bandTop, p->top) - std::max(bandBottom, p->bottom) + 1) >
                                               std::min(bandTop - bandBottom + 1, p->top - p->bottom + 1);
        if (!overlaps) {
            ++bands;
            bandBottom = p->bottom, bandTop = p->top;
        } else {
            bandBottom = std::min(bandBottom, p->bottom), bandTop = std::max(bandTop, p->top);
        }
        p->band = bands - 1;
    }
    return bands;
}

// The first classes of one part image among `classes` of `set`.
struct Ranked {
    int n = 0;
    uint16_t cls[3] = {};
    uint32_t distance[3] = {};
};

bool RankImage(LineContext& context, const ThaiModule::PartImage& image, const std::vector<uint16_t>& classes,
               const modules::ClassifierTables& set, Ranked* out) {
    uint8_t norm[modules::kNormPixels];
    if (!modules::NormalizeGlyph64(image.width, image.height, image.pixels.data(), norm)) return false;
    uint8_t features[modules::kFeatureLength];
    modules::ComputeGlyphFeatures(norm, image.width, image.height, features);
    const int16_t found =
        modules::ClassifyClassSubset(*context.first, features, classes.data(), static_cast<int>(classes.size()), set);
    if (found <= 0) return false;
    out->n = std::min<int>(found, 3);
    for (int i = 0; i < out->n; ++i) {
        out->cls[i] = context.first->candidates[i].cls;
        out->distance[i] = context.first->candidates[i].distance;
    }
    return true;
}

// The mark class of a code (one of kMarkAlphabet).
uint16_t MarkClassOfCode(uint16_t code) {
    for (uint16_t m = 0; m < kMarkClassCount; ++m)
        if (kMarkAlphabet[m] == code) return m;
    return 0;
}

// Ink at column x of row y counted from the image's top.
bool InkFromTop(const ThaiModule::PartImage& image, int x, int y) {
    return image.pixels[static_cast<size_t>(image.height - 1 - y) * image.width + static_cast<size_t>(x)] == 0;
}

// The ink runs of one row (counted from the top) and the column the last
// one ends at.
int RowRuns(const ThaiModule::PartImage& image, int y, int* lastEnd) {
    int runs = 0;
    *lastEnd = -1;
    for (int x = 0; x < image.width; ++x)
        if (InkFromTop(image, x, y)) {
            if (x == 0 || !InkFromTop(image, x - 1, y)) ++runs;
            *lastEnd = x;
        }
    return runs;
}

// Whether row y (counted from the top) holds one ink run, and its columns.
bool SingleRowRun(const ThaiModule::PartImage& image, int y, int* left, int* right) {
    if (RowRuns(image, y, right) != 1) return false;
    *left = *right;
    while (*left > 0 && InkFromTop(image, *left - 1, y)) --*left;
    return true;
}

}  // namespace

namespace {

// One peak of an image's top edge: columns first..last whose top ink row
// (counted from the top) `row` lies above the columns on either side.
struct TopPeak {
    int first, last, row;
};

// The peaks of the top edge, left to right: runs of columns of one top,
// higher than the columns on either side (an empty column counts as the
// lowest).
std::vector<TopPeak> TopEdgePeaks(const ThaiModule::PartImage& image) {
    const int w = image.width, h = image.height;
    std::vector<int> top(static_cast<size_t>(w), h);
    for (int x = 0; x < w; ++x)
        for (int y = 0; y < h; ++y)
            if (InkFromTop(image, x, y)) {
                top[static_cast<size_t>(x)] = y;
                break;
            }
    std::vector<TopPeak> peaks;
    for (int x = 0; x < w;) {
        int end = x;
        while (end + 1 < w && top[static_cast<size_t>(end + 1)] == top[static_cast<size_t>(x)]) ++end;
        const int row = top[static_cast<size_t>(x)];
        if (row < h && (x == 0 || top[static_cast<size_t>(x - 1)] > row) &&
            (end == w - 1 || top[static_cast<size_t>(end + 1)] > row))
            peaks.push_back({x, end, row});
        x = end + 1;
    }
    return peaks;
}

// The holes of an image (paper not reached from its border through paper,
// 4-connected): each hole's top and bottom rows (from the top) and its
// columns.
using Hole = modules::PaperHole;

std::vector<Hole> FindHoles(const ThaiModule::PartImage& image) {
    const int w = image.width, h = image.height;
    std::vector<uint8_t> ink(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ink[static_cast<size_t>(y) * w + x] = InkFromTop(image, x, y) ? 1 : 0;
    return modules::FindPaperHoles(ink.data(), w, h);
}

// Whether a piece of ink (8-connected) of an image lies wholly in the upper
// half of its rows beside other ink: a speck of a tone mark left on the
// vowel under it by a cut through the mark's feet. SARA UEE's tips rise
// from the arc's rows even where a tip stands apart from it.
bool SpeckOnTop(const ThaiModule::PartImage& image) {
    const int w = image.width, h = image.height;
    std::vector<uint8_t> seen(static_cast<size_t>(w) * h, 0);
    auto ink = [&](int k) { return image.pixels[static_cast<size_t>(k)] == 0; };
    int pieces = 0;
    bool high = false;
    for (int k = 0; k < w * h; ++k) {
        if (seen[static_cast<size_t>(k)] != 0 || !ink(k)) continue;
        ++pieces;
        int lowest = h;  // rows counted from the bottom, as stored
        FillRegion(
            w, h, k, true, [&](int i) { return seen[static_cast<size_t>(i)] == 0 && ink(i); },
            [&](int i) { seen[static_cast<size_t>(i)] = 1; }, [&](int, int y) { lowest = std::min(lowest, y); });
        high = high || 2 * lowest >= h;
    }
    return pieces > 1 && high;
}

}  // namespace

namespace {

// Whether the ink over a hole is no thicker than the ink under it, summed
// over the hole's columns: a loop's top is one stroke resting on the arc,
// while the bowl of a bold arc lies under the tips' filled block and over
// the arc's thin foot.
bool LoopTopIsThin(const ThaiModule::PartImage& image, const Hole& hole) {
    int over = 0, under = 0;
    for (int x = hole.left; x <= hole.right; ++x) {
        int first = -1, last = -1;
        for (int y = hole.top; y <= hole.bottom; ++y)
            if (!InkFromTop(image, x, y)) {
                if (first < 0) first = y;
                last = y;
            }
        if (first < 0) continue;
        for (int y = first - 1; y >= 0 && InkFromTop(image, x, y); --y) ++over;
        for (int y = last + 1; y < image.height && InkFromTop(image, x, y); ++y) ++under;
    }
    return over <= under;
}

}  // namespace

uint16_t ThaiModule::ReadUpperVowelShape(const PartImage& image, bool* thinLoopTop, bool cutAtRight) {
    if (thinLoopTop != nullptr) *thinLoopTop = false;
    const int w = image.width, h = image.height;
    // A piece taller than wide is no vowel of one arc alone (a tone mark
    // touching it, say).
    if (w < 5 || h < 1 || h > w || image.pixels.size() < static_cast<size_t>(w) * h) return 0;
    // A flat piece (no taller than a quarter of its width) whose every row
    // is one run over most of the width has no room for a stroke or a loop:
    // the arc alone.
    if (4 * h <= w) {
        bool flat = true;
        for (int y = 0; y < h && flat; ++y) {
            int lastEnd = -1, ink = 0;
            for (int x = 0; x < w; ++x) ink += InkFromTop(image, x, y);
            flat = RowRuns(image, y, &lastEnd) == 1 && 4 * ink >= 3 * w;
        }
        if (flat) return 0x0E34;
    }
    const std::vector<TopPeak> peaks = TopEdgePeaks(image);
    if (peaks.empty()) return 0;
    // The arc of SARA I rises to one top and comes down to its right end;
    // SARA II, UE and UEE carry their stroke, loop or two stroke tips at
    // that end, rising above the columns left of it (or above the whole
    // arc). The last peak far from the right end is the arc's own top.
    const TopPeak& end = peaks.back();
    const int reach = std::max(1, w / 6);
    if (end.last < w - 1 - reach) return 0x0E34;
    // A hole under the peak's columns, starting in the upper half of the
    // rows, that reaches no further left than the peak or lies in the right
    // half (a round loop is wider than its top; the bowl under the arc
    // reaches into the left half): the loop of SARA UE.
    // A thin face at a small size may break the loop's outer side, the
    // vowel's last column, by one pixel: such a gap, ink right above and
    // under it, is closed first (not where that column is a cut).
    PartImage closed = image;
    for (int y = 1; y + 1 < h && !cutAtRight; ++y)
        if (!InkFromTop(image, w - 1, y) && InkFromTop(image, w - 1, y - 1) && InkFromTop(image, w - 1, y + 1))
            closed.pixels[static_cast<size_t>(h - 1 - y) * w + static_cast<size_t>(w - 1)] = 0;
    // A peak starting in the left half is the arc's own flat top, and the
    // hole under it the bowl between the arc and its base.
    for (const Hole& hole : FindHoles(closed))
        if (2 * end.first >= w && 2 * hole.top < h && hole.left <= end.last + 1 && hole.right >= end.first - 1 &&
            (hole.left >= end.first - 1 || 2 * hole.left >= w)) {
            if (thinLoopTop != nullptr) *thinLoopTop = LoopTopIsThin(closed, hole);
            return 0x0E36;
        }
    // A stroke is narrow; a wider top at the end is a loop drawn shut or two
    // strokes run together: not plain.
    const int stroke = std::max(2, w / 4);
    if (end.last - end.first + 1 > stroke) return 0;
    // Another narrow peak close to its left, right of the arc's first third:
    // the first stroke of SARA UEE.
    if (peaks.size() >= 2) {
        const TopPeak& before = peaks[peaks.size() - 2];
        if (before.last - before.first + 1 <= stroke && 3 * before.first >= w && end.first - before.last - 1 <= stroke)
            return 0x0E37;
    }
    return 0x0E35;
}

uint16_t ThaiModule::UpperVowelOfShape(uint16_t first, uint16_t shape, bool thinLoopTop) {
    // A bold face's bowl under the arc is a hole too, under the filled
    // block of SARA UEE's tips: a hole overturns a first reading of SARA
    // UEE only under a top no thicker than the ink under it (a loop resting
    // on the arc). A tone mark's foot closing the gap between the tips
    // leaves such a thin top too, and is taken for the loop.
    if (shape == 0x0E36 && first == 0x0E37 && !thinLoopTop) return 0;
    return shape;
}

bool ThaiModule::IsUprightBar(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 1 || h < 4 || h <= w || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    int least = w, most = 0, prevLeft = -1, prevRight = -1;
    for (int y = 0; y < h; ++y) {
        int left = 0, lastEnd = -1;
        if (!SingleRowRun(image, y, &left, &lastEnd)) return false;
        const int run = lastEnd - left + 1;
        least = std::min(least, run), most = std::max(most, run);
        // The bar runs straight: each row's run starts and ends within a
        // pixel of the row above's.
        if (prevLeft >= 0 && (std::abs(left - prevLeft) > 1 || std::abs(lastEnd - prevRight) > 1)) return false;
        prevLeft = left, prevRight = lastEnd;
    }
    return most - least <= 1;
}

bool ThaiModule::IsCrossedBar(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 3 || h < 4 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    std::vector<int> left(static_cast<size_t>(h)), right(static_cast<size_t>(h));
    int bar = w, widest = 0;
    for (int y = 0; y < h; ++y) {
        int& l = left[static_cast<size_t>(y)];
        int& r = right[static_cast<size_t>(y)];
        if (!SingleRowRun(image, y, &l, &r)) return false;
        bar = std::min(bar, r - l + 1), widest = std::max(widest, r - l + 1);
    }
    // The arm: the rows at least two pixels wider than the bar, one band
    // of rows, no more than half of them, neither the top row nor the
    // bottom one (a head or a foot is no arm).
    if (widest < bar + 2) return false;
    int first = -1, last = -1;
    for (int y = 0; y < h; ++y)
        if (right[static_cast<size_t>(y)] - left[static_cast<size_t>(y)] + 1 >= bar + 2) {
            if (first < 0) first = y;
            last = y;
        }
    if (first < 1 || last > h - 2 || 2 * (last - first + 1) > h) return false;
    int armLeft = w, armRight = -1;
    for (int y = first; y <= last; ++y) {
        if (right[static_cast<size_t>(y)] - left[static_cast<size_t>(y)] + 1 < bar + 2) return false;
        armLeft = std::min(armLeft, left[static_cast<size_t>(y)]);
        armRight = std::max(armRight, right[static_cast<size_t>(y)]);
    }
    // The bar's rows over and under the arm lie within it, the arm reaching
    // past them on either side.
    for (int y = 0; y < h; ++y) {
        if (y >= first && y <= last) continue;
        if (left[static_cast<size_t>(y)] <= armLeft || right[static_cast<size_t>(y)] >= armRight) return false;
    }
    return true;
}

namespace {

// Puts mark class `mark` first in the ranking of a part, with the first
// one's distance (the shape, not the distance, decided).
void PutMarkFirst(Ranked* ranked, uint16_t mark) {
    int at = 0;
    while (at < ranked->n && ranked->cls[at] != mark) ++at;
    if (at == 0) return;
    if (at == ranked->n) {
        // Not ranked: it takes the last place (a new one while there is room).
        if (ranked->n < 3) ++ranked->n;
        at = ranked->n - 1;
    }
    const uint32_t firstDistance = ranked->distance[0];
    for (int i = at; i > 0; --i) ranked->cls[i] = ranked->cls[i - 1], ranked->distance[i] = ranked->distance[i - 1];
    ranked->cls[0] = mark;
    ranked->distance[0] = firstDistance;
}

// The class the part images name: the body's and each mark's first
// classes, the sequence of least summed distance that is a class; -1 none.
int16_t ClassOfImages(LineContext& context, const std::vector<ThaiModule::PartImage>& images,
                      uint32_t* partSum = nullptr) {
    const PartClasses& classes = ClassesOfParts();
    Ranked ranked[3];
    const int markCount = static_cast<int>(images.size()) - 1;
    for (size_t i = 0; i < images.size(); ++i) {
        const bool body = images[i].place == 0;
        if (!RankImage(context, images[i],
                       body                   ? classes.bodies
                       : images[i].place == 1 ? classes.upper
                                              : classes.lower,
                       body ? kClassifierSets[0] : kMarkClassifierTables, &ranked[i]))
            return -1;
        // SARA I, II, UE and UEE: what stands at the arc's right end
        // decides where it is plain to see.
        if (images[i].place != 1) continue;
        const uint16_t code = kMarkAlphabet[ranked[i].cls[0]];
        if (code >= 0x0E34 && code <= 0x0E37) {
            bool thin = false;
            const uint16_t shape = ThaiModule::ReadUpperVowelShape(images[i], &thin);
            const uint16_t put = ThaiModule::UpperVowelOfShape(code, shape, thin);
            if (put != 0) PutMarkFirst(&ranked[i], MarkClassOfCode(put));
        }
        // A tone mark drawn as an upright bar is MAI EK, however the mark
        // set ranks it: it reads a bold bar as MAI THO or as a filled
        // NIKHAHIT, which stands over no other mark.
        const bool overMark = i > 0 && images[i - 1].place == 1;
        if (((code >= 0x0E49 && code <= 0x0E4B) || (code == 0x0E4D && overMark)) && ThaiModule::IsUprightBar(images[i]))
            PutMarkFirst(&ranked[i], MarkClassOfCode(0x0E48));
    }
    int16_t best = -1;
    uint32_t bestSum = UINT32_MAX;
    const int n1 = markCount > 0 ? std::min(ranked[1].n, 2) : 1, n2 = markCount > 1 ? std::min(ranked[2].n, 2) : 1;
    for (int i = 0; i < ranked[0].n; ++i)
        for (int j = 0; j < n1; ++j)
            for (int k = 0; k < n2; ++k) {
                uint16_t codes[3] = {kClassAlphabet[ranked[0].cls[i]], 0, 0};
                uint32_t sum = ranked[0].distance[i];
                for (int m = 1; m <= markCount; ++m) {
                    const int pick = m == 1 ? j : k;
                    codes[m] = kMarkAlphabet[ranked[m].cls[pick]];
                    sum += ranked[m].distance[pick];
                }
                const int16_t cls = ClassOfSequence(codes, markCount + 1);
                if (cls >= 0 && sum < bestSum) best = cls, bestSum = sum;
            }
    if (partSum != nullptr) *partSum = bestSum;
    return best;
}

}  // namespace

bool ThaiModule::CutClusterParts(const modules::GlyphRecord& glyph, bool doubtfulAsMarks,
                                 std::vector<PartImage>* images, bool* doubtful, bool marksAsOne) {
    images->clear();
    if (doubtful != nullptr) *doubtful = false;
    if (glyph.bitmap == nullptr || glyph.width < 2 || glyph.height < 4) return false;
    std::vector<uint8_t> labels;
    std::vector<Part> parts;
    if (!LabelParts(glyph, labels, parts) || parts.size() < 2) return false;
    // The body: the consonant's part (BodyPart). What lies under its bottom
    // is below it; what starts at its top (within an eighth of its height)
    // or higher is above it; a part that starts in the upper two fifths of
    // its rows may be a mark (over a consonant with a tall stroke) or a
    // stroke of the consonant standing apart: it is taken as the caller
    // says.
    const size_t body = BodyPart(parts);
    const Part main = parts[body];
    const int height = main.top - main.bottom + 1;
    bool below = false;
    for (size_t i = 0; i < parts.size(); ++i) {
        Part& p = parts[i];
        if (i == body) continue;
        if (p.top < main.bottom) {
            p.role = 2;
        } else if (8 * (p.bottom - main.top) >= -height) {
            p.role = 1;
        } else if (5 * (p.bottom - main.bottom) >= 3 * height) {
            if (doubtful != nullptr) *doubtful = true;
            p.role = doubtfulAsMarks ? 1 : 0;
        }
        below = below || p.role == 2;
    }
    // Each part above is a mark of its own (a tone mark stands apart from the
    // vowel under it even where their rows overlap); more than two share
    // bands by their rows.
    int bands = SetBands(parts, true);
    if (bands + below > 2) bands = SetBands(parts, false);
    if (marksAsOne && bands > 1) {
        for (Part& p : parts)
            if (p.role == 1) p.band = 0;
        bands = 1;
    }
    if (bands + below > 2 || bands + below == 0) return false;
    images->push_back(CropParts(glyph, labels, parts, 0, 0));
    if (below) images->push_back(CropParts(glyph, labels, parts, 2, 0));
    for (int band = 0; band < bands; ++band) images->push_back(CropParts(glyph, labels, parts, 1, band));
    for (const PartImage& image : *images)
        if (image.width == 0) return false;
    return true;
}

bool ThaiModule::SplitTallMark(std::vector<PartImage>* images, int choice) {
    // Only a body with one mark above it; the mark over half the body's
    // height is taller than any one mark: a tone mark touching the vowel
    // under it.
    if (images->size() != 2 || (*images)[1].place != 1) return false;
    const PartImage mark = (*images)[1];
    const int w = mark.width, h = mark.height;
    if (w < 2 || 2 * h <= (*images)[0].height || mark.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The cuts: the rows in the middle of the mark (rows from the bottom),
    // by their ink, the nearer the middle first among equals.
    std::vector<std::pair<int, int>> rows;  // (ink, row)
    for (int y = (3 * h) / 10; y <= (7 * h) / 10; ++y) {
        int ink = 0;
        for (int x = 0; x < w; ++x) ink += mark.pixels[static_cast<size_t>(y) * w + x] == 0;
        rows.emplace_back(ink, y);
    }
    std::stable_sort(rows.begin(), rows.end(), [h](const std::pair<int, int>& a, const std::pair<int, int>& b) {
        return a.first != b.first ? a.first < b.first : std::abs(2 * a.second - h) < std::abs(2 * b.second - h);
    });
    if (choice < 0 || choice >= static_cast<int>(rows.size())) return false;
    int cut = rows[static_cast<size_t>(choice)].second;
    if (cut <= 0 || cut >= h - 1) return false;
    // A cut through the tone mark's own stroke leaves its foot on the vowel:
    // a row of one run lying within a run of the row above it and standing
    // on SARA UEE's right tip, the left tip beside it. Such a foot closes
    // the gap between the tips into a hole, read as SARA UE's loop; it goes
    // with the tone mark.
    auto runsOf = [&](int y) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < w; ++x)
            if (mark.pixels[static_cast<size_t>(y) * w + x] == 0) {
                if (x == 0 || mark.pixels[static_cast<size_t>(y) * w + x - 1] != 0)
                    runs.emplace_back(x, x);
                else
                    runs.back().second = x;
            }
        return runs;
    };
    // The foot is followed down while it runs on as one run within the row
    // above (the tone mark's stroke); the row under its lowest row must
    // hold the tips.
    for (int probe = cut; probe > 1; --probe) {
        const std::vector<std::pair<int, int>> at = runsOf(probe), over = runsOf(probe + 1), under = runsOf(probe - 1);
        if (at.size() != 1) break;
        const auto [left, right] = at[0];
        bool within = false;
        for (const auto& run : over) within = within || (run.first <= left && right <= run.second);
        if (!within) break;
        if (under.size() == 1 && under[0].first >= left && under[0].second <= right) continue;
        // The tip it stands on is no wider than the foot and a pixel (a
        // loop's top is wider), and the other tip lies left of the foot, no
        // wider than the first.
        int onto = 0, tip = 0;
        for (const auto& run : under)
            if (run.second >= left && run.first <= right) ++onto, tip = run.second - run.first + 1;
        bool beside = false, plain = onto == 1 && tip <= right - left + 2;
        for (const auto& run : under) {
            if (run.second >= left && run.first <= right) continue;
            beside = beside || run.second < left;
            plain = plain && run.second < left && run.second - run.first + 1 <= tip;
        }
        if (beside && plain) cut = probe - 1;
        break;
    }
    // The rows up to the cut row are the vowel, those above it the tone
    // mark, each cropped to its ink.
    auto piece = [&](int from, int to) {
        PartImage p;
        p.place = 1;
        int l = w, r = -1, b = to, t = from - 1;
        for (int y = from; y < to; ++y)
            for (int x = 0; x < w; ++x)
                if (mark.pixels[static_cast<size_t>(y) * w + x] == 0)
                    l = std::min(l, x), r = std::max(r, x), b = std::min(b, y), t = std::max(t, y);
        if (r < 0) return p;
        p.width = static_cast<uint16_t>(r - l + 1);
        p.height = static_cast<uint16_t>(t - b + 1);
        p.pixels.assign(static_cast<size_t>(p.width) * p.height, 255);
        for (int y = b; y <= t; ++y)
            for (int x = l; x <= r; ++x)
                p.pixels[static_cast<size_t>(y - b) * p.width + (x - l)] = mark.pixels[static_cast<size_t>(y) * w + x];
        return p;
    };
    PartImage lower = piece(0, cut + 1), upper = piece(cut + 1, h);
    if (lower.width == 0 || upper.width == 0) return false;
    (*images)[1] = std::move(lower);
    images->push_back(std::move(upper));
    return true;
}

int16_t ThaiModule::ComposeClusterClass(LineContext& context, const modules::GlyphRecord& glyph,
                                        const uint8_t* features, uint32_t* distance) {
    if (context.first == nullptr) return -1;
    // Both readings of a doubtful part, and of a tall mark read whole and
    // cut in two; the one whose class lies nearer the whole glyph wins.
    int16_t best = -1, last = -1;
    uint32_t bestDistance = UINT32_MAX;
    std::vector<PartImage> images;
    bool doubtful = false;
    auto consider = [&](int16_t cls) {
        // The obsolete consonants' bodies are read as their modern
        // look-alikes, as the whole glyph's candidates are.
        cls = ModernConsonantClass(cls);
        if (cls < 0 || cls == last) return;
        last = cls;
        const uint16_t only = static_cast<uint16_t>(cls);
        if (modules::ClassifyClassSubset(*context.first, features, &only, 1, kClassifierSets[0]) != 1) return;
        const uint32_t d = context.first->candidates[0].distance;
        if (d < bestDistance) best = cls, bestDistance = d;
    };
    for (int asMarks = 0; asMarks < 2; ++asMarks) {
        if (asMarks == 1 && !doubtful) break;
        if (!CutClusterParts(glyph, asMarks == 1, &images, &doubtful)) continue;
        consider(ClassOfImages(context, images));
        // A tall mark cut at each of its thinnest middle rows: the cut whose
        // pieces lie nearest the marks they are read as, the cuts that leave
        // no speck of the tone mark on the vowel first. A cut through the
        // tone mark's feet where they touch the vowel leaves such specks on
        // its top, which may still lie nearer a vowel of another shape.
        int16_t cutClass = -1;
        uint32_t least = UINT32_MAX;
        bool leastClean = false;
        auto tryCuts = [&](const std::vector<PartImage>& whole) {
            for (int choice = 0; choice < kTallMarkCuts; ++choice) {
                images = whole;
                if (!SplitTallMark(&images, choice)) break;
                uint32_t sum = UINT32_MAX;
                const int16_t cls = ClassOfImages(context, images, &sum);
                if (cls < 0) continue;
                const bool clean = !SpeckOnTop(images[1]);
                if (clean == leastClean ? sum < least : clean) least = sum, cutClass = cls, leastClean = clean;
            }
        };
        const std::vector<PartImage> whole = images;
        tryCuts(whole);
        // Two marks above sharing rows: a tone mark broken in two, one piece
        // joined to the vowel under it. Both are read as one tall mark, cut
        // alike.
        std::vector<PartImage> joined;
        if (whole.size() == 3 && whole[1].place == 1 && whole[2].place == 1 &&
            CutClusterParts(glyph, asMarks == 1, &joined, nullptr, true) && joined.size() == 2 &&
            joined[1].height < whole[1].height + whole[2].height)
            tryCuts(joined);
        consider(cutClass);
    }
    if (best >= 0 && distance != nullptr) *distance = bestDistance;
    return best;
}

int ThaiModule::CountHeadPeaks(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 4 || h < 6 || image.pixels.size() < static_cast<size_t>(w) * h) return 0;
    // The top edge's peaks in the top third of the rows.
    int peaks = 0;
    for (const TopPeak& peak : TopEdgePeaks(image)) peaks += 3 * peak.row < h;
    return peaks;
}

int ThaiModule::CountTailPeaks(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 12 || image.pixels.size() < static_cast<size_t>(w) * h) return -1;
    // The stem on the right: the last run of the middle row.
    int stem = w - 1;
    while (stem >= 0 && !InkFromTop(image, stem, h / 2)) --stem;
    while (stem > 0 && InkFromTop(image, stem - 1, h / 2)) --stem;
    if (2 * stem < w) return -1;
    // The tail: the ink left of the stem in the lower half, in pieces that
    // do not reach up to the middle row (the body's left stroke does, down
    // to its foot), however near the tail's tip comes to that foot.
    const int y0 = h / 2, rows = h - y0;
    std::vector<uint8_t> piece(static_cast<size_t>(stem) * rows, 0);
    std::vector<int> top(static_cast<size_t>(stem), -1);
    bool any = false;
    for (int start = 0; start < stem * rows; ++start) {
        if (piece[static_cast<size_t>(start)] != 0 || !InkFromTop(image, start % stem, y0 + start / stem)) continue;
        std::vector<int> cells;
        bool high = false;
        FillRegion(
            stem, rows, start, true,
            [&](int k) { return piece[static_cast<size_t>(k)] == 0 && InkFromTop(image, k % stem, y0 + k / stem); },
            [&](int k) { piece[static_cast<size_t>(k)] = 1; },
            [&](int x, int y) {
                cells.push_back(y * stem + x);
                high = high || y == 0;
            });
        if (high) continue;
        any = true;
        // The top edge, column by column, in rows above the tail's bottom.
        for (const int k : cells) {
            const int x = k % stem, up = h - 1 - (y0 + k / stem);
            top[static_cast<size_t>(x)] = std::max(top[static_cast<size_t>(x)], up);
        }
    }
    if (!any) return -1;
    // The peaks of that profile: plateaus higher than the columns on either
    // side (-1 for a column without ink).
    int peaks = 0;
    for (int x = 0; x < stem;) {
        int end = x;
        while (end + 1 < stem && top[static_cast<size_t>(end + 1)] == top[static_cast<size_t>(x)]) ++end;
        const int level = top[static_cast<size_t>(x)];
        const bool leftLower = x == 0 || top[static_cast<size_t>(x - 1)] < level;
        const bool rightLower = end + 1 == stem || top[static_cast<size_t>(end + 1)] < level;
        peaks += level >= 0 && leftLower && rightLower;
        x = end + 1;
    }
    return peaks;
}

bool ThaiModule::HasMiddleBar(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 4 || h < 12 || image.pixels.size() < static_cast<size_t>(w) * h) return true;
    // The stroke down the left side, row by row: where the first run of ink
    // ends (one past its last column) when it starts in the left half, and
    // the runs of the left half.
    std::vector<int> reach(static_cast<size_t>(h), 0), runs(static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        int x = 0;
        while (x < w && !InkFromTop(image, x, y)) ++x;
        if (2 * x >= w) continue;
        int end = x;
        while (end + 1 < w && InkFromTop(image, end + 1, y)) ++end;
        reach[static_cast<size_t>(y)] = end + 1;
        for (int k = x; 2 * k < w; ++k)
            if (InkFromTop(image, k, y) && (k == 0 || !InkFromTop(image, k - 1, y))) ++runs[static_cast<size_t>(y)];
    }
    // A stroke that comes down the left edge, turns right along a bar and
    // runs on down from the bar's far end (a face drawing the bar as the
    // stroke's hook): a middle row of one run from the left edge that
    // covers the plain stroke in the row above it, at the left edge (not a
    // loop's two sides), and the one at most three rows under it, which
    // starts right of the upper one's end (two pixels in at least).
    auto first = [&](int y) {
        int x = 0;
        while (x < w && !InkFromTop(image, x, y)) ++x;
        return x;
    };
    for (int y = (3 * h) / 10; y <= (3 * h) / 4; ++y) {
        const int far = reach[static_cast<size_t>(y)];
        if (far == 0 || runs[static_cast<size_t>(y)] != 1 || first(y) != 0) continue;
        const size_t above = static_cast<size_t>(y - 1);
        if (y == 0 || reach[above] == 0 || runs[above] != 1 || first(y - 1) != 0) continue;
        const int upper = reach[above];
        for (int d = y + 1; d < std::min(h, y + 4); ++d) {
            const int start = first(d), end = reach[static_cast<size_t>(d)];
            if (end > 0 && runs[static_cast<size_t>(d)] == 1 && start >= std::max(2, upper) && end <= far) return true;
        }
    }
    // The bar: a row in the middle reaching two pixels further right than a
    // row of the plain stroke (one run in the left half) at most three rows
    // above it and than one at most three rows below it, whether the stroke
    // widens there or bends out to the right and back (a serif face's small
    // bar). The bottom of a head loop has the loop's two sides above it
    // instead.
    for (int y = (3 * h) / 10; y <= (3 * h) / 4; ++y) {
        const int far = reach[static_cast<size_t>(y)];
        if (far == 0) continue;
        bool up = false, down = false;
        for (int a = std::max(0, y - 3); a < y; ++a)
            up = up || (reach[static_cast<size_t>(a)] > 0 && runs[static_cast<size_t>(a)] == 1 &&
                        reach[static_cast<size_t>(a)] + 2 <= far);
        for (int d = y + 1; d < std::min(h, y + 4); ++d)
            down = down || (reach[static_cast<size_t>(d)] > 0 && reach[static_cast<size_t>(d)] + 2 <= far);
        if (up && down) return true;
    }
    return false;
}

bool ThaiModule::HasLeftStrokeSteppingIn(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    auto first = [&](int y) {
        int x = 0;
        while (x < w && !InkFromTop(image, x, y)) ++x;
        return x;
    };
    // KHO KHAI's head loop on the left of its stroke reaches out as far
    // (down to the middle in a face with a large loop): a closed hole in
    // the left half is a head, not a curl.
    for (const Hole& hole : FindHoles(image))
        if (2 * hole.left < w) return false;
    int upper = w;
    for (int y = (3 * h) / 10; 2 * y <= h; ++y) upper = std::min(upper, first(y));
    const int step = std::max(2, w / 5);
    const int from = (3 * h) / 5, to = h - std::max(2, h / 6);
    if (upper >= w || from >= to) return false;
    for (int y = from; y < to; ++y) {
        const int x = first(y);
        if (x < upper + step || 2 * x >= w) return false;
    }
    return true;
}

namespace {

// The ink run of row y (from the top) that overlaps columns [left, right],
// the leftmost such; false when none does.
bool RunOverlapping(const ThaiModule::PartImage& image, int y, int left, int right, int* runLeft, int* runRight) {
    for (int x = 0; x < image.width; ++x) {
        if (!InkFromTop(image, x, y) || (x > 0 && InkFromTop(image, x - 1, y))) continue;
        int end = x;
        while (end + 1 < image.width && InkFromTop(image, end + 1, y)) ++end;
        if (end >= left && x <= right) {
            *runLeft = x, *runRight = end;
            return true;
        }
    }
    return false;
}

// The first ink column of row y (from the top); the width when none.
int FirstInk(const ThaiModule::PartImage& image, int y) {
    int x = 0;
    while (x < image.width && !InkFromTop(image, x, y)) ++x;
    return x;
}

}  // namespace

bool ThaiModule::HasHeadLeftOfStem(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The stroke leaving the bottom on the left: the first run of the row
    // near the bottom, followed up run by run to the middle of the rows.
    const int start = (17 * h) / 20;
    int left = FirstInk(image, start);
    if (left >= w) return false;
    int right = left;
    while (right + 1 < w && InkFromTop(image, right + 1, start)) ++right;
    const int step = std::max(2, w / 7);
    std::vector<int> lefts{left}, rights{right};
    for (int y = start - 1; y >= (7 * h) / 20; --y) {
        int l = 0, r = 0;
        if (!RunOverlapping(image, y, left, right, &l, &r)) break;
        lefts.push_back(l);
        rights.push_back(r);
        // A run reaching out far to both sides is the top of a round side;
        // a step to the left within two rows is a head (a loop or a hook)
        // hanging out to the left of the stroke. The run widens there (the
        // head joins the stroke's side, or the stroke turns flat into a
        // hook), where a round side rising from a bowl's bottom moves left
        // as a whole and steepens, its runs no wider.
        if (l < left && r > right + step) return false;
        const size_t n = lefts.size(), from = n - (n >= 3 ? 3 : 2);
        int narrowest = w;
        for (size_t k = from; k + 1 < n; ++k) narrowest = std::min(narrowest, rights[k] - lefts[k]);
        if (lefts[from] - l >= step && r - l > narrowest) return true;
        left = l, right = r;
    }
    return false;
}

bool ThaiModule::HasInnerStrokeEndingFree(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The first run of the row near the bottom, starting in the right two
    // thirds (O ANG's left side starts at the body's left edge), followed
    // up run by run (a pixel's slack either side for a slanted stroke).
    const int start = (17 * h) / 20;
    int left = FirstInk(image, start);
    if (3 * left < w || left >= w) return false;
    int right = left;
    while (right + 1 < w && InkFromTop(image, right + 1, start)) ++right;
    for (int y = start - 1; y >= (7 * h) / 20; --y) {
        int l = 0, r = 0;
        if (!RunOverlapping(image, y, left - 1, right + 1, &l, &r)) return true;
        left = l, right = r;
    }
    return false;
}

bool ThaiModule::HasLowerLeftClear(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 4 || h < 8 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The leftmost ink of the lower quarter of the rows: O ANG's left side
    // runs down there near the body's left edge (its bowl's bottom curving
    // in below it), CHO CHAN's stroke rises from the bottom well right of
    // its head.
    int leftmost = w;
    for (int y = (3 * h) / 4; y < h; ++y) leftmost = std::min(leftmost, FirstInk(image, y));
    return leftmost < w && 10 * leftmost >= 3 * w;
}

bool ThaiModule::HasLeftEdgeNotch(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The left edge of the upper half moving right by a step below a row
    // further left (the start of the stroke bent back in), where a round
    // side only moves left going down.
    const int step = std::max(1, w / 14);
    int leftmost = w;
    for (int y = h / 10; y <= h / 2; ++y) {
        const int x = FirstInk(image, y);
        if (x >= w) continue;
        if (x - leftmost >= step) return true;
        leftmost = std::min(leftmost, x);
    }
    return false;
}

bool ThaiModule::HasWideTopRight(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The width of the last run of a row.
    auto lastRun = [&](int y) {
        int x = w - 1;
        while (x >= 0 && !InkFromTop(image, x, y)) --x;
        int start = x;
        while (start > 0 && InkFromTop(image, start - 1, y)) --start;
        return x < 0 ? 0 : x - start + 1;
    };
    // The stroke at the right in the middle rows, its narrowest run there,
    // against the widest of the top rows: a hook or a loop turned to the
    // left at the stroke's top, where a plain stem ends as wide as it runs.
    int stem = w;
    for (int y = (2 * h) / 5; y <= (3 * h) / 5; ++y) {
        const int run = lastRun(y);
        if (run > 0) stem = std::min(stem, run);
    }
    int top = 0;
    for (int y = 0; y < std::max(2, h / 6); ++y) top = std::max(top, lastRun(y));
    return stem < w && 2 * top >= 3 * stem + 2;
}

bool ThaiModule::HasTopRightFlag(const PartImage& image, bool slight) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The right edge of the upper half, row by row: where it lies furthest
    // left below the top row, and how far right one of the top rows above
    // that reaches.
    std::vector<int> edge(static_cast<size_t>(h / 2 + 1), -1);
    for (int y = 0; y <= h / 2; ++y) {
        int x = w - 1;
        while (x >= 0 && !InkFromTop(image, x, y)) --x;
        edge[static_cast<size_t>(y)] = x;
    }
    int inner = 1;
    for (int y = 1; y <= h / 2; ++y)
        if (edge[static_cast<size_t>(y)] >= 0 && edge[static_cast<size_t>(y)] < edge[static_cast<size_t>(inner)])
            inner = y;
    // The flag's tip is the body's top (its first two rows): ink reaching
    // out lower down is a scratch or a neighbour's.
    int reach = -1;
    for (int y = 0; y < std::min(inner, 2); ++y) reach = std::max(reach, edge[static_cast<size_t>(y)]);
    const int far = slight ? 1 : std::max(2, w / 8);
    return edge[static_cast<size_t>(inner)] >= 0 && reach - edge[static_cast<size_t>(inner)] >= far;
}

bool ThaiModule::HasFlagInTopRow(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The top row and its last run.
    int y = 0, end = -1, runs = 0;
    while (y < h && (runs = RowRuns(image, y, &end)) == 0) ++y;
    if (runs == 0) return false;
    int start = end;
    while (start > 0 && InkFromTop(image, start - 1, y)) --start;
    // Apart from the head in the right half, alone in the right third, or
    // reaching the right edge from the right half.
    return (runs >= 2 && 2 * start >= w) || (runs == 1 && 3 * start >= 2 * w) || (end >= w - 2 && 2 * start >= w);
}

bool ThaiModule::HasStrokeBesideLoop(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The ink runs of row y that start left of column `limit`.
    auto runsOf = [&](int y, int limit) {
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < limit; ++x) {
            if (!InkFromTop(image, x, y) || (x > 0 && InkFromTop(image, x - 1, y))) continue;
            int end = x;
            while (end + 1 < w && InkFromTop(image, end + 1, y)) ++end;
            runs.emplace_back(x, end);
        }
        return runs;
    };
    // The head loop: a hole whose middle lies in the left three fifths,
    // under the top fifth of the rows (the arch's inside is open below).
    for (const Hole& hole : FindHoles(image)) {
        if (5 * hole.top < h || 5 * (hole.left + hole.right) >= 6 * w) continue;
        // The loop's underside: the rows under the hole with a run across
        // all its columns. In the first row past it, DO DEK shows its left
        // stroke and, apart from it, the stroke leaving the loop downwards
        // from under the hole; KHO KHWAI's loop sits on its left stroke (one
        // run) or its stroke leaves the loop from its left side.
        const int limit = std::min(w, hole.right + 2);
        int y = hole.bottom + 1;
        for (; y < h; ++y) {
            bool across = false;
            for (const auto& [a, b] : runsOf(y, limit)) across = across || (a <= hole.left && b >= hole.right);
            if (!across) break;
        }
        if (y >= h) return false;
        const std::vector<std::pair<int, int>> runs = runsOf(y, limit);
        if (runs.size() != 2 || runs[0].second >= hole.left || runs[1].first < hole.left - 1 ||
            runs[1].first > hole.right)
            return false;
        // That stroke followed down joins the left one (DO DEK's tail); a
        // rounded loop's bottom ends on its own instead.
        std::pair<int, int> stroke = runs[0], tail = runs[1];
        for (++y; y < h; ++y) {
            const std::vector<std::pair<int, int>> next = runsOf(y, w);
            size_t k = 0;
            while (k < next.size() && (next[k].first > tail.second + 1 || next[k].second < tail.first - 1)) ++k;
            if (k == next.size()) return false;
            if (next[k].first <= stroke.second + 1) return true;
            if (k == 0) return false;
            stroke = next[0], tail = next[k];
        }
        return false;
    }
    return false;
}

bool ThaiModule::HasStemRisingToTop(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The stem: the last run of each row of the third quarter (clear of a
    // mark standing on the stem), its columns over all of them.
    int left = w, right = -1, widest = 0;
    for (int y = h / 2; y <= (3 * h) / 4; ++y) {
        int x = w - 1;
        while (x >= 0 && !InkFromTop(image, x, y)) --x;
        if (x < 0) return false;
        int start = x;
        while (start > 0 && InkFromTop(image, start - 1, y)) --start;
        left = std::min(left, start), right = std::max(right, x), widest = std::max(widest, x - start + 1);
    }
    if (3 * widest > w || left < 2) return false;
    auto topOf = [&](int x) {
        int y = 0;
        while (y < h && !InkFromTop(image, x, y)) ++y;
        return y;
    };
    int head = h;
    for (int x = 0; x + 1 < left; ++x) head = std::min(head, topOf(x));
    const int stem = topOf(right);
    if (head >= h / 2 || stem > head) return false;
    // The head is an arch joining the stem: one of its top three rows runs
    // from the body's left third into the stem (a loop or hook standing
    // beside the stem is no head).
    bool arch = false;
    for (int y = head; y <= head + 2 && !arch; ++y)
        for (int x = w / 3; x < left && InkFromTop(image, x, y); ++x) arch = arch || x == left - 1;
    if (!arch) return false;
    // Above the head, the stem alone.
    for (int y = stem; y < head; ++y) {
        int first = 0, lastEnd = -1;
        if (!SingleRowRun(image, y, &first, &lastEnd) || lastEnd < right - 1 || lastEnd - first + 1 > widest + 1)
            return false;
    }
    return true;
}

bool ThaiModule::HasTickRightOfHead(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    const std::vector<TopPeak> peaks = TopEdgePeaks(image);
    if (peaks.empty()) return false;
    const TopPeak* high = &peaks[0];
    int highs = 0;
    for (const TopPeak& peak : peaks)
        if (peak.row < high->row) high = &peak;
    for (const TopPeak& peak : peaks) highs += peak.row == high->row;
    if (highs != 1 || 5 * high->first < 3 * w || high->last - high->first + 1 > std::max(2, w / 4)) return false;
    // The head's top: the highest ink left of the middle.
    int head = h;
    for (int x = 0; 2 * x < w; ++x)
        for (int y = 0; y < head; ++y)
            if (InkFromTop(image, x, y)) {
                head = y;
                break;
            }
    return head > high->row && head - high->row <= 2;
}

bool ThaiModule::HasStemsJoinedByFlatFoot(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The middle row's runs: the last two are the middle stem and the
    // right one, with paper between them.
    std::vector<std::pair<int, int>> runs;
    for (int x = 0; x < w; ++x) {
        if (!InkFromTop(image, x, h / 2) || (x > 0 && InkFromTop(image, x - 1, h / 2))) continue;
        int end = x;
        while (end + 1 < w && InkFromTop(image, end + 1, h / 2)) ++end;
        runs.emplace_back(x, end);
    }
    if (runs.size() < 3) return false;
    const auto [middleLeft, middleRight] = runs[runs.size() - 2];
    const int rightLeft = runs.back().first;
    // The foot: a row of the bottom quarter inked from the middle stem's
    // right column across to the right stem's left one.
    bool foot = false;
    for (int y = h - 1; y >= h - std::max(2, h / 4) && !foot; --y) {
        bool across = true;
        for (int x = middleRight; x <= rightLeft && across; ++x) across = InkFromTop(image, x, y);
        foot = across;
    }
    if (!foot) return false;
    // No loop at the middle stroke's foot: a hole of the lower half
    // reaching past the middle of the gap between the left stroke and the
    // middle stem (the left stroke's own foot loop lies left of it).
    const int gap = runs.front().second + middleLeft;
    for (const Hole& hole : FindHoles(image))
        if (2 * hole.bottom >= h && 2 * hole.right >= gap) return false;
    return true;
}

bool ThaiModule::HasFootNotchOpenBelow(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    for (int y = h - 1; y >= h - std::max(3, h / 5); --y) {
        // The row's last two runs (the right stem and the stroke left of
        // it), both starting in the right half.
        int last = w - 1;
        while (last >= 0 && !InkFromTop(image, last, y)) --last;
        int lastStart = last;
        while (lastStart > 0 && InkFromTop(image, lastStart - 1, y)) --lastStart;
        int before = lastStart - 1;
        while (before >= 0 && !InkFromTop(image, before, y)) --before;
        int beforeStart = before;
        while (beforeStart > 0 && InkFromTop(image, beforeStart - 1, y)) --beforeStart;
        if (before < 0 || 2 * beforeStart < w) continue;
        // A column of the gap between them with paper from the row down to
        // the bottom.
        for (int x = before + 1; x < lastStart; ++x) {
            bool open = true;
            for (int below = y + 1; below < h && open; ++below) open = !InkFromTop(image, x, below);
            if (open) return true;
        }
    }
    return false;
}

bool ThaiModule::HasLoopAtTopRight(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 8 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    for (const Hole& hole : FindHoles(image))
        if (2 * hole.left >= w && 2 * hole.bottom < h) return true;
    return false;
}

bool ThaiModule::HasHookedHeadOverLeftLoop(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The bar under the hook: a row of the upper third whose first run
    // starts at the left edge (a pixel's slack) and reaches a third of the
    // width, with paper over it under the hook in one of its columns at
    // least (the top row of a plain arch has none; a head loop of CHO
    // CHAN's starts further in or lower).
    int bar = -1;
    for (int y = 1; 3 * y < h && bar < 0; ++y) {
        int left = 0;
        while (left < w && !InkFromTop(image, left, y)) ++left;
        if (left > 1) continue;
        int right = left;
        while (right + 1 < w && InkFromTop(image, right + 1, y)) ++right;
        if (3 * right < w) continue;
        for (int x = left; x <= right && bar < 0; ++x) {
            int above = y - 1;
            while (above >= 0 && !InkFromTop(image, x, above)) --above;
            if (above >= 0 && above < y - 1) bar = y;
        }
    }
    if (bar < 0) return false;
    // The loop: a hole under the bar, reaching into the lower half, that
    // starts left of the middle and is under a third of the rows tall
    // (THO THONG's counter runs from the bar down to its base), with the
    // loop's right side and the stem standing apart right of it in one of
    // its rows (RO RUA's loop hangs on the stem's foot).
    for (const Hole& hole : FindHoles(image)) {
        if (hole.top <= bar || 2 * hole.bottom < h || 2 * hole.left >= w || 3 * (hole.bottom - hole.top + 1) >= h)
            continue;
        for (int y = hole.top; y <= hole.bottom; ++y) {
            int runs = 0;
            for (int x = hole.right + 1; x < w; ++x) runs += InkFromTop(image, x, y) && !InkFromTop(image, x - 1, y);
            if (runs >= 2) return true;
        }
    }
    return false;
}

ThaiModule::PartImage ThaiModule::CutMarkAtNeck(const PartImage& image, int* neckRows) {
    *neckRows = 0;
    PartImage body;
    const int w = image.width, h = image.height;
    if (w < 6 || h < 12 || image.pixels.size() < static_cast<size_t>(w) * h) return body;
    // The stroke's width: the median run of the lower half's rows.
    std::vector<int> runs;
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!InkFromTop(image, x, y) || (x > 0 && InkFromTop(image, x - 1, y))) continue;
            int end = x;
            while (end + 1 < w && InkFromTop(image, end + 1, y)) ++end;
            runs.push_back(end - x + 1);
        }
    if (runs.empty()) return body;
    std::nth_element(runs.begin(), runs.begin() + static_cast<ptrdiff_t>(runs.size() / 2), runs.end());
    const int thin = std::max(2, runs[runs.size() / 2] + 1);
    // One run of row y no wider than a stroke: its columns.
    auto narrow = [&](int y, int* left, int* right) {
        return SingleRowRun(image, y, left, right) && *right - *left + 1 <= thin;
    };
    // The highest such row in the upper half with ink above it reaching
    // past it (the mark's foot is wider than the stroke it sits on), then
    // the rows under it that go on as one narrow run.
    for (int top = 1; top < h / 2; ++top) {
        int left = 0, right = 0;
        if (!narrow(top, &left, &right)) continue;
        int out = 0;
        for (int a = 0; a < top; ++a)
            for (int x = 0; x < w; ++x) out += InkFromTop(image, x, a) && (x < left - 1 || x > right + 1);
        if (out < std::max(3, w / 3)) continue;
        int bottom = top, l = left, r = right;
        for (int y = top + 1; y < h / 2; ++y) {
            int nl = 0, nr = 0;
            if (!narrow(y, &nl, &nr) || nr < l - 1 || nl > r + 1) break;
            bottom = y, l = nl, r = nr;
        }
        *neckRows = bottom - top + 1;
        // Rows top..h-1, cropped to their ink.
        int first = w, last = -1;
        for (int y = top; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (InkFromTop(image, x, y)) first = std::min(first, x), last = std::max(last, x);
        body.place = image.place;
        body.width = static_cast<uint16_t>(last - first + 1);
        body.height = static_cast<uint16_t>(h - top);
        body.pixels.assign(static_cast<size_t>(body.width) * body.height, 255);
        for (int y = top; y < h; ++y)
            for (int x = first; x <= last; ++x)
                if (InkFromTop(image, x, y)) body.pixels[static_cast<size_t>(h - 1 - y) * body.width + (x - first)] = 0;
        return body;
    }
    return body;
}

namespace {

// The row (from the bottom) where a mark above joins the largest part by a
// thin stroke: in the upper 9/20 of its rows, one run no wider than a fifth
// of the part (two pixels at least), with ink above it reaching past that
// run on either side. -1 when there is none.
int FindMarkNeck(const modules::GlyphRecord& glyph) {
    if (glyph.bitmap == nullptr || glyph.width < 4 || glyph.height < 10) return -1;
    std::vector<uint8_t> labels;
    std::vector<Part> parts;
    if (!LabelParts(glyph, labels, parts) || parts.empty()) return -1;
    const size_t body = BodyPart(parts);
    const Part& b = parts[body];
    const uint8_t label = static_cast<uint8_t>(body + 1);
    const int w = b.right - b.left + 1, h = b.top - b.bottom + 1;
    auto mine = [&](int x, int y) { return labels[static_cast<size_t>(y) * glyph.width + x] == label; };
    const int thin = std::max(2, w / 5);
    for (int y = b.top - 2; y >= b.top - (9 * h) / 20 && y > b.bottom; --y) {
        int runs = 0, left = -1, right = -1;
        for (int x = b.left; x <= b.right; ++x)
            if (mine(x, y)) {
                if (x == b.left || !mine(x - 1, y)) ++runs;
                right = x, left = left < 0 ? x : left;
            }
        if (runs != 1 || right - left + 1 > thin) continue;
        int out = 0;
        for (int a = y + 1; a <= b.top; ++a)
            for (int x = b.left; x <= b.right; ++x) out += mine(x, a) && (x < left - 1 || x > right + 1);
        if (out >= std::max(3, w / 3)) return y;
    }
    return -1;
}

// The consonant's part of a glyph (BodyPart), cropped to its ink (width 0
// when none); *apartBelow tells whether another part lies wholly under it
// (a vowel below standing apart), *apartAbove (when given) counts the
// parts wholly over it (marks above standing apart).
ThaiModule::PartImage BodyImage(const modules::GlyphRecord& glyph, bool* apartBelow, int* apartAbove = nullptr) {
    *apartBelow = false;
    if (apartAbove != nullptr) *apartAbove = 0;
    std::vector<uint8_t> labels;
    std::vector<Part> parts;
    if (!LabelParts(glyph, labels, parts) || parts.empty()) return {};
    for (Part& p : parts) p.role = 3;
    const size_t body = BodyPart(parts);
    parts[body].role = 0;
    for (const Part& p : parts) {
        *apartBelow = *apartBelow || p.top < parts[body].bottom;
        if (apartAbove != nullptr) *apartAbove += p.bottom > parts[body].top;
    }
    return CropParts(glyph, labels, parts, 0, 0);
}

// The glyph's largest part with row `row` (from the top) cleared, cropped
// to its ink.
ThaiModule::PartImage BodyWithRowCleared(const modules::GlyphRecord& glyph, int row) {
    bool unused = false;
    std::vector<uint8_t> cut(glyph.bitmap, glyph.bitmap + static_cast<size_t>(glyph.width) * glyph.height);
    std::fill_n(cut.begin() + static_cast<ptrdiff_t>(row) * glyph.width, glyph.width, uint8_t{255});
    return BodyImage({glyph.width, glyph.height, glyph.hint, cut.data()}, &unused);
}

// The glyph's largest part under the neck of a mark joined to it (the
// whole largest part when there is no neck), cropped to its ink.
ThaiModule::PartImage BodyUnderMarkNeck(const modules::GlyphRecord& glyph) {
    bool unused = false;
    const int neck = FindMarkNeck(glyph);
    return neck < 0 ? BodyImage(glyph, &unused) : BodyWithRowCleared(glyph, neck);
}

// The glyph's largest part from the top row of a mark's neck down: the row
// above the neck cleared, cropped to its ink. A tail whose tip is the neck
// keeps that tip. Width 0 when there is no neck or what lies under it is
// less than half the part's rows (a neck within a mark standing apart).
ThaiModule::PartImage BodyFromMarkNeck(const modules::GlyphRecord& glyph) {
    bool unused = false;
    const int neck = FindMarkNeck(glyph);
    if (neck < 0 || neck + 1 >= glyph.height) return {};
    ThaiModule::PartImage body = BodyWithRowCleared(glyph, neck + 1);
    if (2 * body.height < BodyImage(glyph, &unused).height) return {};
    return body;
}

// An upper vowel joined to the body by a thin neck at its right end (a
// flag or a stem touching the arc's end): the neck (FindMarkNeck) in the
// right half of the glyph, no more than a third of the body's rows over it,
// and the row over it holding a run half the body's width long, the arc's
// base. A consonant's own arch over a thin side (CHO CHAN's head over its
// right side, RO RUA's over its left) stands on its ends there.
bool VowelJoinedAtNeck(const modules::GlyphRecord& glyph) {
    const int neck = FindMarkNeck(glyph);
    if (neck < 0 || neck + 1 >= glyph.height) return false;
    bool unused = false;
    const ThaiModule::PartImage body = BodyImage(glyph, &unused);
    const ThaiModule::PartImage under = BodyWithRowCleared(glyph, neck);
    if (3 * (body.height - under.height - 1) > body.height) return false;
    const uint8_t* row = glyph.bitmap + static_cast<size_t>(neck) * glyph.width;
    int left = 0;
    while (left < glyph.width && row[left] != 0) ++left;
    if (2 * left < glyph.width) return false;
    const uint8_t* over = row + glyph.width;
    int longest = 0;
    for (int x = 0, run = 0; x < glyph.width; ++x) {
        run = over[x] == 0 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return 2 * longest >= body.width;
}

// The top edge's highest peak (the first of equals).
TopPeak HighestTopPeak(const std::vector<TopPeak>& peaks) {
    TopPeak high = peaks[0];
    for (const TopPeak& peak : peaks)
        if (peak.row < high.row) high = peak;
    return high;
}

// SO SUEA's tail rising at the head's right end: the top edge's highest
// peak starts in the right three tenths. `onHead`: the peak also stands
// straight on ink in the row under it (a tail's tip rising from the head,
// not a mark's foot touching its corner).
bool HighestPeakAtRightEnd(const ThaiModule::PartImage& image, bool onHead = false) {
    if (image.width == 0) return false;
    const std::vector<TopPeak> peaks = TopEdgePeaks(image);
    if (peaks.empty()) return false;
    const TopPeak high = HighestTopPeak(peaks);
    if (10 * high.first < 7 * image.width) return false;
    if (!onHead) return true;
    for (int x = high.first; x <= high.last; ++x)
        if (high.row + 1 < image.height && InkFromTop(image, x, high.row + 1)) return true;
    return false;
}

// A head drawn as one arch rising to the right (LO LING's in a hand-drawn
// face) peaks at its shoulder: the row under the top edge's highest peak
// runs on to the right of it, the stem under the head (the lower half's
// rightmost ink) stands further right still, and the arch's left flank
// falls away: three tenths in from the left its top lies under the peak by
// three rows and a sixth of the height at least. SO SUEA's tail rises from
// the head's end as a stroke of its own, stands over the stem or past it,
// or a row or two over a flat head.
bool HighestPeakIsArchShoulder(const ThaiModule::PartImage& image) {
    if (image.width == 0) return false;
    const std::vector<TopPeak> peaks = TopEdgePeaks(image);
    if (peaks.empty()) return false;
    const TopPeak high = HighestTopPeak(peaks);
    if (high.row + 1 >= image.height) return false;
    int stemRight = -1;
    for (int y = image.height / 2; y < image.height; ++y)
        for (int x = image.width - 1; x > stemRight; --x)
            if (InkFromTop(image, x, y)) stemRight = x;
    bool runsOn = false;
    for (int x = high.last + 1; x < image.width && !runsOn; ++x) runsOn = InkFromTop(image, x, high.row + 1);
    if (!runsOn || high.last >= stemRight) return false;
    const int flank = 3 * image.width / 10;
    int top = 0;
    while (top < image.height && !InkFromTop(image, flank, top)) ++top;
    return top - high.row >= std::max(3, image.height / 6);
}

// Whether TO TAO's notch lies closed over under a flat top (a bold face at
// a small size): the top row one run over most of the width, the row under
// it three runs, the outer ones under the top's ends and the middle one
// under its middle (the notch's point). DO DEK's loop reaching up under
// its top stands left of the middle.
bool HasNotchUnderFlatTop(const ThaiModule::PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 8 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    auto runs = [&](int y) {
        std::vector<std::pair<int, int>> out;
        for (int x = 0; x < w; ++x)
            if (InkFromTop(image, x, y)) {
                if (x == 0 || !InkFromTop(image, x - 1, y))
                    out.emplace_back(x, x);
                else
                    out.back().second = x;
            }
        return out;
    };
    int top = 0;
    while (top < h && runs(top).empty()) ++top;
    if (top + 1 >= h) return false;
    const auto over = runs(top), under = runs(top + 1);
    if (over.size() != 1 || under.size() != 3) return false;
    const auto [left, right] = over[0];
    if (5 * (right - left + 1) < 3 * w) return false;
    const int middle = under[1].first + under[1].second, centre = left + right;
    return std::abs(under[0].first - left) <= 1 && std::abs(under[2].second - right) <= 1 &&
           std::abs(middle - centre) <= 2;
}

// NO NU's right stem runs down past the foot of its bowl: the bottom row
// holds two runs, the bowl's foot and the stem's, the stem's at the right
// edge and the paper between them in the right half, open below and closed
// over within two rows (a notch, not two legs). BO BAIMAI's bowl joins its
// stem in one round or flat base.
bool HasFootNotchAtStem(const ThaiModule::PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 6 || h < 8) return false;
    int lastEnd = -1;
    if (RowRuns(image, h - 1, &lastEnd) != 2 || lastEnd < w - 1) return false;
    int gapRight = lastEnd;
    while (gapRight > 0 && InkFromTop(image, gapRight - 1, h - 1)) --gapRight;
    int gapLeft = gapRight - 1;
    while (gapLeft > 0 && !InkFromTop(image, gapLeft - 1, h - 1)) --gapLeft;
    if (2 * gapLeft < w) return false;
    for (int y = h - 2; y >= h - 3; --y) {
        bool closed = true;
        for (int x = gapLeft; x < gapRight && closed; ++x) closed = InkFromTop(image, x, y);
        if (closed) return true;
    }
    return false;
}

// A part wholly under the glyph's largest part and at least a quarter as
// wide as it (two pixels at least): a stroke standing apart under the body,
// where a speck left by a broken stroke is narrower.
bool WidePartBelow(const modules::GlyphRecord& glyph) {
    std::vector<uint8_t> labels;
    std::vector<Part> parts;
    if (!LabelParts(glyph, labels, parts) || parts.empty()) return false;
    const Part& body = parts[BodyPart(parts)];
    const int wide = std::max(2, (body.right - body.left + 1) / 4);
    for (const Part& p : parts)
        if (p.top < body.bottom && p.right - p.left + 1 >= wide) return true;
    return false;
}

// A part wholly over the glyph's largest part and at least half as wide as
// it: an upper vowel standing apart (a tone mark is narrower).
bool WidePartAbove(const modules::GlyphRecord& glyph) {
    std::vector<uint8_t> labels;
    std::vector<Part> parts;
    if (!LabelParts(glyph, labels, parts) || parts.empty()) return false;
    const Part& body = parts[BodyPart(parts)];
    for (const Part& p : parts)
        if (p.bottom > body.top && 2 * (p.right - p.left + 1) >= body.right - body.left + 1) return true;
    return false;
}

// Promotes candidate `at` to the front; with `at` negative, `cls` is not
// listed and takes the last slot (the next free one while there is room)
// with `distance` first.
void PromoteOrAdd(CandidateList* list, int at, uint16_t cls, uint16_t distance) {
    if (at < 0) {
        at = std::min<int>(list->count, modules::kCandidateSlots - 1);
        list->count = static_cast<uint16_t>(std::max<int>(list->count, at + 1));
        list->classes[at] = cls;
        list->distances[at] = distance;
    }
    modules::PromoteInCandidateList(list, at);
}

// Puts the class of `consonant` with the marks of the first candidate first
// (a new last slot with the first one's distance when it is not listed).
void PutConsonantFirst(CandidateList* list, uint16_t consonant) {
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 1 || codes[0] == consonant) return;
    uint16_t other[3] = {consonant, 0, 0};
    for (int i = 1; i < n && i < 3; ++i) other[i] = codes[i];
    const int16_t cls = ClassOfSequence(other, n);
    if (cls < 0) return;
    int at = -1;
    for (int i = 0; i < list->count; ++i)
        if (list->classes[i] == static_cast<uint16_t>(cls)) at = i;
    PromoteOrAdd(list, at, static_cast<uint16_t>(cls), list->distances[0]);
}

// Puts the class of `sequence` (`n` codes) first where the classifier lists
// it after the first candidate; with `orAdd`, in a new last slot when it is
// not listed.
void PromoteSequence(CandidateList* list, const uint16_t* sequence, int n, bool orAdd) {
    const int16_t cls = ClassOfSequence(sequence, n);
    if (cls < 0) return;
    int at = -1;
    for (int i = 1; i < list->count && at < 0; ++i)
        if (list->classes[i] == static_cast<uint16_t>(cls)) at = i;
    if (at < 0 && !orAdd) return;
    PromoteOrAdd(list, at, static_cast<uint16_t>(cls), list->distances[0]);
}

}  // namespace

void ThaiModule::CheckConsonantHead(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 1 || glyph.bitmap == nullptr || glyph.width < 4 || glyph.height < 6) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 1) return;
    const uint16_t first = codes[0];
    const bool yoYak = first == 0x0E22;
    constexpr uint16_t kChoChan = 0x0E08, kNgoNgu = 0x0E07, kDoDek = 0x0E14, kToTao = 0x0E15, kThoThung = 0x0E16,
                       kBoBaimai = 0x0E1A, kOAng = 0x0E2D;
    constexpr uint16_t kKhoKhai = 0x0E02, kChoChang = 0x0E0A, kSoSo = 0x0E0B, kHoNokhuk = 0x0E2E, kKhoKhwai = 0x0E04,
                       kSoSala = 0x0E28;
    const bool others = first == kChoChan || first == kOAng || first == kThoThung || first == kBoBaimai ||
                        first == kDoDek || first == kToTao || first == kKhoKhai || first == kKhoKhwai;
    constexpr uint16_t kLoLing = 0x0E25, kSoSuea = 0x0E2A, kNoNen = 0x0E13, kYoYing = 0x0E0D, kChoChoe = 0x0E0C;
    const bool tailed = first == kLoLing || first == kSoSuea;
    auto ranked = [&](uint16_t consonant) {
        for (int i = 1; i < list->count; ++i) {
            int m = 0;
            const uint16_t* c = ClassCodes(list->classes[i], &m);
            if (c != nullptr && m >= 1 && c[0] == consonant) return true;
        }
        return false;
    };
    if (first == kChoChoe) {
        // YO YING's body without its stroke below (a vowel there takes its
        // place, or it is lost) runs its middle stem plain down into a flat
        // foot joining the right stem; CHO CHOE's middle stroke ends in a
        // loop.
        if (!ranked(kYoYing)) return;
        bool apartBelow = false;
        if (HasStemsJoinedByFlatFoot(BodyImage(glyph, &apartBelow))) PutConsonantFirst(list, kYoYing);
        return;
    }
    if (first == kNoNen) {
        // YO YING's body is much like NO NEN's, with a stroke standing
        // apart under it; a vowel below would stand there instead, and
        // YO YING drops the stroke for one. Then NO NEN's foot on the
        // right closes a loop, where YO YING's stem ends in its base line
        // (the vowel must stand apart, out of the body).
        if (!ranked(kYoYing)) return;
        bool vowelBelow = false;
        for (int i = 1; i < n; ++i) vowelBelow = vowelBelow || (codes[i] >= 0x0E38 && codes[i] <= 0x0E3A);
        if (!vowelBelow) {
            if (WidePartBelow(glyph)) PutConsonantFirst(list, kYoYing);
            return;
        }
        bool apartBelow = false;
        const PartImage body = BodyImage(glyph, &apartBelow);
        if (!apartBelow || body.width < 6 || body.height < 10) return;
        for (const Hole& hole : FindHoles(body))
            if (2 * hole.left >= body.width && 2 * hole.top >= body.height) return;
        // A face drawn without loops leaves NO NEN's foot open: its right
        // stem then ends apart from the stroke's foot beside it.
        if (HasFootNotchOpenBelow(body)) return;
        PutConsonantFirst(list, kYoYing);
        return;
    }
    constexpr uint16_t kRoRua = 0x0E23, kThoThan = 0x0E10, kThoThong = 0x0E18;
    if (first == kRoRua || first == kChoChan || first == kThoThong) {
        // THO THAN drops its tail for a vowel below: RO RUA's hooked head
        // over a loop on the left joined to the right stem.
        bool vowelBelow = false;
        for (int i = 1; i < n; ++i) vowelBelow = vowelBelow || (codes[i] >= 0x0E38 && codes[i] <= 0x0E3A);
        if (vowelBelow && ranked(kThoThan)) {
            // The vowel must stand apart, out of the body's holes.
            bool apartBelow = false;
            const PartImage body = BodyImage(glyph, &apartBelow);
            if (apartBelow && HasHookedHeadOverLeftLoop(body)) {
                PutConsonantFirst(list, kThoThan);
                return;
            }
        }
    }
    constexpr uint16_t kNoNu = 0x0E19, kLoChula = 0x0E2C;
    if ((first == 0x0E1E || first == 0x0E1F || first == kNoNu) && ranked(kLoChula)) {
        // LO CHULA's right stem carries a loop at its top, which PHO PHAN,
        // FO FAN and NO NU lack (NO NU's loop hangs at its foot); the marks
        // above must stand apart (a mark touching the stem's top may close
        // a hole there).
        int marks = 0, apart = 0;
        for (int i = 1; i < n; ++i) marks += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
        bool unusedBelow = false;
        const PartImage body = BodyImage(glyph, &unusedBelow, &apart);
        if (apart >= marks && HasLoopAtTopRight(body)) {
            PutConsonantFirst(list, kLoChula);
            return;
        }
    }
    // PO PLA, FO FA and FO FAN raise their stem over the head of BO BAIMAI
    // (NGO NGU), PHO PHUNG and PHO PHAN; a mark touching the stem's top
    // hides that rise from the whole glyph's shape. Cut at its neck, the
    // stem stands a stretch over the first ink left of it.
    constexpr uint16_t kPhoPhung = 0x0E1C, kPhoPhan = 0x0E1E, kPoPla = 0x0E1B, kFoFa = 0x0E1D, kFoFan = 0x0E1F;
    const uint16_t tall = first == kBoBaimai || first == kNgoNgu ? kPoPla
                          : first == kPhoPhung                   ? kFoFa
                          : first == kPhoPhan                    ? kFoFan
                                                                 : 0;
    if (tall != 0 && ranked(tall)) {
        bool unusedBelow = false;
        int apart = 0, marks = 0;
        const PartImage whole = BodyImage(glyph, &unusedBelow, &apart);
        for (int i = 1; i < n; ++i) marks += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
        int neckRows = 0;
        const PartImage cut = apart < marks && whole.width > 0 ? CutMarkAtNeck(whole, &neckRows) : PartImage{};
        if (cut.width > 0 && neckRows >= 2) {
            int left = 0;
            while (left < cut.width && !InkFromTop(cut, left, 0)) ++left;
            // The rows from the neck's top down to the first ink left of
            // it (none: no head beside the stem, nothing to tell).
            int rise = -1;
            for (int y = 0; y < cut.height && rise < 0; ++y)
                for (int x = 0; x + 1 < left && rise < 0; ++x)
                    if (InkFromTop(cut, x, y)) rise = y;
            if (rise >= std::max(2, (cut.height - rise) / 8)) {
                PutConsonantFirst(list, tall);
                return;
            }
        }
    }
    if (first == kHoNokhuk && ranked(kOAng)) {
        // HO NOKHUK's flag rises at the top right of its head, which O ANG
        // lacks; a body read HO NOKHUK with no flag at all, not even a
        // pixel's, is O ANG. Marks above must stand apart (one touching the
        // head would hide or fake a flag), and the body must be wide enough
        // to draw the flag apart from the head: narrower type merges it
        // into the head's top or leaves it a single pixel.
        bool unusedBelow = false;
        int apart = 0, marks = 0;
        const PartImage body = BodyImage(glyph, &unusedBelow, &apart);
        for (int i = 1; i < n; ++i) marks += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
        if (body.width >= kFlagSeenWidth && apart >= marks && !HasTopRightFlag(body, true) && !HasFlagInTopRow(body))
            PutConsonantFirst(list, kOAng);
        return;
    }
    constexpr uint16_t kWoWaen = 0x0E27;
    if (first == kWoWaen && ranked(kChoChan)) {
        // CHO CHAN drawn without its head loop is WO WAEN's arch with a
        // stroke rising from the foot into the bowl and ending free there.
        // WO WAEN's bowl is empty but for the loop on its foot, beside the
        // right side rising to the arch; that loop's left side, followed
        // up, may end free as well where the loop's top stands a pixel
        // from the side, so a hole in the lower half keeps WO WAEN. A vowel
        // below must stand apart (touching the foot it would be read as
        // such a stroke), and a body much taller than wide carries a mark
        // that touches it.
        bool apartBelow = false;
        const PartImage body = BodyImage(glyph, &apartBelow);
        bool below = false;
        for (int i = 1; i < n; ++i) below = below || (codes[i] >= 0x0E38 && codes[i] <= 0x0E3A);
        if (below && !apartBelow) return;
        if (body.width == 0 || 10 * body.height > 17 * body.width || !HasInnerStrokeEndingFree(body)) return;
        for (const Hole& hole : FindHoles(body))
            if (2 * hole.top >= body.height) return;
        PutConsonantFirst(list, kChoChan);
        return;
    }
    constexpr uint16_t kDoChada = 0x0E0E, kToPatak = 0x0E0F;
    if (!yoYak && !others && !tailed && first != 0x0E0A && first != 0x0E0B && first != kToPatak) return;
    bool apartBelow = false;
    int apartAbove = 0;
    PartImage image = BodyImage(glyph, &apartBelow, &apartAbove);
    if (image.width == 0) return;
    // Marks above, which may touch the top of the stem.
    int marksAbove = 0;
    for (int i = 1; i < n; ++i) marksAbove += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
    const bool above = marksAbove > 0;
    if (tailed) {
        // SO SUEA's head ends in a tail rising at its right end, LO LING's
        // is one arch: where the body's top edge is highest tells them
        // apart (a mark touching the head lies over its middle).
        if (first != kLoLing) return;
        // A mark touching the body sits on the tail's tip, a stroke no
        // wider than the body's rising at least two rows: the mark is cut
        // off there and the tail kept. A mark sitting on the head itself
        // leaves no such stroke, and is left on (LO LING's arch under it).
        if (apartAbove < marksAbove) {
            int neckRows = 0;
            PartImage cut = CutMarkAtNeck(image, &neckRows);
            if (cut.width > 0 && neckRows >= 2) image = std::move(cut);
        }
        // A tail's tip a row or two high may be the whole neck of an upper
        // vowel touching it: the body is then taken from the neck's top row
        // down, and the tip must stand on the head (a mark touching LO
        // LING's shoulder meets it at a corner). With the vowel standing
        // apart, what looks like a neck is the head's own side.
        // A mark touching the body leaves the top edge near its neck to
        // the joint, so the shoulder is judged with the marks apart only.
        if ((HighestPeakAtRightEnd(image) && !(apartAbove >= marksAbove && HighestPeakIsArchShoulder(image))) ||
            (apartAbove < marksAbove && !WidePartAbove(glyph) && HighestPeakAtRightEnd(BodyFromMarkNeck(glyph), true)))
            PutConsonantFirst(list, kSoSuea);
        return;
    }
    if (!others && above) {
        // The heads of YO YAK, CHO CHANG and SO SO are told by their top
        // edge and left stroke: a mark joined to the stem's top is cut off
        // at the stem (a loop of CHO CHAN's or O ANG's head hangs from such
        // a thin stroke too, so theirs are left whole).
        const int neck = FindMarkNeck(glyph);
        if (neck >= 0) {
            std::vector<uint8_t> cut(glyph.bitmap, glyph.bitmap + static_cast<size_t>(glyph.width) * glyph.height);
            std::fill_n(cut.begin() + static_cast<ptrdiff_t>(neck) * glyph.width, glyph.width, uint8_t{255});
            bool unused = false;
            image = BodyImage({glyph.width, glyph.height, glyph.hint, cut.data()}, &unused);
            if (image.width == 0) return;
        }
    }
    if (first == kToPatak) {
        // DO CHADA's tail under the body runs from its loop up to one tip
        // and down into the stem; TO PATAK's rises and falls again, a
        // second hump before the stem.
        if (ranked(kDoChada) && CountTailPeaks(image) == 1) PutConsonantFirst(list, kDoChada);
        return;
    }
    if (others) {
        // A face drawing HO NOKHUK's flag upright lets a mark above touch
        // it: its stem then runs straight up into the mark (a tone mark
        // standing on it) or into the mark's neck (the body cut there),
        // where O ANG's side curves into its head below the head's top.
        if (first == kOAng && apartAbove < marksAbove && ranked(kHoNokhuk) &&
            (HasStemRisingToTop(image) || HasStemRisingToTop(BodyUnderMarkNeck(glyph)))) {
            PutConsonantFirst(list, kHoNokhuk);
            return;
        }
        // A body much taller than wide carries a mark that touches it.
        if (10 * image.height > 17 * image.width) return;
        // CHO CHAN's stroke rises from the bottom into a head hanging out
        // to its left; O ANG's left side rises straight into its head.
        // A vowel below may touch the consonant's bottom, unless it stands
        // apart under the body.
        bool below = false;
        for (int i = 1; i < n; ++i) below = below || (codes[i] >= 0x0E38 && codes[i] <= 0x0E3A);
        below = below && !apartBelow;
        // HO NOKHUK and CHO CHANG (SO SO) draw a flag at the top right
        // that O ANG and KHO KHAI lack; a mark above touching the stem's
        // top would look like one, so the marks above must stand apart.
        // The consonant drawn so must be among the candidates (a blob of
        // touching glyphs may show such a flag too).
        const bool flag = apartAbove >= marksAbove && HasTopRightFlag(image);
        if (first == kOAng && flag && ranked(kHoNokhuk)) {
            PutConsonantFirst(list, kHoNokhuk);
            return;
        }
        if (first == kKhoKhai) {
            // A notched head (three peaks) is SO SO's or KHO KHUAT's, told
            // apart by the flag alone: there a pixel's flick is enough.
            const bool notched = CountHeadPeaks(image) >= 3;
            const uint16_t drawn = notched ? kSoSo : kChoChang;
            const bool slight = notched && apartAbove >= marksAbove && HasTopRightFlag(image, true);
            if ((flag || slight) && ranked(drawn)) PutConsonantFirst(list, drawn);
            return;
        }
        if (first == kKhoKhwai) {
            // SO SALA's stroke rises over its head right of the middle.
            if (apartAbove >= marksAbove && ranked(kSoSala) && HasTickRightOfHead(image)) {
                PutConsonantFirst(list, kSoSala);
                return;
            }
            // DO DEK's head loop hangs on a stroke of its own that runs
            // down apart from the left side before it joins it; KHO
            // KHWAI's loop sits on its left stroke.
            if (apartAbove >= marksAbove && ranked(kDoDek) && HasStrokeBesideLoop(image))
                PutConsonantFirst(list, kDoDek);
            return;
        }
        if ((first == kChoChan || first == kOAng) && !below) {
            // A face drawn without head loops ends CHO CHAN's inner stroke
            // free under the head, with no loop hanging from it; O ANG's
            // left side rises from the body's left edge into the head. At
            // small sizes CHO CHAN's loop sits a pixel or two from its
            // stroke and shows no step: the lower left, under the loop, is
            // still clear where O ANG's side runs down.
            const bool head = HasHeadLeftOfStem(image) ||
                              (first == kChoChan && (HasInnerStrokeEndingFree(image) || HasLowerLeftClear(image)));
            const uint16_t drawn = head ? kChoChan : kOAng;
            if (drawn != first) PutConsonantFirst(list, drawn);
        }
        // THO THUNG's stroke starts bent back in at the top left; DO DEK's
        // and TO TAO's left side is round (TO TAO's top notched).
        if (first == kThoThung && !HasLeftEdgeNotch(image))
            PutConsonantFirst(list, CountHeadPeaks(image) >= 2 ? kToTao : kDoDek);
        // NGO NGU's right stroke turns back to the left at its top; BO
        // BAIMAI's right stem ends plain.
        if (first == kBoBaimai && HasWideTopRight(image)) PutConsonantFirst(list, kNgoNgu);
        // NO NU's stem runs down past its bowl's foot, a notch open below
        // beside it (a vowel below touching the foot would hide it).
        else if (first == kBoBaimai && !below && HasFootNotchAtStem(image)) PutConsonantFirst(list, kNoNu);
        // TO TAO's top edge is notched (two peaks), or its notch closed
        // over by a flat top; DO DEK's is one round head.
        if (first == kDoDek || first == kToTao) {
            const uint16_t drawn = CountHeadPeaks(image) >= 2 || HasNotchUnderFlatTop(image) ? kToTao : kDoDek;
            if (drawn != first) PutConsonantFirst(list, drawn);
        }
        return;
    }
    if (yoYak) {
        // YO YAK's stroke down the left side carries a bar to the right in
        // the middle; KHO KHAI, CHO CHANG and SO SO draw it plain. Without
        // the bar the best ranked of those takes its place.
        if (HasMiddleBar(image) || HasLeftStrokeSteppingIn(image)) return;
        uint16_t plain = 0;
        for (int i = 1; i < list->count && plain == 0; ++i) {
            int m = 0;
            const uint16_t* c = ClassCodes(list->classes[i], &m);
            if (c != nullptr && m >= 1 && (c[0] == 0x0E02 || c[0] == 0x0E0A || c[0] == 0x0E0B)) plain = c[0];
        }
        if (plain == 0) return;
        PutConsonantFirst(list, plain);
        if (plain == 0x0E02) return;
    }
    // CHO CHANG and SO SO differ by the small stroke SO SO draws at the top
    // left of its head: the body's top edge then rises three times (that
    // stroke, the head, the stem at the right) where CHO CHANG's rises twice.
    const int peaks = CountHeadPeaks(image);
    if (peaks == 2) PutConsonantFirst(list, 0x0E0A);
    if (peaks == 3) PutConsonantFirst(list, 0x0E0B);
}

uint16_t ThaiModule::ReadArcMarkShape(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 5 || h < 3 || image.pixels.size() < static_cast<size_t>(w) * h) return 0;
    // A mark flatter than 2:5 has no room for a 2's arc, slope and base
    // (a bar with a stroke rising from one end, either mark).
    if (5 * h < 2 * w) return 0;
    // A mark with a loop is drawn as the classifier's prototypes are.
    if (!FindHoles(image).empty()) return 0;
    // The middle third of the columns: a stroke over their top (the top
    // arc of a 2) or their ink low, the top open (an arc rising to its
    // end).
    int covered = 0, open = 0;
    for (int x = w / 3; 3 * x < 2 * w; ++x) {
        int y = 0;
        while (y < h && !InkFromTop(image, x, y)) ++y;
        if (y == h) continue;
        covered += 3 * y < h;
        open += 2 * y >= h;
    }
    if (covered > open) return kMaiTho;
    if (open > covered) return kMaiHanAkat;
    return 0;
}

uint16_t ThaiModule::ReadLoopedArcMark(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 5 || h < 3 || image.pixels.size() < static_cast<size_t>(w) * h) return 0;
    // Loopless marks (a hook and a bar) are drawn alike for both.
    const std::vector<Hole> holes = FindHoles(image);
    if (holes.empty()) return 0;
    // MAI HAN-AKAT's arc runs on to the right from under its loop; MAI
    // THO's foot may end right under its loop: the bottom row's ink ends
    // by the first loop's right side.
    const Hole* loop = &holes[0];
    for (const Hole& hole : holes)
        if (hole.left < loop->left) loop = &hole;
    int bottomEnd = -1;
    for (int x = 0; x < w; ++x)
        if (InkFromTop(image, x, h - 1)) bottomEnd = x;
    if (bottomEnd >= 0 && bottomEnd <= loop->right + 1) return kMaiTho;
    // The first ink column of each row from the top (w for none).
    std::vector<int> left(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y) left[static_cast<size_t>(y)] = FirstInk(image, y);
    // The loop's leftmost row: the first of the leftmost ink in the upper
    // half.
    int loopRow = 0;
    for (int y = 1; 2 * y < h; ++y)
        if (left[static_cast<size_t>(y)] < left[static_cast<size_t>(loopRow)]) loopRow = y;
    const int loopLeft = left[static_cast<size_t>(loopRow)];
    if (loopLeft >= w) return 0;
    // Below it: the lowest left edge seen further down, row by row.
    std::vector<int> lowestBelow(static_cast<size_t>(h) + 1, w);
    for (int y = h - 1; y >= 0; --y)
        lowestBelow[static_cast<size_t>(y)] =
            std::min(lowestBelow[static_cast<size_t>(y) + 1], left[static_cast<size_t>(y)]);
    for (int y = loopRow + 1; y < h; ++y) {
        const int x = left[static_cast<size_t>(y)];
        if (x >= w) continue;
        // The foot further left than the loop, in the lower half.
        if (2 * y >= h && x < loopLeft) return kMaiTho;
        // The stroke right of the loop's edge with the foot back left of it
        // further down.
        if (x > loopLeft && lowestBelow[static_cast<size_t>(y) + 1] < x) return kMaiTho;
    }
    return kMaiHanAkat;
}

ThaiModule::PartImage ThaiModule::MarkAboveStem(const modules::GlyphRecord& glyph, int* stemAt) {
    PartImage mark;
    if (stemAt != nullptr) *stemAt = -1;
    const int w = glyph.width, h = glyph.height;
    if (glyph.bitmap == nullptr || w < 5 || h < 8) return mark;
    auto ink = [&](int x, int y) { return glyph.bitmap[static_cast<size_t>(h - 1 - y) * w + x] == 0; };
    int right = -1, start = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) {
                right = std::max(right, x);
                if (start < 0) start = y;
            }
    if (start < 0) return mark;
    const int stem = std::max(2, w / 4 + 1);
    for (int y = start + 2; y < h; ++y) {
        int runs = 0, first = -1, last = -1;
        for (int x = 0; x < w; ++x)
            if (ink(x, y)) {
                if (x == 0 || !ink(x - 1, y)) ++runs, first = x;
                last = x;
            }
        int until = -1;  // the columns of the mark end before it
        if (runs == 0) until = w;
        if (runs == 1 && last >= right - 1 && last - first + 1 <= stem) until = first;
        if (until < 0) continue;
        // Rows start..y-1, columns before `until`, cropped to their ink.
        int l = w, r = -1, t = h, b = -1;
        for (int a = start; a < y; ++a)
            for (int x = 0; x < until; ++x)
                if (ink(x, a)) l = std::min(l, x), r = std::max(r, x), t = std::min(t, a), b = std::max(b, a);
        if (r < 0 || r - l + 1 < 5 || b - t + 1 < 3 || 2 * (b - t + 1) >= h) return mark;
        if (stemAt != nullptr && runs == 1) *stemAt = until;
        mark.place = 1;
        mark.width = static_cast<uint16_t>(r - l + 1);
        mark.height = static_cast<uint16_t>(b - t + 1);
        mark.pixels.assign(static_cast<size_t>(mark.width) * mark.height, 255);
        for (int a = t; a <= b; ++a)
            for (int x = l; x <= r; ++x)
                if (ink(x, a)) mark.pixels[static_cast<size_t>(b - a) * mark.width + (x - l)] = 0;
        return mark;
    }
    return mark;
}

void ThaiModule::CheckArcMark(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 1 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n != 2 || (codes[1] != kMaiHanAkat && codes[1] != kMaiTho)) return;
    const uint16_t pair[2] = {codes[0], codes[1] == kMaiTho ? kMaiHanAkat : kMaiTho};
    const int16_t other = ClassOfSequence(pair, 2);
    if (other < 0) return;
    int at = -1;
    for (int i = 1; i < list->count && at < 0; ++i)
        if (list->classes[i] == static_cast<uint16_t>(other)) at = i;
    std::vector<PartImage> images;
    const bool cut = CutClusterParts(glyph, false, &images, nullptr);
    // A stroke of the consonant standing apart under it (YO YING's tail)
    // is taken for a mark below.
    const bool strokeBelow = cut && images.size() == 3 && images[1].place == 2 && images[2].place == 1;
    if (!cut || strokeBelow) {
        // The mark touches the consonant (or shares the glyph with more
        // than its body), whose shape then weighs little in the whole
        // glyph's distances: cut from the top rows, down to a stem or a
        // gap, the mark decides by its loop and foot however near the
        // reading.
        const PartImage mark = MarkAboveStem(glyph);
        if (mark.width == 0 || ReadLoopedArcMark(mark) != pair[1]) return;
        PromoteOrAdd(list, at, static_cast<uint16_t>(other), list->distances[0]);
        return;
    }
    // A near reading stands: the shape only settles one the classifier is
    // unsure of, and only when the other reading lies close behind.
    if (list->distances[0] <= kSureDistance) return;
    if (at < 0 || 10u * list->distances[at] > kArcMarkRatio * static_cast<uint32_t>(list->distances[0])) return;
    if (images.size() != 2 || images[1].place != 1) return;
    // A consonant with a loop is of a looped design, whose small marks may
    // have their loops filled.
    if (!FindHoles(images[0]).empty()) return;
    if (ReadArcMarkShape(images[1]) == pair[1]) modules::PromoteInCandidateList(list, at);
}

int ThaiModule::CountFootBumps(const PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 3 || h < 2 || image.pixels.size() < static_cast<size_t>(w) * h) return 0;
    // Each column's lowest ink (rows from the top; -1 for none), in runs of
    // equal depth.
    std::vector<std::pair<int, int>> runs;  // (depth, columns)
    for (int x = 0; x < w; ++x) {
        int depth = -1;
        for (int y = h - 1; y >= 0 && depth < 0; --y)
            if (InkFromTop(image, x, y)) depth = y;
        if (!runs.empty() && runs.back().first == depth)
            ++runs.back().second;
        else
            runs.emplace_back(depth, 1);
    }
    int bumps = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        const int depth = runs[i].first;
        if (depth < 0) continue;
        const bool left = i == 0 || runs[i - 1].first < depth;
        const bool right = i + 1 == runs.size() || runs[i + 1].first < depth;
        bumps += left && right;
    }
    return bumps;
}

namespace {

// MAI EK joined to the top of a stem rising at the body's right: from the
// top row down, rows of one narrow run (the bar) ending two columns or more
// left of the stem's right edge, then rows where that run reaches the
// stem's right edge (the bar's foot beside the stem's top), then the stem
// alone, starting right of the bar's left edge. A stem's own top, plain,
// slanted or with a serif, starts at the stem's left edge or spans it.
bool HasBarOnStemTop(const ThaiModule::PartImage& image) {
    const int w = image.width, h = image.height;
    if (w < 5 || h < 10 || image.pixels.size() < static_cast<size_t>(w) * h) return false;
    // The stem's right edge: the rightmost ink of the upper half (a vowel
    // below joined to the foot may reach further right).
    int right = -1;
    for (int y = 0; 2 * y < h; ++y)
        for (int x = right + 1; x < w; ++x)
            if (InkFromTop(image, x, y)) right = x;
    int y = 0, barLeft = w, barRight = -1, barRows = 0;
    for (; y < h; ++y) {
        int left = 0, last = -1;
        if (!SingleRowRun(image, y, &left, &last)) return false;
        if (last >= right - 1) break;
        // The bar runs straight down.
        if (barRows > 0 && (std::abs(left - barLeft) > 1 || std::abs(last - barRight) > 1)) return false;
        barLeft = barRows > 0 ? std::min(barLeft, left) : left;
        barRight = barRows > 0 ? std::max(barRight, last) : last;
        ++barRows;
    }
    if (barRows < 2) return false;
    int joinRows = 0;
    for (; y < h; ++y) {
        int left = 0, last = -1;
        if (!SingleRowRun(image, y, &left, &last) || left > barLeft + 1) break;
        if (last < right - 1) return false;
        ++joinRows;
    }
    if (joinRows < 1) return false;
    // The stem under it: the last run of each row, at the right edge.
    int stemRows = 0, stemLeft = 0, stemRight = 0;
    for (; y < h && stemRows < 3; ++y) {
        int last = -1;
        if (RowRuns(image, y, &last) < 1 || last < right - 1) break;
        int left = last;
        while (left > 0 && InkFromTop(image, left - 1, y)) --left;
        if (left <= barLeft) break;
        stemLeft = stemRows > 0 ? std::min(stemLeft, left) : left;
        stemRight = stemRows > 0 ? std::max(stemRight, last) : last;
        ++stemRows;
    }
    if (stemRows < 2) return false;
    const int stem = stemRight - stemLeft + 1, bar = barRight - barLeft + 1;
    // A stem, not the body; a bar no wider than it and a pixel, standing on
    // its top (touching or overlapping its left edge).
    return 3 * stem <= w && bar <= stem + 1 && barLeft < stemLeft && barRight >= stemLeft - 1;
}

}  // namespace

void ThaiModule::CheckToneOnStem(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 1 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 1) return;
    if (codes[0] != 0x0E1B && codes[0] != 0x0E1D && codes[0] != 0x0E1F && codes[0] != 0x0E2C) return;
    // Read with no mark above (alone or over a vowel below), the body may
    // still carry MAI EK joined to its stem, which the whole glyph's shape
    // hardly shows: a bar standing on the stem's top.
    if (n == 1 || (n == 2 && codes[1] >= 0x0E38 && codes[1] <= 0x0E3A)) {
        bool apartBelow = false;
        int apartAbove = 0;
        const PartImage body = BodyImage(glyph, &apartBelow, &apartAbove);
        if (apartAbove > 0 || !HasBarOnStemTop(body)) return;
        const uint16_t sequence[3] = {codes[0], n == 2 ? codes[1] : uint16_t{0x0E48}, 0x0E48};
        PromoteSequence(list, sequence, n + 1, true);
        return;
    }
    if (n < 2 || (codes[n - 1] != kMaiTho && codes[n - 1] != kMaiTri)) return;
    if (n == 3 && codes[1] != 0x0E38 && codes[1] != 0x0E39) return;
    // Only a mark joined to the consonant: no part stands above it.
    std::vector<PartImage> images;
    if (CutClusterParts(glyph, false, &images, nullptr))
        for (const PartImage& image : images)
            if (image.place == 1) return;
    const PartImage mark = MarkAboveStem(glyph);
    if (mark.width == 0) return;
    const int bumps = CountFootBumps(mark);
    const uint16_t drawn = bumps >= 2 ? kMaiTri : bumps == 1 ? kMaiTho : uint16_t{0};
    if (drawn == 0 || drawn == codes[n - 1]) return;
    uint16_t sequence[3] = {codes[0], codes[1], n > 2 ? codes[2] : uint16_t{0}};
    sequence[n - 1] = drawn;
    PromoteSequence(list, sequence, n, true);
}

void ThaiModule::CheckToneApart(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 1 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 2) return;
    const uint16_t tone = codes[n - 1];
    if (tone == kMaiTho || tone == kThanthakhat) {
        // MAI THO's loop is its head, over the stroke running down to its
        // foot; THANTHAKHAT's loop hangs under the stroke running off to
        // the right. The mark standing apart as the highest part, with one
        // hole: more of its rows over the hole than under it THANTHAKHAT,
        // fewer MAI THO, put first when ranked.
        std::vector<PartImage> images;
        uint16_t drawn = 0;
        if (CutClusterParts(glyph, false, &images, nullptr)) {
            int above = 0, apart = 0;
            for (int i = 1; i < n; ++i) above += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
            for (const PartImage& image : images) apart += image.place == 1;
            const std::vector<Hole> holes = apart >= 1 && apart <= above && images.back().place == 1
                                                ? FindHoles(images.back())
                                                : std::vector<Hole>{};
            if (holes.size() == 1) {
                const int over = holes[0].top, under = images.back().height - 1 - holes[0].bottom;
                drawn = over > under ? kThanthakhat : over < under ? kMaiTho : uint16_t{0};
            }
        }
        if (drawn != 0 && drawn != tone) {
            uint16_t sequence[3] = {codes[0], n > 2 ? codes[1] : uint16_t{0}, 0};
            sequence[n - 1] = drawn;
            const uint16_t before = list->classes[0];
            PromoteSequence(list, sequence, n, false);
            if (list->classes[0] != before) return;
        }
    }
    // MAI THO, MAI TRI or MAI CHATTAWA drawn as a bar is MAI EK; MAI EK or
    // MAI THO drawn as a bar crossed by a short arm is MAI CHATTAWA.
    const bool asBar = tone == kMaiTho || tone == kMaiTri || tone == kMaiChattawa;
    const bool asCross = tone == 0x0E48 || tone == kMaiTho;
    if (!asBar && !asCross) return;
    // The marks above in the reading (the tone mark and any vowel above):
    // no more parts stand above than that (a vowel may touch the consonant).
    int above = 0;
    for (int i = 1; i < n; ++i) above += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
    std::vector<PartImage> images;
    if (!CutClusterParts(glyph, false, &images, nullptr)) return;
    int apart = 0;
    for (const PartImage& image : images) apart += image.place == 1;
    // The tone mark is the highest part, the last one above.
    if (apart < 1 || apart > above || images.back().place != 1) return;
    const uint16_t drawn = asBar && IsUprightBar(images.back())     ? uint16_t{0x0E48}
                           : asCross && IsCrossedBar(images.back()) ? kMaiChattawa
                                                                    : uint16_t{0};
    if (drawn == 0) return;
    // The bar stands wholly above the rest of the glyph: its rows hold no
    // other ink (not a tip of SARA UEE standing apart beside a tone mark
    // joined to the other tip).
    const PartImage& bar = images.back();
    size_t barInk = 0, rowsInk = 0;
    for (uint8_t p : bar.pixels) barInk += p == 0;
    int top = glyph.height - 1;
    auto rowInk = [&](int y) {
        size_t ink = 0;
        for (int x = 0; x < glyph.width; ++x) ink += glyph.bitmap[static_cast<size_t>(y) * glyph.width + x] == 0;
        return ink;
    };
    while (top >= 0 && rowInk(top) == 0) --top;
    for (int y = top; y > top - bar.height && y >= 0; --y) rowsInk += rowInk(y);
    if (rowsInk != barInk) return;
    uint16_t sequence[3] = {codes[0], n > 2 ? codes[1] : uint16_t{0}, 0};
    sequence[n - 1] = drawn;
    PromoteSequence(list, sequence, n, true);
}

uint16_t ThaiModule::ReadRingBody(LineContext& context, const modules::GlyphRecord& glyph) {
    if (context.first == nullptr) return 0;
    std::vector<PartImage> images;
    if (!CutClusterParts(glyph, false, &images, nullptr) || images.size() != 2 || images[0].place != 0 ||
        images[1].place != 1)
        return 0;
    Ranked ranked;
    if (!RankImage(context, images[0], ClassesOfParts().bodies, kClassifierSets[0], &ranked) || ranked.n < 1) return 0;
    const int16_t cls = ModernConsonantClass(static_cast<int16_t>(ranked.cls[0]));
    return cls < 0 ? 0 : kClassAlphabet[static_cast<size_t>(cls)];
}

void ThaiModule::CheckClusterParts(LineContext& context, const modules::GlyphRecord& glyph, const uint8_t* features,
                                   CandidateList* list) {
    if (list->count < 1 || list->classes[0] < kFirstThaiClass) return;
    uint32_t d = 0;
    const int16_t composed = ComposeClusterClass(context, glyph, features, &d);
    if (composed < 0 || composed == list->classes[0]) return;
    // An upper vowel of the first reading that the parts do not name, with
    // fewer parts standing apart above than the reading's marks there: a
    // vowel joined to the body at a neck went with the body, whose reading
    // then says nothing of it.
    auto marksAbove = [](uint16_t cls, bool* vowel) {
        int n = 0, count = 0;
        const uint16_t* codes = ClassCodes(cls, &n);
        *vowel = n >= 2 && codes[1] >= 0x0E34 && codes[1] <= 0x0E37;
        for (int i = 1; i < n; ++i) count += codes[i] < 0x0E38 || codes[i] > 0x0E3A;
        return count;
    };
    bool readVowel = false, partsVowel = false;
    const int marks = marksAbove(list->classes[0], &readVowel);
    marksAbove(static_cast<uint16_t>(composed), &partsVowel);
    if (readVowel && !partsVowel) {
        bool unused = false;
        int apart = 0;
        BodyImage(glyph, &unused, &apart);
        if (apart < marks && VowelJoinedAtNeck(glyph)) return;
    }
    const uint16_t only = static_cast<uint16_t>(composed);
    if (10u * d > kClusterPartsRatio * static_cast<uint32_t>(list->distances[0])) return;
    int at = -1;
    for (int i = 0; i < list->count; ++i)
        if (list->classes[i] == only) at = i;
    PromoteOrAdd(list, at, only, static_cast<uint16_t>(std::min<uint32_t>(d, 0xFFFF)));
}

uint16_t ThaiModule::ReadVowelAtStem(const PartImage& body) {
    const int w = body.width, h = body.height;
    if (w < 5 || h < 8 || body.pixels.size() < static_cast<size_t>(w) * h) return 0;
    int start = -1, right = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (InkFromTop(body, x, y)) {
                right = std::max(right, x);
                if (start < 0) start = y;
            }
    if (start < 0) return 0;
    // The first row holding only the stem (one narrow run at the right
    // end), as MarkAboveStem finds it.
    const int narrow = std::max(2, w / 4 + 1);
    int stemRow = -1, stemLeft = -1, stemRight = -1;
    for (int y = start + 2; y < h && stemRow < 0; ++y) {
        int left = 0, last = -1;
        if (SingleRowRun(body, y, &left, &last) && last >= right - 1 && last - left + 1 <= narrow)
            stemRow = y, stemLeft = left, stemRight = last;
    }
    if (stemRow < 0) return 0;
    // The row found may still hold the stem's bend into the vowel: its
    // width and left edge are taken from the narrowest run of the stem's
    // rows under it, as many as the vowel's.
    for (int y = stemRow + 1; y < h && y < 2 * stemRow - start; ++y) {
        int left = 0, last = -1;
        if (!SingleRowRun(body, y, &left, &last) || last < right - 1) break;
        if (last - left < stemRight - stemLeft) stemLeft = left, stemRight = last;
    }
    // The rows above it with every column, the stem's included: a loop drawn
    // against the stem is closed by it, and a stroke beside the stem keeps
    // its own columns.
    const int rows = stemRow - start;
    if (rows < 3 || 2 * rows >= h || stemLeft < 5) return 0;
    PartImage top;
    top.place = 1;
    top.width = static_cast<uint16_t>(w);
    top.height = static_cast<uint16_t>(rows);
    top.pixels.assign(static_cast<size_t>(w) * rows, 255);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < w; ++x)
            if (InkFromTop(body, x, start + y)) top.pixels[static_cast<size_t>(rows - 1 - y) * w + x] = 0;
    // A hole starting in the upper half, in the right half of the vowel's
    // columns (the bowl under the arc reaches into the left half): SARA
    // UE's loop.
    for (const Hole& hole : FindHoles(top))
        if (2 * hole.top < rows && 2 * hole.left >= stemLeft) return 0x0E36;
    // The peaks of the top edge that start left of the stem: the stem's own
    // tip is no part of the vowel. SARA UEE's first tip stands in the right
    // half of the vowel's columns, where the arc's top does not.
    std::vector<TopPeak> peaks = TopEdgePeaks(top);
    while (!peaks.empty() && peaks.back().first >= stemLeft) peaks.pop_back();
    if (peaks.empty()) return 0;
    const TopPeak& end = peaks.back();
    // The arc's top far from the stem: SARA I.
    const int reach = std::max(1, stemLeft / 6);
    if (end.last < stemLeft - 1 - reach) return 0x0E34;
    // SARA II's stroke and SARA UEE's tips are drawn no wider than the stem
    // and rise over the arc's middle; a wider top is a loop drawn shut (SARA
    // UE filled in a bold face) or two tips run together, a low one the arc
    // broken.
    const int stroke = stemRight - stemLeft + 1;
    if (end.last - end.first + 1 > stroke || 2 * end.row >= rows) return 0;
    if (peaks.size() >= 2) {
        const TopPeak& before = peaks[peaks.size() - 2];
        if (before.last - before.first + 1 <= stroke && 2 * before.first >= stemLeft &&
            end.first - before.last - 1 <= stroke && 2 * before.row < rows)
            return 0x0E37;
    }
    return 0x0E35;
}

void ThaiModule::CheckVowelOnStem(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 1 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 2 || codes[1] < 0x0E34 || codes[1] > 0x0E37) return;
    // The consonants whose stem rises over their head.
    if (codes[0] != 0x0E1B && codes[0] != 0x0E1D && codes[0] != 0x0E1F && codes[0] != 0x0E2C) return;
    // The body alone: a tone mark standing apart over the vowel is left out.
    bool apartBelow = false;
    int apartAbove = 0;
    const PartImage body = BodyImage(glyph, &apartBelow, &apartAbove);
    if (body.width == 0 || apartBelow) return;
    // The vowel cut off at the stem's left edge, where it stands plain.
    auto cutAtStem = [&]() -> uint16_t {
        int stem = -1;
        PartImage vowel = MarkAboveStem({body.width, body.height, 0, body.pixels.data()}, &stem);
        if (stem < 0 || vowel.width == 0) return 0;
        // MAI EK read over the vowel with no part apart above: its bar
        // stands on the vowel's right end and came with it in the cut, its
        // foot closing the vowel's top. It is cut off at the piece's
        // thinnest middle row (as a tall mark is, its foot kept with it).
        int toneRows = 0;
        if (n == 3 && codes[2] == 0x0E48 && apartAbove == 0) {
            std::vector<PartImage> pieces(2);  // no body: the piece is cut whatever its height
            pieces[1] = vowel;
            if (SplitTallMark(&pieces, 0) && ReadUpperVowelShape(pieces[1], nullptr, true) != 0) {
                toneRows = vowel.height - pieces[1].height;
                vowel = std::move(pieces[1]);
            }
        }
        // The vowel's top row (under the tone mark cut off).
        int top = -1;
        for (int y = 0; y < body.height && top < 0; ++y)
            for (int x = 0; x < stem; ++x)
                if (InkFromTop(body, x, y)) top = y;
        top += toneRows;
        bool thin = false;
        const uint16_t read = ReadUpperVowelShape(vowel, &thin, true);
        const uint16_t shape = UpperVowelOfShape(codes[1], read, thin);
        if (shape != 0x0E35 && shape != 0x0E37) return shape;
        // The stem reaching up into the vowel's upper half may hold the
        // vowel's right end (a loop drawn against it), which the cut leaves
        // out: what is left of the loop stands as a stroke.
        for (int y = top; y >= 0 && 2 * (y - top) < vowel.height; ++y)
            if (InkFromTop(body, stem, y)) return 0;
        // SARA II's stroke and SARA UEE's tips rise over the arc's middle;
        // a lower tip at the end is the arc broken where it met the stem.
        if (2 * TopEdgePeaks(vowel).back().row >= vowel.height) return 0;
        return shape;
    };
    uint16_t put = cutAtStem();
    // Otherwise the vowel read with the stem's columns kept, where no tone
    // mark read touches it (the rows above the stem would hold both).
    if (put == 0 && (n == 2 || apartAbove > 0)) put = UpperVowelOfShape(codes[1], ReadVowelAtStem(body));
    if (put == 0 || put == codes[1]) return;
    const uint16_t sequence[3] = {codes[0], put, n > 2 ? codes[2] : uint16_t{0}};
    PromoteSequence(list, sequence, n, false);
}

void ThaiModule::CheckVowelApart(const modules::GlyphRecord& glyph, CandidateList* list) {
    if (list->count < 2 || glyph.bitmap == nullptr) return;
    int n = 0;
    const uint16_t* codes = ClassCodes(list->classes[0], &n);
    if (codes == nullptr || n < 2 || codes[1] < 0x0E34 || codes[1] > 0x0E37) return;
    const int tones = codes[n - 1] >= 0x0E48 && codes[n - 1] <= 0x0E4B ? 1 : 0;
    std::vector<PartImage> images;
    // The vowel and the tone mark read with it each a part of its own: a
    // tone mark touching the vowel (one part above, taller than half the
    // body) is left to the cuts of the tall mark.
    const PartImage* vowel = nullptr;
    auto cut = [&](const modules::GlyphRecord& g) {
        vowel = nullptr;
        if (!CutClusterParts(g, false, &images, nullptr)) images.clear();
        // A speck above (a tone mark's broken tip) is no mark of its own.
        int above = 0;
        for (const PartImage& image : images)
            if (image.place == 1 && std::max(image.width, image.height) >= 3) {
                if (vowel == nullptr) vowel = &image;
                ++above;
            }
        if (vowel == nullptr || above != 1 + tones || 2 * vowel->height > images[0].height) vowel = nullptr;
    };
    cut(glyph);
    // The flag of CHO CHANG, SO SO, SO SALA, SO SUEA and HO NOKHUK rises
    // from the head into the vowel's line and may touch the vowel's right
    // end: the vowel is parted from the flag's tip at the narrowest row
    // between them (the flag's stroke alone, with the vowel's ink reaching
    // past it above), then read apart.
    const bool flag =
        codes[0] == 0x0E0A || codes[0] == 0x0E0B || codes[0] == 0x0E28 || codes[0] == 0x0E29 || codes[0] == 0x0E2E;
    std::vector<uint8_t> parted;
    if (vowel == nullptr && flag) {
        const int neck = FindMarkNeck(glyph);
        if (neck < 0) return;
        parted.assign(glyph.bitmap, glyph.bitmap + static_cast<size_t>(glyph.width) * glyph.height);
        std::fill_n(parted.begin() + static_cast<ptrdiff_t>(neck) * glyph.width, glyph.width, uint8_t{255});
        cut({glyph.width, glyph.height, glyph.hint, parted.data()});
    }
    if (vowel == nullptr) return;
    bool thin = false;
    const uint16_t read = ReadUpperVowelShape(*vowel, &thin);
    const uint16_t put = UpperVowelOfShape(codes[1], read, thin);
    // A small loop filled in (a rounded face at a small size) stands as one
    // tip: SARA UE is not taken for SARA II's stroke.
    if (put == 0 || put == codes[1] || (codes[1] == 0x0E36 && put == 0x0E35)) return;
    // Beside a stem rising over the head the vowel's end is drawn close
    // against the stem, and at small sizes SARA UEE's two tips run into one
    // blob short of the end: no tip there is no SARA I.
    const bool risingStem = codes[0] == 0x0E1B || codes[0] == 0x0E1D || codes[0] == 0x0E1F || codes[0] == 0x0E2C;
    if (risingStem && codes[1] == 0x0E37 && put == 0x0E34) return;
    // A flag curling up into the vowel's line keeps its hook over the row
    // cut, hanging under the vowel's end below the arc's base, where it may
    // close a gap or stand as a stroke: a vowel parted from it whose lowest
    // row holds no ink in its left half (no arc's base there) does not
    // overturn a first reading of SARA UE.
    if (!parted.empty()) {
        bool arcBase = false;
        for (int x = 0; 2 * x < vowel->width && !arcBase; ++x) arcBase = InkFromTop(*vowel, x, vowel->height - 1);
        if (!arcBase && codes[1] == 0x0E36) return;
    }
    const uint16_t sequence[3] = {codes[0], put, n > 2 ? codes[2] : uint16_t{0}};
    PromoteSequence(list, sequence, n, false);
}

}  // namespace engine::thai
