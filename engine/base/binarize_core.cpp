#include "base/binarize_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/engine_status.h"
#include "base/memory_shortage.h"
#include "base/ocr_cancel.h"

namespace engine::binarize {
namespace {

// Labels of the map. Ink-like values are below 128, background-like values
// from 128 up; every pass leaves only kInk and kBackground behind.
constexpr uint8_t kInk = 0;
constexpr uint8_t kCurrent = 1;  // the component being handled
constexpr uint8_t kDone = 2;     // ink handled by this pass
constexpr uint8_t kHole = 3;     // a hole being measured
constexpr uint8_t kChecked = 4;  // ink of a region whose core was checked
constexpr uint8_t kKeptHole = 252;
constexpr uint8_t kOutside = 253;
constexpr uint8_t kPaper = 254;  // classified as paper by this pass
constexpr uint8_t kBackground = 255;

constexpr int kEdgeThreshold = 10;
// How far from the paper's grey some pixel of a part of a doubled image's
// ink must lie (see MeasurePaper).
constexpr int kLeastPaperMargin = 8;
constexpr int kMostPaperMargin = 96;

inline bool IsInk(uint8_t v) {
    return v < 128;
}

}  // namespace

// A scanline fill: each run of the set is relabelled once and seeds the runs
// that touch it on the rows above and below, so the work grows with the
// set's pixels and runs, whatever its shape.
Component Flood(Plane m, int sx, int sy, uint8_t from, uint8_t to, Rect limit, FloodStack& stack, bool diagonal,
                int64_t* visits) {
    Component c{{sx, sy, sx, sy}, 0};
    int64_t read = 0;
    stack.clear();
    stack.push_back({sx, sy});
    const int reach = diagonal ? 1 : 0;
    while (!stack.empty()) {
        const FloodSeed seed = stack.back();
        stack.pop_back();
        uint8_t* row = m.row(seed.y);
        ++read;
        if (row[seed.x] != from) continue;
        int left = seed.x, right = seed.x;
        while (left > limit.x0 && row[left - 1] == from) --left, ++read;
        while (right < limit.x1 && row[right + 1] == from) ++right, ++read;
        read += 2;
        for (int x = left; x <= right; ++x) row[x] = to;
        c.count += right - left + 1;
        c.box.x0 = std::min(c.box.x0, left);
        c.box.x1 = std::max(c.box.x1, right);
        c.box.y0 = std::min(c.box.y0, seed.y);
        c.box.y1 = std::max(c.box.y1, seed.y);
        const int xa = std::max(limit.x0, left - reach), xb = std::min(limit.x1, right + reach);
        for (int ny = seed.y - 1; ny <= seed.y + 1; ny += 2) {
            if (ny < limit.y0 || ny > limit.y1) continue;
            const uint8_t* next = m.row(ny);
            bool inRun = false;
            for (int x = xa; x <= xb; ++x) {
                ++read;
                const bool open = next[x] == from;
                if (open && !inRun) stack.push_back({x, ny});
                inRun = open;
            }
        }
    }
    if (visits != nullptr) *visits += read;
    return c;
}

namespace {

// Replaces `from` by `to` within a rectangle.
void Relabel(Plane m, Rect r, uint8_t from, uint8_t to) {
    for (int y = r.y0; y <= r.y1; ++y) {
        uint8_t* row = m.row(y);
        // Every byte is written (the same value where it keeps its label),
        // so the loop runs on whole vectors.
        for (int x = r.x0; x <= r.x1; ++x) row[x] = row[x] == from ? to : row[x];
    }
}

// Back to plain ink and background after a pass.
void Normalise(Plane m) {
    for (int y = 0; y < m.h; ++y) {
        uint8_t* row = m.row(y);
        for (int x = 0; x < m.w; ++x) row[x] = IsInk(row[x]) ? kInk : kBackground;
    }
}

Rect Whole(Plane m) {
    return {0, 0, m.w - 1, m.h - 1};
}

Rect Grown(Rect r, Plane m) {
    return {std::max(0, r.x0 - 1), std::max(0, r.y0 - 1), std::min(m.w - 1, r.x1 + 1), std::min(m.h - 1, r.y1 + 1)};
}

bool Touches(Plane m, int x, int y, uint8_t label) {
    return (x > 0 && m.at(x - 1, y) == label) || (x + 1 < m.w && m.at(x + 1, y) == label) ||
           (y > 0 && m.at(x, y - 1) == label) || (y + 1 < m.h && m.at(x, y + 1) == label);
}

// A pixel of the current component with a neighbour outside it.
bool OnBoundary(Plane m, int x, int y) {
    return x == 0 || y == 0 || x + 1 == m.w || y + 1 == m.h || m.at(x - 1, y) != kCurrent ||
           m.at(x + 1, y) != kCurrent || m.at(x, y - 1) != kCurrent || m.at(x, y + 1) != kCurrent;
}

// Calls handle(component) for every ink component in raster order; the
// component is labelled kCurrent while it is handled, and the handler
// relabels it (to kDone, kPaper, ...) before the scan goes on.
template <typename Handler>
void ForEachComponent(Plane m, FloodStack& stack, Handler handle) {
    const Rect all = Whole(m);
    for (int y = 0; y < m.h; ++y) {
        const uint8_t* row = m.row(y);
        for (int x = 0; x < m.w; ++x) {
            // The next ink pixel of the row (the handler may have relabelled
            // any part of the map, so the row is searched again each time).
            const void* ink = std::memchr(row + x, kInk, static_cast<size_t>(m.w - x));
            if (ink == nullptr) break;
            x = static_cast<int>(static_cast<const uint8_t*>(ink) - row);
            const Component c = Flood(m, x, y, kInk, kCurrent, all, stack);
            handle(c);
            Relabel(m, c.box, kCurrent, kDone);
        }
    }
}

int64_t MeanOf(const int64_t* h, int from, int to, int fallback) {  // levels from..to inclusive
    int64_t n = 0, s = 0;
    for (int i = std::max(from, 0); i <= std::min(to, 255); ++i) {
        n += h[i];
        s += h[i] * i;
    }
    return n > 0 ? s / n : fallback;
}

// Closes components cut by the picture's edge: along row 2, column W - 3,
// row H - 3 and column 2, the line between the first and last pixel of each
// component on it becomes ink.
void CloseBorders(Plane m, FloodStack& stack) {
    if (m.w < 7 || m.h < 7) return;
    struct Line {
        int x0, y0, dx, dy, length;
    } lines[] = {
        {2, 2, 1, 0, m.w - 4}, {m.w - 3, 2, 0, 1, m.h - 4}, {2, m.h - 3, 1, 0, m.w - 4}, {2, 2, 0, 1, m.h - 4}};
    const Rect all = Whole(m);
    for (const Line& line : lines) {
        for (int i = 0; i < line.length; ++i) {
            const int x = line.x0 + i * line.dx, y = line.y0 + i * line.dy;
            if (m.at(x, y) != kInk) continue;
            const Component c = Flood(m, x, y, kInk, kCurrent, all, stack);
            int first = -1, last = -1;
            for (int k = i; k < line.length; ++k) {
                if (m.at(line.x0 + k * line.dx, line.y0 + k * line.dy) == kCurrent) {
                    if (first < 0) first = k;
                    last = k;
                }
            }
            Relabel(m, c.box, kCurrent, kInk);
            for (int k = first; k <= last; ++k) {
                uint8_t& v = m.at(line.x0 + k * line.dx, line.y0 + k * line.dy);
                if (!IsInk(v)) v = kInk;
            }
            i = last;
        }
    }
}

// Fills the holes of every component that fit the limits; larger holes stay
// background.
void FillRegions(Plane m, int rowLimit, int columnLimit, FloodStack& stack) {
    ForEachComponent(m, stack, [&](const Component& c) {
        const Rect around = Grown(c.box, m);
        // Background reachable from around the component is outside it.
        for (int y = around.y0; y <= around.y1; ++y) {
            for (int x = around.x0; x <= around.x1; ++x) {
                const bool edge = y == around.y0 || y == around.y1 || x == around.x0 || x == around.x1;
                if (edge && m.at(x, y) == kBackground) Flood(m, x, y, kBackground, kOutside, around, stack);
            }
        }
        for (int y = c.box.y0; y <= c.box.y1; ++y) {
            for (int x = c.box.x0; x <= c.box.x1; ++x) {
                if (m.at(x, y) != kBackground || !Touches(m, x, y, kCurrent)) continue;
                const Component hole = Flood(m, x, y, kBackground, kHole, around, stack);
                const bool large = hole.box.y1 - hole.box.y0 > rowLimit || hole.box.x1 - hole.box.x0 > columnLimit;
                Relabel(m, hole.box, kHole, large ? kKeptHole : kCurrent);
            }
        }
        Relabel(m, around, kOutside, kBackground);
        Relabel(m, around, kKeptHole, kBackground);
    });
    Normalise(m);
}

struct RegionTotals {
    int64_t distanceSum = 0;
    int64_t inkCount = 0;
};

// The paper of a doubled image: its commonest grey and how much darker (or,
// on dark paper, lighter) some pixel of every part of the ink must be.
struct Paper {
    bool known = false;  // false: no part is judged
    int level = 255;
    int margin = 0;
};

// In a doubled image a speck of noise is darker than its surround and
// passes the region's threshold and Laplacian tests, above all in the small
// regions that hold nothing but noise, where the threshold falls among the
// greys of the noise itself. A part of a region's ink (8-connected) that
// holds no pixel beyond the paper's margin is paper. Regions of the other
// polarity than the paper's are left alone.
void DropCorelessInk(Plane grey, Plane m, Rect box, const Paper& paper, bool inverted, FloodStack& stack) {
    if (!paper.known || inverted != (paper.level < 128)) return;
    for (int y = box.y0; y <= box.y1; ++y) {
        for (int x = box.x0; x <= box.x1; ++x) {
            if (m.at(x, y) != kDone) continue;
            const Component part = Flood(m, x, y, kDone, kChecked, box, stack, true);
            bool core = false;
            for (int v = part.box.y0; v <= part.box.y1 && !core; ++v) {
                for (int u = part.box.x0; u <= part.box.x1 && !core; ++u) {
                    if (m.at(u, v) != kChecked) continue;
                    const int L = grey.at(u, v);
                    core = inverted ? L >= paper.level + paper.margin : L <= paper.level - paper.margin;
                }
            }
            if (!core) Relabel(m, part.box, kChecked, kPaper);
        }
    }
}

// The commonest grey of the plane, taken as its paper, and a margin of two
// fifths of its distance to the ink (the mean grey on the other side of the
// plane's class boundary), within kLeastPaperMargin and kMostPaperMargin:
// noise on paper stays within it, while a faint dot of soft text, lighter
// than the ink's mean, still goes beyond it.
Paper MeasurePaper(Plane grey) {
    int64_t hist[256] = {};
    for (int y = 0; y < grey.h; ++y) {
        for (int x = 0; x < grey.w; ++x) ++hist[grey.at(x, y)];
    }
    Paper paper;
    paper.level = static_cast<int>(std::max_element(hist, hist + 256) - hist);
    const int boundary = OtsuLevel(hist);
    const bool light = paper.level > boundary;
    const int ink =
        static_cast<int>(light ? MeanOf(hist, 0, boundary, boundary) : MeanOf(hist, boundary + 1, 255, boundary));
    paper.margin = std::clamp(std::abs(paper.level - ink) * 2 / 5, kLeastPaperMargin, kMostPaperMargin);
    paper.known = light ? paper.level >= 128 : paper.level < 128;
    return paper;
}

// The Laplacian a pixel of a crisp doubled image cut thicker is judged by, from
// its second differences across and along the rows. A hairline of small
// high-contrast type (the join of a bowl to its stem, the arch of an "n",
// the bar of a "t") fades to one light grey pixel, two doubled, beside a
// dark stem: the sum of both differences sets the stem's darkness against
// the paper above and below the hairline, and even the thicker cut drops it
// ("b" read "h", "in" read "iii"). Twice the difference of one direction
// keeps a pixel darker than both its neighbours that way, unless both its
// neighbours the other way are darker still (by more than
// kHairlineTolerance): that is the gap where two letters come closest, not a
// hairline. Never less than the sum, so no pixel the sum keeps is lost. The
// first cut keeps the sum: where a hairline and a gap look alike, the
// thicker reading offers the joined letters and the words choose.
constexpr int kHairlineTolerance = 16;
int HairlineLaplacian(int L, int left, int right, int below, int above) {
    const int across = left + right - 2 * L, along = below + above - 2 * L;
    int lap = across + along;
    if (std::max(left, right) + kHairlineTolerance >= L) lap = std::max(lap, 2 * along);
    if (std::max(below, above) + kHairlineTolerance >= L) lap = std::max(lap, 2 * across);
    return lap;
}

// Thresholds one region (the kCurrent pixels of the component) on its own
// grey histogram; its pixels become kDone (ink) or kPaper.
void ThresholdRegion(Plane grey, Plane m, Component c, const CoreOptions& options, const Paper& paper,
                     RegionTotals& totals, FloodStack& stack) {
    const int kind = options.kind;
    const int W = grey.w, Hg = grey.h;
    int64_t hist[256] = {}, edge[256] = {};
    int64_t n = 0;
    for (int y = c.box.y0; y <= c.box.y1; ++y) {
        for (int x = c.box.x0; x <= c.box.x1; ++x) {
            if (m.at(x, y) != kCurrent) continue;
            const uint8_t g = grey.at(x, y);
            ++hist[g];
            ++n;
        }
    }
    const int otsu = OtsuLevel(hist);

    // The centre band of a wide region across the middle (kind 1 only).
    int bandLow = c.box.y0, bandHigh = c.box.y1;
    bool band = false;
    if ((kind & 3) == 1 && c.box.x1 - c.box.x0 + 1 > W / 4 && 2 * c.box.x0 < W && W < 2 * c.box.x1) {
        const int minY = c.box.y0, maxY = c.box.y1;
        if (Hg >= 400 && (maxY - minY) * 10 > Hg && 8 * minY < Hg && Hg < 8 * maxY) {
            band = true, bandLow = std::max(minY, Hg / 10), bandHigh = std::min(maxY, Hg / 3);
        } else if (Hg < 400 && (maxY - minY) * 3 > Hg && 3 * minY < Hg && Hg < 3 * maxY) {
            band = true, bandLow = std::max(minY, Hg / 3), bandHigh = std::min(maxY, Hg);
        }
    }
    int64_t bandHist[256] = {};
    for (int y = c.box.y0; y <= c.box.y1; ++y) {
        for (int x = c.box.x0; x <= c.box.x1; ++x) {
            if (m.at(x, y) != kCurrent) continue;
            const bool inBand = !band || (y >= bandLow && y <= bandHigh);
            if (!inBand) continue;
            if (band) ++bandHist[grey.at(x, y)];
            if (OnBoundary(m, x, y)) ++edge[grey.at(x, y)];
        }
    }
    const int polarityLevel = band ? OtsuLevel(bandHist) : otsu;

    bool inverted;
    if (n > static_cast<int64_t>(W) * Hg / 3) {
        int64_t above = 0;
        for (int i = otsu + 1; i < 256; ++i) above += hist[i];
        inverted = above < n - above;
    } else {
        int64_t dark = 0, light = 0;
        for (int i = 0; i < 256; ++i) (i <= polarityLevel ? dark : light) += edge[i];
        inverted = 8 * light / 10 < dark;
        // A region round a thin rule (a table's frame, the line under a
        // running header) has its boundary on either side of the rule's
        // blur, so the boundary vote is near a tie. Light ground round dark
        // ink is then told by the pixels: a dark ground is most of its
        // region, a rule and the letters beside it are a small part.
        // Without this the paper round the letters became ink, joined the
        // rule and was dropped with it as too long, and the text with it.
        if (inverted && 2 * dark < 3 * light) {
            const int64_t* counts = band ? bandHist : hist;
            int64_t darkPixels = 0, all = 0;
            for (int i = 0; i < 256; ++i) {
                all += counts[i];
                if (i <= polarityLevel) darkPixels += counts[i];
            }
            inverted = 2 * darkPixels > all;
        }
    }

    // A doubled line image spreads every stroke edge of small or soft text
    // over a band of interpolated greys, and the gap between two close
    // glyphs is no lighter than that band. The class boundary lies inside
    // it, so cutting there fuses neighbours into one blob; the mean grey of
    // the ink side lies below the band and keeps the gaps open, while the
    // Laplacian test below still keeps the darker-than-surround centre of
    // thin strokes.
    int T = otsu;
    if (options.enlarged) {
        T = inverted ? static_cast<int>(MeanOf(hist, otsu + 1, 255, otsu))
                     : static_cast<int>(MeanOf(hist, 0, otsu, otsu));
        if (options.cutShift != 0) T = std::clamp(T + (otsu - T) * options.cutShift / 100, 0, 255);
    }
    const int lowMean = static_cast<int>(MeanOf(hist, 0, T, T));
    const int highMean = static_cast<int>(MeanOf(hist, T + 1, 255, T));
    const int lowMid = static_cast<int>(MeanOf(hist, lowMean + 1, T, T));
    const int highMid = static_cast<int>(MeanOf(hist, T + 1, highMean, T));

    // Tolerance of the Laplacian per grey level.
    int thr[256] = {};
    for (int L = T + 1; L <= highMean; ++L) {
        thr[L] = static_cast<int>(static_cast<int64_t>(L - T) * (L - T) * (highMid - lowMid) /
                                  (static_cast<int64_t>(highMean - T) * (highMean - T) + 1));
    }
    for (int L = std::max(lowMean, 0); L < T; ++L) {
        thr[L] = static_cast<int>(static_cast<int64_t>(T - L) * (T - L) * (lowMid - highMid) /
                                  (static_cast<int64_t>(T - lowMean) * (T - lowMean) + 1));
    }
    if (!inverted) {
        for (int L = lowMid + 1; L < T; ++L) thr[L] = thr[lowMid];
    } else {
        for (int L = T; L < highMid; ++L) thr[L] = thr[highMid];
    }

    for (int y = c.box.y0; y <= c.box.y1; ++y) {
        for (int x = c.box.x0; x <= c.box.x1; ++x) {
            if (m.at(x, y) != kCurrent) continue;
            const int L = grey.at(x, y);
            auto g = [&](int gx, int gy) {
                return static_cast<int>(grey.at(std::clamp(gx, 0, W - 1), std::clamp(gy, 0, Hg - 1)));
            };
            bool paper;
            if (!inverted) {
                const int left = g(x - 2, y), right = g(x + 2, y), below = g(x, y - 2), above = g(x, y + 2);
                const int lap = options.keepHairlines ? HairlineLaplacian(L, left, right, below, above)
                                                      : left + right + below + above - 4 * L;
                paper = L > highMean || (L > lowMean && lap < thr[L]);
                if (!paper) totals.distanceSum += highMean - L;
            } else {
                const int lap = g(x + 1, y) + g(x - 1, y) + g(x, y + 1) + g(x, y - 1) - 4 * L;
                paper = L <= lowMean || (L <= highMean && thr[L] < lap);
                if (!paper) totals.distanceSum += L - lowMean;
            }
            if (!paper) ++totals.inkCount;
            m.at(x, y) = paper ? kPaper : kDone;
        }
    }
    DropCorelessInk(grey, m, c.box, paper, inverted, stack);
}

// Mean height of the character-sized components.
int CharacterHeight(Plane m, int strategy, FloodStack& stack) {
    const int W = m.w, Hg = m.h;
    const int longSide = std::max(W, Hg);
    const int least = strategy == 2 ? 20 : 15;
    const int middleLeast = strategy == 2 ? 35 : 20;
    int64_t middleSum = 0, middleCount = 0, otherSum = 0, otherCount = 0;
    ForEachComponent(m, stack, [&](const Component& c) {
        const int h = c.box.y1 - c.box.y0 + 1;
        if (h < least || 4 * h >= 3 * longSide) return;
        if (h >= middleLeast && h < longSide / 10) {
            middleSum += h, ++middleCount;
        } else {
            otherSum += h, ++otherCount;
        }
    });
    Normalise(m);
    int64_t sum = middleSum, count = middleCount;
    if (middleCount < 10) sum += otherSum, count += otherCount;
    if (count < 2) count = 1;
    const int64_t mean = sum / count;
    return mean < 16 ? 15 : static_cast<int>(mean);
}

// The boxes of the small marks over letters of a doubled line on light
// paper (the map's ink as thresholded, the grey not yet smoothed): parts no
// taller than a third of the character height H and no wider than half of
// it, with a pixel darker than the paper by its margin, over a part at least
// twice as tall whose columns hold the mark's middle, within half of H
// below it. A screen's hinted dot of a small "ü" is one grey pixel: doubled,
// its edges are as soft as noise and the contrast test of FinalFilter takes
// it, and the letter is read without it.
// Also such parts on the line's foot (the bottom row most parts half of H
// tall or more stand on) within half of H after a part twice as tall, and
// one over such a part's columns within half of H: the full stop, comma or
// colon of hinted small text, one or two grey pixels.
std::vector<Rect> FaintMarks(Plane grey, Plane m, int H, const Paper& paper, FloodStack& stack) {
    std::vector<Rect> parts, marks;
    ForEachComponent(m, stack, [&](const Component& c) { parts.push_back(c.box); });
    Normalise(m);
    if (!paper.known || paper.level < 128) return marks;
    auto dark = [&](const Rect& r) {
        for (int y = r.y0; y <= r.y1; ++y)
            for (int x = r.x0; x <= r.x1; ++x)
                if (IsInk(m.at(x, y)) && grey.at(x, y) <= paper.level - paper.margin) return true;
        return false;
    };
    auto small = [&](const Rect& r) { return 3 * (r.y1 - r.y0 + 1) <= H && 2 * (r.x1 - r.x0 + 1) <= H; };
    // The line's foot: the bottom row most parts at least half of H tall
    // stand on.
    std::vector<int> feet;
    for (const Rect& b : parts)
        if (2 * (b.y1 - b.y0 + 1) >= H) feet.push_back(b.y0);
    int foot = -1, footCount = 0;
    for (int f : feet) {
        const int n = static_cast<int>(std::count(feet.begin(), feet.end(), f));
        if (n > footCount) foot = f, footCount = n;
    }
    std::vector<Rect> stops;
    for (const Rect& r : parts) {
        if (!small(r)) continue;
        const int h = r.y1 - r.y0 + 1;
        const int middle = (r.x0 + r.x1) / 2;
        bool over = false, stop = false;
        for (const Rect& b : parts) {
            const int bh = b.y1 - b.y0 + 1;
            if (bh < 2 * h) continue;
            // Rows run bottom-up: the letter's top (y1) lies below the mark's bottom (y0).
            if (b.y1 < r.y0 && 2 * (r.y0 - b.y1) <= H && b.x0 <= middle && middle <= b.x1) over = true;
            // A mark on the line's foot just after a letter: the full stop,
            // comma or colon of hinted small text, one or two grey pixels.
            if (foot >= 0 && footCount >= 3 && b.x1 < r.x0 && 2 * (r.x0 - b.x1) <= H && r.y0 <= foot + h / 2 + 1 &&
                r.y1 >= foot)
                stop = true;
        }
        if (!over && !stop) continue;
        if (!dark(r)) continue;
        marks.push_back(r);
        if (stop && !over) stops.push_back(r);
    }
    // The upper dot of such a colon: as small, over a kept stop's columns
    // within half of H.
    if (stops.empty()) return marks;
    for (const Rect& r : parts) {
        if (!small(r) || !dark(r)) continue;
        const int middle = (r.x0 + r.x1) / 2;
        for (const Rect& d : stops)
            if (d.y1 < r.y0 && 2 * (r.y0 - d.y1) <= H && d.x0 <= middle + 1 && middle <= d.x1 + 1 &&
                std::find_if(marks.begin(), marks.end(), [&](const Rect& k) {
                    return k.x0 == r.x0 && k.y0 == r.y0 && k.x1 == r.x1 && k.y1 == r.y1;
                }) == marks.end()) {
                marks.push_back(r);
                break;
            }
    }
    return marks;
}

// The stops of a noisy doubled line on light paper: a small type's full
// stop or comma, blurred and then smoothed for the noise, is a soft blob a
// fifth as dark as the strokes beside it, which the cuts keep as a speck or
// drop with the specks of the grain, and the contrast filter takes what they
// keep. Sought in the grey (not yet smoothed by the core) beside the letters
// of the map's ink as thresholded (parts at least half of H tall): after
// each letter standing on the line's foot (the bottom row most letters stand
// on), clear of the letter's soft edge and short of the next letter, the
// darkest window of a stop's size (a fifth of H square) on the foot. It is a
// stop when its mean lies below the paper's by a clear margin of the grain
// (kFaintStopGrains times the spread of the same windows over the line's
// paper, measured on the line's own grey, after the line's last letter;
// kFaintInnerStopGrains after the others, where a word space's grain is
// the likelier blob) and of the ink (a sixth of the way to the ink's mean),
// and it stands apart as a blob: the window above it and, unless a letter
// follows at once, the one beside it are lighter by half that margin. Its
// pixels darker than a third of the way from its darkest pixel to the paper
// become ink (a stop about as large as the print's), unless the cut kept a
// speck there: that speck is the stop, as it is. The boxes of the parts so
// kept are returned (FinalFilter spares them its contrast test).
constexpr int kFaintStopGrains = 4;
constexpr int kFaintInnerStopGrains = 6;
constexpr int kFaintStopCut = 3;
std::vector<Rect> FaintStops(Plane grey, Plane m, int H, const Paper& paper, FloodStack& stack) {
    std::vector<Rect> letters, made;
    ForEachComponent(m, stack, [&](const Component& c) {
        if (2 * (c.box.y1 - c.box.y0 + 1) >= H) letters.push_back(c.box);
    });
    Normalise(m);
    if (!paper.known || paper.level < 128 || letters.size() < 3) return made;
    const int W = grey.w, Hg = grey.h;
    const int k = std::max(3, H / 5);
    if (W < 4 * k || Hg < 4 * k) return made;
    // The letters' pixels, and sums over the plane for window means and
    // letter pixel counts.
    const size_t sw = static_cast<size_t>(W) + 1;
    std::vector<uint8_t> letter(static_cast<size_t>(W) * Hg, 0);
    for (const Rect& b : letters)
        for (int x = b.x0; x <= b.x1; ++x)
            if (m.at(x, b.y0) == kInk) Flood(m, x, b.y0, kInk, kCurrent, b, stack);
    for (int y = 0; y < Hg; ++y)
        for (int x = 0; x < W; ++x)
            if (m.at(x, y) == kCurrent) letter[static_cast<size_t>(y) * W + x] = 1, m.at(x, y) = kInk;
    std::vector<int64_t> sum(sw * (static_cast<size_t>(Hg) + 1), 0), letterSum(sum.size(), 0);
    int64_t inkTotal = 0, inkCount = 0;
    for (int y = 0; y < Hg; ++y) {
        int64_t row = 0, rowLetter = 0;
        for (int x = 0; x < W; ++x) {
            row += grey.at(x, y);
            const bool in = letter[static_cast<size_t>(y) * W + x] != 0;
            rowLetter += in ? 1 : 0;
            if (in) inkTotal += grey.at(x, y), ++inkCount;
            sum[(y + 1) * sw + x + 1] = sum[y * sw + x + 1] + row;
            letterSum[(y + 1) * sw + x + 1] = letterSum[y * sw + x + 1] + rowLetter;
        }
    }
    auto boxSum = [&](const std::vector<int64_t>& s, int x0, int y0, int x1, int y1) {
        return s[(y1 + 1) * sw + x1 + 1] - s[y0 * sw + x1 + 1] - s[(y1 + 1) * sw + x0] + s[y0 * sw + x0];
    };
    // The window of side k whose lower left pixel is (x, y): its mean grey,
    // or -1 when it leaves the plane or holds a letter's pixel.
    auto windowMean = [&](int x, int y) -> int {
        if (x < 0 || y < 0 || x + k > W || y + k > Hg) return -1;
        if (boxSum(letterSum, x, y, x + k - 1, y + k - 1) != 0) return -1;
        return static_cast<int>(boxSum(sum, x, y, x + k - 1, y + k - 1) / (k * k));
    };
    // The paper's windows (k apart, no letter within k of them) over the
    // letters' rows and H above and below them (a caller may have put flat
    // paper around the picture): their median, and the spread of their
    // darker side (about a standard deviation).
    Rect line{W, Hg, -1, -1};
    for (const Rect& b : letters)
        line = {std::min(line.x0, b.x0), std::min(line.y0, b.y0), std::max(line.x1, b.x1), std::max(line.y1, b.y1)};
    std::vector<int> means;
    for (int y = std::max(line.y0 - H, 0); y + 3 * k <= std::min(line.y1 + H, Hg); y += k)
        for (int x = line.x0; x + 3 * k <= line.x1 + 1; x += k)
            if (boxSum(letterSum, x, y, x + 3 * k - 1, y + 3 * k - 1) == 0)
                means.push_back(static_cast<int>(boxSum(sum, x + k, y + k, x + 2 * k - 1, y + 2 * k - 1) / (k * k)));
    if (means.size() < 20 || inkCount == 0) return made;
    std::sort(means.begin(), means.end());
    const int level = means[means.size() / 2];
    const int spread = std::max(1, level - means[means.size() * 16 / 100]);
    const int inkMean = static_cast<int>(inkTotal / inkCount);
    const int inkMargin = (level - inkMean) / 6;
    // The line's foot.
    std::vector<int> feet;
    for (const Rect& b : letters) feet.push_back(b.y0);
    int foot = -1, footCount = 0;
    for (int f : feet) {
        const int n = static_cast<int>(std::count(feet.begin(), feet.end(), f));
        if (n > footCount) foot = f, footCount = n;
    }
    if (footCount < 3) return made;
    constexpr int kSoftEdge = 2;
    struct Found {
        int x = 0, y = 0, mean = 256;
    };
    // The darkest blob window with its lower left pixel in x0..x1, y0..y1;
    // mean 256 when none.
    auto darkest = [&](int x0, int x1, int y0, int y1, int margin) {
        Found best;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const int mean = windowMean(x, y);
                if (mean < 0 || mean >= best.mean || level - mean < margin) continue;
                const int right = windowMean(x + k, y), above = windowMean(x, y + k);
                if (above < 0 || above - mean < margin / 2 || (right >= 0 && right - mean < margin / 2)) continue;
                best = {x, y, mean};
            }
        return best;
    };
    // Makes the blob of a window ink: the pixels within half a window's side
    // around it darker than a third of the way from its darkest to the
    // paper, 4-connected to its darkest pixel, none beside a letter; false
    // when the part they are then of is no stop's size.
    auto besideLetter = [&](int x, int y) {
        for (int v = std::max(y - 1, 0); v <= std::min(y + 1, Hg - 1); ++v)
            for (int u = std::max(x - 1, 0); u <= std::min(x + 1, W - 1); ++u)
                if (letter[static_cast<size_t>(v) * W + u] != 0) return true;
        return false;
    };
    auto makeInk = [&](const Found& f) {
        int dx = f.x, dy = f.y, dark = 256;
        for (int y = f.y; y < f.y + k; ++y)
            for (int x = f.x; x < f.x + k; ++x)
                if (grey.at(x, y) < dark && !besideLetter(x, y)) dark = grey.at(x, y), dx = x, dy = y;
        if (dark > 255) return false;
        const int cut = dark + (level - dark) / kFaintStopCut;
        const Rect box{std::max(f.x - k / 2, 1), std::max(f.y - k / 2, 1), std::min(f.x + k + k / 2 - 1, W - 2),
                       std::min(f.y + k + k / 2 - 1, Hg - 2)};
        const int bw = box.x1 - box.x0 + 1;
        std::vector<uint8_t> seen(static_cast<size_t>(bw) * (box.y1 - box.y0 + 1), 0);
        std::vector<FloodSeed> todo{{dx, dy}}, blob;
        seen[static_cast<size_t>(dy - box.y0) * bw + (dx - box.x0)] = 1;
        while (!todo.empty()) {
            const FloodSeed s = todo.back();
            todo.pop_back();
            blob.push_back(s);
            for (const FloodSeed n :
                 {FloodSeed{s.x + 1, s.y}, FloodSeed{s.x - 1, s.y}, FloodSeed{s.x, s.y + 1}, FloodSeed{s.x, s.y - 1}}) {
                if (n.x < box.x0 || n.x > box.x1 || n.y < box.y0 || n.y > box.y1) continue;
                uint8_t& was = seen[static_cast<size_t>(n.y - box.y0) * bw + (n.x - box.x0)];
                if (was != 0) continue;
                was = 1;
                if (grey.at(n.x, n.y) <= cut && !besideLetter(n.x, n.y)) todo.push_back(n);
            }
        }
        // A speck the cut kept there is the stop itself, and keeps its shape.
        const auto kept =
            std::find_if(blob.begin(), blob.end(), [&](const FloodSeed& p) { return IsInk(m.at(p.x, p.y)); });
        if (kept != blob.end()) {
            dx = kept->x, dy = kept->y;
        } else {
            for (const FloodSeed& p : blob) m.at(p.x, p.y) = kInk;
        }
        const Component part = Flood(m, dx, dy, kInk, kDone, Whole(m), stack);
        Relabel(m, part.box, kDone, kInk);
        const Rect& r = part.box;
        if (r.x1 - r.x0 < 1 || r.y1 - r.y0 < 1 || 3 * (r.y1 - r.y0 + 1) > H || 2 * (r.x1 - r.x0 + 1) > H) return false;
        made.push_back(r);
        return true;
    };
    int lastRight = -1;
    for (const Rect& b : letters) lastRight = std::max(lastRight, b.x1);
    for (const Rect& b : letters) {
        // A letter standing on the foot (or reaching below it).
        if (b.y0 > foot + 1 || b.y1 < foot + H / 3) continue;
        const int x0 = b.x1 + 1 + kSoftEdge;
        int x1 = b.x1 + H / 2 - k + 1;
        // Short of the next letter over the foot's rows.
        for (const Rect& p : letters)
            if (p.x0 > b.x1 && p.y0 <= foot + H / 2) x1 = std::min(x1, p.x0 - kSoftEdge - k);
        if (x0 > x1) continue;
        const int grains = b.x1 == lastRight ? kFaintStopGrains : kFaintInnerStopGrains;
        const Found stop = darkest(x0, x1, foot - 1, foot + k / 2, std::max(grains * spread, inkMargin));
        if (stop.mean <= 255) makeInk(stop);
    }
    return made;
}

// The stems of small type set close ("ill", "lli" at 12 pixels) can stand
// two picture pixels apart: the box filter that the contrast test measures
// on smooths such a comb of stems into a flat grey, and the test drops the
// inner ones whole ("will" read "wil", then "wit"), though each holds ink
// as dark as any letter's. A part of the ink at least half
// of H tall and no wider than a third of it, with a pixel beyond the
// paper's margin, is a stem, spared the test as the faint marks are.
std::vector<Rect> DarkStems(Plane grey, Plane m, int H, const Paper& paper, FloodStack& stack) {
    std::vector<Rect> stems;
    if (!paper.known || paper.level < 128) return stems;
    ForEachComponent(m, stack, [&](const Component& c) {
        const int h = c.box.y1 - c.box.y0 + 1, w = c.box.x1 - c.box.x0 + 1;
        if (2 * h < H || 3 * w > H) return;
        for (int y = c.box.y0; y <= c.box.y1; ++y)
            for (int x = c.box.x0; x <= c.box.x1; ++x)
                if (m.at(x, y) == kCurrent && grey.at(x, y) <= paper.level - paper.margin) {
                    stems.push_back(c.box);
                    return;
                }
    });
    Normalise(m);
    return stems;
}

// Removes components by contrast, size and shape; the parts whose boxes
// `marks` holds are spared the contrast test.
void FinalFilter(Plane grey, Plane m, int threshold, int H, const CoreOptions& options, FloodStack& stack,
                 const std::vector<Rect>& marks = {}) {
    const int W = grey.w, Hg = grey.h;
    const int kind = options.kind & 3;
    if (kind == 1) return;
    int maxW, maxH;
    if (options.strategy == 0) {
        maxW = std::min(10 * H, std::max(3 * H, 3 * W / 4));
        maxH = std::min(10 * H, std::max(3 * H, 19 * Hg / 20));
    } else {
        maxW = std::min(20 * H, std::max(10 * H, W / 3));
        maxH = std::min(10 * H, std::max(5 * H, Hg / 3));
    }
    auto g = [&](int x, int y) { return static_cast<int>(grey.at(std::clamp(x, 0, W - 1), std::clamp(y, 0, Hg - 1))); };
    ForEachComponent(m, stack, [&](const Component& c) {
        int64_t S = 0, D = 0;
        for (int y = c.box.y0; y <= c.box.y1; ++y) {
            for (int x = c.box.x0; x <= c.box.x1; ++x) {
                if (m.at(x, y) != kCurrent || !OnBoundary(m, x, y)) continue;
                S += std::abs(g(x, y + 1) - g(x, y - 1)) + std::abs(g(x + 1, y) - g(x - 1, y));
                ++D;
            }
        }
        const int h = c.box.y1 - c.box.y0 + 1;
        const int w = c.box.x1 - c.box.x0 + 1;
        bool remove = false;
        const bool mark = std::any_of(marks.begin(), marks.end(), [&](const Rect& r) {
            return r.x0 == c.box.x0 && r.x1 == c.box.x1 && r.y0 == c.box.y0 && r.y1 == c.box.y1;
        });
        if ((kind == 0 || kind == 3) && !mark) remove = S < static_cast<int64_t>(threshold) * D;
        if (options.sizeCheck) {
            remove = remove || w > maxW || h > maxH;
            if (options.strategy == 2) {
                remove = remove || h + w < std::max(8, H / 5) || h <= 2 || w <= 2;
            } else {
                remove = remove || h + w < std::max(4, H / 5) || h <= 1 || w <= 1;
            }
            remove = remove || (w > 3 * H && 14 * h < w) || (h > 3 * H && 14 * w < h);
        }
        if (remove) Relabel(m, c.box, kCurrent, kBackground);
    });
    Normalise(m);
}

void CopyPlane(Plane from, Plane to) {
    for (int y = 0; y < from.h; ++y) std::memcpy(to.row(y), from.row(y), static_cast<size_t>(from.w));
}

}  // namespace

