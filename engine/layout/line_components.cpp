/*
 * Finds connected ink in the work area's pixels and turns it into a linked list of components,
 * from which the typical character size is estimated. FindLineComponents scans the rows and lets
 * TraceContour mark outlines in place, then stores each accepted outline in a pool record. The
 * pool can move when it grows or is thinned, so component pointers do not outlast those calls.
 * ThinLineComponents packs the pool, EstimateLineCharSize reads the list, and
 * RaiseCharSizeFromLines later corrects the size from the finished lines.
 */
#include "layout/line_components.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "base/box_geometry.h"
#include "base/engine_status.h"

namespace engine {
namespace {

// Direction 0 is right and the numbers turn counterclockwise on screen, as y grows downward: 2 is
// up, 4 left, 6 down. Adding 4 modulo 8 gives the opposite direction.
constexpr int kStepX[8] = {1, 1, 0, -1, -1, -1, 0, 1};
constexpr int kStepY[8] = {0, -1, -1, -1, 0, 1, 1, 1};
// Where the search around a pixel starts after a step in direction d.
constexpr int kSearchStart[8] = {7, 7, 1, 1, 3, 3, 5, 5};

void AppendComponent(LineWorkArea* work, LineComponent* c, LineComponent** tail) {
    c->prev = *tail;
    c->next = nullptr;
    if (*tail) {
        (*tail)->next = c;
    } else {
        work->components = c;
    }
    *tail = c;
}

}  // namespace

// Paints the contour with label and returns the steps, start pixel included. Values up to 2 can be
// walked on, be they ink or earlier marks, so a contour can be traced again with another label.
int32_t TraceContour(LineWorkArea* work, TraceResult* trace, int16_t label) {
    const int32_t w = work->width;
    const int32_t h = work->height;
    uint8_t* pix = work->pixels;
    const uint8_t mark = static_cast<uint8_t>(label);
    int32_t cx = trace->startX, cy = trace->startY;
    const int32_t sx = cx, sy = cy;
    int32_t d = trace->startDir;
    int32_t minX = cx, maxX = cx, minY = cy, maxY = cy;
    pix[cy * w + cx] = mark;
    int32_t steps = 1;
    int32_t k = 0, kStart = 0;
    int32_t dirs[8] = {};
    // A contour never has more steps than eight per pixel; the bound only
    // guards against a walk that would not come back to its start.
    const int64_t maxSteps = int64_t{w} * h * 8 + 16;
    // k counts the directions tried from one pixel. Seven failures end the walk, so a lone pixel
    // returns 1 step.
    while (k <= 6 && steps < maxSteps) {
        dirs[k] = k == 0 ? kSearchStart[d] : (dirs[k - 1] + 1) % 8;
        const int32_t dir = dirs[k];
        const int32_t nx = cx + kStepX[dir];
        const int32_t ny = cy + kStepY[dir];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) {
            ++k;
            continue;
        }
        uint8_t& n = pix[ny * w + nx];
        if (n > 2) {
            // Background beside the contour gets its own mark, so FindLineComponents, which looks
            // for kLinePixelPaper, does not start on the same hole edge again.
            n = kTraceExamined;
            ++k;
            continue;
        }
        n = mark;
        if (cx == sx && cy == sy) {
            kStart = k;
            k = 0;
        } else if (nx == sx && ny == sy) {
            // Back at the start, the count goes on from the last departure instead of zero, so
            // further branches can be followed and the walk still ends. The search resumes just
            // past the direction leading back.
            kStart = kStart + 1;
            k = kStart;
            dirs[k - 1] = (dir + 4) % 8;
        } else {
            k = 0;
        }
        d = dir;
        cx = nx;
        cy = ny;
        ++steps;
        if (cx < minX) {
            minX = cx;
        } else if (cx > maxX) {
            maxX = cx;
        }
        if (cy < minY) {
            minY = cy;
        } else if (cy > maxY) {
            maxY = cy;
        }
    }
    trace->width = maxX - minX + 1;
    trace->height = maxY - minY + 1;
    trace->left = minX;
    trace->top = minY;
    trace->right = maxX;
    trace->bottom = maxY;
    return steps;
}

