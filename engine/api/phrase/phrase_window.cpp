/*
 * Separates letters from a long stroke they stand on in a one-bit frame, then removes the stroke
 * and reports its box. AnalysePhraseWindow makes two passes: the first labels a fixed letter
 * window, blanks narrow runs where something stands on the stroke and writes the label map back;
 * the second labels the lower band afresh from the changed bitmap and erases the stroke with other
 * unwanted components. The bitmap is what carries the cuts from one pass to the next, so their
 * order matters. Inside a pass the work is done on the label map, where 0 is background.
 */
#include "api/phrase/phrase_window.h"
#include "base/memory_shortage.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace engine {
namespace {

// The letter window: columns 350-950, lines 450-650 of the frame.
constexpr int32_t kLetterWindowLeft = 350;
constexpr int32_t kLetterWindowRight = 950;
constexpr int32_t kLetterWindowTop = 450;
constexpr int32_t kLetterWindowBottom = 650;
// The stroke band starts at this line and reaches the frame's bottom.
constexpr int32_t kStrokeBandTop = 550;
// Components alive at once: the node pool of 2,048 less a group and a line.
constexpr size_t kMostComponents = 2046;
// Limits the candidates collected by one Cut; a run with two wide runs below it can count twice.
constexpr int32_t kMostCutItems = 100;
// In the letter window, components with fewer rows than this are neither cut nor counted into the
// mean height.
constexpr int32_t kTallEnough = 15;

// A run begins as kPlain. kStroke marks the stroke itself, kCut a run to be blanked at the end of
// Cut, and kReleased a former cut given back, which the traces treat as ordinary ink.
enum RunState : int16_t { kPlain = 0, kCut = 1, kReleased = 10, kStroke = 100 };

struct Run {
    int32_t line;
    int32_t start;
    int32_t end;  // inclusive
    int32_t length;
    int16_t state;
};

// The label is the key into the label map and stays valid when dead entries are erased from the
// component list; an index into that list does not.
struct Component {
    int32_t left, right, firstRow, lastRow;
    int64_t pixels;
    int16_t label;
    bool alive;
    int32_t Width() const { return right - left + 1; }
    int32_t Height() const { return lastRow - firstRow + 1; }
};

// A window of the image with its label map; rows counted from the window's
// top line.
struct Window {
    int32_t left = 0, top = 0, width = 0, height = 0;
    std::vector<int16_t> labels;
    std::vector<Component> components;  // in order of creation