int BoxFilter(Plane image, int b, Scratch scratch) {
    if (b < 3 || b > 200 || image.h < b || image.w < b) return 0;
    const int W = image.w, r = b / 2;
    uint8_t* ring = scratch.Take<uint8_t>(static_cast<size_t>(b) * W);
    int32_t* columns = scratch.Take<int32_t>(static_cast<size_t>(W));
    if (ring == nullptr || columns == nullptr) return 0;
    for (int k = 0; k < b; ++k) {
        std::memcpy(ring + static_cast<size_t>(k) * W, image.row(k), static_cast<size_t>(W));
        for (int x = 0; x < W; ++x) columns[x] += image.row(k)[x];
    }
    const int area = b * b;
    // sum / area as a multiplication: with the reciprocal rounded up to 40
    // bits the quotient is exact for every sum up to 255 * area (the error,
    // sum * area / 2^40 over area, stays under 1 / area).
    const uint64_t reciprocal = ((uint64_t{1} << 40) + static_cast<uint64_t>(area) - 1) / static_cast<uint64_t>(area);
    for (int y = r; y + r <= image.h - 2; ++y) {
        uint8_t* out = image.row(y);
        int32_t sum = 0;
        for (int x = 0; x < b; ++x) sum += columns[x];
        for (int x = r; x + r < W; ++x) {
            out[x] = static_cast<uint8_t>((static_cast<uint64_t>(sum) * reciprocal) >> 40);
            if (x + r + 1 < W) sum += columns[x + r + 1] - columns[x - r];
        }
        // Slide the window one row on: drop row y - r, add row y + r + 1.
        const int next = y + r + 1;
        if (next + 0 > image.h - 1) break;
        uint8_t* slot = ring + static_cast<size_t>((y - r) % b) * W;
        const uint8_t* incoming = image.row(next);
        for (int x = 0; x < W; ++x) columns[x] += incoming[x] - slot[x];
        std::memcpy(slot, incoming, static_cast<size_t>(W));
    }
    return 1;
}

