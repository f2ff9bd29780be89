/*
 * Reads a one-bit image of a single text line, or of a single glyph, and returns character codes
 * with distances and, for a line, boxes. Ink runs become labelled components, which are cleaned,
 * joined and cut into byte bitmaps held by the nodes of a layout tree. A first classifier ranks
 * classes per node; later stages refine that ranking from position, shape, a second classifier and
 * word checks. The stages share the tree, the label image and the metrics in LineContext, and
 * their order matters: labels must exist until bitmaps are built, and class indices until they are
 * mapped to codes. Rows count upward from the bottom, and in byte bitmaps 0 is ink.
 */
#include "modules/common/line_recognition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

#include "modules/common/glyph_features.h"

namespace engine::modules {
namespace {

// Rows of the packed image are padded to whole 32-bit units. A width of 32 gives 63 / 32 = 1 unit,
// or 4 bytes; a width of 33 gives 2 units, or 8 bytes.
int RowBytes(int width) {
    return ((width + 31) / 32) * 4;
}

// The leftmost pixel of a byte is its highest bit, and a clear bit means ink. The caller keeps x
// inside the row.
bool IsInk(const uint8_t* row, int x) {
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

// Both edges belong to the box, hence the + 1: left 3 and right 3 is one column wide.
int Width(const CharNode* n) {
    return n->right - n->left + 1;
}
// top is the larger coordinate, because rows are counted from the bottom of the image.
int Height(const CharNode* n) {
    return n->top - n->bottom + 1;
}

// The recogniser works on one line, the first child of the first group. An empty tree gives null,
// which callers check before use.
CharNode* FirstLine(const LayoutTree* tree) {
    return tree->firstGroup ? tree->firstGroup->firstChild : nullptr;
}

// One horizontal stretch of ink. The label indexes the parent table and may since have been merged
// into a smaller one, so it has to go through FindRoot before it identifies a component.
struct Run {
    int32_t row, start, end;  // end inclusive
    int32_t label;            // provisional label
};

// Follows parents to the self-parented root and shortens the path on the way by pointing each
// visited entry at its grandparent. The loop ends because merges point a larger label at a smaller
// one.
int32_t FindRoot(std::vector<int32_t>& parent, int32_t a) {
    while (parent[a] != a) {
        parent[a] = parent[parent[a]];
        a = parent[a];
    }
    return a;
}

// True when `code` is one of the characters of `set`.
bool CodeIn(uint16_t code, const char* set) {
    // Zero is refused first because strchr would match it against the terminator of the set. The
    // bound of 128 keeps the cast to char from turning negative.
    return code != 0 && code < 128 && std::strchr(set, static_cast<char>(code)) != nullptr;
}

uint16_t CodeOf(const LangModule& module, uint16_t cls) {
    return ClassCode(module.moduleSpec, cls);
}

uint16_t PropsOf(const LangModule& module, uint16_t cls) {
    return ClassShapeProps(module.moduleSpec, cls);
}

bool HasRole(const LangModule& module, uint16_t cls, ClassRole role) {
    return HasClassRole(module.moduleSpec, cls, role);
}

// A space node may hold a space code instead of a class index in classes[0], so it gets a fixed
// value and is kept away from the class table.
int GapClass(const LangModule& module, const CharNode* n) {
    return n->space ? int{kGapLetter} : ClassGapValue(module.moduleSpec, n->classes[0]);
}

}  // namespace

// Accepts a one-bit image with positive sides below kMaxBitmapSide and a bounded pixel count; a
// negative, top-down height is refused. The outputs are written on success only. The product is
// taken in 64 bits so that it cannot wrap before it is compared.
bool LineImageSize(const BITMAPPTR& image, int32_t* width, int32_t* height) {
    if (image.header == nullptr || image.bits == nullptr || image.header->biBitCount != 1) return false;
    const int32_t w = image.header->biWidth;
    const int32_t h = image.header->biHeight;
    if (w <= 0 || h <= 0 || w >= kMaxBitmapSide || h >= kMaxBitmapSide) return false;
    if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kMaxBitmapPixels) return false;
    *width = w;
    *height = h;
    return true;
}

// Labels connected ink in two passes. The first collects runs row by row and unites those that
// touch runs of the previous row, diagonals included; the second turns each root label into a tree
// node and paints its number into the label image. The label image must be zeroed beforehand,
// since only ink pixels are written. False means no ink, no usable image or no memory.
bool ExtractComponents(LayoutTree* tree, LabelImage* labels, const BITMAPPTR& image) {
    int32_t width = 0, height = 0;
    if (!LineImageSize(image, &width, &height)) return false;
    try {
        const int stride = RowBytes(width);
        std::vector<Run> runs;
        std::vector<int32_t> parent;
        size_t previousBegin = 0, previousEnd = 0;
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = image.bits + static_cast<size_t>(y) * stride;
            const size_t rowBegin = runs.size();
            // Runs of the previous row that end too far left for this run are also too far left
            // for later ones, so the scan resumes after them. This keeps the matching of two rows
            // linear.
            size_t resume = previousBegin;
            int32_t x = 0;
            while (x < width) {
                // Whole bytes of background are passed at once.
                if ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == 0xFF) {
                    x += 8;
                    continue;
                }
                if (!IsInk(row, x)) {
                    ++x;
                    continue;
                }
                // The ink run is advanced by whole zero bytes where x is byte aligned, and bit by
                // bit elsewhere.
                const int32_t start = x;
                while (x < width && ((x & 7) == 0 && x + 8 <= width && row[x >> 3] == 0x00)) x += 8;
                while (x < width && IsInk(row, x)) {
                    ++x;
                    while (x < width && (x & 7) == 0 && x + 8 <= width && row[x >> 3] == 0x00) x += 8;
                }
                const int32_t end = x - 1;
                int32_t label = -1;
                for (size_t i = resume; i < previousEnd; ++i) {
                    const Run& p = runs[i];
                    // The + 1 lets corners touch. A previous run ending at 10 joins a run starting
                    // at 11, but not one starting at 12, since 11 < 12 skips it.
                    if (p.end + 1 < start) {
                        resume = i + 1;
                        continue;
                    }
                    if (p.start > end + 1) break;
                    if (label < 0) {
                        label = FindRoot(parent, p.label);
                    } else {
                        const int32_t other = FindRoot(parent, p.label);
                        // The smaller root wins, so a label's parent is never larger than the
                        // label itself. When a run touches roots 3 and 1, parent[3] becomes 1 and
                        // the run takes label 1.
                        if (other != label) parent[std::max(other, label)] = std::min(other, label);
                        label = std::min(other, label);
                    }
                }
                if (label < 0) {
                    label = static_cast<int32_t>(parent.size());
                    parent.push_back(label);
                }
                runs.push_back({y, start, end, label});
            }
            previousBegin = rowBegin;
            previousEnd = runs.size();
        }
        if (runs.empty()) return false;

        // The group and line start with empty boxes; the nodes are hung under the line below. If
        // the line cannot be made, the group is released again so that the tree stays as it was.
        CharNode* group = LayoutTree::InsertGroup(tree, nullptr, tree->firstGroup, BoxRect{0, 0, 0, 0}, 0);
        if (group == nullptr) return false;
        CharNode* line = LayoutTree::InsertLine(tree, group, nullptr, nullptr, BoxRect{0, 0, 0, 0}, 0);
        if (line == nullptr) {
            LayoutTree::ReleaseGroup(tree, group);
            return false;
        }
        // Components in order of their first run; the store's capacity
        // bounds their number and later ones are dropped.
        std::vector<CharNode*> nodes(parent.size(), nullptr);
        // Remembers roots whose node could not be made. Without it a later run of the same
        // component would try again and might create a node that lacks its first rows.
        std::vector<uint8_t> dropped(parent.size(), 0);
        CharNode* last = nullptr;
        int32_t nextLabel = 1;
        for (const Run& r : runs) {
            const int32_t root = FindRoot(parent, r.label);
            if (dropped[root]) continue;
            CharNode* n = nodes[root];
            if (n == nullptr) {
                const BoxRect box{static_cast<int16_t>(r.start), static_cast<int16_t>(r.row),
                                  static_cast<int16_t>(r.end), static_cast<int16_t>(r.row)};
                n = LayoutTree::InsertChar(tree, line, last, nullptr, box, 0);
                // Labels are stored in 16 bits and 0 means background, so 65535 is the last usable
                // number. A node already inserted when the numbers run out is released.
                if (n == nullptr || nextLabel > 0xFFFF) {
                    if (n) LayoutTree::ReleaseChar(tree, n);
                    dropped[root] = 1;
                    continue;
                }
                n->label = nextLabel++;
                labels->lastLabel = n->label;
                nodes[root] = n;
                last = n;
            }
            // Runs arrive in ascending row order, so bottom is right from the first run on and top
            // is simply the row of the latest one. Only left and right need a comparison.
            n->left = std::min<int16_t>(n->left, static_cast<int16_t>(r.start));
            n->right = std::max<int16_t>(n->right, static_cast<int16_t>(r.end));
            n->top = static_cast<int16_t>(r.row);
            n->pixelCount += r.end - r.start + 1;
            // Rows of the label image are exactly width entries long, without the padding of the
            // packed image.
            uint16_t* out = labels->labels + static_cast<size_t>(r.row) * width;
            for (int32_t c = r.start; c <= r.end; ++c) out[c] = static_cast<uint16_t>(n->label);
        }
        if (line->firstChild == nullptr) {
            LayoutTree::ReleaseGroup(tree, group);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Returns 2 when there are more than 1024 components, 1 when the line looks broken into crumbs,
// and 0 otherwise. Crumbs means under 9.6 pixels of line width per component: with 100 components,
// 5 * width < 4800, so a line narrower than 960 pixels. The line box must be up to date.
int CheckFragmentation(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) ++n;
    if (n > 1024) return 2;
    if (n == 0) return 0;
    const int width = line->right - line->left + 1;
    return 5 * width < 48 * n ? 1 : 0;
}

// Turns a background pixel into ink when at least 5 of its 8 neighbours are ink. Border pixels are
// left alone because they lack a full set of neighbours, which is also why images under 3 pixels
// on a side are skipped.
void FillPinholes(uint8_t* image, int width, int height, int stride) {
    if (width < 3 || height < 3) return;
    // Decisions read this unchanged copy. Reading the image itself would let a freshly filled
    // pixel count for the next one, and fills would spread along the scan. Without memory the
    // image stays as it is.
    auto* copy = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(stride) * height));
    if (copy == nullptr) return;
    std::memcpy(copy, image, static_cast<size_t>(stride) * height);
    for (int y = 1; y < height - 1; ++y) {
        for (int x = 1; x < width - 1; ++x) {
            if (copy[static_cast<size_t>(y) * stride + x] == 0) continue;
            int ink = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && copy[static_cast<size_t>(y + dy) * stride + x + dx] == 0) ++ink;
            if (ink >= 5) image[static_cast<size_t>(y) * stride + x] = 0;
        }
    }
    std::free(copy);
}

// Writes a byte image back into the packed bits in place: zero clears the bit, which is ink, and
// any other value sets it. Padding bits beyond the width keep their value. Both strides are in
// bytes, and the bits must be writable.
void PackByteImage(const BITMAPPTR& image, const uint8_t* bytes, int width, int height, int imageStride,
                   int byteStride) {
    for (int y = 0; y < height; ++y) {
        uint8_t* row = image.bits + static_cast<size_t>(y) * imageStride;
        const uint8_t* in = bytes + static_cast<size_t>(y) * byteStride;
        for (int x = 0; x < width; ++x) {
            const uint8_t bit = static_cast<uint8_t>(0x80 >> (x & 7));
            if (in[x])
                row[x >> 3] |= bit;
            else
                row[x >> 3] &= static_cast<uint8_t>(~bit);
        }
    }
}

// Writes zeros for ink and nothing else, so the caller has to fill the buffer with a non-zero
// value first. Rows of the buffer are width bytes long, and an unusable image leaves it untouched.
void UnpackBitImage(const BITMAPPTR& image, uint8_t* bytes) {
    int32_t width = 0, height = 0;
    if (!LineImageSize(image, &width, &height)) return;
    const int stride = RowBytes(width);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = image.bits + static_cast<size_t>(y) * stride;
        for (int x = 0; x < width; ++x)
            if (IsInk(row, x)) bytes[static_cast<size_t>(y) * width + x] = 0;
    }
}