    int16_t& Label(int32_t col, int32_t row) { return labels[static_cast<size_t>(row) * width + col]; }
    // At width 601 the left column must be 300 or less and the right one 301 or more.
    bool StraddlesMiddle(const Component& c) const { return 2 * c.left < width && width < 2 * c.right; }
};

bool Ink(const BITMAPPTR& image, int32_t x, int32_t lineY) {
    const int32_t h = BitmapHeight(&image);
    const uint8_t* row = image.bits + BitmapStride(BitmapWidth(&image), 1) * static_cast<size_t>(h - 1 - lineY);
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

// Diagonal contact counts: runs 0-4 and 5-9 give 4 - 5 = -1 and touch, while 0-4 and 6-9 give -2
// and do not.
bool RunsTouch(const Run& a, const Run& b) {
    return std::min(a.end, b.end) - std::max(a.start, b.start) >= -1;
}

// 8-connected labelling of the window's ink by runs. False when the window
// has no ink (or no memory).
bool LabelWindowComponents(const BITMAPPTR& image, Window* w) {
    struct Entry {
        int32_t start, end, component;
    };
    std::vector<Entry> previous, current;
    size_t alive = 0;
    int16_t counter = 1;
    for (int32_t row = 0; row < w->height; ++row) {
        current.clear();
        size_t cursor = 0;
        // Both rows are sorted by column, so one cursor over the previous row serves all runs of
        // this one. A run takes the component of the first run it touches above, merges any
        // further one with it, and starts a new component when it touches none.
        auto addRun = [&](int32_t s, int32_t e) {
            int32_t comp = -1;
            while (cursor < previous.size() && previous[cursor].start <= e + 1) {
                Entry& p = previous[cursor];
                if (p.end + 1 < s) {
                    ++cursor;
                    continue;
                }
                if (comp < 0) {
                    comp = p.component;
                } else if (p.component != comp) {
                    Component& a = w->components[static_cast<size_t>(comp)];
                    Component& b = w->components[static_cast<size_t>(p.component)];
                    // The component that began higher survives, so its firstRow needs no update;
                    // on a tie the one already held stays.
                    const bool keepA = a.firstRow <= b.firstRow;
                    Component& survivor = keepA ? a : b;
                    Component& merged = keepA ? b : a;
                    const int32_t survivorIndex = keepA ? comp : p.component;
                    const int32_t mergedIndex = keepA ? p.component : comp;
                    // Searching the merged box is enough, because its sides and lastRow are
                    // widened as each run is added, including runs already placed on the current
                    // row.
                    for (int32_t r = merged.firstRow; r <= merged.lastRow; ++r) {
                        for (int32_t c = merged.left; c <= merged.right; ++c) {
                            if (w->Label(c, r) == merged.label) w->Label(c, r) = survivor.label;
                        }
                    }
                    survivor.left = std::min(survivor.left, merged.left);
                    survivor.right = std::max(survivor.right, merged.right);
                    survivor.lastRow = std::max(survivor.lastRow, merged.lastRow);
                    survivor.pixels += merged.pixels;
                    merged.alive = false;
                    --alive;
                    // Entries of both rows may still point to the merged component; a stale index
                    // would attach later runs to a dead entry.
                    for (Entry& e2 : previous) {
                        if (e2.component == mergedIndex) e2.component = survivorIndex;
                    }
                    for (Entry& e2 : current) {
                        if (e2.component == mergedIndex) e2.component = survivorIndex;
                    }
                    comp = survivorIndex;
                }
                // The cursor stays on a run that reaches past e, since it may touch the next run
                // as well. When it ends exactly at e it can be left behind: the next run starts at
                // e + 2 or later, beyond diagonal reach.
                if (p.end >= e) {
                    if (p.end == e) ++cursor;
                    break;
                }
                ++cursor;
            }
            if (comp >= 0) {
                Component& c = w->components[static_cast<size_t>(comp)];
                c.lastRow = row;
                c.left = std::min(c.left, s);
                c.right = std::max(c.right, e);
                c.pixels += e - s + 1;
            } else {
                // Such a run is missing from the current row's entries too, so the row below
                // cannot join it, and it turns to background when the map is written back. Labels
                // are not reused after a merge, so their range can run out while few components
                // are alive.
                if (alive >= kMostComponents || counter == INT16_MAX) return;  // no node: the run stays unlabelled
                w->components.push_back({s, e, row, row, e - s + 1, counter++, true});
                ++alive;
                comp = static_cast<int32_t>(w->components.size() - 1);
            }
            const int16_t label = w->components[static_cast<size_t>(comp)].label;
            for (int32_t c = s; c <= e; ++c) w->Label(c, row) = label;
            current.push_back({s, e, comp});
        };
        int32_t start = -1;
        for (int32_t col = 0; col < w->width; ++col) {
            const bool ink = Ink(image, w->left + col, w->top + row);
            if (ink && start < 0) start = col;
            if (!ink && start >= 0) {
                addRun(start, col - 1);
                start = -1;
            }
        }
        if (start >= 0) addRun(start, w->width - 1);
        std::swap(previous, current);
    }
    // Must wait until all rows are done, because the row entries refer to components by index.
    w->components.erase(
        std::remove_if(w->components.begin(), w->components.end(), [](const Component& c) { return !c.alive; }),
        w->components.end());
    return !w->components.empty();
}

// Overwrites every pixel of the window: ink whose label is 0 becomes background. Pixels outside
// the window keep their value.
void WriteLabelMapToImage(BITMAPPTR* image, const Window& w) {
    const int32_t h = BitmapHeight(image);
    const size_t stride = BitmapStride(BitmapWidth(image), 1);
    for (int32_t row = 0; row < w.height; ++row) {
        uint8_t* line = image->bits + stride * static_cast<size_t>(h - 1 - (w.top + row));
        for (int32_t col = 0; col < w.width; ++col) {
            const int32_t x = w.left + col;
            const auto bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (w.labels[static_cast<size_t>(row) * w.width + col] > 0) {
                line[x >> 3] = static_cast<uint8_t>(line[x >> 3] & ~bit);
            } else {
                line[x >> 3] = static_cast<uint8_t>(line[x >> 3] | bit);
            }
        }
    }
}

// The bounds are inclusive frame coordinates. On false both callers return without writing to the
// bitmap.
bool MakeWindow(const BITMAPPTR& image, int32_t left, int32_t top, int32_t right, int32_t bottom, Window* w) {
    w->left = left;
    w->top = top;
    w->width = right - left + 1;
    w->height = bottom - top + 1;
    if (!EndsOnMemoryShortage([&] { w->labels.assign(static_cast<size_t>(w->width) * w->height, 0); })) return false;
    return LabelWindowComponents(image, w);
}

// The runs of one component, by scan line: rows (scan lines are window
// rows, positions columns) or columns.
struct RunTable {
    std::vector<std::vector<Run>> lines;
};

RunTable BuildLabelRunTable(Window& w, bool columns, int16_t label) {
    RunTable t;
    const int32_t n = columns ? w.width : w.height, length = columns ? w.height : w.width;
    t.lines.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        int32_t start = -1;
        // Goes one position past the end, where no pixel is on, so a run that reaches the window's
        // edge is closed too. The runs come out sorted by position, which the early break in Cut
        // relies on.
        for (int32_t p = 0; p <= length; ++p) {
            const bool on = p < length && (columns ? w.Label(i, p) : w.Label(p, i)) == label;
            if (on && start < 0) start = p;
            if (!on && start >= 0) {
                t.lines[static_cast<size_t>(i)].push_back({i, start, p - 1, p - start, kPlain});
                start = -1;
            }
        }
    }
    return t;
}

struct RunRef {
    int32_t row = -1, index = -1;
    bool valid() const { return row >= 0; }
};

// Works on the runs of a single component. The run tables are built once from the label map, and
// cuts are written to the map alone, so the tables and the component's box no longer match it
// after Cut. Run states are kept in the row table; the column table only helps to find the seed.
class StrokeCutter {
public:
    StrokeCutter(Window& w, int16_t label)
        : m_w(w), m_rows(BuildLabelRunTable(w, false, label)), m_cols(BuildLabelRunTable(w, true, label)) {}