namespace {

struct Margins {
    int first, end;  // rows first .. end - 1
};

Margins RowMargins(int Hg) {
    return {std::max(1, std::min(Hg / 8, 100)), std::min(Hg - 1, std::max(Hg - Hg / 8, Hg - 100))};
}

}  // namespace

void EdgeStatistics(Plane grey, Plane smooth, EdgeStats& stats, Scratch scratch) {
    const int W = grey.w, Hg = grey.h;
    const Margins rows = RowMargins(Hg);
    const int x0 = std::max(1, W / 12), x1 = std::min(W - 2, W - W / 12);
    uint8_t* previous = scratch.Take<uint8_t>(static_cast<size_t>(W));
    uint8_t* current = scratch.Take<uint8_t>(static_cast<size_t>(W));
    stats.C = stats.E = stats.R = stats.starts = stats.edges = 0;
    if (previous == nullptr || current == nullptr) return;
    int64_t hist[256] = {};
    int64_t sum = 0, count = 0, starts = 0;
    for (int y = rows.first; y < rows.end; ++y) {
        std::memset(current, 0, static_cast<size_t>(W));
        const uint8_t* o = grey.row(y);
        const uint8_t* s = smooth.row(y);
        for (int x = x0; x <= x1; ++x) {
            const int d = std::abs(static_cast<int>(o[x]) - static_cast<int>(s[x]));
            if (d < kEdgeThreshold) continue;
            current[x] = 1;
            ++hist[s[x]];
            sum += d;
            ++count;
            if (!previous[x] && !current[x - 1] && !previous[x - 1] && !previous[x + 1]) ++starts;
        }
        std::swap(previous, current);
    }
    stats.E = static_cast<int>(sum / (count + 1));
    stats.R = static_cast<int>(count / (starts + 1));
    stats.starts = static_cast<int>(starts);
    stats.edges = static_cast<int>(count);
    int64_t total = 0;
    for (int i = 0; i < 256; ++i) total += hist[i] * i;
    const int64_t I = total / (count + 1);
    int64_t sa = 0, na = 0, sb = 0, nb = 0;
    for (int i = 0; i < 256; ++i) {
        if (i > I) {
            sa += hist[i] * i, na += hist[i];
        } else {
            sb += hist[i] * i, nb += hist[i];
        }
    }
    stats.C = static_cast<int>(sa / (na + 1) - sb / (nb + 1));
}