// Estimates the typical glyph size by repeated averaging, dropping outliers each time. The result
// says whether glyphs are unusually wide, a sign of touching characters. On an empty line it
// returns false and leaves the outputs as they were, so callers initialise them.
bool MeasureGlyphSizes(const CharNode* line, uint16_t* width, uint16_t* height) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    int64_t sum = 0, count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space && Height(c) > 4) sum += Height(c), ++count;
    // The first average takes heights above 4 pixels; the second keeps those between a / 2 and 3 *
    // a. Ten glyphs of height 20 and one of 130 give a = 330 / 11 = 30; 130 is then over the limit
    // of 90, and hh becomes 20.
    const int64_t a = count ? sum / count : 1;
    sum = count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space && 2 * Height(c) > a && Height(c) < 3 * a) sum += Height(c), ++count;
    const int64_t hh = count ? sum / count : a;
    int64_t total = 0, k = 0, narrowSum = 0, narrowCount = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        // Strokes no wider than a quarter of the height, such as an upright bar, would pull the
        // average width down, so they do not take part.
        if (c->space || 4 * Width(c) <= hh) continue;
        total += Width(c);
        ++k;
        if (Width(c) < 2 * hh) narrowSum += Width(c), ++narrowCount;
    }
    // cw averages glyphs narrower than twice the height, which keeps long joined shapes out. If
    // there are none, three quarters of the height stands in.
    const int64_t cw = narrowCount ? narrowSum / narrowCount : 3 * hh / 4;
    // The final width averages glyphs wider than two thirds of cw and below this limit, so neither
    // slim letters nor pairs stuck together decide it.
    const int64_t limit = std::min(5 * a / 3, 2 * cw);
    sum = count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (3 * Width(c) > 2 * cw && Width(c) < limit) sum += Width(c), ++count;
    *width = static_cast<uint16_t>(count ? sum / count : 3 * hh / 4);
    *height = static_cast<uint16_t>(hh);
    // True when the mean width exceeds 1.3 times the first average height. With a = 20, a mean of
    // 27 gives 260 < 270 and counts as wide, while 26 does not.
    return k > 0 && 13 * a < 10 * (total / k);
}

// Fills classes with the class indices worth comparing for this glyph and returns how many there
// are. The hint narrows the choice to small marks, flat marks or narrow classes; without a hint
// each class allowed by classFlags is listed. The array needs room for kMaxModuleClasses entries.
int SelectCandidateClasses(const LangModule& module, const GlyphRecord& glyph, uint16_t* classes, uint8_t classFlags) {
    const ModuleSpec& moduleSpec = module.moduleSpec;
    // The bound is tested before kindBits is read, so a list entry beyond the class table is
    // ignored rather than looked up.
    auto allowed = [&](int c) { return c < moduleSpec.classCount && (moduleSpec.kindBits[c] & classFlags) != 0; };
    int n = 0;
    auto addListed = [&](const uint16_t* list, int count) {
        for (int i = 0; list && i < count; ++i)
            if (allowed(list[i])) classes[n++] = list[i];
    };
    if (glyph.hint == kHintSmall) {
        addListed(moduleSpec.smallMarkClasses, moduleSpec.smallMarkCount);
    } else if (glyph.hint == kHintFlat) {
        addListed(moduleSpec.flatMarkClasses, moduleSpec.flatMarkCount);
    } else if (glyph.hint == kHintNarrow) {
        for (int c = 0; c < moduleSpec.classCount; ++c)
            if (allowed(c) && (PropsOf(module, static_cast<uint16_t>(c)) & 64)) classes[n++] = static_cast<uint16_t>(c);
        // A J can be as slim as a bar, so when bit 1 of the flags is set it is offered for narrow
        // shapes without being asked for property bit 64.
        if (classFlags & 1)
            for (int c = 0; c < moduleSpec.classCount; ++c)
                if (moduleSpec.alphabet[c] == 'J') classes[n++] = static_cast<uint16_t>(c);
    } else {
        for (int c = 0; c < moduleSpec.classCount; ++c)
            if (allowed(c)) classes[n++] = static_cast<uint16_t>(c);
    }
    return n;
}

namespace {

// The candidate at index moves to the front; the ones before it move back.
void MoveCandidateToFront(uint16_t* classes, uint16_t* distances, int index) {
    // A rotation, not a swap: the other candidates keep their relative order. Each distance
    // travels with its class, so afterwards distances[0] can be larger than distances[1].
    const uint16_t cls = classes[index], distance = distances[index];
    for (int k = index; k > 0; --k) {
        classes[k] = classes[k - 1];
        distances[k] = distances[k - 1];
    }
    classes[0] = cls;
    distances[0] = distance;
}

}  // namespace

void PromoteInCandidateList(CandidateList* list, int index) {
    // Index 0 is already in front and -1 is what a failed search yields, so callers may pass a
    // search result directly.
    if (index <= 0 || index >= list->count) return;
    MoveCandidateToFront(list->classes, list->distances, index);
}

// Checks a first choice of c, C, G, A, Q or F against the letter it is most easily confused with,
// by measuring the pixels, and moves the rival to the front when the shape speaks for it. Lists
// with fewer than two candidates stay unchanged. strict narrows the distance allowed for the c and
// e case only.
void CheckLookAlikeShapes(const LangModule& module, const uint8_t* norm, const GlyphRecord& glyph, CandidateList* list,
                          bool strict) {
    const int n = std::min<int>(list->count, kCandidateSlots);
    if (n < 2) return;
    // These point into the list itself, so after a promotion they show the new order. The tests
    // therefore return once they have promoted a candidate.
    const uint16_t* c = list->classes;
    const uint16_t* d = list->distances;
    auto code = [&](int i) { return CodeOf(module, c[i]); };
    auto indexOf = [&](char ch) {
        for (int i = 0; i < n; ++i)
            if (code(i) == static_cast<uint8_t>(ch)) return i;
        return -1;
    };
    // True when candidate i exists and its distance is at most r tenths of the best. With d[0] =
    // 1000 and r = 13, distances up to 1300 pass; an index of -1 fails.
    auto within = [&](int i, uint32_t r) { return i >= 0 && 10u * d[i] <= r * d[0]; };
    auto N = [&](int x, int y) { return norm[y * kNormSize + x] != 0; };
    const int w = glyph.width, h = glyph.height;
    auto ink = [&](int x, int y) { return glyph.bitmap[static_cast<size_t>(y) * w + x] == 0; };
    const uint16_t c0 = code(0);

    // An e has its bar above the bottom stroke, so many columns show two separate ink runs within
    // rows 0 to 32, where a c shows one.
    if (c0 == 'c' || c0 == 'C') {
        const int e = indexOf('e');
        if (!within(e, strict ? 11 : 13)) return;
        int columns = 0;
        for (int x = 5; x <= 58; ++x) {
            int runs = N(x, 0) ? 1 : 0, lastEnd = 0;
            for (int k = 0; k <= 31 && runs < 2; ++k) {
                if (N(x, k) && !N(x, k + 1)) lastEnd = k;
                // k is the last blank row before ink and lastEnd the last inked row, so k -
                // lastEnd is the height of the gap. Gaps under 3 rows count as flaws in a single
                // stroke.
                if (!N(x, k) && N(x, k + 1) && (lastEnd == 0 || k - lastEnd >= 3)) ++runs;
            }
            if (runs >= 2) ++columns;
        }
        // Of the 54 columns examined, at least 11 must show two runs before e takes the lead.
        if (columns > 10) PromoteInCandidateList(list, e);
        return;
    }
    // Compares ink in the two halves of the right side: U counts rows 32 and up, L the rows below.
    // A G carries extra ink in its lower right part, so U slightly above L speaks for C.
    if (c0 == 'G') {
        const int upper = indexOf('C'), lower = indexOf('c');
        const int first = upper < 0 ? lower : lower < 0 ? upper : std::min(upper, lower);
        if (first != 1 || 10u * d[1] > 13u * d[0]) return;
        int64_t U = 0, L = 0;
        for (int x = 32; x < 64; ++x)
            for (int y = 0; y < 64; ++y) (y >= 32 ? U : L) += N(x, y);
        // U must exceed L by less than 10 / 51 of L. With L = 510 a surplus of 1 to 99 passes,
        // while 100 gives 5100 < 5100 and fails.
        if (0 < U - L && 51 * (U - L) < 10 * L && upper >= 0) {
            PromoteInCandidateList(list, upper);
            // After the promotion distances[1] is the distance G had. Setting C one lower keeps
            // the list in ascending order for later distance tests.
            list->distances[0] = static_cast<uint16_t>(list->distances[1] - 1);
        }
        return;
    }
    // Measures the width from first to last ink in each row. On a regular A this shrinks steadily
    // going up; if its trend changes less than twice, the A stands.
    if (c0 == 'A') {
        const int r = indexOf('R');
        if (!within(r, 13) || h <= 2) return;
        std::vector<int> span(static_cast<size_t>(h), 0);
        for (int y = 0; y < h; ++y) {
            int firstInk = -1, lastInk = -1;
            for (int x = 0; x < w; ++x)
                if (ink(x, y)) lastInk = x, firstInk = firstInk < 0 ? x : firstInk;
            span[y] = firstInk < 0 ? 0 : lastInk - firstInk + 1;
        }
        int changes = 0, previous = 0;
        for (int y = 0; y <= h - 3; ++y) {
            // 1 means the next row up is wider, -1 narrower and 0 equal. Equal widths at row 0
            // count as widening, so a flat foot does not start with a neutral trend.
            const int o = span[y + 1] > span[y] || (y == 0 && span[y + 1] == span[y]) ? 1
                          : span[y + 1] < span[y]                                     ? -1
                                                                                      : 0;
            if (y > 0 && o != previous) ++changes;
            previous = o;
        }
        if (changes < 2) return;
        // Looks for a nearly full row in the top sixth of the glyph. With h = 30 these are rows 29
        // down to 26, and ink over more than 4 / 5 of the width suggests the closed top of an R.
        for (int y = h - 1; y > 5 * h / 6; --y) {
            int count = 0;
            for (int x = 0; x < w; ++x) count += ink(x, y);
            if (5 * count > 4 * w) {
                PromoteInCandidateList(list, r);
                return;
            }
        }
        const int hh = indexOf('H');
        if (!within(hh, 12)) return;
        // Without such a row, H is considered. Its open space between the strokes shows as columns
        // with no ink in rows 0 to 15; at least 13 of the 48 columns examined are needed.
        int empty = 0;
        for (int x = 8; x <= 55; ++x) {
            bool any = false;
            for (int y = 0; y <= 15; ++y) any = any || N(x, y);
            empty += !any;
        }
        if (empty >= 13) PromoteInCandidateList(list, hh);
        return;
    }
    // An O is balanced and its outline has no notch, while the tail of a Q disturbs one or the
    // other. O is promoted only if both tests find nothing.
    if (c0 == 'Q') {
        const int o = indexOf('O');
        if (!within(o, 13) || w < 2 || h < 3) return;
        std::vector<int> columnInk(static_cast<size_t>(w), 0), rowInk(static_cast<size_t>(h), 0);
        std::vector<int> columnSpan(static_cast<size_t>(w), 0), rowSpan(static_cast<size_t>(h), 0);
        for (int x = 0; x < w; ++x) {
            int firstInk = -1, lastInk = -1;
            for (int y = 0; y < h; ++y)
                if (ink(x, y)) ++columnInk[x], ++rowInk[y], lastInk = y, firstInk = firstInk < 0 ? y : firstInk;
            columnSpan[x] = firstInk < 0 ? 0 : lastInk - firstInk + 1;
        }
        for (int y = 0; y < h; ++y) {
            int firstInk = -1, lastInk = -1;
            for (int x = 0; x < w; ++x)
                if (ink(x, y)) lastInk = x, firstInk = firstInk < 0 ? x : firstInk;
            rowSpan[y] = firstInk < 0 ? 0 : lastInk - firstInk + 1;
        }
        int64_t left = 0, right = 0, lower = 0, upper = 0;
        for (int x = 0; x < w / 2; ++x) left += columnInk[x];
        for (int x = w / 2 + (w % 2); x < w; ++x) right += columnInk[x];
        for (int y = 0; y < h / 2; ++y) lower += rowInk[y];
        for (int y = h / 2 + (h % 2); y < h; ++y) upper += rowInk[y];
        // The halves may differ by about one average column, or by a slightly larger share of the
        // rows. The size check above keeps w / 2 and h / 3 from being zero. With odd sizes the
        // middle column or row belongs to neither half.
        if (std::abs(right - left) > left / (w / 2) || std::abs(lower - upper) > upper / (h / 3)) return;
        // Looks for a profile that drops by 3 or more and later climbs by 3 or more, with the low
        // value still at least 3. That is the dent beside a tail.
        auto riseAfterFall = [](const std::vector<int>& p) {
            size_t k = 0;
            for (; k + 1 < p.size(); ++k)
                if (p[k + 1] <= p[k] - 3 && p[k + 1] >= 3) break;
            for (; k + 1 < p.size(); ++k)
                if (p[k + 1] >= p[k] + 3 && p[k] >= 3) return true;
            return false;
        };
        if (!riseAfterFall(columnSpan) && !riseAfterFall(rowSpan)) PromoteInCandidateList(list, o);
        return;
    }
    // An E differs from an F by its bottom stroke. E must be second or third in the list, with a
    // distance of at most 2100 and within 1.3 times the best.
    if (c0 == 'F') {
        int e = indexOf('E');
        if (e != 1 && e != 2) return;
        if (d[e] > 2100 || !within(e, 13)) return;
        const int columns = 2 * w / 3;
        if (columns == 0) return;
        int64_t sum = 0;
        for (int x = 0; x < columns; ++x) {
            int lowest = h;
            for (int y = 0; y < h; ++y)
                if (ink(x, y)) {
                    lowest = y;
                    break;
                }
            sum += lowest;
        }
        // Averages, over the left two thirds of the columns, the height of the lowest ink. The
        // mean must be under a sixth of the glyph height: with h = 30, below row 5. A column
        // without ink counts as h and so speaks against E.
        if (6 * sum < static_cast<int64_t>(h) * columns) PromoteInCandidateList(list, e);
    }
}