    void Cut() {
        const RunRef seed = FindStrokeSeedRun();
        if (!seed.valid()) return;
        MarkStrokeRuns(seed);
        struct Item {
            RunRef run;
            int16_t state;
        };
        std::vector<Item> items;
        // Searches from 15 rows above the seed to 20 below it; the limit height - 2 is needed
        // because row k + 1 is read as well.
        const int32_t from = std::max(seed.row - 15, 0), to = std::min(seed.row + 20, m_w.height - 2);
        for (int32_t k = from; k <= to && static_cast<int32_t>(items.size()) < kMostCutItems; ++k) {
            auto& row = Row(k);
            for (size_t ri = 0; ri < row.size() && static_cast<int32_t>(items.size()) < kMostCutItems; ++ri) {
                const Run& r = row[ri];
                for (const Run& s : Row(k + 1)) {
                    if (s.start > r.end + 1) break;
                    if (static_cast<int32_t>(items.size()) >= kMostCutItems) break;
                    // Looks for a run that widens abruptly downward: the one below must be at
                    // least 10 long and 1.8 times as long. Under a run of 6, a run of 11 qualifies
                    // (110 >= 108) and one of 10 does not.
                    if (RunsTouch(s, r) && s.length >= 10 && 10 * s.length >= 18 * r.length &&
                        HasLetterAbove({k, static_cast<int32_t>(ri)})) {
                        items.push_back({{k, static_cast<int32_t>(ri)}, kCut});
                    }
                }
            }
        }
        // All cuts are marked before the refinement, which reads the states of neighbouring runs.
        for (const Item& it : items) At(it.run).state = kCut;

        // Refine: drop items whose run is not narrower than what stands on it
        // or that do not lead down to the stroke; then climb to the narrowest
        // run of each foot.
        for (Item& it : items) {
            if (it.run.row == 0) continue;
            const Run& q = At(it.run);
            int32_t touching = 0, cutShorter = 0;
            for (const Run& p : Row(it.run.row - 1)) {
                if (!RunsTouch(p, q)) continue;
                ++touching;
                if (p.state == kCut && p.length < q.length) ++cutShorter;
            }
            // Equal counts mean that everything standing on this run is itself a shorter cut, so
            // the cut above is kept and this one released.
            if (touching == cutShorter) Drop(&it.run, &it.state);
        }
        for (Item& it : items) {
            // TraceDown does not pass through cut runs, so a cut whose only way down leads through
            // another cut is released and the lower one stays.
            if (it.state == kCut && TraceDown(it.run) == 2) Drop(&it.run, &it.state);
        }
        for (Item& it : items) {
            if (it.state != kCut) continue;
            // Climbs while exactly one shorter run stands on the cut. For lengths 12, 9, 7, 7
            // going up, the cut moves from the 12 to the first 7 and stops, as an equal length
            // ends the climb.
            while (it.run.row > 0) {
                const Run& q = At(it.run);
                RunRef above;
                int32_t touching = 0;
                auto& row = Row(it.run.row - 1);
                for (size_t i = 0; i < row.size(); ++i) {
                    if (RunsTouch(row[i], q)) {
                        ++touching;
                        above = {it.run.row - 1, static_cast<int32_t>(i)};
                    }
                }
                if (touching != 1 || At(above).length >= q.length) break;
                At(it.run).state = kReleased;
                At(above).state = kCut;
                it.run = above;
            }
        }
        // Blanking a single row is enough to part the ink there, since labelling joins only
        // neighbouring rows.
        for (auto& row : m_rows.lines) {
            for (const Run& r : row) {
                if (r.state != kCut) continue;
                for (int32_t c = r.start; c <= r.end; ++c) m_w.Label(c, r.line) = 0;
            }
        }
    }

private:
    std::vector<Run>& Row(int32_t k) { return m_rows.lines[static_cast<size_t>(k)]; }
    Run& At(const RunRef& r) { return Row(r.row)[static_cast<size_t>(r.index)]; }
    void Drop(RunRef* run, int16_t* itemState) {
        *itemState = kReleased;
        At(*run).state = kReleased;
    }