int EdgeMap(Plane map, int threshold, Scratch scratch) {
    const int W = map.w, Hg = map.h;
    if (W < 5 || Hg < 5) return 0;
    // Gradient rows y - 1, y, y + 1 kept in a ring; output row y is written
    // once gradient row y + 1 is known, so every read sees original values.
    int32_t* g[3];
    for (auto& row : g) row = scratch.Take<int32_t>(static_cast<size_t>(W));
    if (g[0] == nullptr || g[1] == nullptr || g[2] == nullptr) return 0;
    auto gradient = [&](int y, int32_t* out) {
        const uint8_t* up = map.row(y - 1);
        const uint8_t* row = map.row(y);
        const uint8_t* down = map.row(y + 1);
        for (int x = 1; x < W - 1; ++x) {
            out[x] = std::abs(static_cast<int>(row[x + 1]) - static_cast<int>(row[x - 1])) +
                     std::abs(static_cast<int>(down[x]) - static_cast<int>(up[x]));
        }
    };
    gradient(1, g[1 % 3]);
    gradient(2, g[2 % 3]);
    for (int y = 2; y <= Hg - 3; ++y) {
        gradient(y + 1, g[(y + 1) % 3]);
        const int32_t* a = g[(y - 1) % 3];
        const int32_t* b = g[y % 3];
        const int32_t* c = g[(y + 1) % 3];
        uint8_t* out = map.row(y);
        // Row y's own values are no longer read (gradient rows y - 1 .. y + 1
        // are done), so it can be rewritten now.
        // Nine gradients of at most 510 each: the sum fits 32 bits.
        for (int x = 2; x <= W - 3; ++x) {
            int32_t s = 0;
            for (int k = -1; k <= 1; ++k) s += a[x + k] + b[x + k] + c[x + k];
            out[x] = s >= threshold ? kInk : kBackground;
        }
        out[0] = out[1] = out[W - 2] = out[W - 1] = kBackground;
    }
    for (int y : {0, 1, Hg - 2, Hg - 1}) std::memset(map.row(y), kBackground, static_cast<size_t>(W));
    return 1;
}