namespace {

// Moves the pool into a block of twice the room (at most the pool's limit),
// carrying every link between its records and the work area's list head.
bool GrowLineComponentPool(LineWorkArea* work) {
    if (work->poolCapacity >= kLineComponentPoolCount) return false;
    const int32_t grown = std::min(kLineComponentPoolCount, std::max(kLineComponentPoolFirst, 2 * work->poolCapacity));
    auto* moved = static_cast<LineComponent*>(std::malloc(sizeof(LineComponent) * static_cast<size_t>(grown)));
    if (moved == nullptr) {
        work->poolShort = true;
        return false;
    }
    LineComponent* old = work->pool;
    const int32_t n = work->poolCount;
    // Links are converted by index against the old block, so that block is freed last. Pointers
    // outside its used part stay as they are.
    const auto carry = [old, moved, n](LineComponent* p) -> LineComponent* {
        if (p == nullptr) return nullptr;
        const std::ptrdiff_t at = p - old;
        return at >= 0 && at < n ? moved + at : p;
    };
    std::memcpy(moved, old, sizeof(LineComponent) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        LineComponent& c = moved[i];
        c.prev = carry(c.prev);
        c.next = carry(c.next);
        c.prevInLine = carry(c.prevInLine);
        c.nextInLine = carry(c.nextInLine);
    }
    for (LineChain* l = work->lines; l; l = l->next) l->first = carry(l->first);
    work->components = carry(work->components);
    std::free(old);
    work->pool = moved;
    work->poolCapacity = grown;
    return true;
}

}  // namespace

// May move the whole pool, so component pointers held from before the call can be stale
// afterwards. Null means there is no pool, the limit is reached or memory ran out.
LineComponent* AllocLineComponent(LineWorkArea* work) {
    if (work->pool == nullptr || work->poolCount + 1 > kLineComponentPoolCount) return nullptr;
    if (work->poolCount >= work->poolCapacity && !GrowLineComponentPool(work)) return nullptr;
    LineComponent* c = &work->pool[work->poolCount++];
    ++work->liveCount;
    std::memset(c, 0, sizeof(*c));
    c->flow = 4;
    c->centreX = -1;
    c->bandBottom = -1;
    return c;
}

int MakeLineComponent(LineWorkArea* work, LineComponent** out, const TraceResult& trace) {
    LineComponent* c = AllocLineComponent(work);
    *out = c;
    if (c == nullptr) return 0;
    c->box = BoxRect{static_cast<int16_t>(trace.left), static_cast<int16_t>(trace.top),
                     static_cast<int16_t>(trace.right), static_cast<int16_t>(trace.bottom)};
    c->centreX = static_cast<int16_t>(c->box.left + BoxWidth(c->box) / 2);
    c->bandBottom = c->box.bottom;
    c->bandTop = c->box.top;
    return 1;
}

// An unmarked left edge of ink starts a component, while a right edge followed by unexamined paper
// only has its contour marked. Returns 0 only when no record can be had; components found until
// then stay linked.
int FindLineComponents(LineWorkArea* work) {
    const int32_t w = work->width;
    const int32_t h = work->height;
    uint8_t* pix = work->pixels;
    if (pix == nullptr || w < 2 || h < 3) return 1;
    // Under 450 pixels the integer division gives 0 and the speck test below cannot reject; 1800
    // gives 4.
    const int32_t smallW = w / 450;
    const int32_t smallH = h / 450;
    const int32_t bigW = static_cast<int32_t>(w / 3.5);
    const int32_t bigH = static_cast<int32_t>(h / 3.5);
    const bool smallPage = w < 1000;
    // Column 0 becomes paper so that ink at the left border also has background before it, which
    // the test p > 2 needs.
    for (int32_t y = 0; y <= h - 2; ++y) pix[y * w] = kLinePixelPaper;
    LineComponent* tail = work->components;
    while (tail && tail->next) tail = tail->next;
    for (int32_t y = 1; y <= h - 2; ++y) {
        uint8_t* row = pix + y * w;
        for (int32_t x = 0; x <= w - 2; ++x) {
            const uint8_t p = row[x];
            const uint8_t q = row[x + 1];
            if (p > 2 && q == kLinePixelInk) {
                // Direction 7 makes the search begin at 5 and run round to 3, leaving out 4, the
                // background pixel on the left. For right edges direction 3 likewise leaves out 0.
                TraceResult t{x + 1, y, 7, 0, 0, 0, 0, 0, 0};
                const int32_t steps = TraceContour(work, &t, kTraceKept);
                const int32_t longer = std::max(t.width, t.height);
                const int32_t shorter = std::min(t.width, t.height);
                // Long thin strokes are rules, not text. An upright stroke
                // is held to a stricter test: "l", "I", "|" and "!" of a
                // light face, or of hinted screen text with one-pixel stems,
                // stand 12 to 20 times as tall as they are wide (more when
                // the picture is doubled), and a line that loses them is
                // cut in two at their gap.
                const int32_t slenderest = t.height > t.width ? 24 : 10;
                // A trace 2 wide and 40 high passes the slenderness test, as 40 is not above 24 *
                // 2, but one 40 wide and 2 high fails, as 40 > 10 * 2.
                const bool reject = steps < 10 || (t.width < smallW && t.height < smallH) ||
                                    longer > slenderest * shorter || (!smallPage && t.width > bigW && t.height > bigH);
                if (reject) {
                    // The second walk repaints the contour, so that right edges met later in the
                    // scan can tell it was rejected.
                    TraceResult again{x + 1, y, 7, 0, 0, 0, 0, 0, 0};
                    TraceContour(work, &again, kTraceRejected);
                    continue;
                }
                // The pool may move while it grows: the tail is held by its place.
                const std::ptrdiff_t tailAt = tail != nullptr ? tail - work->pool : -1;
                LineComponent* c = nullptr;
                if (!MakeLineComponent(work, &c, t)) return 0;
                tail = tailAt >= 0 ? work->pool + tailAt : nullptr;
                work->maxCompHeight = std::max(work->maxCompHeight, t.height);
                AppendComponent(work, c, &tail);
            } else if (p < 3 && q == kLinePixelPaper) {
                // p can still be plain ink here, because this branch runs instead of the one that
                // carries marks along a run; the pixel before it then holds the mark.
                const bool rejected = p == kTraceRejected || (x > 0 && row[x - 1] == kTraceRejected);
                TraceResult t{x, y, 3, 0, 0, 0, 0, 0, 0};
                TraceContour(work, &t, rejected ? kTraceRejected : kTraceKept);
            } else if (x > 0 && p == kLinePixelInk && row[x - 1] < 3) {
                // Carries the mark through the inside of a run, so that it reaches the right edge.
                row[x] = row[x - 1];
            }
        }
    }
    return 1;
}