// Runs one bitmap through scaling, feature extraction, class selection and the first classifier,
// then applies the look-alike checks. Returns the number of candidates, at most kCandidateSlots,
// or -1. The output list is written on success only, so after a failure it must not be read.
int16_t ClassifyGlyph(const LangModule& module, LineContext& context, const GlyphRecord& glyph, CandidateList* out,
                      uint8_t classFlags) {
    if (context.first == nullptr || glyph.width == 0 || glyph.height == 0 || glyph.bitmap == nullptr) return -1;
    uint8_t norm[kNormPixels];
    if (!NormalizeGlyph64(glyph.width, glyph.height, glyph.bitmap, norm)) return -1;
    uint8_t features[kFeatureLength];
    ComputeGlyphFeatures(norm, glyph.width, glyph.height, features);
    uint16_t classes[kMaxModuleClasses];
    const int listLength = SelectCandidateClasses(module, glyph, classes, classFlags);
    if (listLength <= 0) return -1;
    // The classifier leaves its ranking in context.first->candidates, from where it is copied
    // below before the context is used for another glyph.
    const int16_t found = ClassifyClassSubset(*context.first, features, classes, listLength, module.moduleSpec.sets[0]);
    if (found <= 0) return -1;
    const int count = std::min<int>(found, kCandidateSlots);
    out->count = static_cast<uint16_t>(count);
    for (int i = 0; i < count; ++i) {
        out->classes[i] = context.first->candidates[i].cls;
        out->distances[i] = static_cast<uint16_t>(context.first->candidates[i].distance & 0xFFFF);
    }
    out->status = 1;
    CheckLookAlikeShapes(module, norm, glyph, out, false);
    return static_cast<int16_t>(count);
}

namespace {

// Classifies a node's bitmap and stores the result in the node. A node that cannot be classified
// is turned into a space, so later stages need no separate error state. The result is the
// candidate count, 0 for a node that already was a space, and negative on failure.
int16_t RecognizeWithHint(const LangModule& module, LineContext& context, CharNode* node, uint16_t hint,
                          uint8_t classFlags) {
    auto asSpace = [&](int16_t result) {
        node->space = 1;
        node->candidateCount = 1;
        node->classes[0] = kSpaceCode;
        node->distances[0] = 1;
        node->status = 1;
        return result;
    };
    if (node->space) return asSpace(0);
    const GlyphRecord glyph{static_cast<uint16_t>(Width(node)), static_cast<uint16_t>(Height(node)), hint,
                            node->bitmap};
    CandidateList list;
    const int16_t found = ClassifyGlyph(module, context, glyph, &list, classFlags);
    if (found <= 0) return asSpace(found < 0 ? found : -1);
    node->candidateCount = list.count;
    std::memcpy(node->classes, list.classes, sizeof node->classes);
    // Distances are copied up to the count, so slots beyond candidateCount can hold older values.
    // Readers have to respect the count, as SecondDistance does.
    for (int i = 0; i < list.count; ++i) node->distances[i] = list.distances[i];
    node->status = list.status;
    return found;
}

}  // namespace

// Picks the shape hint by comparing the box with the typical size. With estimates 20 wide and 30
// high, a 5 by 20 box is narrow, a 12 by 10 box flat and an 8 by 10 box small; a 15 by 25 box gets
// no hint and is compared with all allowed classes.
int16_t RecognizeNode(const LangModule& module, LineContext& context, CharNode* node, int widthEstimate,
                      int heightEstimate, uint8_t classFlags) {
    const int w = Width(node), h = Height(node);
    uint16_t hint = 0;
    if (2 * h > heightEstimate)
        hint = (3 * w < h && 2 * w < widthEstimate) ? kHintNarrow : 0;
    else
        hint = 2 * w > widthEstimate ? kHintFlat : kHintSmall;
    return RecognizeWithHint(module, context, node, hint, classFlags);
}

// For callers that know the shape but have no line to measure against: 1 is narrow, 2 flat and 3
// small. Any other value means no restriction.
int16_t RecognizeNodeWithShape(const LangModule& module, LineContext& context, CharNode* node, uint16_t shapeKind,
                               uint8_t classFlags) {
    const uint16_t hint = shapeKind == 1 ? kHintNarrow : shapeKind == 2 ? kHintFlat : shapeKind == 3 ? kHintSmall : 0;
    return RecognizeWithHint(module, context, node, hint, classFlags);
}

// Decides whether the line is slanted by comparing how often outline pixels continue up to the
// right and down to the right. It first asks well-recognised glyphs with kSlantStrokeRole; if they
// supply no pixels, all glyphs are counted and a higher limit applies. Needs node bitmaps and
// first classifications.
bool DetectSlant(const LangModule& module, const CharNode* line) {
    auto count = [&](bool all, int64_t* n, int64_t* up, int64_t* down) {
        for (const CharNode* c = line->firstChild; c; c = c->next) {
            if (c->space || c->bitmap == nullptr) continue;
            if (!all && (!HasRole(module, c->classes[0], kSlantStrokeRole) || c->distances[0] > 1699)) continue;
            const int w = Width(c), h = Height(c);
            auto ink = [&](int x, int y) { return c->bitmap[static_cast<size_t>(y) * w + x] == 0; };
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    if (!ink(x, y)) continue;
                    // The tests below look one column to either side, which the first and last
                    // columns do not have. Their ink still counts towards the total.
                    if (x == 0 || x == w - 1) {
                        ++*n;
                        continue;
                    }
                    if (y > 0 && y < h - 1) {
                        // Pixels surrounded by ink on all sides say nothing about direction and
                        // would dilute the ratio in bold type, so they are skipped.
                        bool inner = true;
                        for (int dy = -1; dy <= 1 && inner; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (!ink(x + dx, y + dy)) inner = false;
                        if (inner) continue;
                    }
                    ++*n;
                    if (y < h - 1 && ink(x + 1, y + 1)) ++*up;
                    if (y > 0 && ink(x + 1, y - 1)) ++*down;
                }
            }
        }
    };
    int64_t n = 0, up = 0, down = 0;
    count(false, &n, &up, &down);
    if (n > 0) {
        // The surplus is in thousandths of the counted pixels. With n = 2000, up = 300 and down =
        // 180 it is 60, which is enough only because up is above 100; otherwise more than 70 is
        // needed.
        const int64_t a = 1000 * (up - down) / n;
        return a > 70 || (up > 100 && a > 50);
    }
    // The counters are still zero here, because the first count found no pixels.
    count(true, &n, &up, &down);
    return n > 0 && 1000 * (up - down) / n > 100;
}

// Describes where a box sits relative to the reference rows, as bits: 4 reaches the top row, 8
// goes below the baseline, 2 is of x-height, 64 is narrow, 16 a small mark and 32 a flat one. 128,
// 256 and 512 place a mark high, low or in the middle. 1024 and 2048 are weaker verdicts for tall
// or low boxes, and 0 means no opinion. a and b are the typical width and height.
uint16_t ClassifyBoxPosition(int left, int top, int right, int bottom, const LineMetrics& rows, int a, int b,
                             bool slant) {
    const int w = right - left + 1, h = top - bottom + 1, T = top, B = bottom;
    const int A = rows.top, X = rows.xHeight, S = rows.baseline, D = rows.descender;
    const int xh = X - S, asc = A - X, desc = S - D;
    uint16_t flags = 0;
    bool marks = false;
    // With a = 16, b = 28 and rows at 30, 20, 0 and -8, a box 4 wide from -4 to 3 is a small mark
    // (8 <= 16 and 7 < 14). Its top lies under a third of the x-height, so the result is 16 + 256
    // = 272.
    if ((2 * w <= a || (8 * w <= 5 * a && w < 2 * h)) && h - 1 < (b + 1) / 2) {
        flags = 16;
        marks = true;
    } else if (2 * h < b) {
        flags = 32;
        marks = true;
    }
    if (!marks) {
        // t is 4 when the box is tall enough and its top passes the middle between x-height and
        // top row. With the same rows, a box 14 wide from 0 to 30 gets 4, and one ending at 20
        // fails the height test and falls through to 2.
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
        // A narrow raised shape, shorter than 0.8 of the typical height and reaching x-height,
        // could be a quote sign. It goes on to receive a high, middle or low bit as well; all
        // other letter-sized boxes are finished here.
        if (!(A != X && w < 2 * h && T >= X && a >= 2 * w && 10 * h < 8 * b)) return flags;
    }
    // When top and x-height coincide there is no ascender zone, so high begins an eighth of the
    // typical height below the top.
    const int r = A == X ? A - b / 8 : X;
    if (T >= r) {
        flags |= 128;
    } else if (3 * T > 3 * S + xh && (4 * B > 4 * S + xh || 2 * T > 2 * S + xh)) {
        // The middle bit is withheld from shapes that are neither thin nor at least as wide as
        // they are high, so the dash rule in FitsPosition is not applied to them.
        if (!(xh <= 5 * w && w <= h - 1)) flags |= 512;
    } else {
        flags |= 256;
    }
    return flags;
}

// Tells whether a class with properties p and character code can sit where a box with flags P was
// seen. P of 0 carries no information and accepts everything. For marks, the flat bit is tested
// before the small one, and then the height; a middle position admits only the dash.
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
    // Each of these bits set in P must also be present in the class. The weaker bits 1024 and 2048
    // are consulted only if the narrow bit is not set.
    for (uint16_t bit : {4, 8, 2})
        if ((P & bit) && !(p & bit)) return false;
    if (P & 64) return (p & 64) != 0;
    if (P & 1024) return (p & (4 | 8)) != 0;
    if (P & 2048) return (p & 2) != 0 || !(p & (4 | 8));
    return true;
}

// Brings the first candidate that suits the measured position to the front, provided its distance
// is not too far behind the present leader. Otherwise positionSource becomes 1, which later stages
// read as an unresolved conflict. Run it after AssignPositionClasses, which supplies the flags.
void ResolvePositionConflict(const LangModule& module, CharNode* node) {
    if (node->space) return;
    const int n = std::min<int>(node->candidateCount, kCandidateSlots);
    const uint16_t P = node->positionFlags;
    auto fits = [&](int i) {
        return FitsPosition(PropsOf(module, node->classes[i]), CodeOf(module, node->classes[i]), P);
    };
    int i = 0;
    while (i < n && !fits(i)) ++i;
    // Either the leader fits already or the node has no candidates, so there is nothing to settle.
    if (i == 0) return;
    if (i < n) {
        const uint32_t d0 = node->distances[0];
        const uint16_t c0 = CodeOf(module, node->classes[0]), ci = CodeOf(module, node->classes[i]);
        // r is the allowed distance in tenths of the leader's. A weak leader is overruled less
        // easily than a very good one: up to 999 the factor is 15, from there to 1399 it is 12,
        // and above that 11, plus 2 for classes whose position is ambiguous. With d0 = 1200 and
        // factor 12 a rival must be under 1440.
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
            }
        }
        // Later rules override earlier ones. Promoting a small mark into a place not seen as one
        // needs a close distance, while a pair known as look-alikes may differ by up to twice,
        // since position is what tells them apart.
        if ((PropsOf(module, node->classes[i]) & 16) && !(P & 16) && ci != '-') r = ci == ',' ? 12 : 11;
        if (module.IsLookAlike(node->classes[0], node->classes[i])) r = 20;
        if (10u * node->distances[i] < r * d0) {
            MoveCandidateToFront(node->classes, node->distances, i);
            return;
        }
    }
    node->positionSource = 1;
}

// Classifies a loose pixel buffer with the same size rules as RecognizeNode, without needing a
// node. The buffer must hold width times height bytes without padding. top and bottom may come in
// either order, and the output is written on success only.
bool RecognizeBitmap(const LangModule& module, LineContext& context, const uint8_t* bitmap, int left, int top,
                     int right, int bottom, CandidateList* out, int widthEstimate, int heightEstimate,
                     uint8_t classFlags) {
    const int w = right - left + 1, h = std::abs(bottom - top) + 1;
    if (w <= 0 || w > 0xFFFF || h > 0xFFFF) return false;
    uint16_t hint = 0;
    if (2 * h > heightEstimate)
        hint = (3 * w < h && 2 * w < widthEstimate) ? kHintNarrow : 0;
    else
        hint = 2 * w > widthEstimate ? kHintFlat : kHintSmall;
    const GlyphRecord glyph{static_cast<uint16_t>(w), static_cast<uint16_t>(h), hint, bitmap};
    CandidateList list;
    if (ClassifyGlyph(module, context, glyph, &list, classFlags) <= 0) return false;
    out->count = list.count;
    out->status = list.status;
    std::memcpy(out->classes, list.classes, sizeof out->classes);
    std::memcpy(out->distances, list.distances, sizeof out->distances);
    return true;
}