    // Estimates where the stroke lies from window columns 200 to 400. Each column offers its
    // lowest run longer than 2, if that is at most 20 long and ends at row 150 or below. The mean
    // start and end, widened by 10 rows each way, bound the search: means of 160 and 170 give rows
    // 150 to 180. Without a run over 50 long there that reaches into those columns, the result is
    // an invalid RunRef and Cut does nothing.
    RunRef FindStrokeSeedRun() {
        int64_t startSum = 0, endSum = 0;
        int32_t taken = 0;
        for (int32_t col = 200; col <= 400 && col < m_w.width; ++col) {
            const auto& runs = m_cols.lines[static_cast<size_t>(col)];
            for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
                if (it->length <= 2) continue;
                if (it->length > 20 || it->end < 150) break;
                startSum += it->start;
                endSum += it->end;
                ++taken;
                break;
            }
        }
        if (taken == 0) return {};
        const int32_t bandTop = std::max<int32_t>(static_cast<int32_t>(startSum / taken) - 10, 0);
        const int32_t bandBottom = std::min<int32_t>(static_cast<int32_t>(endSum / taken) + 10, m_w.height - 1);
        RunRef seed;
        int32_t best = 0;
        // Going upward with a strict comparison, the lowest of equally long runs becomes the seed.
        for (int32_t k = bandBottom; k >= bandTop; --k) {
            auto& row = Row(k);
            for (size_t i = 0; i < row.size(); ++i) {
                const Run& r = row[i];
                if (r.length > 50 && std::min(r.end, 400) >= std::max(r.start, 200) && r.length > best) {
                    best = r.length;
                    seed = {k, static_cast<int32_t>(i)};
                }
            }
        }
        return seed;
    }