// Both sides must be below size, so a long thin component stays. Dropped ones are only flagged
// with flow 2 and remain in the list until ThinLineComponents packs the pool.
int32_t DropSmallComponents(LineWorkArea* work, int32_t size) {
    int32_t kept = 0;
    for (LineComponent* c = work->components; c; c = c->next) {
        if (c->flow == 2) continue;
        if (CompWidth(*c) < size && CompHeight(*c) < size) {
            c->flow = 2;
        } else {
            ++kept;
        }
    }
    return kept;
}

// Has to run before components are merged or put into lines: it goes by pool slots, not by the
// list, and rebuilds only prev and next.
int ThinLineComponents(LineWorkArea* work) {
    const int32_t t = std::max(work->width / 450, work->height / 450);
    if (work->poolCount <= kThinComponentLimit) return 0;
    int32_t largest = 0;
    for (LineComponent* c = work->components; c; c = c->next)
        largest = std::max({largest, CompWidth(*c), CompHeight(*c)});
    // A small page has no even part to double: start at threshold 2. Once the
    // threshold passes the largest component nothing is left to drop.
    int32_t s = std::max(t & ~1, 1);
    int32_t count = work->poolCount;
    while (count > kThinComponentLimit && s <= largest) {
        // Doubling comes before dropping: t 5 gives s 4 and a first threshold of 8, while t 0
        // starts at 2.
        s = 2 * s;
        count = DropSmallComponents(work, s);
    }
    LineComponent* pool = work->pool;
    const int32_t n = work->poolCount;
    count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (pool[i].flow == 2) continue;
        if (i != count) {
            pool[count] = pool[i];
            pool[i].flow = 2;
        }
        ++count;
    }
    // The links are made good before realloc, so the list still holds if that fails.
    for (int32_t i = 0; i < count; ++i) {
        pool[i].prev = i > 0 ? &pool[i - 1] : nullptr;
        pool[i].next = i + 1 < count ? &pool[i + 1] : nullptr;
    }
    work->components = count > 0 ? &pool[0] : nullptr;
    work->poolCount = count;
    work->liveCount = count;
    auto* shrunk = static_cast<LineComponent*>(std::realloc(pool, sizeof(LineComponent) * std::max(count, 1)));
    if (shrunk == nullptr) return kStatusFailed;
    work->pool = shrunk;
    work->poolCapacity = std::max(count, 1);
    // realloc may have moved the block, so the links are set again from the new address.
    for (int32_t i = 0; i < count; ++i) {
        shrunk[i].prev = i > 0 ? &shrunk[i - 1] : nullptr;
        shrunk[i].next = i + 1 < count ? &shrunk[i + 1] : nullptr;
    }
    work->components = count > 0 ? &shrunk[0] : nullptr;
    return 0;
}