// Rates a reading by the first candidate that suits the position. For distances 900 and 1100 with
// only the second fitting the result is 1100; with none fitting it is 1800, twice the best and
// capped at 65535. distances[0] must therefore be valid.
uint16_t FittingCandidateDistance(const LangModule& module, const uint16_t* classes, const uint16_t* distances,
                                  int count, uint16_t flags) {
    for (int i = 0; i < count; ++i)
        if (FitsPosition(PropsOf(module, classes[i]), CodeOf(module, classes[i]), flags)) return distances[i];
    return static_cast<uint16_t>(std::min<uint32_t>(0xFFFF, 2u * distances[0]));
}

namespace {

// Values outside the class table, as a stored space code may be, give category 0 instead of a read
// past the end.
int Category(const LangModule& module, const CharNode* n) {
    const uint16_t cls = n->classes[0];
    return cls < module.moduleSpec.classCount ? module.moduleSpec.categories[cls] : 0;
}

}  // namespace

// Gives doubtful glyphs to the second classifier. Words are looked up as the walk enters them, and
// glyphs of unknown words are examined with a higher limit. Without a second classifier nothing
// happens and the result is true; false is returned when that classifier fails.
bool ReclassifyAmbiguousGlyphs(LangModule& module, LineContext& context, CharNode* line, LayoutTree* tree, int, int,
                               bool slant, uint8_t classFlags, int16_t languageIndex) {
    if (context.second == nullptr) return true;
    const ModuleSpec& moduleSpec = module.moduleSpec;
    bool found = false;
    CharNode* wordAfter = line->firstChild;
    for (CharNode* node = line->firstChild; node;) {
        CharNode* next = node->next;
        // wordAfter is the node following the current word, so this runs once per word and found
        // holds for all its glyphs.
        if (node == wordAfter) {
            CharNode *first = nullptr, *after = nullptr;
            char text[kMaxWordText + 1] = {};
            module.NextWord(node, &first, &after, text, slant);
            found = first != nullptr && module.CheckWordSigned(languageIndex, text) > 0;
            wordAfter = after;
        }
        if (node->space || node->candidateCount == 0) {
            node = next;
            continue;
        }
        const int n = std::min<int>(node->candidateCount, kCandidateSlots);
        const uint16_t code0 = CodeOf(module, node->classes[0]);
        // A gap ratio at or above the limit counts as a clear decision. Marks other than the slash
        // use the higher limit too, because a word lookup says little about them.
        const uint32_t limit = (!found || (Category(module, node) == 16 && code0 != '/')) ? 120 : 100;
        if (module.CandidateGapRatio(*node) >= limit) {
            node = next;
            continue;
        }
        uint16_t classes[kMaxModuleClasses];
        int count = 0;
        auto consider = [&](uint16_t cls) {
            const uint16_t code = CodeOf(module, cls);
            // Sources 0 and 1 mean the position is unknown or in conflict, so the flags are used
            // as a filter only for the other values.
            if (node->positionSource != 0 && node->positionSource != 1 &&
                !FitsPosition(PropsOf(module, cls), code, node->positionFlags))
                return;
            // An apostrophe hangs high. It is left out when the glyph's bottom is less than a
            // quarter of a neighbouring letter's height above that letter's bottom.
            if (code == '\'') {
                const CharNode* nx = node->next;
                const CharNode* pv = node->prev;
                if (nx && IsLetterClass(moduleSpec, nx->classes[0]) && 4 * (node->bottom - nx->bottom) < Height(nx))
                    return;
                if (pv && IsLetterClass(moduleSpec, pv->classes[0]) && 4 * (node->bottom - pv->bottom) < Height(pv))
                    return;
            }
            classes[count++] = cls;
        };
        // If the last candidate is clearly worse than the first, the list holds real alternatives
        // and is enough. With 1000 and 1300, 12000 < 13000 keeps to the list; with 1000 and 1150
        // the ranking is too flat, so all allowed classes compete.
        if (12u * node->distances[0] < 10u * node->distances[n - 1]) {
            for (int i = 0; i < n; ++i) consider(node->classes[i]);
        } else {
            for (int c = 0; c < moduleSpec.classCount; ++c)
                if (moduleSpec.kindBits[c] & classFlags) consider(static_cast<uint16_t>(c));
        }
        // A single class leaves nothing to decide, so the first result stands.
        if (count < 2 || node->bitmap == nullptr) {
            node = next;
            continue;
        }
        uint8_t norm[kNormPixels];
        if (!NormalizeGlyph64(Width(node), Height(node), node->bitmap, norm)) {
            node = next;
            continue;
        }
        uint8_t features[kFeatureLength];
        ComputeGlyphFeatures(norm, Width(node), Height(node), features);
        const int16_t got = ClassifyClassSubset(*context.second, features, classes, count, moduleSpec.sets[1]);
        if (got < 0) return false;
        CandidateList list;
        list.count = static_cast<uint16_t>(std::min<int>(got, kCandidateSlots));
        for (int i = 0; i < list.count; ++i) {
            list.classes[i] = context.second->candidates[i].cls;
            list.distances[i] = static_cast<uint16_t>(context.second->candidates[i].distance & 0xFFFF);
        }
        const GlyphRecord glyph{static_cast<uint16_t>(Width(node)), static_cast<uint16_t>(Height(node)), 0,
                                node->bitmap};
        CheckLookAlikeShapes(module, norm, glyph, &list, true);
        // The second opinion is taken over only if the old class may be replaced or the new one
        // may replace others. When both classifiers agree, the first distances stay too.
        if (list.count > 0 && list.classes[0] != node->classes[0] &&
            (HasRole(module, node->classes[0], kReplaceableRole) || HasRole(module, list.classes[0], kReplacingRole))) {
            std::memcpy(node->classes, list.classes, sizeof node->classes);
            std::memcpy(node->distances, list.distances, sizeof node->distances);
            node->candidateCount = list.count;
        }
        if (node->candidateCount == 0) {
            if (wordAfter == node) wordAfter = next;
            LayoutTree::ReleaseChar(tree, node);
        }
        node = next;
    }
    return true;
}

namespace {

// Distances (classifier units) that judge a glyph at a line end. Beyond
// kNoiseDistance a glyph is noise wherever it is; up to the "sure" limits it
// stays; between them only a glyph the shape rules kept (and that is not a
// mark) stays. The end of a line is judged more strictly than its start,
// since trailing specks and smudges are more common there.
constexpr uint16_t kNoiseDistance = 3300;
constexpr uint16_t kSureAtLineStart = 2500;
constexpr uint16_t kSureAtLineEnd = 2300;
constexpr uint16_t kKeptMarkAtLineEnd = 2500;  // a kept mark at the end up to here
// A trailing "-" after a space is a hyphen only when it is recognised this well.
constexpr uint16_t kSureTrailingDash = 1900;

// Line start: drops glyphs until the first that is recognised well enough.
void DropNoiseAtLineStart(const LangModule& module, LayoutTree* tree, CharNode* line) {
    while (CharNode* c = line->firstChild) {
        const uint16_t d0 = c->distances[0];
        // With a distance of 2800 a glyph stays only if it is kept in this sense; at 3400 it goes
        // regardless. An unresolved position conflict, marked by source 1, cancels the protection.
        const bool kept = c->keepMark && c->positionSource != 1 && Category(module, c) != 16;
        if (!c->space && d0 <= kNoiseDistance && (d0 <= kSureAtLineStart || kept)) break;
        LayoutTree::ReleaseChar(tree, c);
    }
}

// Line end: walks back and drops glyphs until the first that is recognised
// well enough.
void DropNoiseAtLineEnd(const LangModule& module, LayoutTree* tree, CharNode* line) {
    // Nodes are linked both ways, so the end is found once and the loop then goes back through
    // prev, which is read before the node is released.
    CharNode* last = line->firstChild;
    while (last && last->next) last = last->next;
    while (last) {
        const uint16_t d0 = last->distances[0];
        const bool isMark = Category(module, last) == 16;
        const bool kept = last->keepMark && last->positionSource != 1 && (d0 <= kKeptMarkAtLineEnd || !isMark);
        // True when the dash has no glyph directly before it, either because a space precedes it
        // or because it is the first node. Such a dash has to meet the stricter limit below.
        const bool dashAfterSpace = CodeOf(module, last->classes[0]) == '-' && !(last->prev && !last->prev->space);
        if (!last->space && d0 <= kNoiseDistance && (d0 <= kSureAtLineEnd || kept) &&
            (d0 <= kSureTrailingDash || !dashAfterSpace))
            break;
        CharNode* prev = last->prev;
        LayoutTree::ReleaseChar(tree, last);
        last = prev;
    }
}

// Apostrophes that are not between letters at the top of the line: stray
// marks between words, or specks beside glyphs of the same height.
void DropStrayApostrophes(const LangModule& module, LayoutTree* tree, CharNode* line, int He) {
    auto code = [&](const CharNode* n) { return n->space ? 0 : CodeOf(module, n->classes[0]); };
    auto isLetter = [&](const CharNode* n) { return Category(module, n) < 6; };
    // The neighbours L and R: letters other than "a"; a space node left by
    // a failed classification (first class the space code) counts as one.
    auto letterNotA = [&](const CharNode* x) {
        if (x->space) return x->classes[0] == kSpaceCode;
        return isLetter(x) && CodeOf(module, x->classes[0]) != 'a';
    };
    // sum / n is the mean glyph width. The last rule compares n * gap with sum, which asks whether
    // a gap is wider than the mean without losing precision to division.
    int64_t sum = 0, n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) sum += c->right - c->left, ++n;
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        bool release = false;
        if (c->space && c->prev == nullptr) {
            release = true;
        } else if (!c->space && code(c) == '\'') {
            const CharNode* P = c->prev;
            const CharNode* N = c->next;
            const int T = c->top;
            const CharNode* L = P;
            while (L && !letterNotA(L)) L = L->prev;
            const CharNode* R = N;
            while (R && !letterNotA(R)) R = R->next;
            // A neighbour that is not a tall letter. The apostrophe must rise above the top of
            // such a neighbour by more than He / 16: with He = 32, by at least 3 rows.
            auto plain = [&](const CharNode* x) {
                return x && !x->space && (!(x->positionFlags & 4) || !isLetter(x)) && code(x) != '\'';
            };
            release = !(P && !P->space) && !(N && !N->space);
            release = release || (plain(P) && T <= P->top + He / 16);
            // Even beside a tall neighbour the apostrophe may not begin more than He / 16 below
            // its top, since then it is no longer at the upper edge of the text.
            release = release || (P && T < P->top - He / 16);
            release = release || (plain(N) && T <= N->top + He / 16);
            release = release || (N && T < N->top - He / 16 && CodeOf(module, N->classes[0]) != 'a');
            // Far from the nearest letters on both sides, the mark belongs to neither word.
            release = release || (L && R && n * (c->left - L->right) > sum && n * (R->left - c->right) > sum);
        }
        if (release) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

// Spaces inside numbers and between marks when they are narrow, and spaces
// before ".", "," or "-" and after "-".
void DropWrongSpaces(const LangModule& module, LayoutTree* tree, CharNode* line, int He) {
    auto code = [&](const CharNode* n) { return n->space ? 0 : CodeOf(module, n->classes[0]); };
    for (CharNode* S = line->firstChild; S;) {
        CharNode* next = S->next;
        CharNode* P = S->prev;
        CharNode* N = S->next;
        // Only a space with nodes on both sides is judged here.
        if (!S->space || P == nullptr || N == nullptr) {
            S = next;
            continue;
        }
        const int width = Width(S);
        bool release = false;
        const uint16_t pc = code(P), nc = code(N);
        if (!P->space && !N->space && Category(module, P) == 8 && Category(module, N) == 8) {
            // A 1 is slim and leaves blank room around it, so a gap beside it easily passes for a
            // space. The space goes when it is narrower than half the typical height: with He =
            // 30, below 15.
            release = (pc == '1' || nc == '1') && 2 * width < He;
        } else if (!P->space && !N->space && Category(module, P) == 16 && Category(module, N) == 16 && nc != '(' &&
                   pc != ')') {
            // A space stays after a full stop or comma when the next mark is more than 2.3 times
            // as high, such as an opening quote or bracket following a sentence.
            const bool stays = (pc == '.' || pc == ',') && 23 * Height(P) < 10 * Height(N);
            release = !stays && 2 * width < He;
        } else {
            release = nc == '.' || nc == ',' || nc == '-' || pc == '-';
        }
        if (release) LayoutTree::ReleaseChar(tree, S);
        S = next;
    }
}

}  // namespace

void RemoveNoiseNodes(const LangModule& module, LayoutTree* tree, CharNode* line, int, int He) {
    // The ends are cleaned first so that noise there does not enter the mean width or serve as a
    // neighbour for the apostrophe rules. Spaces come last because their rules depend on which
    // neighbours remain.
    DropNoiseAtLineStart(module, tree, line);
    DropNoiseAtLineEnd(module, tree, line);
    DropStrayApostrophes(module, tree, line, He);
    DropWrongSpaces(module, tree, line, He);
}