    // Spreads from the seed through touching rows. Downward every touching run joins, so whatever
    // hangs from the stroke is part of it; upward only runs over 50 long join, so narrow feet
    // standing on it stay unmarked and can be cut. The walk table belongs to one call, so a nested
    // call spreads from its own seed and not from earlier marks.
    void MarkStrokeRuns(RunRef seed) {
        const int32_t seedLength = At(seed).length;
        std::vector<std::vector<bool>> walk(m_rows.lines.size());
        for (size_t k = 0; k < walk.size(); ++k) walk[k].assign(m_rows.lines[k].size(), false);
        auto mark = [&](int32_t k, size_t i) {
            Row(k)[i].state = kStroke;
            walk[static_cast<size_t>(k)][i] = true;
        };
        mark(seed.row, static_cast<size_t>(seed.index));
        for (size_t i = 0; i < Row(seed.row).size(); ++i) {
            const Run& r = Row(seed.row)[i];
            if (r.length > 50 && 2 * r.length > seedLength) mark(seed.row, i);
        }
        auto spread = [&](int32_t k, int32_t from, bool longOnly) {
            auto& row = Row(k);
            for (size_t i = 0; i < row.size(); ++i) {
                if (longOnly && row[i].length <= 50) continue;
                const auto& other = Row(from);
                for (size_t j = 0; j < other.size(); ++j) {
                    if (walk[static_cast<size_t>(from)][j] && RunsTouch(row[i], other[j])) {
                        mark(k, i);
                        break;
                    }
                }
            }
        };
        for (int32_t k = seed.row + 1; k < m_w.height; ++k) spread(k, k - 1, false);
        for (int32_t k = seed.row - 1; k >= 0; --k) spread(k, k + 1, true);
        // Looks from the seed row downward for further pieces of the stroke across columns 200 to
        // 400: with a seed of 400, an unmarked run there must be longer than 320. The search ends
        // at the first row that has no run across those columns or only marked ones.
        for (int32_t j = seed.row; j < m_w.height - 10; ++j) {
            auto& row = Row(j);
            bool any = false, allMarked = true;
            for (const Run& r : row) {
                if (std::min(r.end, 400) - std::max(r.start, 200) <= 0) continue;
                any = true;
                allMarked = allMarked && r.state == kStroke;
            }
            if (!any || allMarked) break;
            for (size_t i = 0; i < row.size(); ++i) {
                const Run& r = row[i];
                if (std::min(r.end, 400) - std::max(r.start, 200) <= 0 || r.state == kStroke) continue;
                if (r.length > 50 && 10 * r.length > 8 * seedLength) {
                    row[i].state = kStroke;
                    // The recursion ends because each nested call starts from a run that was not
                    // marked before.
                    MarkStrokeRuns({j, static_cast<int32_t>(i)});
                }
            }
        }
    }

    // The box of the runs connected upward from `start`; its height is 1
    // when the trace meets the stroke.
    void TraceUp(RunRef start, int32_t* width, int32_t* height) {
        const Run& s = At(start);
        int32_t left = s.start, right = s.end, top = start.row;
        std::vector<const Run*> counted{&s};
        // Goes only upward, so a part that turns down again is not followed. The kept pointers
        // stay valid because the run table does not change size after construction.
        for (int32_t k = start.row - 1; k >= 0 && !counted.empty(); --k) {
            std::vector<const Run*> next;
            for (const Run& r : Row(k)) {
                bool touches = false;
                for (const Run* c : counted) touches = touches || RunsTouch(r, *c);
                if (!touches) continue;
                if (r.state == kStroke) {
                    *width = right - left + 1;
                    *height = 1;
                    return;
                }
                next.push_back(&r);
                left = std::min(left, r.start);
                right = std::max(right, r.end);
                top = k;
            }
            counted.swap(next);
        }
        *width = right - left + 1;
        *height = start.row - top + 1;
    }

    // 1 when the runs below `start` lead down to the stroke or the last row,
    // 2 when they end before.
    int TraceDown(RunRef start) {
        std::vector<const Run*> carrying{&At(start)};
        for (int32_t k = start.row + 1; k < m_w.height; ++k) {
            std::vector<const Run*> next;
            bool counted = false, stroke = false;
            for (const Run& r : Row(k)) {
                bool touches = false;
                for (const Run* c : carrying) touches = touches || RunsTouch(r, *c);
                if (!touches) continue;
                counted = true;
                if (r.state == kStroke)
                    stroke = true;
                else if (r.state != kCut)
                    next.push_back(&r);
            }
            if (!counted) return 2;
            if (stroke) return 1;
            carrying.swap(next);
        }
        return 1;
    }