namespace {

int32_t ModeBin(const CompSizeStats& stats, int32_t base, int32_t from, int32_t to) {
    // Bins from `from` down to `to`; ties go to the larger bin.
    int32_t best = -1, bestCount = 0;
    for (int32_t i = from; i >= to; --i) {
        if (stats[base + i] > bestCount) {
            bestCount = stats[base + i];
            best = i;
        }
    }
    return best;
}

int32_t BinMean(const CompSizeStats& stats, int32_t countBase, int32_t sumBase, int32_t bin) {
    return stats[countBase + bin] > 0 ? stats[sumBase + bin] / stats[countBase + bin] : 0;
}

}  // namespace

// Takes the commonest width and height and, unless keepModalSize is set, looks for a pair with
// height between 0.5 and 1.5 times width. On 0 the character size in work is unchanged.
int EstimateLineCharSize(LineWorkArea* work, CompSizeStats& stats, int32_t* total, int32_t* small,
                         int32_t modeCounts[2]) {
    stats[kCompSizeLimitIndex] = kCompSizeLimit;
    std::fill(stats.begin() + kCompWidthCountBase, stats.begin() + kCompHeightSumBase + 100, 0);
    *total = 0;
    *small = 0;
    for (LineComponent* c = work->components; c; c = c->next) {
        ++*total;
        const int32_t cw = CompWidth(*c), ch = CompHeight(*c);
        if (cw * 450 < work->width || ch * 450 < work->height) continue;
        if (cw < kCompSizeLimit || ch < kCompSizeLimit) ++*small;
        if (cw < kCompSizeLimit) {
            // Bins are 3 wide and the tables hold 100, so kCompSizeLimit must not exceed 300. The
            // sums allow a mean finer than the bin.
            ++stats[kCompWidthCountBase + cw / 3];
            stats[kCompWidthSumBase + cw / 3] += cw;
        }
        if (ch < kCompSizeLimit) {
            ++stats[kCompHeightCountBase + ch / 3];
            stats[kCompHeightSumBase + ch / 3] += ch;
        }
    }
    if (*total == 1) {
        work->charWidth = static_cast<int16_t>(CompWidth(*work->components));
        work->charHeight = static_cast<int16_t>(CompHeight(*work->components));
        modeCounts[0] = modeCounts[1] = 0;
        return 1;
    }
    // An empty list comes here too, with total 0.
    if (*small == 0) {
        work->charWidth = static_cast<int16_t>(work->width / 450);
        work->charHeight = static_cast<int16_t>(work->height / 450);
        modeCounts[0] = modeCounts[1] = 0;
        return 1;
    }
    int32_t wi = ModeBin(stats, kCompWidthCountBase, 99, 0);
    int32_t hi = ModeBin(stats, kCompHeightCountBase, 99, 0);
    if (wi < 0 || hi < 0) return 0;
    int32_t cw = BinMean(stats, kCompWidthCountBase, kCompWidthSumBase, wi);
    int32_t ch = BinMean(stats, kCompHeightCountBase, kCompHeightSumBase, hi);
    if (work->keepModalSize == 0) {
        // Modes below bin 9 are raised to it, and 27, its lower edge, stands in when that bin is
        // empty.
        if (hi < 9) {
            hi = 9;
            ch = stats[kCompHeightCountBase + 9] ? BinMean(stats, kCompHeightCountBase, kCompHeightSumBase, 9) : 27;
        }
        if (wi < 9) {
            wi = 9;
            cw = stats[kCompWidthCountBase + 9] ? BinMean(stats, kCompWidthCountBase, kCompWidthSumBase, 9) : 27;
        }
        // First the side that is too small moves up to the commonest larger bin. With width 60 and
        // height 27, 270 < 300 sends the height above bin 9. Without a larger bin it stays.
        for (int i = 0; i < 6 && (10 * ch < 5 * cw || 10 * ch > 15 * cw); ++i) {
            if (10 * ch < 5 * cw) {
                const int32_t b = ModeBin(stats, kCompHeightCountBase, 99, hi + 1);
                if (b >= 0) hi = b;
                if (stats[kCompHeightCountBase + hi] == 0) return 0;
                ch = BinMean(stats, kCompHeightCountBase, kCompHeightSumBase, hi);
            } else {
                const int32_t b = ModeBin(stats, kCompWidthCountBase, 99, wi + 1);
                if (b >= 0) wi = b;
                if (stats[kCompWidthCountBase + wi] == 0) return 0;
                cw = BinMean(stats, kCompWidthCountBase, kCompWidthSumBase, wi);
            }
        }
        // What is still out of proportion is settled by moving the larger side down, which may go
        // below bin 9.
        for (int i = 0; i < 6 && (10 * ch < 5 * cw || 10 * ch > 15 * cw); ++i) {
            if (10 * ch > 15 * cw) {
                const int32_t b = ModeBin(stats, kCompHeightCountBase, hi - 1, 0);
                if (b < 0) return 0;
                hi = b;
                ch = BinMean(stats, kCompHeightCountBase, kCompHeightSumBase, hi);
            } else {
                const int32_t b = ModeBin(stats, kCompWidthCountBase, wi - 1, 0);
                if (b < 0) return 0;
                wi = b;
                cw = BinMean(stats, kCompWidthCountBase, kCompWidthSumBase, wi);
            }
        }
    }
    work->charWidth = static_cast<int16_t>(cw);
    work->charHeight = static_cast<int16_t>(ch);
    modeCounts[0] = stats[kCompWidthCountBase + wi];
    modeCounts[1] = stats[kCompHeightCountBase + hi];
    return 1;
}