// Undoes a wrong join. For a poorly recognised glyph made of stacked parts it finds the blank row
// between them, tries the larger part alone, and keeps that if it reads better in its position. A
// continue passes over one glyph, while a return ends the pass for the line.
void LangModule::TrimJoinedGlyphs(LineContext& context, CharNode* line, int W, int H, uint8_t classFlags,
                                  bool slant) const {
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (!c->joined || c->space || c->distances[0] < 1901 || c->bitmap == nullptr) continue;
        const uint16_t code = CodeOf(*this, c->classes[0]);
        const int w = Width(c), h = Height(c);
        // These characters consist of two parts by nature, so at a plausible width they are left
        // whole.
        if (3 * w <= 2 * W && CodeIn(code, "ij:;?!")) continue;
        if (slant && ((code == 'i' && c->distances[0] <= 2099) || (code == 'j' && c->distances[0] < 2100))) return;
        auto rowInk = [&](int y) {
            for (int x = 0; x < w; ++x)
                if (c->bitmap[static_cast<size_t>(y) * w + x] == 0) return true;
            return false;
        };
        // The search runs upward from row 1 to the first blank row. With ink in rows 0 to 19 and
        // 24 to 29, blank is 20, u is 19 and t is 24. The lower part is larger (19 > 30 - 24), so
        // rows 0 to 19 are tried.
        int blank = 1;
        while (blank < h && rowInk(blank)) ++blank;
        if (blank >= h) continue;
        const int u = blank - 1;
        int t = blank + 1;
        while (t < h && !rowInk(t)) ++t;
        // With no ink above the gap, t is set just past the blank row. That may make the upper
        // range empty, which the check on from and to catches.
        if (t >= h) t = u + 2;
        const bool lower = u > h - t;
        const int from = lower ? 0 : t, to = lower ? u : h - 1;
        if (to < from) continue;
        const int ph = to - from + 1;
        auto* part = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * ph));
        if (part == nullptr) return;
        std::memcpy(part, c->bitmap + static_cast<size_t>(from) * w, static_cast<size_t>(w) * ph);
        int64_t ink = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * ph; ++i) ink += part[i] == 0;
        // The part must hold at least 80 percent of the ink; otherwise the rest is too large to be
        // discarded as a stray piece.
        if (5 * ink < 4 * static_cast<int64_t>(c->pixelCount)) {
            std::free(part);
            return;
        }
        const int top = c->bottom + to, bottom = c->bottom + from;
        CandidateList list;
        if (!RecognizeBitmap(*this, context, part, c->left, top, c->right, bottom, &list, W, H, classFlags)) {
            std::free(part);
            return;
        }
        // The position is worked out anew for the smaller box. The old flags describe the joined
        // shape and would judge the new candidates wrongly.
        const uint16_t flags =
            ComputePositionClass(*this, c->left, top, c->right, bottom, c->prev, c->next, context.metrics, W, H, false);
        const uint16_t distance = FittingCandidateDistance(*this, list.classes, list.distances, list.count, flags);
        if (distance >= c->distances[0]) {
            std::free(part);
            continue;
        }
        // From here the node owns the new buffer. Bitmap, top and bottom have to change together,
        // because readers compute the row count from the box; left and right stay, so the row
        // length is still w.
        std::free(c->bitmap);
        c->bitmap = part;
        c->top = static_cast<int16_t>(top);
        c->bottom = static_cast<int16_t>(bottom);
        c->candidateCount = list.count;
        std::memcpy(c->classes, list.classes, sizeof c->classes);
        std::memcpy(c->distances, list.distances, sizeof c->distances);
        c->status = list.status;
        c->pixelCount = static_cast<int32_t>(ink);
        c->positionFlags = flags;
        ResolvePositionConflict(*this, c);
    }
}

// ---------------------------------------------------------------------------
// The pipeline's own stages.

void LangModule::SortLineChars(LayoutTree*, CharNode* line) {
    // A selection sort by left edge. Each round takes the rightmost node of the unsorted rest and
    // moves it to the front: lefts 5, 1, 9 move as 9, 5, 1 and end as 1, 5, 9. The first sorted
    // nodes are already in place and are skipped.
    int sorted = 0;
    for (;;) {
        CharNode* rest = line->firstChild;
        for (int i = 0; i < sorted && rest; ++i) rest = rest->next;
        if (rest == nullptr) break;
        CharNode* pick = rest;
        // Using >= takes the last of several equal left edges first, so nodes with the same left
        // edge keep their order.
        for (CharNode* c = rest->next; c; c = c->next)
            if (c->left >= pick->left) pick = c;
        LayoutTree::MoveNodeUnder(line, pick, line);
        ++sorted;
    }
}

// Removes components of at most 2 by 2 pixels. The successor is read before the release, since the
// node is gone afterwards; the other removal loops here do the same.
void LangModule::DropTinyComponents(LayoutTree* tree) {
    CharNode* line = FirstLine(tree);
    if (line == nullptr) return;
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        if (Width(c) <= 2 && Height(c) <= 2) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

// Reports the number of nodes as it was before any removal. Specks of up to 4 by 4 pixels are
// dropped only when there are more than 200 nodes, because in a quiet line they may be dots that
// belong to letters.
void LangModule::DropSpecks(LayoutTree* tree, CharNode* line, int* count) {
    int n = 0;
    for (CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) ++n;
    *count = n;
    if (n <= 200) return;
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        if (Width(c) <= 4 && Height(c) <= 4) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

// Writes zeros where there is a label and leaves other bytes alone, so the buffer must be filled
// with a non-zero value beforehand.
void LangModule::LabelsToByteImage(const uint16_t* labels, uint8_t* bytes, int width, int height, int stride) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (labels[static_cast<size_t>(y) * width + x] != 0) bytes[static_cast<size_t>(y) * stride + x] = 0;
}

// Cuts a byte bitmap for each node out of the label image, 0 for ink and 255 for background. Only
// pixels with the node's own label are drawn, so parts of neighbours reaching into the box stay
// out. Any box outside the image makes it fail, possibly after some nodes already have bitmaps.
bool LangModule::BuildNodeBitmaps(CharNode* line, const uint16_t* labels, int width, int height) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    for (CharNode* c = line->firstChild; c; c = c->next) {
        const int w = Width(c), h = Height(c);
        if (c->left < 0 || c->bottom < 0 || c->right >= width || c->top >= height || w <= 0 || h <= 0) return false;
        auto* bitmap = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(w) * h));
        if (bitmap == nullptr) return false;
        std::memset(bitmap, 255, static_cast<size_t>(w) * h);
        // Both sides are narrowed in the same way before they are compared, so labels above 32767
        // still match.
        const auto label = static_cast<int16_t>(c->label);
        for (int y = 0; y < h; ++y) {
            const uint16_t* row = labels + static_cast<size_t>(c->bottom + y) * width + c->left;
            for (int x = 0; x < w; ++x)
                if (static_cast<int16_t>(row[x]) == label) bitmap[static_cast<size_t>(y) * w + x] = 0;
        }
        std::free(c->bitmap);
        c->bitmap = bitmap;
    }
    return true;
}

// Removes thin rows of marks below or above the text, such as remains of a neighbouring line. The
// line is cut into strips, and in each a row profile must show a thin band, a blank gap and then
// the larger body of text. Working by strips lets a slightly tilted line still show the gap.
bool LangModule::RemoveStrayBands(LayoutTree* tree, CharNode* line, int a, int H) {
    if (line == nullptr || line->firstChild == nullptr) return true;
    const int F = line->top - line->bottom + 1, X = line->right - line->left + 1;
    if (F <= 0 || X <= 0) return true;
    // At least two strips, and about 128 columns each on long lines: a width of 600 gives 4 strips
    // of 150.
    const int N = std::max(2, X / 128);
    std::vector<int32_t> profile;
    std::vector<CharNode*> strip;
    try {
        profile.resize(static_cast<size_t>(F));
        strip.reserve(64);
    } catch (const std::bad_alloc&) {
        return false;
    }
    CharNode* start = line->firstChild;
    for (int i = 0; i < N && start; ++i) {
        const int end = line->left + static_cast<int>((static_cast<int64_t>(i) + 1) * X / N);
        std::fill(profile.begin(), profile.end(), 0);
        strip.clear();
        CharNode* c = start;
        // A strip takes glyphs that end before its border. The first one reaching across it opens
        // the next strip, so no glyph is judged twice. The last border lies just past the line's
        // right edge.
        for (; c && c->right < end; c = c->next) {
            try {
                strip.push_back(c);
            } catch (const std::bad_alloc&) {
                return false;
            }
            // Tiny nodes do not shape the profile, since a few specks would close the gap. They
            // are still in the strip and can be removed with the band.
            if (c->space || Width(c) * Height(c) < 7) continue;
            for (int y = c->bottom; y <= c->top; ++y)
                if (y - line->bottom >= 0 && y - line->bottom < F) profile[y - line->bottom] += Width(c);
        }
        CharNode* nextStart = c;
        const bool endsLine = nextStart == nullptr;
        // From the bottom, j to k is the first inked band, k to l the blank gap. From the top, t1
        // down to t2 is the first band and t2 down to t3 its gap.
        int j = 0;
        while (j < F && profile[j] == 0) ++j;
        int k = j;
        while (k < F && profile[k] != 0) ++k;
        int l = k;
        while (l < F && profile[l] == 0) ++l;
        int t1 = F - 1;
        while (t1 > 0 && profile[t1] == 0) --t1;
        int t2 = t1;
        while (t2 > 0 && profile[t2] != 0) --t2;
        int t3 = t2;
        while (t3 > 0 && profile[t3] == 0) --t3;
        // With F = 40 and a = 8, a band in rows 0 to 4 and text from row 12 give j = 0, k = 5 and
        // l = 12. The band is 5 high, less than the 28 rows above and less than 16, and the gap of
        // 7 exceeds 4, so the band goes.
        if (k - j < F - l && j < F / 8 && l - k > a / 2 && k - j < (4 * F) / 10) {
            for (CharNode* s : strip) {
                const int top = s->top - line->bottom;
                if (top > k) continue;
                bool release = true;
                // A long flat shape at the edge of the gap may be a dash or underscore. It stays
                // when it stands between two neighbours whose bottoms are less than H / 4 above
                // it.
                if (top >= k - 1 && Width(s) > 5 * Height(s)) {
                    const CharNode* p = s->prev;
                    const CharNode* n = s->next;
                    release = !(p && n && p->right < s->left && s->right < n->left && 4 * (p->bottom - s->top) < H &&
                                4 * (n->bottom - s->top) < H);
                }
                if (release) LayoutTree::ReleaseChar(tree, s);
            }
            // The same test from the top, but here the gap must exceed the whole of a instead of
            // half of it, so marks above the text are removed less readily.
            if (endsLine) break;
        } else if (t1 - t2 < t3 && (F - 1 - t1) + 1 < F / 8 && t2 - t3 > a && t1 - t2 < (4 * F) / 10) {
            for (CharNode* s : strip)
                if (s->top - line->bottom >= t2) LayoutTree::ReleaseChar(tree, s);
            if (endsLine) break;
        }
        start = nextStart;
    }
    return true;
}

namespace {

// Slant counts of the labelled pixels inside a box.
struct SlantCounts {
    int64_t total = 0, up = 0, down = 0;
};

// Counts any labelled ink inside the box, neighbours included, and unlike DetectSlant it works
// before bitmaps exist. The first and last rows are left out, so a box less than 3 rows high gives
// a total of 0, which callers must test before dividing.
SlantCounts MeasureSlant(const CharNode* c, const uint16_t* labels, int width, int height) {
    SlantCounts m;
    auto at = [&](int x, int y) {
        return x >= 0 && x < width && y >= 0 && y < height && labels[static_cast<size_t>(y) * width + x] != 0;
    };
    for (int y = c->bottom + 1; y <= c->top - 1; ++y) {
        for (int x = c->left; x <= c->right - 1; ++x) {
            if (!at(x, y)) continue;
            ++m.total;
            m.up += at(x + 1, y + 1);
            m.down += at(x + 1, y - 1);
        }
    }
    return m;
}

}  // namespace

// Says whether the components lean to the right: the surplus of rising over falling diagonals must
// exceed 31 thousandths of the ink. This early estimate guides the joining of parts; DetectSlant
// decides again once glyphs are recognised.
uint8_t LangModule::IsLineSlanted(LayoutTree* tree, const uint16_t* labels, int width, int height) {
    const CharNode* line = FirstLine(tree);
    SlantCounts sum;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        const SlantCounts m = MeasureSlant(c, labels, width, height);
        sum.total += m.total, sum.up += m.up, sum.down += m.down;
    }
    return sum.total != 0 && (sum.up - sum.down) * 1000 / sum.total > 31 ? 1 : 0;
}

// Measures the blank columns between the left edge of p and the nearest ink to its left within s,
// on the bottom and top rows of p, and returns the smaller gap. With p->left = 50 and ink at 44
// and 40 that is 50 - 1 - 44 = 5.
int32_t LangModule::InkGapLeftOf(const CharNode* s, const CharNode* p, const uint16_t* labels, int width) {
    auto rowValue = [&](int y) {
        if (p->left <= s->left || y < s->bottom || y > s->top) return 0;
        for (int x = p->left - 1; x >= s->left; --x)
            if (x >= 0 && x < width && labels[static_cast<size_t>(y) * width + x] != 0) return x;
        return 0;
    };
    return p->left - 1 - std::max(rowValue(p->bottom), rowValue(p->top));
}