    // Tells whether something of letter size stands on the run, by tracing upward from each run
    // that touches it. A trace is short at 5 rows or fewer, or under 10 rows when wider than 50 or
    // than four times its height: 8 rows by 33 columns is short, 8 by 32 is not. One trace over 10
    // rows outweighs the short ones. Meeting the stroke gives height 1 and so counts as short.
    bool HasLetterAbove(RunRef ref) {
        const Run& r = At(ref);
        if (ref.row < 10 || r.state == kStroke || std::min(r.end, 500) < std::max(r.start, 100)) return false;
        int32_t counted = 0;
        bool anyShort = false, anyTall = false;
        auto& above = Row(ref.row - 1);
        for (size_t i = 0; i < above.size(); ++i) {
            if (!RunsTouch(above[i], r)) continue;
            if (above[i].state == kStroke) return false;
            ++counted;
            int32_t w = 0, h = 0;
            TraceUp({ref.row - 1, static_cast<int32_t>(i)}, &w, &h);
            if (h <= 5 || (h < 10 && (w > 4 * h || w > 50))) anyShort = true;
            if (h > 10) anyTall = true;
        }
        return counted > 0 && (!anyShort || anyTall);
    }

    Window& m_w;
    RunTable m_rows;
    RunTable m_cols;
};

// Chooses which components to cut. The widest tall one across the middle serves as reference, and
// without it nothing is cut; the others that share more than half their height with it give the
// mean height g.
void CutLettersFromStroke(Window& w) {
    const Component* main = nullptr;
    for (const Component& c : w.components) {
        if (w.StraddlesMiddle(c) && c.Height() >= kTallEnough && 10 * c.Width() >= 4 * w.width &&
            (main == nullptr || c.Width() > main->Width())) {
            main = &c;
        }
    }
    if (main == nullptr) return;
    int64_t sum = 0;
    int32_t count = 0;
    for (const Component& c : w.components) {
        if (&c == main || c.Height() < kTallEnough) continue;
        if (2 * (std::min(c.lastRow, main->lastRow) - std::max(c.firstRow, main->firstRow)) > c.Height()) {
            sum += c.Height();
            ++count;
        }
    }
    const int32_t g = count > 0 ? static_cast<int32_t>(sum / count) : 0;
    for (const Component& c : w.components) {
        if (!w.StraddlesMiddle(c) || c.Height() < kTallEnough) continue;
        // At width 601 this asks for 361 columns, or for 241 and more than 3 * g: with g = 90 a
        // component 260 wide is left alone, as it does not exceed 270. When g is 0 only the first
        // limit applies.
        const bool wide =
            10 * c.Width() >= 6 * w.width || (10 * c.Width() >= 4 * w.width && g > 0 && c.Width() > 3 * g);
        if (!wide) continue;
        StrokeCutter(w, c.label).Cut();
    }
}