int32_t LineThickness(const LineChain& line) {
    return line.flow == 0 ? BoxHeight(line.box) : BoxWidth(line.box);
}

// Never lowers a size. It reuses the count tables, so the component counts are lost, and it needs
// the limit that EstimateLineCharSize stores in stats.
void RaiseCharSizeFromLines(LineWorkArea* work, CompSizeStats& stats) {
    std::fill(stats.begin() + kCompWidthCountBase, stats.begin() + kCompWidthCountBase + 100, 0);
    std::fill(stats.begin() + kCompHeightCountBase, stats.begin() + kCompHeightCountBase + 100, 0);
    for (LineChain* l = work->lines; l; l = l->next) {
        const int32_t t = LineThickness(*l);
        if (t < 0 || t >= stats[kCompSizeLimitIndex] || t / 3 >= 100) continue;
        ++stats[(l->flow == 0 ? kCompHeightCountBase : kCompWidthCountBase) + t / 3];
    }
    auto lowestMode = [&](int32_t base) {
        int32_t best = -1, bestCount = 0;
        for (int32_t i = 0; i < 100; ++i) {
            if (stats[base + i] > bestCount) {
                bestCount = stats[base + i];
                best = i;
            }
        }
        return best;
    };
    const int32_t bw = lowestMode(kCompWidthCountBase);
    if (bw >= 0 && 3 * bw > work->charWidth) work->charWidth = static_cast<int16_t>(3 * bw);
    const int32_t bh = lowestMode(kCompHeightCountBase);
    // The lower edge of the bin is used: thickness 44 falls in bin 14, which raises a height of 30
    // to 42.
    if (bh >= 0 && 3 * bh > work->charHeight) work->charHeight = static_cast<int16_t>(3 * bh);
}

// The union is built before it is stored, so out may be a or b.
void BoxUnion(const BoxRect& a, const BoxRect& b, BoxRect* out) {
    *out = BoxRect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

namespace {
void UnlinkComponent(LineWorkArea* work, LineComponent* c) {
    if (c->prev) c->prev->next = c->next;
    if (c->next) c->next->prev = c->prev;
    if (work->components == c) work->components = c->next;
    c->prev = c->next = nullptr;
}
}  // namespace

// b leaves the list and a takes the union, with its band reset to the full box. poolCount still
// includes the slot of b.
void MergeLineComponents(LineWorkArea* work, LineComponent* a, LineComponent* b) {
    --work->liveCount;
    BoxUnion(a->box, b->box, &a->box);
    a->centreX = static_cast<int16_t>(a->box.left + BoxWidth(a->box) / 2);
    a->bandTop = a->box.top;
    a->bandBottom = a->box.bottom;
    // After the union a never starts below or to the right of b, so this fails only when the
    // corners coincide; a then takes over the place of b.
    if (a->box.top < b->box.top || (a->box.top == b->box.top && a->box.left < b->box.left)) {
        UnlinkComponent(work, b);
        return;
    }
    // a goes out first so that, if the two are adjacent, the links read from b no longer point to
    // a.
    UnlinkComponent(work, a);
    a->prev = b->prev;
    a->next = b->next;
    if (a->prev) a->prev->next = a;
    if (a->next) a->next->prev = a;
    if (work->components == b) work->components = a;
    b->prev = b->next = nullptr;
}

}  // namespace engine