// Joins components that form one character, in three steps: overlong shapes are dropped, each node
// absorbs suitable nodes to its right, and leftover debris is removed. Nodes must be sorted by
// left edge. The label image is repainted along with the nodes, as BuildNodeBitmaps depends on it.
void LangModule::JoinComponentParts(CharNode* line, LayoutTree* tree, uint8_t slanted, uint16_t* labels, int width,
                                    int height, int typicalWidth, int typicalHeight, int componentCount) {
    const int W = typicalWidth, H = typicalHeight;
    // The least ink a part needs to count as real: with W = 20 and H = 30 it is 6 pixels, and
    // never under 3.
    const int f = std::max(3, W * H / 100);
    if (componentCount >= 3) {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            // Rules and borders: wider than 7 typical glyphs, or wider than 2 and more than ten
            // times as wide as high. This is skipped with fewer than 3 components, where such a
            // shape may be the text itself.
            if (Width(c) > 7 * W || (Width(c) > 2 * W && Width(c) > 10 * Height(c))) LayoutTree::ReleaseChar(tree, c);
            c = next;
        }
    }
    auto join = [&](CharNode* s, CharNode* p) {
        // Repaints the ink of p with the label of s. Without this the bitmap of s would lack the
        // absorbed part. The loops are limited to the image and touch only pixels that carry the
        // label of p.
        for (int y = std::max<int>(p->bottom, 0); y <= std::min<int>(p->top, height - 1); ++y) {
            for (int x = std::max<int>(p->left, 0); x <= std::min<int>(p->right, width - 1); ++x) {
                uint16_t& l = labels[static_cast<size_t>(y) * width + x];
                if (static_cast<int32_t>(l) == p->label) l = static_cast<uint16_t>(s->label);
            }
        }
        s->left = std::min(s->left, p->left);
        s->right = std::max(s->right, p->right);
        s->top = std::max(s->top, p->top);
        s->bottom = std::min(s->bottom, p->bottom);
        s->pixelCount += p->pixelCount;
        LayoutTree::ReleaseChar(tree, p);
    };
    // 1 qualifies, 0 does not, -1 ends the stage.
    auto slantTest = [&](const CharNode* s, const CharNode* p) {
        if (Height(s) < 3) return -1;
        const SlantCounts ms = MeasureSlant(s, labels, width, height);
        if (ms.total == 0) return -1;
        if ((ms.up - ms.down) * 1000 / ms.total <= 150) return 1;
        if (Height(p) < 3) return -1;
        const SlantCounts mp = MeasureSlant(p, labels, width, height);
        if (mp.total == 0) return -1;
        return (mp.up - mp.down) * 1000 / mp.total <= 150 ? 1 : 0;
    };
    for (CharNode* s = line->firstChild; s; s = s->next) {
        for (CharNode* p = s->next; p;) {
            // Nodes are sorted by left edge, so once the blank between s and p exceeds a glyph
            // width the following ones are not tried.
            if (std::max(s->left, p->left) - std::min(s->right, p->right) > W) break;
            // The number of shared columns. For s ending at 20, p starting at 18 gives 3, at 21
            // gives 0, which is directly adjacent, and at 22 gives -1, a single blank column.
            const int ov = std::min(s->right, p->right) - std::max(s->left, p->left) + 1;
            const bool stacked = std::max(s->bottom, p->bottom) > std::min(s->top, p->top);
            int verdict = 0;
            if (stacked) {
                // q is the upper part and r the lower, whichever of them comes first in the line.
                const CharNode* q = p->top >= s->top ? p : s;
                const CharNode* r = q == p ? s : p;
                const int d = std::max(s->left, p->left) - std::min(s->right, p->right);
                const bool inkEnough =
                    s->pixelCount > f &&
                    (p->pixelCount > f || (2 * p->pixelCount > f && 2 * Width(p) >= Width(s) && p->right <= s->right));
                // The parts must share columns. In a slanted line the upper part may instead stand
                // a little to the right of a narrow lower one, as the dot over a leaning i does.
                const bool columns = d < 0 || (d == 0 && (q->right >= r->right || q->left >= r->left)) ||
                                     (5 * d < W && slanted && q->right > r->right && 2 * Width(r) < W);
                const bool within = (p->left >= s->left && p->right <= s->right) ||
                                    (r->left - q->left < W / 3 && std::abs(p->right - s->right) < W / 2);
                const int maxWidth = std::max(Width(s), Width(p));
                // The allowed vertical gap depends on the shape. With H = 30, narrow pairs may be
                // up to 15 apart, pairs at the line's upper or lower edge 7, and others 10. The
                // edge is stricter because stray ink gathers there.
                const int L = 3 * maxWidth <= 2 * W                              ? H / 2
                              : q->top == line->top || r->bottom == line->bottom ? H / 4
                                                                                 : H / 3;
                const bool close =
                    q->bottom - r->top < L ||
                    (std::abs(Height(p) * Width(p) - Height(s) * Width(s)) < W * H / 8 &&
                     std::abs(s->top - p->top) <= H && Height(s) * Width(s) < W * H / 4 && 3 * maxWidth < 2 * W);
                if (inkEnough && columns && within && close) {
                    verdict = 1;
                    // Stacked joins are marked because they are the riskier kind; TrimJoinedGlyphs
                    // comes back to them if the result is recognised poorly.
                    s->joined = 1;
                }
            } else if (ov >= 0) {
                const int J = std::min(Width(s), Width(p)), K = std::max(Width(s), Width(p));
                // J is the narrower width and K the wider. An overlap of three quarters of J is
                // enough: with J = 8, 6 columns. For widths not too different two thirds do, and
                // slivers under 3 columns are joined outright.
                bool provisional = 4 * ov >= 3 * J || (4 * J > K && 3 * ov >= 2 * J) || J < 3;
                if (!provisional && 7 * ov >= 3 * J)
                    provisional =
                        !slanted && (Width(s) < 3 * Width(p) || H < 2 * Height(p) || H < 4 * (p->bottom - s->bottom));
                if (provisional) {
                    verdict = 1;
                    // A small low part near the right edge of s may be a separate full stop below
                    // an overhang. It is joined only if the ink of s is closer than a quarter of
                    // the typical width.
                    if (3 * Width(p) < Width(s) && 3 * Height(p) < H && 4 * std::abs(p->bottom - s->bottom) < H &&
                        p->left > s->left + W / 2 && p->right > s->right - W / 4)
                        verdict = 4 * InkGapLeftOf(s, p, labels, width) < W ? 1 : 0;
                    // Two full-height shapes of nearly equal size are more likely two letters
                    // whose boxes overlap because they lean. They are joined only if at least one
                    // of them is nearly upright.
                    if (verdict == 1 && Height(s) >= H && Height(p) >= H && 7 * std::abs(Height(s) - Height(p)) < H &&
                        6 * std::abs(Width(s) - Width(p)) < W)
                        verdict = slantTest(s, p);
                    if (verdict < 0) return;  // without the debris step
                }
            } else if (ov == -1) {
                // With one blank column between them, parts are joined only when together they are
                // at most a third of the typical height, as with a broken dash.
                verdict = 3 * (std::max(s->top, p->top) - std::min(s->bottom, p->bottom)) <= H ? 1 : 0;
            }
            if (verdict != 1) {
                p = p->next;
                continue;
            }
            join(s, p);
            // s has grown, so nodes that were not close enough before may qualify now. The search
            // starts again at its next neighbour.
            p = s->next;
        }
    }
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        bool release = false;
        // Up to f pixels is debris. Up to 3 * f a node survives only if it is not at the upper
        // edge of the line and shares rows with a neighbour.
        if (c->pixelCount <= f) {
            release = true;
        } else if (c->pixelCount <= 3 * f) {
            auto shares = [&](const CharNode* o) { return o && o->bottom < c->top && o->top > c->bottom; };
            release = c->top == line->top || !(shares(c->prev) || shares(c->next));
        }
        if (release) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

bool LangModule::RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree*, int widthEstimate,
                                        int heightEstimate, uint8_t classFlags) const {
    // Single failures are not reported, since RecognizeNode turns such nodes into spaces. Nodes
    // flagged as merged keep what they have.
    for (CharNode* c = line->firstChild; c; c = c->next)
        if (!c->merged) RecognizeNode(*this, context, c, widthEstimate, heightEstimate, classFlags);
    return true;
}

// Finds word gaps and inserts space nodes. Two limits are derived from the gaps of the line: up to
// T there is no space, above g there is one, and between them the neighbouring glyphs decide. T is
// also stored in charGapLimit. Needs first classifications, because gap classes and distances are
// consulted.
bool LangModule::InsertWordSpaces(CharNode* line, LayoutTree* tree, int typicalWidth, bool slant) {
    const int W = typicalWidth;
    const int X = line->right - line->left + 1;
    if (X <= 0) return false;
    std::vector<int32_t> coverage;
    try {
        coverage.assign(static_cast<size_t>(X), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int m = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        ++m;
        if (c->left < line->left || c->right > line->right) continue;
        // The right edge column is left out, so a measured gap is q->left - p->right, the same
        // quantity as A in the loop further down. Ending at 20 and starting at 25 gives 5 in both
        // places.
        for (int x = c->left; x < c->right; ++x) ++coverage[x - line->left];
    }
    std::vector<int> gaps;
    int x = 0;
    while (x < X && coverage[x] == 0) ++x;
    while (x < X && gaps.size() < 256) {
        while (x < X && coverage[x] != 0) ++x;
        const int start = x;
        while (x < X && coverage[x] == 0) ++x;
        // Only blanks followed by more ink are gaps; the margin at the end of the line is not.
        if (x < X && x > start) gaps.push_back(x - start);
    }
    const int G = static_cast<int>(gaps.size());
    int64_t total = 0;
    int b = 0;
    for (int g : gaps) total += g, b = std::max(b, g);
    const int c = G ? static_cast<int>(total / G) : 0;
    // The first limit is about 5 / 3 of the mean gap, but at least a quarter of the glyph width.
    // Gaps 2, 2, 2 and 10 have mean 4, which gives g = 21 / 3 = 7.
    int g = (5 * c + 1) / 3;
    if (4 * g < W) g = W / 4;
    int T = g;
    // In slanted text many boxes overlap, so there are few gaps and even small ones can separate
    // words. Both limits are lowered to about half, and g is kept at least one above T.
    if (m >= 2 * G && slant) {
        int u = g / 2;
        if (5 * u < W) u = (W + 2) / 5;
        T = u;
        g = 9 * u / 8;
        if (g == u) ++g;
    } else if (G > 0) {
        int64_t smallSum = 0, smallCount = 0, mediumSum = 0, mediumCount = 0;
        for (int gap : gaps) {
            if (gap <= g)
                smallSum += gap, ++smallCount;
            else if (gap <= 3 * g)
                mediumSum += gap, ++mediumCount;
        }
        // Gaps up to g are between letters, those up to 3 * g between words, and larger ones are
        // ignored as outliers. In the example w = 2 + 1 = 3 and A = 10, so C = 6 and T = 6.
        const int w = smallCount ? static_cast<int>(smallSum / smallCount) + 1 : 0;
        const int A = mediumCount ? static_cast<int>(mediumSum / mediumCount) : 0;
        if (w && A) {
            int C = (w + A) / 2;
            if (C > 3 * w) {
                T = 3 * w;
            } else {
                C = std::max(C, w + 3);
                T = std::max(C, 3 * w / 2);
            }
        }
        // E estimates the word gap. In the example, with five glyphs and W = 20, one medium gap
        // gives E = 9 and so g = min(12, 9) = 9; the gap of 10 becomes a space and those of 2 do
        // not.
        const int E = mediumCount < 2 ? 3 * w : (w + 2 * A) / 3 + 1;
        if (2 * E < W && W < 12 * c && m < 2 * G && 5 * b < 12 * c)
            g = W / 2;
        else
            g = E < 2 * w ? 2 * w : std::min(4 * w, E);
    }

    auto category = [&](const CharNode* n) {
        return n->space || n->classes[0] >= moduleSpec.classCount ? 0 : moduleSpec.categories[n->classes[0]];
    };
    // Upright strokes carry more blank space around them than other glyphs, so a medium gap beside
    // one is weak evidence for a word break.
    auto isBar = [&](const CharNode* n) {
        if (n->space) return false;
        const uint16_t code = CodeOf(*this, n->classes[0]);
        if (Width(n) < W && Height(n) > W && GapClass(*this, n) == 2) return true;
        if (code == '7' && 3 * Width(n) < Height(n)) return true;
        return slant && code == 'J' && 3 * Width(n) < Height(n);
    };
    // R is the rightmost edge so far, which matters when an earlier glyph reaches over its
    // successors. k and z count glyphs, and those with a non-zero gap class, since the last space;
    // the glyph that caused the space was counted before the reset.
    int R = 0, k = 0, z = 0;
    CharNode* lastSpace = nullptr;
    for (CharNode* q = line->firstChild; q; q = q->next) {
        if (q->space) continue;
        ++k;
        if (GapClass(*this, q) != 0) ++z;
        CharNode* p = q->prev;
        if (p == nullptr) continue;
        const int A = std::max(0, q->left - std::max<int>(R, p->right));
        R = std::max<int>(R, p->right);
        if (A <= T) continue;
        const bool pBar = isBar(p) && (GapClass(*this, q) != 0 || (q->distances[0] >= 1901 && 2 * z >= k));
        const bool qBar = isBar(q) && (GapClass(*this, p) != 0 || (p->distances[0] >= 2101 && 2 * z >= k));
        bool insert = A > g;
        if (!insert) {
            // A single glyph after a space does not get a second space from a medium gap, unless
            // this gap is wider than the last space.
            const bool repeat = k > 1 || (lastSpace && A > Width(lastSpace));
            const bool barOk =
                (!pBar || (category(q) == 5 && 2 * A > T + g)) && (!qBar || (category(p) == 5 && 2 * A > T + g));
            const bool wide = W < 40 || (12 * A >= 7 * g && (p->prev != nullptr || 2 * A >= W));
            insert = repeat && q->next != nullptr && barOk && wide;
        }
        if (!insert) continue;
        // The box covers exactly the blank columns between the two glyphs and takes its height
        // from the right one.
        const BoxRect box{static_cast<int16_t>(p->right + 1), q->top, static_cast<int16_t>(q->left - 1), q->bottom};
        CharNode* space = LayoutTree::InsertChar(tree, line, p, q, box, q->value);
        if (space == nullptr) break;
        space->space = 1;
        space->candidateCount = 1;
        std::memset(space->classes, 0, sizeof space->classes);
        for (uint16_t& d : space->distances) d = 4112;
        space->positionFlags = 0;
        const int sw = std::max(1, Width(space)), sh = std::max(1, Height(space));
        space->bitmap = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(sw) * sh, 1));
        if (space->bitmap == nullptr) return false;
        // Only p stands between the last space and the new one. If the last space was no wider
        // than g it is withdrawn, so the lone glyph joins the word on its left.
        if (k <= 1 && lastSpace && Width(lastSpace) <= g) LayoutTree::ReleaseChar(tree, lastSpace);
        k = z = 0;
        lastSpace = space;
    }
    charGapLimit = static_cast<uint16_t>(std::max(T, 0));
    return true;
}