void RemoveBaseStroke(BITMAPPTR* image, BaseStrokeBox* stroke) {
    const int32_t width = BitmapWidth(image), height = BitmapHeight(image);
    Window w;
    const int32_t top = height <= kStrokeBandTop ? 0 : kStrokeBandTop;
    // Without ink in the band, stroke->left keeps the -1 set by AnalysePhraseWindow.
    if (!MakeWindow(*image, 0, top, width - 1, height - 1, &w)) return;
    const Component* found = nullptr;
    int64_t letterSum = 0;
    int32_t letters = 0;
    // A component 200 wide and 39 high passes the second test (200 > 195); at 40 high it does not.
    auto longAndFlat = [](const Component& c) {
        return (c.Width() >= 300 && c.Width() > 3 * c.Height()) || (c.Width() >= 180 && c.Width() > 5 * c.Height());
    };
    for (const Component& c : w.components) {
        if (longAndFlat(c) && w.StraddlesMiddle(c) && 2 * c.firstRow > w.height &&
            (found == nullptr || c.Width() > found->Width())) {
            found = &c;
        }
        // Only roughly square components count as letter samples; their mean height m is the
        // measure for oversized ones below.
        if (c.Width() >= 15 && c.Height() >= 15 &&
            std::max(c.Width(), c.Height()) < 2 * std::min(c.Width(), c.Height())) {
            letterSum += c.Height();
            ++letters;
        }
    }
    const int32_t m = letters > 0 ? static_cast<int32_t>(letterSum / letters) : 0;
    int32_t strokeFirstRow = 0;
    if (found != nullptr) {
        strokeFirstRow = found->firstRow;
        int32_t highest = -1;
        // Takes the stroke's top from columns 500 to 800, so a tip that rises elsewhere does not
        // lift it. If those columns hold none of its ink, the first row of its box is kept.
        for (int32_t col = 500; col <= 800 && col < w.width; ++col) {
            for (int32_t row = 0; row < w.height; ++row) {
                if (w.Label(col, row) == found->label) {
                    if (highest < 0 || row < highest) highest = row;
                    break;
                }
            }
        }
        if (highest >= 0) strokeFirstRow = highest;
        stroke->left = static_cast<int16_t>(found->left);
        stroke->right = static_cast<int16_t>(found->right);
        // Rows are turned into heights above the frame's bottom line, which works because the band
        // reaches that line: with 200 rows, row 150 gives 49.
        stroke->top = static_cast<int16_t>(w.height - 1 - strokeFirstRow);
        stroke->bottom = static_cast<int16_t>(w.height - 1 - found->lastRow);
    }
    std::vector<bool> erase(static_cast<size_t>(INT16_MAX) + 1, false);
    for (const Component& c : w.components) {
        const bool middle = 4 * c.left > w.width && 4 * c.right < 3 * w.width;
        // Erases long flat components, the stroke among them, and specks of up to 2 by 2.
        // Components over 0.8 of the band's height go if they also exceed 3 * m and m is over 20.
        // Once a stroke is found, those starting below its top go too if they lie in the middle
        // half, are under 10 high or are more than three times as wide as high.
        const bool gone = longAndFlat(c) || (c.Width() <= 2 && c.Height() <= 2) ||
                          (10 * c.Height() > 8 * w.height && m > 20 && c.Height() > 3 * m) ||
                          (found != nullptr && c.firstRow > strokeFirstRow &&
                           (middle || c.Height() < 10 || c.Width() > 3 * c.Height()));
        if (gone) erase[static_cast<size_t>(c.label)] = true;
    }
    for (int16_t& label : w.labels) {
        if (label > 0 && erase[static_cast<size_t>(label)]) label = 0;
    }
    // Written even when no stroke was found, so specks disappear in that case too.
    WriteLabelMapToImage(image, w);
}

}  // namespace

int32_t AnalysePhraseWindow(BITMAPPTR* image, uint32_t modeMask, BaseStrokeBox* stroke) {
    // Set before the other checks, so an early return reports no stroke. A result of 1 does not
    // promise one either; the caller has to look at left.
    if (stroke != nullptr) stroke->left = -1;
    if (image == nullptr || image->header == nullptr || stroke == nullptr || BitmapBitCount(image) != 1) return 0;
    const int32_t language = static_cast<int32_t>(modeMask & 0x7F);
    if (language == 28 || language == 33) return 0;
    const int32_t width = BitmapWidth(image), height = BitmapHeight(image);
    const int32_t right = std::min(kLetterWindowRight, width - 1);
    const int32_t top = height <= kLetterWindowTop ? 0 : kLetterWindowTop;
    const int32_t bottom = height <= kLetterWindowBottom ? height - 1 : kLetterWindowBottom;
    // A frame of 350 columns or fewer has no letter window and is left unchanged.
    if (kLetterWindowLeft > right) return 0;
    Window w;
    if (!MakeWindow(*image, kLetterWindowLeft, top, right, bottom, &w)) return 0;
    CutLettersFromStroke(w);
    // Has to come before RemoveBaseStroke, which labels the bitmap anew; otherwise the cut letters
    // would still hang on the stroke and be erased with it.
    WriteLabelMapToImage(image, w);
    RemoveBaseStroke(image, stroke);
    return 1;
}

}  // namespace engine