void EdgeDensity(Plane map, EdgeStats& stats) {
    const int W = map.w;
    const Margins rows = RowMargins(map.h);
    int64_t zeros = 0, starts = 0;
    for (int y = rows.first; y < rows.end; ++y) {
        const uint8_t* up = map.row(y - 1);
        const uint8_t* row = map.row(y);
        for (int x = 2; x <= W - 3; ++x) {
            if (!IsInk(row[x])) continue;
            ++zeros;
            if (!IsInk(row[x - 1]) && !IsInk(up[x]) && !IsInk(up[x - 1]) && !IsInk(up[x + 1])) ++starts;
        }
    }
    const int64_t area = static_cast<int64_t>(std::max(rows.end - rows.first, 1)) * std::max(W - 4, 1);
    stats.N = static_cast<int>(starts);
    stats.P = static_cast<int>(zeros * 100 / area);
}

int OtsuLevel(const int64_t* h) {
    int64_t total = 0, weighted = 0;
    for (int i = 0; i < 256; ++i) total += h[i], weighted += h[i] * i;
    if (total == 0) return 127;
    int best = 127;
    int64_t bestScore = -1;
    int64_t n = 0, s = 0;
    for (int t = 0; t < 256; ++t) {
        if (h[t] == 0) continue;
        n += h[t];
        s += h[t] * t;
        const int64_t nHigh = total - n;
        const int64_t mLow = s / n;
        const int64_t mHigh = nHigh > 0 ? (weighted - s) / nHigh : 0;
        const int64_t score = n * mLow * mLow + nHigh * mHigh * mHigh;
        if (score > bestScore) bestScore = score, best = t;
    }
    return best;
}