namespace {

uint16_t FirstDistance(const CharNode* n) {
    return n->distances[0];
}
// A missing second candidate counts as very far away, so tests for a clear lead succeed for a node
// with a single candidate.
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

// Tells whether the flags give a usable reference: x-height, or exactly one of reaching the top
// and going below the baseline. A box said to do both fixes neither row reliably.
bool HasPositionShape(uint16_t flags) {
    const bool top = (flags & 4) != 0, descends = (flags & 8) != 0;
    return (flags & 2) != 0 || top != descends;
}

}  // namespace

// Finds the four reference rows from histograms of top and bottom edges. The highest peak is one
// row; a second peak beyond a valley gives the other, and without one the two rows coincide. An
// empty line returns true and leaves the rows unchanged; false means no memory.
bool FindReferenceLines(const LangModule& module, const CharNode* line, LineMetrics* rows, int H) {
    const CharNode* first = line->firstChild;
    if (first == nullptr) return true;
    auto takesPart = [&](const CharNode* c) { return !c->space && 2 * Height(c) > H; };
    // The first glyph opens the range even if it is too low to be counted, so the histograms have
    // at least one entry.
    int lo = first->top, hi = first->top, blo = first->bottom, bhi = first->bottom;
    for (const CharNode* c = first->next; c; c = c->next) {
        if (!takesPart(c)) continue;
        lo = std::min<int>(lo, c->top), hi = std::max<int>(hi, c->top);
        blo = std::min<int>(blo, c->bottom), bhi = std::max<int>(bhi, c->bottom);
    }
    std::vector<int> c, d;
    try {
        c.assign(static_cast<size_t>(hi - lo + 1), 0);
        d.assign(static_cast<size_t>(bhi - blo + 1), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    int n = 0, nb = 0;
    for (const CharNode* g = first; g; g = g->next) {
        if (!takesPart(g)) continue;
        if (g->top >= lo && g->top <= hi) ++c[g->top - lo], ++n;
        if (g->bottom >= blo && g->bottom <= bhi) ++d[g->bottom - blo], ++nb;
    }
    const int top = hi - lo, bottomEnd = bhi - blo;
    const int g = PeakIndex(c, 0, top, false);
    const int q = c[g] / 4 + 1;
    int A = 0, X = 0;
    // If the peak lies within H / 4 of the highest top it is taken as the top row, and the
    // x-height is searched below it. Otherwise the peak is the x-height and the search goes up.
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
        // With H = 28, ten tops at 20 and five at 30, the peak is g = 0 and the search starts at 0
        // + 3 + 1 = 4. Entries 3 and 4 are empty, so the valley is there, and the peak beyond it
        // puts the top row at 30.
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
    const int gb = PeakIndex(d, 0, bottomEnd, false);
    const int qb = d[gb] / 4 + 1;
    int S = 0, D = 0;
    // The mirror case for bottoms: a peak well above the lowest bottom is the baseline, with
    // descenders below it. A peak near the lower end is first taken as both rows, and a strong
    // second peak above it becomes the baseline.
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
    // With one top row found it is unclear whether it belongs to capitals or small letters. The
    // recognised classes vote: t counts those with bit 4, x those with bit 2 or 8.
    if (A == X) {
        auto raise = [&](bool confident) {
            int t = 0, x = 0;
            for (const CharNode* e = first; e; e = e->next) {
                if (e->space) continue;
                const uint16_t props = PropsOf(module, e->classes[0]);
                if (confident ? !(12 * FirstDistance(e) < 10 * SecondDistance(e) && !(props & 1))
                              : FirstDistance(e) > 1699)
                    continue;
                t += (props & 4) != 0;
                x += (props & (2 | 8)) != 0;
            }
            return std::pair<int, int>(t, x);
        };
        auto [t, x] = raise(true);
        bool raised = false;
        // When tall classes are under a third of the others, the row is the x-height and the top
        // is placed a third above it. With X = 20 and S = 0, A becomes 26.
        if (3 * t < x) A = X + (X - S) / 3, raised = true;
        // Too few clear glyphs to trust the vote, so it is repeated with all glyphs whose distance
        // is at most 1699.
        if (x < 4 && t < 3) {
            std::tie(t, x) = raise(false);
            if (3 * t < x && !raised) A = X + (X - S) / 3;
        }
    }
    rows->top = static_cast<int16_t>(A);
    rows->xHeight = static_cast<int16_t>(X);
    rows->baseline = static_cast<int16_t>(S);
    rows->descender = static_cast<int16_t>(D);
    return true;
}

// Shifts the line's reference rows to fit the glyph r, so that neighbours are judged by what is
// next to them even when the line is tilted or changes size. If r gives no usable position the
// rows are copied as they are.
void LocalReferenceLines(LineMetrics* out, const CharNode* r, const LineMetrics& rows, int Ha) {
    *out = rows;
    int A = rows.top, X = rows.xHeight, S = rows.baseline, D = rows.descender;
    const uint16_t F = r->positionFlags;
    const int Tr = r->top, Br = r->bottom, hr = Height(r);
    // Such a glyph stands on the baseline, so its bottom fixes the two lower rows and its top the
    // two upper ones. With rows 30, 20, 0 and -8 and an x-height glyph from 2 to 23, the rows
    // become 33, 23, 2 and -6.
    if (F & (2 | 4)) {
        const int shiftBottom = Br - S;
        S += shiftBottom, D += shiftBottom;
        const int shiftTop = (F & 4) ? Tr - A : Tr - X;
        A += shiftTop, X += shiftTop;
        if ((F & 4) && 3 * (A - X) > hr)
            X = A - hr / 4;
        else if ((F & 2) && 2 * (A - X) > hr)
            A = X + (2 * hr) / 5;
        // The descender row is kept at least a third of the x-height below the baseline, so
        // letters that go below it have a zone to fall into.
        D = std::min(D, S - (X - S) / 3);
    } else if (F & 8) {
        const int shiftTop = Tr - X, shiftBottom = Br - D;
        A += shiftTop, X += shiftTop, S += shiftBottom, D += shiftBottom;
        if (hr < 3 * (A - X)) A = X + hr / 3;
    }
    // Coinciding rows cannot tell tall letters from low ones. The kind of r shows which row was
    // really found, and the other is set a quarter of the height away.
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

// Classifies the position of a box against the nearest dependable neighbour rather than the whole
// line. Anchors to the left are preferred when they are nearer than one to the right, and without
// a reference the line's own rows apply. prev and next are the nodes around the box, which need
// not be a node itself.
uint16_t ComputePositionClass(const LangModule& module, int left, int top, int right, int bottom, const CharNode* prev,
                              const CharNode* next, const LineMetrics& rows, int Wa, int Ha, bool slant) {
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
    // A weaker reference replaces the anchor when it is at least three times nearer. With the
    // anchor at step 7 and the reference at step 2, 6 <= 7 selects the reference, which then
    // competes with the right side as if at step 6.
    if (i > 3 && 3 * j <= i) {
        backward = secondary;
        i = 3 * j;
    }
    LineMetrics local = rows;
    if (backward && (!forward || i < k)) {
        LocalReferenceLines(&local, backward, rows, Ha);
    } else {
        for (const CharNode* n = next; n; n = n->next) {
            if (!usable(n)) continue;
            if (n->positionSource == 255 || (FirstDistance(n) < 1600 && hasRole(n, kPositionAnchorRole))) {
                // The nearest suitable glyph on the right is used only within ten typical heights;
                // beyond that the line may have drifted, and the global rows are kept.
                if (n->left - left < 10 * Ha) LocalReferenceLines(&local, n, rows, Ha);
                break;
            }
        }
    }
    return ClassifyBoxPosition(left, top, right, bottom, local, Wa, Ha, slant);
}

// Gives each glyph position flags and records where they come from: 255 for anchors, whose class
// alone fixes the position, 128 for positions measured against the rows, and 0 for none. Requires
// classifications and the rows from FindReferenceLines.
void AssignPositionClasses(const LangModule& module, CharNode* line, const LineMetrics& rows, int Wa, int Ha,
                           bool slant) {
    int f = 0, capitals = 0, glyphs = 0, anchors = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        ++f;
        if (c->space) continue;
        ++glyphs;
        const uint16_t cls = c->classes[0];
        if (cls < module.moduleSpec.classCount && module.moduleSpec.categories[cls] == 5) ++capitals;
    }
    auto anchorClass = [&](const CharNode* c) { return HasRole(module, c->classes[0], kPositionAnchorRole); };
    auto makeAnchor = [&](CharNode* c) {
        c->positionFlags = PropsOf(module, c->classes[0]);
        c->positionSource = 255;
        ++anchors;
    };
    for (CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space) continue;
        c->positionFlags = 0;
        c->positionSource = 0;
        // An anchor needs a clear lead: with a best distance of 1000 the second must be above
        // 1400. In a line where more than 80 percent of the nodes are capitals, n is refused,
        // since it is probably a misread capital.
        if (14 * FirstDistance(c) < 10 * SecondDistance(c) && anchorClass(c) && 2 * Height(c) > Ha &&
            !(8 * f < 10 * capitals && CodeOf(module, c->classes[0]) == 'n'))
            makeAnchor(c);
    }
    // If fewer than a tenth of the glyphs became anchors, the lead required drops from 1.4 to 1.3
    // times.
    if (10 * anchors < glyphs)
        for (CharNode* c = line->firstChild; c; c = c->next)
            if (!c->space && c->positionSource != 255 && 13 * FirstDistance(c) < 10 * SecondDistance(c) &&
                anchorClass(c) && 2 * Height(c) > Ha)
                makeAnchor(c);
    // The first pass goes left to right, so a glyph can lean only on anchors and on glyphs already
    // placed before it. The second pass repeats the work now that the glyphs to its right have
    // positions too.
    for (int pass = 0; pass < 2; ++pass) {
        for (CharNode* c = line->firstChild; c; c = c->next) {
            if (c->space || c->positionSource == 255 || (pass == 0 && c->positionSource != 0)) continue;
            c->positionFlags = ComputePositionClass(module, c->left, c->top, c->right, c->bottom, c->prev, c->next,
                                                    rows, Wa, Ha, slant);
            c->positionSource = c->positionFlags ? 128 : 0;
        }
    }
}

// Refreshes the typical sizes, reference rows and position flags when measure is set, then settles
// position conflicts when resolve is 1. With measure off it works with the metrics and flags of an
// earlier call, so the first call on a line must measure.
bool LangModule::EstimateLineMetrics(LineContext& context, CharNode* line, int resolve, bool measure,
                                     bool slant) const {
    if (line == nullptr || line->firstChild == nullptr) return false;
    if (measure) {
        uint16_t w = 0, h = 0;
        MeasureGlyphSizes(line, &w, &h);
        context.metrics.typicalWidth = static_cast<int16_t>(w);
        context.metrics.typicalHeight = static_cast<int16_t>(h);
        if (!FindReferenceLines(*this, line, &context.metrics, h)) return false;
        AssignPositionClasses(*this, line, context.metrics, w, h, slant);
    }
    if (resolve == 1)
        for (CharNode* c = line->firstChild; c; c = c->next) ResolvePositionConflict(*this, c);
    return true;
}

// Replaces class indices by character codes in place. Afterwards lookups by class index no longer
// apply to these nodes, and a second run would treat codes as indices. Spaces are skipped because
// they have no class to convert.
void LangModule::MapClassesToCodes(CharNode* line) const {
    for (CharNode* l = line; l; l = l->next) {
        for (CharNode* c = l->firstChild; c; c = c->next) {
            if (c->space || c->candidateCount == 0) continue;
            for (int i = 0; i < std::min<int>(c->candidateCount, kCandidateSlots); ++i)
                c->classes[i] = CodeOf(*this, c->classes[i]);
        }
    }
}

// ---------------------------------------------------------------------------
// The line pipeline.

bool LangModule::RecognizeLineImpl(LineContext& context, BITMAPPTR image, LayoutTree* tree, uint8_t classFlags,
                                   int16_t languageIndex) {
    (void)languageIndex;
    // Runs the stages in order on the image. On failure the tree is left for the caller to
    // destroy, while the label image is released here. The packed image may be modified on the
    // way, so the caller must pass writable bits.
    int32_t width = 0, height = 0;
    if (!LineImageSize(image, &width, &height)) return false;
    if (!LayoutTree::Create(tree, 100, 50)) return false;
    LabelImage labels;
    labels.width = width;
    labels.height = height;
    const size_t pixels = static_cast<size_t>(width) * height;
    labels.labels = static_cast<uint16_t*>(std::calloc(pixels, sizeof(uint16_t)));
    if (labels.labels == nullptr) return false;
    // For use while the label image is alive. Once the bitmaps are built it has been freed, and
    // plain returns take over.
    auto fail = [&]() {
        std::free(labels.labels);
        return false;
    };
    if (!ExtractComponents(tree, &labels, image)) return fail();
    DropTinyComponents(tree);
    CharNode* line = FirstLine(tree);
    if (line == nullptr || line->firstChild == nullptr) return fail();
    // The line box was created at 0, which a running minimum could not raise. 32767 is the largest
    // int16_t, so real edges can replace it when the nodes are moved.
    line->left = line->bottom = 32767;
    SortLineChars(tree, line);

    const int fragmentation = CheckFragmentation(line);
    if (fragmentation == 2) return fail();
    // A crumbled line is repaired once: the ink is expanded to bytes, holes are filled, and the
    // result is packed back and labelled again. If the buffer cannot be allocated, the line goes
    // on with its first components.
    if (fragmentation == 1) {
        const int S = (width + 31) / 32 * 32;
        auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(S) * height));
        if (bytes) {
            std::memset(bytes, 1, static_cast<size_t>(S) * height);
            LabelsToByteImage(labels.labels, bytes, width, height, S);
            FillPinholes(bytes, width, height, S);
            PackByteImage(image, bytes, width, height, RowBytes(width), S);
            std::free(bytes);
            LayoutTree::Destroy(tree);
            if (!LayoutTree::Create(tree, 100, 50)) return fail();
            // ExtractComponents writes labels only where there is ink, so the numbers of the first
            // attempt must be cleared.
            std::memset(labels.labels, 0, pixels * sizeof(uint16_t));
            if (!ExtractComponents(tree, &labels, image)) return fail();
            line = FirstLine(tree);
            if (line == nullptr || line->firstChild == nullptr) return fail();
            line->left = line->bottom = 32767;
            SortLineChars(tree, line);
        }
    }

    int componentCount = 0;
    DropSpecks(tree, line, &componentCount);
    uint16_t W = 0, H = 0;
    MeasureGlyphSizes(line, &W, &H);
    // The first band removal comes before slant and sizes are measured, so stray marks do not
    // distort them. It is repeated after joining with a smaller gap, when dots and accents already
    // belong to their letters and are no longer at risk.
    RemoveStrayBands(tree, line, H / 4, H);
    const uint8_t slantedComponents = IsLineSlanted(tree, labels.labels, width, height);
    MeasureGlyphSizes(line, &W, &H);
    JoinComponentParts(line, tree, slantedComponents, labels.labels, width, height, W, H, componentCount);
    RemoveStrayBands(tree, line, H / 16, H);
    if (line->firstChild == nullptr) return fail();
    // From here on the nodes carry their own pixels and the label image is no longer needed.
    const bool bitmaps = BuildNodeBitmaps(line, labels.labels, width, height);
    std::free(labels.labels);
    labels.labels = nullptr;
    if (!bitmaps) return false;

    const bool wide = MeasureGlyphSizes(line, &W, &H);
    RecognizeAllComponents(context, line, tree, W, H, classFlags);
    const bool slant = DetectSlant(*this, line);
    InsertWordSpaces(line, tree, W, slant);
    // This call sets metrics and position flags but does not reorder candidates. Glyphs that are
    // still to be split or merged would be judged by a wrong box.
    if (!EstimateLineMetrics(context, line, 0, true, slant)) return false;
    // Lines full of slim letters give too small a width, so it is held at two thirds of the height
    // or more: 20 for H = 30.
    W = std::max<uint16_t>(W, static_cast<uint16_t>(2 * H / 3));
    SplitTouchingGlyphs(context, tree, 0, slant, W, classFlags, image, wide, languageIndex);
    MeasureGlyphSizes(line, &W, &H);
    W = std::max<uint16_t>(W, static_cast<uint16_t>(2 * H / 3));
    MergeBrokenGlyphsPass(context, line, tree, W, H, slant, image, classFlags, languageIndex);
    if (!EstimateLineMetrics(context, line, 1, true, slant)) return false;
    ApplyShapeRules(context, tree, line, H, W, slant, 0);
    MergeByWordList(context, line, tree, W, H, slant, image, classFlags, languageIndex);
    const bool splitUnsure = SplitUnsureGlyphs(context, line, tree, W, H, slant, classFlags, languageIndex);
    const LineHooks* hooks = moduleSpec.lineHooks;
    if (hooks && hooks->mergeStrokePairs)
        hooks->mergeStrokePairs(*this, context, line, tree, W, H, slant, image, classFlags, languageIndex);
    // New nodes from splitting have no position yet, so everything is measured again; without
    // splits the earlier values hold.
    if (splitUnsure && !EstimateLineMetrics(context, line, 1, true, slant)) return false;
    if (!ReclassifyAmbiguousGlyphs(*this, context, line, tree, W, H, slant, classFlags, languageIndex)) return false;
    // The second classifier may have changed the leading candidates, so conflicts are settled
    // again, with the existing metrics.
    if (!EstimateLineMetrics(context, line, 1, false, slant)) return false;
    TrimJoinedGlyphs(context, line, W, H, classFlags, slant);
    ApplyShapeRules(context, tree, line, H, W, slant, 1);
    ApplyShapeRules(context, tree, line, H, W, slant, 1);
    RemoveNoiseNodes(*this, tree, line, W, H);
    CorrectWordsByDictionary(line, tree, context, slant, languageIndex);
    HarmoniseWordCase(line, tree, slant, languageIndex);
    ApplyAddressRules(line, tree, W);
    // The boundary of the pipeline: stages above work with class indices, those below with
    // character codes. A stage that consults the class tables has to stay above.
    MapClassesToCodes(line);
    if (line->firstChild == nullptr) return false;
    CorrectWordsByHypotheses(line, tree, languageIndex);
    if (hooks && hooks->splitAtCaseChange) hooks->splitAtCaseChange(*this, line, tree, slant);
    if (hooks && hooks->splitJoinedWords) hooks->splitJoinedWords(*this, line, tree, languageIndex, slant);
    if (hooks && hooks->fixBracketsDigitsQuotes)
        return hooks->fixBracketsDigitsQuotes(*this, line, tree, languageIndex);
    return true;
}

