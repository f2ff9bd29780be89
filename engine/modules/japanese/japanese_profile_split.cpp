/*
 * Splits boxes that hold several characters, and moves a doubtful border between two characters
 * into a box, judging by the ink columns of the line image. The three passes over a line share one
 * route: ExtractBoxPixels copies a box, a cut finder proposes columns, the pieces are read as a
 * separate work line, and ProfileRebuildLine puts accepted pieces into the real line. That line
 * stays unchanged until the last step. The rebuild renumbers boxes and hypotheses, so indices
 * taken before it must not be used afterwards.
 */
#include "modules/japanese/japanese_profile_split.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "base/engine_status.h"
#include "modules/cjk/cjk_line_segment.h"
#include "modules/japanese/japanese_segment.h"

namespace engine::japanese {

namespace {

// The image has one bit per pixel with the leftmost pixel in the highest bit, and a clear bit is
// ink. For x = 10 the byte is 1 and the mask 0x80 >> 2 = 0x20. Points outside the image, or an
// image without data, count as blank.
bool ProfileInkAt(const BITMAPPTR& image, int x, int y) {
    if (image.header == nullptr || image.bits == nullptr) return false;
    if (x < 0 || y < 0 || x >= image.header->biWidth || y >= image.header->biHeight) return false;
    const uint64_t stride = BitmapStride(image.header->biWidth, 1);
    return (image.bits[stride * static_cast<uint64_t>(y) + (x >> 3)] & (0x80 >> (x & 7))) == 0;
}

// Both edges belong to the box: left 5 and right 9 make a width of 5. Vertically top is the larger
// number, so ProfileHeight subtracts bottom from top.
int32_t ProfileWidth(const BoxRect& b) {
    return b.right - b.left + 1;
}
int32_t ProfileHeight(const BoxRect& b) {
    return b.top - b.bottom + 1;
}

// The per-box arrays of a line, as one value to rebuild and swap in.
struct ProfileBoxArrays {
    std::array<BoxSize, kBoxCountCap> sizes{};
    std::array<int16_t, kBoxCountCap + 4> gaps{};
    std::array<uint16_t, kBoxCountCap + 4> shapes{};
};

}  // namespace

// Gives one byte per pixel, 1 for ink, row by row with row 0 at the box's top edge. An empty
// result stands for a box without area or for lack of memory, and callers pass over the box in
// both cases.
std::vector<uint8_t> ExtractBoxPixels(const JapaneseLineState& state, const BoxRect& box) {
    const int32_t w = ProfileWidth(box), h = ProfileHeight(box);
    std::vector<uint8_t> pixels;
    if (w <= 0 || h <= 0) return pixels;
    try {
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            pixels[static_cast<size_t>(r) * w + c] = ProfileInkAt(state.lineImage, box.left + c, box.top - r) ? 1 : 0;
    return pixels;
}

// Fills two values per column. The extent is the distance from the first to the last ink row,
// holes included. The valley value tells how far the neighbours' extents rise above the column's
// own, relative to its size, so a thin joint between two tall strokes scores high.
bool ColumnValleyProfile(const uint8_t* pixels, int width, int height, ColumnProfile* profile) {
    if (pixels == nullptr || profile == nullptr || width <= 0 || height <= 0) return false;
    try {
        profile->extent.assign(static_cast<size_t>(width), 0);
        profile->valley.assign(static_cast<size_t>(width), 0.0f);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int c = 0; c < width; ++c) {
        int first = -1, last = -1;
        for (int r = 0; r < height; ++r) {
            if (pixels[static_cast<size_t>(r) * width + c] == 0) continue;
            if (first < 0) first = r;
            last = r;
        }
        profile->extent[static_cast<size_t>(c)] = static_cast<int16_t>(first < 0 ? 0 : last - first + 1);
    }
    for (int c = 0; c < width; ++c) {
        const int e = profile->extent[static_cast<size_t>(c)];
        int rise = 0;
        if (c > 0) rise += profile->extent[static_cast<size_t>(c - 1)] - e;
        if (c + 1 < width) rise += profile->extent[static_cast<size_t>(c + 1)] - e;
        // Extents 20, 4, 18 give (16 + 14) / 5 = 6.0 for the middle column. The + 1 keeps a blank
        // column from dividing by zero. The outermost columns have one neighbour and so one term.
        profile->valley[static_cast<size_t>(c)] = static_cast<float>(rise) / static_cast<float>(e + 1);
    }
    return true;
}

// Writes the cut columns in rising order, the box's borders 0 and width - 1 included, with -1
// behind them. A result of 2 therefore means no inner cut. The caller's array needs width + 2
// entries: a box one column wide already takes three (0, 0, -1).
int FindProfileCuts(const ColumnProfile& profile, int width, int height, int* cuts) {
    if (cuts == nullptr || width <= 0 || static_cast<int>(profile.valley.size()) < width) {
        if (cuts != nullptr) cuts[0] = -1;
        return 0;
    }
    std::vector<int> list;
    list.push_back(0);
    // A column is a candidate from a valley value of 0.7 on. Extents 10, 7, 10 give 6 / 8 = 0.75
    // and pass; 10, 8, 10 give 4 / 9 and do not.
    for (int c = 1; c < width; ++c)
        if (profile.valley[static_cast<size_t>(c)] * 10.0f >= 7.0f) list.push_back(c);
    if (list.back() != width - 1 || list.size() == 1) list.push_back(width - 1);
    auto extent = [&](int c) { return static_cast<int>(profile.extent[static_cast<size_t>(c)]); };
    for (size_t i = 0; i + 1 < list.size() && list.size() > 2;) {
        const int a = list[i], b = list[i + 1];
        // Cuts closer than 3 columns, or no further apart than an eighth of the height, are
        // thinned out. At height 40 a distance of 5 is too close and 6 is enough.
        if (!(b - a <= height / 8 || b - a < 3)) {
            ++i;
            continue;
        }
        // The borders survive: next to the left border the inner cut goes, and next to the right
        // border likewise. Between two inner cuts the left one stays if its extent is smaller by
        // more than 2, otherwise the right one stays. The size test in the loop head stops once
        // two entries are left.
        if (i == 0) {
            list.erase(list.begin() + 1);
        } else if (i + 1 == list.size() - 1) {
            list.erase(list.begin() + static_cast<long>(i));
        } else if (extent(a) + 2 < extent(b)) {
            list.erase(list.begin() + static_cast<long>(i) + 1);
        } else {
            list.erase(list.begin() + static_cast<long>(i));
            if (i > 0) --i;
        }
    }
    for (size_t i = 0; i < list.size(); ++i) cuts[i] = list[i];
    cuts[list.size()] = -1;
    return static_cast<int>(list.size());
}

namespace {

// Columns c0..c1 of `box` (pixels as ExtractBoxPixels gives them) as a box
// of their own, trimmed to their ink rows (the box's rows when they hold
// none).
BoxRect PieceBox(const BoxRect& box, const uint8_t* pixels, int c0, int c1) {
    const int32_t w = ProfileWidth(box), h = ProfileHeight(box);
    int top = -1, bottom = -1;
    for (int r = 0; r < h; ++r) {
        bool ink = false;
        for (int c = c0; c <= c1 && c < w && !ink; ++c) ink = pixels[static_cast<size_t>(r) * w + c] != 0;
        if (!ink) continue;
        if (top < 0) top = r;
        bottom = r;
    }
    if (top < 0) {
        top = 0;
        bottom = h - 1;
    }
    // Rows are counted downwards from the box's top while image coordinates grow upwards, hence
    // the subtraction. The columns are not trimmed, so neighbouring pieces still meet without a
    // gap.
    return BoxRect{static_cast<int16_t>(box.left + c0), static_cast<int16_t>(box.top - top),
                   static_cast<int16_t>(box.left + c1), static_cast<int16_t>(box.top - bottom)};
}

// A line of its own over `boxes` (with `values`), sharing the line's image,
// options and classifier, to read runs of boxes the line does not have.
// False when memory is short.
bool MakeWorkLine(const JapaneseLineState& state, const std::vector<BoxRect>& boxes,
                  const std::vector<int16_t>& values, JapaneseLineState* ws) {
    const int n = static_cast<int>(boxes.size());
    if (n < 1 || n > kMaxLineBoxes || values.size() != boxes.size()) return false;
    // PrepareHypotheses is given bare pointers without a count, so boxCount has to be set before
    // the call.
    ws->boxCount = static_cast<int16_t>(n);
    if (ws->PrepareHypotheses(boxes.data(), values.data()) != kStatusOk) return false;
    ws->lineImage = state.lineImage;
    ws->lineNode = state.lineNode;
    ws->tree = state.tree;
    ws->rotation = state.rotation;
    ws->flow = state.flow;
    ws->classFlags = state.classFlags;
    ws->variant = state.variant;
    ws->sidewaysLine = state.sidewaysLine;
    ws->classifier = state.classifier;
    ws->codeListScorer = state.codeListScorer;
    ws->charSize = state.charSize;
    ws->kanjiWidth = state.kanjiWidth;
    ws->kanjiHeight = state.kanjiHeight;
    return true;
}

// The work line whose boxes are the pieces of `box` between the cuts
// (cutCount entries as FindProfileCuts writes them). False when memory is
// short.
bool MakeProfilePieceLine(const JapaneseLineState& state, const BoxRect& box, const uint8_t* pixels, const int* cuts,
                          int cutCount, JapaneseLineState* ws) {
    const int n = cutCount - 1;
    if (n < 1 || n > kMaxLineBoxes) return false;
    std::vector<BoxRect> boxes;
    std::vector<int16_t> values;
    try {
        boxes.resize(static_cast<size_t>(n));
        values.assign(static_cast<size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int p = 0; p < n; ++p) {
        // A cut column belongs to the piece on its left. Cuts 0, 12, 25, 39 give the columns 0-12,
        // 13-25 and 26-39.
        const int c0 = p == 0 ? 0 : cuts[p] + 1;
        const int c1 = std::max(c0, cuts[p + 1]);
        boxes[static_cast<size_t>(p)] = PieceBox(box, pixels, c0, c1);
        values[static_cast<size_t>(p)] = box.left + c0 <= box.right ? 1 : 0;
    }
    return MakeWorkLine(state, boxes, values, ws);
}

}  // namespace

// Decides which neighbouring pieces belong together as one character. Each run of pieces up to the
// segment limit gets a cost, and the lattice solver picks a chain of runs covering the box.
// Returns the number of runs, or -1 on failure. The entries of `path` are indices into `pieces`,
// which takes over the work line's store, so the two must be used together.
int ChooseProfileSegments(JapaneseLineState* state, const BoxRect& box, const uint8_t* pixels, const int* cuts,
                          int cutCount, cjk::HypothesisStore* pieces, std::vector<int>* path) {
    if (state == nullptr || pixels == nullptr || cuts == nullptr || pieces == nullptr || path == nullptr ||
        cutCount < 3)
        return -1;
    const int n = cutCount - 1;
    if (n > kMaxLineBoxes) return -1;
    std::vector<int64_t> costs;
    std::unique_ptr<JapaneseLineState> work(new (std::nothrow) JapaneseLineState);
    if (work == nullptr) return -1;
    try {
        costs.assign(static_cast<size_t>(n) * cjk::kMaxSegmentBoxes, cjk::kLatticeImpossible);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    JapaneseLineState& ws = *work;
    if (!MakeProfilePieceLine(*state, box, pixels, cuts, cutCount, &ws)) return -1;
    const int32_t kw = state->kanjiWidth;
    auto read = [&](int hyp) {
        RecognizeSegment(&ws, hyp, kw, 0, true);
        ws.hyp.state(hyp) = cjk::kHypChosen;
    };
    for (int s = 0; s < n; ++s) {
        for (int L = 1; L <= cjk::kMaxSegmentBoxes && s + L <= n; ++L) {
            const int hyp = ws.hyp.Index(s, L);
            if (hyp < 0) continue;
            ws.hyp.SetUnionBox(hyp);
            cjk::SegmentHypothesis& rec = ws.hyp.at(hyp);
            // Runs of 1.5 kanji widths or more are not read yet and get the fixed score 30000.
            // With kw = 40, a run 59 wide is read and one 60 wide is not.
            if (2 * ProfileWidth(rec.box) < 3 * kw) {
                read(hyp);
            } else {
                rec.score = 30000;
            }
            // Weighting the score by the run's length makes chains with different numbers of runs
            // comparable, as the weights of a full chain add up to n. Over four pieces, two runs
            // of 2 scoring 300 cost 1200, and one run of 4 scoring 400 costs 1600. Runs without an
            // index keep kLatticeImpossible.
            costs[static_cast<size_t>(s) * cjk::kMaxSegmentBoxes + L - 1] =
                static_cast<int64_t>(L) * static_cast<int64_t>(rec.score);
        }
    }
    std::vector<cjk::LatticeRun> runs;
    if (cjk::SolveSegmentLattice(n, costs.data(), &runs) < 0) return -1;
    try {
        path->clear();
        // The solver's list is walked from its back because ProfileRebuildLine puts entry t of the
        // path at box X + t, which calls for left-to-right order.
        for (auto it = runs.rbegin(); it != runs.rend(); ++it) {
            const int hyp = ws.hyp.Index(it->start, it->length);
            if (hyp < 0) return -1;
            // A wide run that won its place all the same still lacks a reading, so it is read now.
            // The state test keeps a run that was read and really scored 30000 from being read
            // twice.
            if (ws.hyp.at(hyp).score == 30000 && ws.hyp.state(hyp) != cjk::kHypChosen) read(hyp);
            path->push_back(hyp);
        }
    } catch (const std::bad_alloc&) {
        return -1;
    }
    *pieces = std::move(ws.hyp);
    return static_cast<int>(path->size());
}

namespace {

// Replaces the single box X of the line by k boxes, the chosen runs of
// `pieces`: path position pos (box X alone; -1 none) becomes the k boxes,
// and a character of more boxes over X takes all k (unread). False
// (nothing changed) over 299 boxes, over six boxes a character, or without
// memory.
bool ProfileRebuildLine(JapaneseLineState* state, int pos, int X, const cjk::HypothesisStore& pieces,
                        const std::vector<int>& chosen) {
    const int k = static_cast<int>(chosen.size());
    const int oldCount = state->boxCount;
    const int newCount = oldCount - 1 + k;
    // A split needs at least two pieces. The new count takes away the old box and adds k: 20 boxes
    // with one split in three become 22.
    if (k < 2 || newCount > kMaxLineBoxes) return false;
    cjk::HypothesisStore store;
    if (store.Create(newCount) != kStatusOk) return false;
    std::unique_ptr<ProfileBoxArrays> arrays(new (std::nothrow) ProfileBoxArrays);
    std::vector<uint16_t> charPath, searchPath;
    try {
        charPath.assign(static_cast<size_t>(newCount), 0);
        searchPath.assign(static_cast<size_t>(newCount), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (arrays == nullptr) return false;
    const cjk::HypothesisStore& old = state->hyp;
    // Boxes left of X keep their number and boxes right of X move up by k - 1. With X = 3 and k =
    // 3, box 2 stays 2 and box 4 becomes 6.
    auto newStart = [&](int j) { return j < X ? j : j + k - 1; };
    // Hypotheses that do not reach over the split box keep their place.
    for (int L = 1; L <= cjk::kMaxSegmentBoxes; ++L) {
        for (int j = 0; j + L <= oldCount; ++j) {
            if (j <= X && X <= j + L - 1) continue;
            const int from = old.Index(j, L), to = store.Index(newStart(j), L);
            if (from < 0 || to < 0) continue;
            store.at(to) = old.at(from);
            store.state(to) = old.state(from);
        }
    }
    const int splitHyp = old.Index(X, 1);
    for (int t = 0; t < k; ++t) {
        const int to = store.Index(X + t, 1);
        store.at(to) = pieces.at(chosen[static_cast<size_t>(t)]);
        store.state(to) = cjk::kHypChosen;
    }
    // The old reading of the whole box is kept on the run over all k new boxes, so it remains
    // available as an alternative. That works as long as k does not exceed the segment limit.
    if (k <= cjk::kMaxSegmentBoxes && splitHyp >= 0) {
        const int to = store.Index(X, k);
        store.at(to) = old.at(splitHyp);
        store.state(to) = cjk::kHypChosen;
    }
    // The per-box arrays with the new boxes in place of box X.
    ProfileBoxArrays& a = *arrays;
    for (int j = 0; j < oldCount; ++j) {
        if (j == X) continue;
        const size_t to = static_cast<size_t>(newStart(j));
        a.sizes[to] = state->boxSizes[static_cast<size_t>(j)];
        a.gaps[to] = state->boxGaps[static_cast<size_t>(j)];
        a.shapes[to] = state->boxShapes[static_cast<size_t>(j)];
    }
    const BoxRect whole = old.at(splitHyp).box;
    for (int t = 0; t < k; ++t) {
        const BoxRect& b = store.at(store.Index(X + t, 1)).box;
        const size_t to = static_cast<size_t>(X + t);
        a.sizes[to] = BoxSize{ProfileWidth(b), ProfileHeight(b)};
        // A gap counts the blank columns between two boxes, so a piece ending at 11 before one
        // starting at 12 has gap 0. The last piece takes over the old box's gap, widened by
        // whatever it ends short of the old right edge.
        if (t + 1 < k) {
            a.gaps[to] = static_cast<int16_t>(store.at(store.Index(X + t + 1, 1)).box.left - b.right - 1);
        } else {
            a.gaps[to] = static_cast<int16_t>(state->boxGaps[static_cast<size_t>(X)] + (whole.right - b.right));
        }
        uint16_t shape = BoxShapeClass(a.sizes[to].width, a.sizes[to].height);
        // The relation bit compares a piece with the one on its left, so it is worked out from the
        // second piece on.
        if (t > 0) shape |= BoxRelationBit(b, store.at(store.Index(X + t - 1, 1)).box);
        a.shapes[to] = shape;
    }
    // The paths: the entry of box X becomes the k new boxes.
    int count = 0;
    for (int p = 0; p < state->charCount; ++p) {
        const int h = state->charPath[static_cast<size_t>(p)];
        if (p == pos) {
            for (int t = 0; t < k; ++t)
                charPath[static_cast<size_t>(count++)] = static_cast<uint16_t>(store.Index(X + t, 1));
            continue;
        }
        // A character over box X keeps all its pieces (unread: the caller
        // gives it its reading).
        const bool overX = old.StartOf(h) <= X && X <= old.LastOf(h);
        const int to = store.Index(newStart(old.StartOf(h)), old.LengthOf(h) + (overX ? k - 1 : 0));
        if (to < 0 || count >= newCount) return false;
        if (overX) store.SetUnionBox(to);
        charPath[static_cast<size_t>(count++)] = static_cast<uint16_t>(to);
    }
    // The search path is spent by now: it follows the new character path.
    std::copy(charPath.begin(), charPath.begin() + count, searchPath.begin());
    // Everything is written to the line only here, after the last possible failure, which is how a
    // false result leaves the line unchanged. `old` refers to state->hyp, so the earlier
    // hypotheses can no longer be read through it from this point.
    state->hyp = std::move(store);
    state->boxSizes = a.sizes;
    state->boxGaps = a.gaps;
    state->boxShapes = a.shapes;
    state->charPath = std::move(charPath);
    state->searchPath = std::move(searchPath);
    state->searchPathLength = static_cast<int16_t>(count);
    state->charCount = static_cast<uint16_t>(count);
    state->boxCount = static_cast<int16_t>(newCount);
    return true;
}

}  // namespace

// Treats characters made of a single, far too wide box. The profile proposes cuts and
// ChooseProfileSegments groups the pieces; if they end up as one run, or something fails, the box
// stays as it was.
void SplitWideBoxesByProfile(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth <= 0) return;
    for (int pos = 0; pos < state->charCount; ++pos) {
        if (state->charCount > state->charPath.size()) return;
        const int h = state->charPath[static_cast<size_t>(pos)];
        if (!state->hyp.Valid(h) || state->hyp.LengthOf(h) != 1) continue;
        // Copied by value, because the rebuild further down replaces the store it comes from.
        const BoxRect box = state->hyp.at(h).box;
        const int32_t w = ProfileWidth(box), ht = ProfileHeight(box);
        // The box must be wider than 1.7 kanji widths and wider than 1.5 times its height. For a
        // kanji width of 40 and a height of 40, width 69 passes (690 > 680) and 68 does not.
        if (!(10 * w > 17 * state->kanjiWidth && 15 * ht < 10 * w)) continue;
        const std::vector<uint8_t> pixels = ExtractBoxPixels(*state, box);
        if (pixels.empty()) continue;
        ColumnProfile profile;
        if (!ColumnValleyProfile(pixels.data(), w, ht, &profile)) continue;
        std::vector<int> cuts;
        try {
            cuts.assign(static_cast<size_t>(w) + 2, -1);
        } catch (const std::bad_alloc&) {
            continue;
        }
        const int cutCount = FindProfileCuts(profile, w, ht, cuts.data());
        if (cutCount <= 2) continue;
        cjk::HypothesisStore pieces;
        std::vector<int> chosen;
        const int k = ChooseProfileSegments(state, box, pixels.data(), cuts.data(), cutCount, &pieces, &chosen);
        if (k < 2) continue;
        // The jump goes past the new pieces, so they are not split again in this pass. Without it
        // the loop would go on inside the box just cut.
        if (ProfileRebuildLine(state, pos, state->hyp.StartOf(h), pieces, chosen)) pos += k - 1;
    }
}

namespace {

// The ink pixels of each column of a box's pixels; empty when memory is
// short.
std::vector<int> ColumnInk(const uint8_t* pixels, int width, int height) {
    std::vector<int> ink;
    try {
        ink.assign(static_cast<size_t>(width), 0);
    } catch (const std::bad_alloc&) {
        return {};
    }
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c) ink[static_cast<size_t>(c)] += pixels[static_cast<size_t>(r) * width + c];
    return ink;
}

}  // namespace

// Cuts a box into a given number of roughly equal pieces. Each inner cut is looked for within
// `window` columns of its even position and goes where the ink is least. Returns pieces + 1
// columns, borders included, or 0 with cuts[0] = -1. The array needs pieces + 2 entries, the last
// for the closing -1.
int FindPitchCuts(const uint8_t* pixels, int width, int height, int pieces, int window, int* cuts) {
    if (cuts == nullptr) return 0;
    cuts[0] = -1;
    if (pixels == nullptr || height <= 0 || pieces < 2 || width < 3 * pieces) return 0;
    const std::vector<int> ink = ColumnInk(pixels, width, height);
    if (ink.empty()) return 0;
    int count = 0;
    cuts[count++] = 0;
    for (int k = 1; k < pieces; ++k) {
        // For width 100, three pieces and window 10 the targets are 33 and 66, so the searches run
        // over 23-43 and 56-76.
        const int target = k * width / pieces;
        // Each piece keeps at least two columns of its own.
        const int lo = std::max(cuts[count - 1] + 2, target - window);
        const int hi = std::min(width - 3, target + window);
        int best = -1;
        for (int c = lo; c <= hi; ++c) {
            if (best < 0) {
                best = c;
                continue;
            }
            const int a = ink[static_cast<size_t>(c)], b = ink[static_cast<size_t>(best)];
            // With equal ink the column nearer the target wins, and if that is equal too the left
            // one stays.
            if (a < b || (a == b && std::abs(c - target) < std::abs(best - target))) best = c;
        }
        // When the earlier cut or the right border leaves no column to search, the whole attempt
        // is given up rather than returning fewer pieces.
        if (best < 0) {
            cuts[0] = -1;
            return 0;
        }
        cuts[count++] = best;
    }
    cuts[count++] = width - 1;
    cuts[count] = -1;
    return count;
}

// Splits touching characters of an upright line where the box width suggests several kanji. Unlike
// SplitWideBoxesByProfile, the number of pieces comes from the width alone, and each piece has to
// become one character of its own.
void SplitTouchingByPitch(JapaneseLineState* state) {
    if (state == nullptr || state->kanjiWidth <= 0 || state->flow != 0 || state->rotation != 0) return;
    const int kw = state->kanjiWidth;
    for (int pos = 0; pos < state->charCount; ++pos) {
        if (state->charCount > state->charPath.size()) return;
        const int h = state->charPath[static_cast<size_t>(pos)];
        if (!state->hyp.Valid(h) || state->hyp.LengthOf(h) != 1) continue;
        const cjk::SegmentHypothesis whole = state->hyp.at(h);
        const int32_t w = ProfileWidth(whole.box), ht = ProfileHeight(whole.box);
        // Asks for at least 1.6 kanji widths and half the kanji height, so long flat strokes are
        // not cut. For a kanji width of 40 this starts at width 64.
        if (10 * w < 16 * kw || 2 * ht < state->kanjiHeight) continue;
        // Rounds to the nearest whole number of kanji: with kw = 40, width 70 gives 90 / 40 = 2
        // and width 100 gives 120 / 40 = 3.
        const int pieces = (w + kw / 2) / kw;
        if (pieces < 2 || pieces > kMaxPitchPieces) continue;
        const std::vector<uint8_t> pixels = ExtractBoxPixels(*state, whole.box);
        if (pixels.empty()) continue;
        int cuts[kMaxPitchPieces + 2];
        const int cutCount = FindPitchCuts(pixels.data(), w, ht, pieces, std::max(2, kw / 4), cuts);
        if (cutCount != pieces + 1) continue;
        std::unique_ptr<JapaneseLineState> work(new (std::nothrow) JapaneseLineState);
        if (work == nullptr || !MakeProfilePieceLine(*state, whole.box, pixels.data(), cuts, cutCount, work.get()))
            continue;
        std::vector<int> chosen;
        bool better = true;
        for (int p = 0; p < pieces && better; ++p) {
            const int piece = work->hyp.Index(p, 1);
            RecognizeSegment(work.get(), piece, kw, 0, true);
            work->hyp.state(piece) = cjk::kHypChosen;
            const cjk::SegmentHypothesis& read = work->hyp.at(piece);
            // Each piece must have a candidate, a best code of at least 256 and a lower score than
            // the uncut box. One piece that fails ends the loop and leaves the box whole.
            better = read.cand.count > 0 && BestCode(read) >= 256 && read.score < whole.score;
            chosen.push_back(piece);
        }
        if (!better) continue;
        if (ProfileRebuildLine(state, pos, state->hyp.StartOf(h), work->hyp, chosen)) pos += pieces - 1;
    }
}

namespace {

// Up to kMaxInnerCuts columns of a box's pixels to try a cut at: columns
// at least two in from either side where the ink count is a local minimum,
// fewest ink first (the left one on a tie).
constexpr int kMaxInnerCuts = 3;
int InnerCutColumns(const uint8_t* pixels, int width, int height, int* columns) {
    const std::vector<int> ink = ColumnInk(pixels, width, height);
    if (ink.empty()) return 0;
    std::vector<std::pair<int, int>> minima;
    for (int c = 2; c + 2 < width; ++c) {
        const int v = ink[static_cast<size_t>(c)];
        // The right-hand comparison is strict, so of a flat stretch only the last column can pass:
        // for ink 5, 2, 2, 6 it is the second 2. The loop bounds leave at least two columns beyond
        // the cut.
        if (v <= ink[static_cast<size_t>(c - 1)] && v < ink[static_cast<size_t>(c + 1)]) minima.emplace_back(v, c);
    }
    std::sort(minima.begin(), minima.end());
    const int n = std::min<int>(kMaxInnerCuts, static_cast<int>(minima.size()));
    for (int i = 0; i < n; ++i) columns[i] = minima[static_cast<size_t>(i)].second;
    return n;
}

// The reading of a pair with one box cut in two, as the work line holds it.
struct InnerCut {
    int box = -1;  // the line's box that is cut
    BoxRect left{}, right{};
    cjk::SegmentHypothesis first, second;
    int32_t sum = 0;
};

}  // namespace

// Repairs neighbouring characters whose border was drawn at the wrong box edge because the true
// border lies inside a box. For each doubtful pair it tries the boxes of both characters in turn,
// cuts one at up to kMaxInnerCuts columns, and reads everything left of the cut as one character
// and everything right of it as the other. The number of characters stays the same while the line
// gains one box.
void CutDoubtfulPairsInsideBoxes(JapaneseLineState* state) {
    if (state == nullptr || state->flow != 0 || state->rotation != 0 || state->kanjiWidth <= 0) return;
    const int32_t size = static_cast<int32_t>(state->charSize);
    // With kanji width 40 and charSize 36, a new character may be at most 60 wide and a box must
    // be at least 13 wide to be cut.
    const int32_t widest = 3 * std::max<int32_t>(state->kanjiWidth, size) / 2;
    const int32_t narrowest = std::max<int32_t>(6, state->kanjiWidth / 3);
    for (int i = 0; i + 1 < state->charCount; ++i) {
        const cjk::HypothesisStore& store = state->hyp;
        const int a = state->charPath[static_cast<size_t>(i)], b = state->charPath[static_cast<size_t>(i + 1)];
        if (!store.Valid(a) || !store.Valid(b)) continue;
        const int32_t da = BestDistance(store.at(a)), db = BestDistance(store.at(b));
        const int32_t worstOld = std::max(da, db);
        // One doubtful character is enough to try the pair, since a wrong border may spoil one
        // reading more than the other.
        if (worstOld < kDoubtfulCutDistance) continue;
        const int first = store.StartOf(a), last = store.LastOf(b);
        InnerCut best;
        best.sum = da + db;
        for (int X = first; X <= last; ++X) {
            // Each side keeps at most six boxes.
            if (X - first + 1 > cjk::kMaxSegmentBoxes || last - X + 1 > cjk::kMaxSegmentBoxes) continue;
            const BoxRect box = store.at(store.Index(X, 1)).box;
            const int32_t w = ProfileWidth(box), h = ProfileHeight(box);
            if (w < narrowest) continue;
            const std::vector<uint8_t> pixels = ExtractBoxPixels(*state, box);
            if (pixels.empty()) continue;
            int columns[kMaxInnerCuts];
            const int n = InnerCutColumns(pixels.data(), w, h, columns);
            for (int t = 0; t < n; ++t) {
                std::vector<BoxRect> boxes;
                std::vector<int16_t> values;
                for (int j = first; j <= last; ++j) {
                    const cjk::SegmentHypothesis& single = store.at(store.Index(j, 1));
                    // The work line holds the pair's boxes alone, with box X replaced by its two
                    // parts. It has one box more than the pair, and the left part sits at X -
                    // first.
                    if (j == X) {
                        boxes.push_back(PieceBox(box, pixels.data(), 0, columns[t]));
                        boxes.push_back(PieceBox(box, pixels.data(), columns[t] + 1, w - 1));
                        values.push_back(single.value);
                        values.push_back(single.value);
                    } else {
                        boxes.push_back(single.box);
                        values.push_back(single.value);
                    }
                }
                std::unique_ptr<JapaneseLineState> work(new (std::nothrow) JapaneseLineState);
                if (work == nullptr || !MakeWorkLine(*state, boxes, values, work.get())) continue;
                const int split = X - first;  // the left piece's box in the work line
                const int left = work->hyp.IndexOfRange(0, split);
                const int right = work->hyp.IndexOfRange(split + 1, static_cast<int>(boxes.size()) - 1);
                if (left < 0 || right < 0) continue;
                bool fits = true;
                for (const int run : {left, right}) {
                    work->hyp.SetUnionBox(run);
                    if (ProfileWidth(work->hyp.at(run).box) > widest) fits = false;
                }
                if (!fits) continue;
                RecognizeSegment(work.get(), left, size, 0, true);
                RecognizeSegment(work.get(), right, size, 0, true);
                const int32_t dl = BestDistance(work->hyp.at(left)), dr = BestDistance(work->hyp.at(right));
                // Both characters must come closer than the ones they replace, both must fall
                // below the doubtful limit, and the sum must beat the best attempt so far. The sum
                // must also drop by at least a sixth: from 600 it has to reach 500 or less.
                if (dl >= da || dr >= db || std::max(dl, dr) >= kDoubtfulCutDistance || dl + dr >= best.sum ||
                    6 * (dl + dr) > 5 * (da + db))
                    continue;
                best.box = X;
                best.left = boxes[static_cast<size_t>(split)];
                best.right = boxes[static_cast<size_t>(split + 1)];
                best.first = work->hyp.at(left);
                best.second = work->hyp.at(right);
                best.sum = dl + dr;
            }
        }
        if (best.box < 0) continue;
        // The cut box becomes two boxes of the line; the pair takes the two
        // readings.
        std::unique_ptr<JapaneseLineState> pieces(new (std::nothrow) JapaneseLineState);
        // Taken before the rebuild, which replaces the store and shifts the box numbers.
        const int16_t value = store.at(store.Index(best.box, 1)).value;
        if (pieces == nullptr || !MakeWorkLine(*state, {best.left, best.right}, {value, value}, pieces.get())) continue;
        // The two parts are read singly as well, because the rebuild stores them as one-box
        // hypotheses of the line.
        for (int t = 0; t < 2; ++t) RecognizeSegment(pieces.get(), pieces->hyp.Index(t, 1), size, 0, true);
        // Position -1 means that no path entry is exchanged for the parts, so the pair still
        // stands at i and i + 1 afterwards.
        if (!ProfileRebuildLine(state, -1, best.box, pieces->hyp, {pieces->hyp.Index(0, 1), pieces->hyp.Index(1, 1)}))
            continue;
        // Boxes right of the cut have moved up by one. A pair over boxes 4..7 with box 5 cut now
        // has its left character on 4..5 and its right one on 6..8.
        const int left = state->hyp.IndexOfRange(first, best.box);
        const int right = state->hyp.IndexOfRange(best.box + 1, last + 1);
        if (left < 0 || right < 0) continue;
        state->hyp.at(left) = best.first;
        state->hyp.at(right) = best.second;
        state->hyp.state(left) = cjk::kHypChosen;
        state->hyp.state(right) = cjk::kHypChosen;
        // The pair's path entries now point to the new runs. The next round pairs the new right
        // character with its follower, so a repair can carry on along the line.
        state->charPath[static_cast<size_t>(i)] = static_cast<uint16_t>(left);
        state->charPath[static_cast<size_t>(i + 1)] = static_cast<uint16_t>(right);
    }
}

}  // namespace engine::japanese