namespace {

int RunThresholdCore(Plane grey, Plane map, uint8_t* scratchBase, size_t scratchSize, const CoreOptions& options,
                     FloodStack& stack) {
    const int W = grey.w, Hg = grey.h;
    const Scratch scratch(scratchBase, scratchSize);
    const Paper paper = options.enlarged ? MeasurePaper(grey) : Paper{};
    CopyPlane(grey, map);
    if (!BoxFilter(map, 5, scratch)) return kBinarizeBadInput;

    EdgeStats stats;
    EdgeStatistics(grey, map, stats, scratch);
    int T1 = stats.C, T2 = stats.E;
    if (!EdgeMap(map, T1, scratch)) return kBinarizeBadInput;
    EdgeDensity(map, stats);
    const int64_t area = static_cast<int64_t>(W) * Hg;
    const int C = stats.C, N = stats.N, P = stats.P, R = stats.R;

    auto reEdge = [&]() {
        CopyPlane(grey, map);
        BoxFilter(map, 7, scratch);
        EdgeMap(map, T1, scratch);
    };

    if (options.strategy == 0) {
        T2 = stats.E * 12 / 10;
        FillRegions(map, Hg * 19 / 20, W * 3 / 4, stack);
        RegionTotals totals;
        ForEachComponent(map, stack,
                         [&](const Component& c) { ThresholdRegion(grey, map, c, options, paper, totals, stack); });
        Normalise(map);
        const int H = CharacterHeight(map, 0, stack);
        std::vector<Rect> marks =
            options.enlarged && options.keepFaintMarks ? FaintMarks(grey, map, H, paper, stack) : std::vector<Rect>{};
        if (options.enlarged && options.keepThinStrokes) {
            const std::vector<Rect> stems = DarkStems(grey, map, H, paper, stack);
            marks.insert(marks.end(), stems.begin(), stems.end());
        }
        if (options.enlarged && options.keepFaintStops) {
            const std::vector<Rect> stops = FaintStops(grey, map, H, paper, stack);
            marks.insert(marks.end(), stops.begin(), stops.end());
        }
        if (std::min(W, Hg) / H < 35) {
            if ((N > area / 550 && C > 60) || P > 70) {
                BoxFilter(grey, 5, scratch);
                T2 = stats.E;
            } else {
                BoxFilter(grey, 3, scratch);
                T2 = stats.E * 11 / 10;
            }
        }
        FinalFilter(grey, map, T2, H, options, stack, marks);
        return 0;
    }

    if (options.strategy == 1) {
        if (P > 60 || N > area / 120 || (N > area / 200 && C > 50)) {
            BoxFilter(grey, 5, scratch);
            CopyPlane(grey, map);
            BoxFilter(map, 7, scratch);
            EdgeStats again;
            EdgeStatistics(grey, map, again, scratch);
            T1 = again.C;
            T2 = again.E;
            EdgeMap(map, T1, scratch);
            BoxFilter(grey, 5, scratch);
        } else if (N < area / 300) {
            BoxFilter(grey, R < 5 && C > 90 ? 5 : 3, scratch);
        } else if (C < (R < 7 ? 40 : 60)) {
            BoxFilter(grey, 3, scratch);
        } else if (C < 85) {
            BoxFilter(grey, 5, scratch);
        } else {
            BoxFilter(grey, 5, scratch);
            reEdge();
        }
    } else {
        if (N < area / 600) {
            BoxFilter(grey, 3, scratch);
        } else if (N < area / 300) {
            BoxFilter(grey, 5, scratch);
        } else if (N < area / 200) {
            BoxFilter(grey, 5, scratch);
            reEdge();
        } else {
            BoxFilter(grey, 5, scratch);
            reEdge();
            BoxFilter(grey, 5, scratch);
        }
    }

    CloseBorders(map, stack);
    const int limitRows = std::max(Hg / 4, 400), limitColumns = std::max(W / 4, 400);
    FillRegions(map, limitRows, limitColumns, stack);
    RegionTotals totals;
    ForEachComponent(map, stack,
                     [&](const Component& c) { ThresholdRegion(grey, map, c, options, paper, totals, stack); });
    Normalise(map);
    const int M = static_cast<int>(totals.distanceSum / std::max<int64_t>(totals.inkCount, 1));
    const int H = CharacterHeight(map, options.strategy, stack);
    const int t = std::max(M / 4, 5);
    if (options.strategy == 2) {
        const int lo = std::min(t, T2), hi = std::max(t, T2);
        T2 = N < area / 200 ? (hi + 2 * lo) / 3 : (hi + 3 * lo) / 4;
    } else if (H < 40) {
        T2 = std::min(t, T2);
    } else if (H < 60) {
        T2 = (t + T2) / 2;
    } else {
        T2 = std::max(t, T2);
    }
    FinalFilter(grey, map, T2, H, options, stack);
    return 0;
}

}  // namespace

int ThresholdCore(Plane grey, Plane map, uint8_t* scratch, size_t scratchSize, const CoreOptions& options) {
    if (OcrTestCancel()) return kStatusCancelled;
    // The fills' seed list is the one allocation of the passes.
    int status = kBinarizeFailed;
    if (!EndsOnMemoryShortage([&] {
            FloodStack stack;
            stack.reserve(1024);
            status = RunThresholdCore(grey, map, scratch, scratchSize, options, stack);
        }))
        return kBinarizeFailed;
    return status;
}

}  // namespace engine::binarize