// Recognises a line and writes a 16-bit count followed by one entry per node: code, distance byte
// and four box edges. The buffer must hold 2 + kLineEntryBytes * kMaxLineEntries bytes, and
// further nodes are cut off. Returns 1 on success; on 0 nothing has been written.
int LangModule::RecognizeLine(uint8_t* result, uint8_t classFlags, int16_t languageIndex, BITMAPPTR image) {
    if (result == nullptr) return 0;
    int32_t width = 0, height = 0;
    if (!LineImageSize(image, &width, &height)) return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    LayoutTree tree;
    if (!RecognizeLineImpl(context, image, &tree, classFlags, languageIndex)) {
        // A failed run can leave a partly built tree, so it is destroyed here as well as on the
        // normal path.
        LayoutTree::Destroy(&tree);
        DestroyClassifiers(&context);
        return 0;
    }
    int count = 0;
    const CharNode* line = FirstLine(&tree);
    // Stores the low byte first, independent of the machine's own byte order.
    auto put16 = [](uint8_t* p, int16_t v) {
        p[0] = static_cast<uint8_t>(v & 0xFF);
        p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
    };
    for (const CharNode* c = line ? line->firstChild : nullptr; c && count < kMaxLineEntries; c = c->next) {
        uint8_t* e = result + 2 + kLineEntryBytes * count;
        if (c->space) {
            e[0] = 32;
            e[1] = 0;
        } else {
            e[0] = static_cast<uint8_t>(c->classes[0] & 0xFF);
            // Distances are scaled to a byte by dropping 5 bits: 1700 becomes 53 and 4095 becomes
            // 127. Anything larger is 255, so 128 to 254 do not occur.
            e[1] = c->distances[0] > 4095 ? 255 : static_cast<uint8_t>(c->distances[0] >> 5);
        }
        put16(e + 2, c->left);
        put16(e + 4, c->right);
        // Inside, rows count from the bottom; callers get them from the top. In an image 40 high,
        // row 39 becomes 0.
        put16(e + 6, static_cast<int16_t>(height - 1 - c->top));
        put16(e + 8, static_cast<int16_t>(height - 1 - c->bottom));
        ++count;
    }
    put16(result, static_cast<int16_t>(count));
    LayoutTree::Destroy(&tree);
    DestroyClassifiers(&context);
    return 1;
}

// Classifies one node and converts its candidates to codes. An unrecognisable glyph is reported as
// a space with distance 0, so the result is 1 in either case.
int LangModule::RecognizeGlyphImpl(LineContext& context, CharNode* node, uint16_t shapeKind, uint8_t classFlags,
                                   int16_t) {
    RecognizeNodeWithShape(*this, context, node, shapeKind, classFlags);
    if (node->space) {
        node->candidateCount = 1;
        node->classes[0] = kSpaceCode;
        node->distances[0] = 0;
        return 1;
    }
    for (int i = 0; i < std::min<int>(node->candidateCount, kCandidateSlots); ++i)
        node->classes[i] = CodeOf(*this, node->classes[i]);
    return 1;
}

// Recognises an image holding one glyph, without layout or line context. The result is the number
// of candidates, their codes in order and the scaled distance of the first, so up to
// kCandidateSlots + 2 bytes are written. Returns 0 without writing when the image or an allocation
// fails.
int LangModule::RecognizeGlyph(uint8_t* result, uint16_t shapeKind, uint8_t classFlags, int16_t languageIndex,
                               BITMAPPTR image) {
    if (result == nullptr) return 0;
    int32_t width = 0, height = 0;
    // Box edges are 16-bit, so the image sides are limited further than for a line.
    if (!LineImageSize(image, &width, &height) || width > kMaxBoxCoordinate || height > kMaxBoxCoordinate) return 0;
    LineContext context;
    if (!CreateClassifiers(&context)) return 0;
    auto* bytes = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(width) * height));
    if (bytes == nullptr) {
        DestroyClassifiers(&context);
        return 0;
    }
    // Background must be in place first, because UnpackBitImage writes ink only.
    std::memset(bytes, 255, static_cast<size_t>(width) * height);
    UnpackBitImage(image, bytes);
    // The node lives on the stack and belongs to no tree, so its bitmap is freed by hand below.
    // Its box covers the whole image, margins included.
    CharNode node{};
    node.left = 0;
    node.right = static_cast<int16_t>(width - 1);
    node.top = static_cast<int16_t>(height - 1);
    node.bottom = 0;
    node.bitmap = bytes;
    node.distances[0] = kUnrecognisedDistance;
    RecognizeGlyphImpl(context, &node, shapeKind, classFlags, languageIndex);
    const int n = std::min<int>(node.candidateCount, kCandidateSlots);
    result[0] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) result[1 + i] = static_cast<uint8_t>(node.classes[i] & 0xFF);
    // The distance byte follows directly after the n codes, so a reader has to take n from
    // result[0] to find it.
    result[1 + n] = node.distances[0] > 4095 ? 255 : static_cast<uint8_t>(node.distances[0] >> 5);
    std::free(bytes);
    DestroyClassifiers(&context);
    return 1;
}

}  // namespace engine::modules
