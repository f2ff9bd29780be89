// Connected components of the line image, the repair of fragmented lines,
// the removal of tiny components, specks and stray bands, the joining of
// glyph parts and the cutting of node bitmaps.
#include "modules/common/line_recognition.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "modules/common/glyph_features.h"
#include "modules/common/line_stage_support.h"
#include "modules/common/module_call_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

bool IsInk(const uint8_t* row, int x) {
    return ((row[x >> 3] >> (7 - (x & 7))) & 1) == 0;
}

struct Run {
    int32_t row, start, end;  // end inclusive
    int32_t label;            // provisional label
};

int32_t FindRoot(std::vector<int32_t>& parent, int32_t a) {
    while (parent[a] != a) {
        parent[a] = parent[parent[a]];
        a = parent[a];
    }
    return a;
}

}  // namespace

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

bool ExtractComponents(LayoutTree* tree, LabelImage* labels, const BITMAPPTR& image) {
    int32_t width = 0, height = 0;
    if (!LineImageSize(image, &width, &height)) return false;
    const int stride = RowBytes(width);
    std::vector<Run> runs;
    std::vector<int32_t> parent;
    size_t previousBegin = 0, previousEnd = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = image.bits + static_cast<size_t>(y) * stride;
        const size_t rowBegin = runs.size();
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
                if (p.end + 1 < start) {
                    resume = i + 1;
                    continue;
                }
                if (p.start > end + 1) break;
                if (label < 0) {
                    label = FindRoot(parent, p.label);
                } else {
                    const int32_t other = FindRoot(parent, p.label);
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
    std::vector<uint8_t> dropped(parent.size(), 0);
    CharNode* last = nullptr;
    int32_t nextLabel = 1;
    for (const Run& r : runs) {
        const int32_t root = FindRoot(parent, r.label);
        if (dropped[root]) continue;
        CharNode* n = nodes[root];
        if (n == nullptr) {
            const BoxRect box{static_cast<int16_t>(r.start), static_cast<int16_t>(r.row), static_cast<int16_t>(r.end),
                              static_cast<int16_t>(r.row)};
            n = LayoutTree::InsertChar(tree, line, last, nullptr, box, 0);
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
        n->left = std::min<int16_t>(n->left, static_cast<int16_t>(r.start));
        n->right = std::max<int16_t>(n->right, static_cast<int16_t>(r.end));
        n->top = static_cast<int16_t>(r.row);
        n->pixelCount += r.end - r.start + 1;
        uint16_t* out = labels->labels + static_cast<size_t>(r.row) * width;
        for (int32_t c = r.start; c <= r.end; ++c) out[c] = static_cast<uint16_t>(n->label);
    }
    if (line->firstChild == nullptr) {
        LayoutTree::ReleaseGroup(tree, group);
        return false;
    }
    return true;
}

int CheckFragmentation(const CharNode* line) {
    int n = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) ++n;
    if (n > 1024) return 2;
    if (n == 0) return 0;
    const int width = line->right - line->left + 1;
    return 5 * width < 48 * n ? 1 : 0;
}

void FillPinholes(uint8_t* image, int width, int height, int stride) {
    if (width < 3 || height < 3) return;
    const std::vector<uint8_t> copy(image, image + static_cast<size_t>(stride) * height);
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
}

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

void JoinComponentInto(LayoutTree* tree, uint16_t* labels, int width, int height, CharNode* s, CharNode* p) {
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
}

bool MeasureGlyphSizes(const CharNode* line, uint16_t* width, uint16_t* height) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    int64_t sum = 0, count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space && Height(c) > 4) sum += Height(c), ++count;
    const int64_t a = count ? sum / count : 1;
    sum = count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (!c->space && 2 * Height(c) > a && Height(c) < 3 * a) sum += Height(c), ++count;
    const int64_t hh = count ? sum / count : a;
    int64_t total = 0, k = 0, narrowSum = 0, narrowCount = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next) {
        if (c->space || 4 * Width(c) <= hh) continue;
        total += Width(c);
        ++k;
        if (Width(c) < 2 * hh) narrowSum += Width(c), ++narrowCount;
    }
    const int64_t cw = narrowCount ? narrowSum / narrowCount : 3 * hh / 4;
    const int64_t limit = std::min(5 * a / 3, 2 * cw);
    sum = count = 0;
    for (const CharNode* c = line->firstChild; c; c = c->next)
        if (3 * Width(c) > 2 * cw && Width(c) < limit) sum += Width(c), ++count;
    *width = static_cast<uint16_t>(count ? sum / count : 3 * hh / 4);
    *height = static_cast<uint16_t>(hh);
    return k > 0 && 13 * a < 10 * (total / k);
}

void LangModule::SortLineChars(LayoutTree*, CharNode* line) {
    int sorted = 0;
    for (;;) {
        CharNode* rest = line->firstChild;
        for (int i = 0; i < sorted && rest; ++i) rest = rest->next;
        if (rest == nullptr) break;
        CharNode* pick = rest;
        for (CharNode* c = rest->next; c; c = c->next)
            if (c->left >= pick->left) pick = c;
        LayoutTree::MoveNodeUnder(line, pick, line);
        ++sorted;
    }
}

void LangModule::DropTinyComponents(LayoutTree* tree) {
    CharNode* line = FirstLine(tree);
    if (line == nullptr) return;
    for (CharNode* c = line->firstChild; c;) {
        CharNode* next = c->next;
        if (Width(c) <= 2 && Height(c) <= 2) LayoutTree::ReleaseChar(tree, c);
        c = next;
    }
}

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

void LangModule::LabelsToByteImage(const uint16_t* labels, uint8_t* bytes, int width, int height, int stride) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (labels[static_cast<size_t>(y) * width + x] != 0) bytes[static_cast<size_t>(y) * stride + x] = 0;
}

bool LangModule::BuildNodeBitmaps(CharNode* line, const uint16_t* labels, int width, int height) {
    if (line == nullptr || line->firstChild == nullptr) return false;
    for (CharNode* c = line->firstChild; c; c = c->next) {
        const int w = Width(c), h = Height(c);
        if (c->left < 0 || c->bottom < 0 || c->right >= width || c->top >= height || w <= 0 || h <= 0) return false;
        NodeBitmap bitmap = NewNodeBitmap(static_cast<size_t>(w) * h, 255);
        const auto label = static_cast<int16_t>(c->label);
        for (int y = 0; y < h; ++y) {
            const uint16_t* row = labels + static_cast<size_t>(c->bottom + y) * width + c->left;
            for (int x = 0; x < w; ++x)
                if (static_cast<int16_t>(row[x]) == label) bitmap[static_cast<size_t>(y) * w + x] = 0;
        }
        SetNodeBitmap(c, std::move(bitmap));
    }
    return true;
}

namespace {

// Whether `dot` is the dot of an "i" or a "j" among `strip`: no wider than
// half of H nor much taller than wide, over a stem of the strip (a part at
// least twice as tall as the dot and no wider than half of H, the dot's
// middle over its columns) and less than H/2 above its top. A strip of
// x-height letters with one "i" has nothing but the dot in its upper band,
// and the band pass took the dot for the foot of the line above ("in" read
// "m", "is" read "ls").
bool IsDotOverStem(const CharNode* dot, const std::vector<CharNode*>& strip, int H) {
    const int w = Width(dot), h = Height(dot);
    if (dot->space || 2 * w > H || h > 2 * w) return false;
    const int middle = (dot->left + dot->right) / 2;
    for (const CharNode* s : strip) {
        if (s == dot || s->space || Height(s) < 2 * h || 2 * Width(s) > H) continue;
        if (s->left <= middle && middle <= s->right && s->top < dot->bottom && 2 * (dot->bottom - s->top) < H)
            return true;
    }
    return false;
}

}  // namespace

bool LangModule::RemoveStrayBands(LineContext& context, int a, bool spareDots) {
    LayoutTree* tree = context.tree;
    CharNode* line = context.line;
    const int H = context.glyphHeight;
    if (line == nullptr || line->firstChild == nullptr) return true;
    const int F = line->top - line->bottom + 1, X = line->right - line->left + 1;
    if (F <= 0 || X <= 0) return true;
    const int N = std::max(2, X / 128);
    std::vector<int32_t> profile(static_cast<size_t>(F));
    std::vector<CharNode*> strip;
    strip.reserve(64);
    CharNode* start = line->firstChild;
    for (int i = 0; i < N && start; ++i) {
        const int end = line->left + static_cast<int>((static_cast<int64_t>(i) + 1) * X / N);
        std::fill(profile.begin(), profile.end(), 0);
        strip.clear();
        CharNode* c = start;
        for (; c && c->right < end; c = c->next) {
            strip.push_back(c);
            if (c->space || Width(c) * Height(c) < 7) continue;
            for (int y = c->bottom; y <= c->top; ++y)
                if (y - line->bottom >= 0 && y - line->bottom < F) profile[y - line->bottom] += Width(c);
        }
        CharNode* nextStart = c;
        const bool endsLine = nextStart == nullptr;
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
        if (k - j < F - l && j < F / 8 && l - k > a / 2 && k - j < (4 * F) / 10) {
            for (CharNode* s : strip) {
                const int top = s->top - line->bottom;
                if (top > k) continue;
                bool release = true;
                if (top >= k - 1 && Width(s) > 5 * Height(s)) {
                    const CharNode* p = s->prev;
                    const CharNode* n = s->next;
                    release = !(p && n && p->right < s->left && s->right < n->left && 4 * (p->bottom - s->top) < H &&
                                4 * (n->bottom - s->top) < H);
                }
                if (release) LayoutTree::ReleaseChar(tree, s);
            }
            if (endsLine) break;
        } else if (t1 - t2 < t3 && (F - 1 - t1) + 1 < F / 8 && t2 - t3 > a && t1 - t2 < (4 * F) / 10) {
            for (CharNode* s : strip)
                if (s->top - line->bottom >= t2 && !(spareDots && IsDotOverStem(s, strip, H)))
                    LayoutTree::ReleaseChar(tree, s);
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

uint8_t LangModule::IsLineSlanted(const LineContext& context, const uint16_t* labels, int width, int height) {
    const CharNode* line = FirstLine(context.tree);
    SlantCounts sum;
    for (const CharNode* c = line ? line->firstChild : nullptr; c; c = c->next) {
        const SlantCounts m = MeasureSlant(c, labels, width, height);
        sum.total += m.total, sum.up += m.up, sum.down += m.down;
    }
    return sum.total != 0 && (sum.up - sum.down) * 1000 / sum.total > 31 ? 1 : 0;
}

int32_t LangModule::InkGapLeftOf(const CharNode* s, const CharNode* p, const uint16_t* labels, int width) {
    auto rowValue = [&](int y) {
        if (p->left <= s->left || y < s->bottom || y > s->top) return 0;
        for (int x = p->left - 1; x >= s->left; --x)
            if (x >= 0 && x < width && labels[static_cast<size_t>(y) * width + x] != 0) return x;
        return 0;
    };
    return p->left - 1 - std::max(rowValue(p->bottom), rowValue(p->top));
}

namespace {

// The joining of glyph parts over one line: the pieces of "i", "j", ":",
// "=" and of broken strokes become one component each.
struct PartJoiner {
    CharNode* line;
    LayoutTree* tree;
    uint16_t* labels;
    int width, height;  // of the label image
    int W, H;           // typical glyph width and height
    int f;              // ink of a speck
    uint8_t slanted;
    LangModule::PartsJoinTest finalTest;
    PartJoining refinements;
    // The middle foot of the parts at least half a glyph tall: about where
    // the line's baseline will be measured.
    int foot = 0;

    void MeasureFoot() {
        std::vector<int> feet;
        for (const CharNode* c = line->firstChild; c; c = c->next)
            if (2 * Height(c) >= H) feet.push_back(c->bottom);
        if (feet.empty()) return;
        std::nth_element(feet.begin(), feet.begin() + feet.size() / 2, feet.end());
        foot = feet[feet.size() / 2];
    }

    // Components far wider than a glyph (rules, underlines) go.
    void DropWideBars() {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            if (Width(c) > 7 * W || (Width(c) > 2 * W && Width(c) > 10 * Height(c))) LayoutTree::ReleaseChar(tree, c);
            c = next;
        }
    }

    void Join(CharNode* s, CharNode* p) { JoinComponentInto(tree, labels, width, height, s, p); }

    // Two full-height parts side by side join unless both lean: 1 join, 0
    // not, kEndStage ends the stage.
    static constexpr int kEndStage = -1;
    int SlantVerdict(const CharNode* s, const CharNode* p) const {
        if (Height(s) < 3) return kEndStage;
        const SlantCounts ms = MeasureSlant(s, labels, width, height);
        if (ms.total == 0) return kEndStage;
        if ((ms.up - ms.down) * 1000 / ms.total <= 150) return 1;
        if (Height(p) < 3) return kEndStage;
        const SlantCounts mp = MeasureSlant(p, labels, width, height);
        if (mp.total == 0) return kEndStage;
        return (mp.up - mp.down) * 1000 / mp.total <= 150 ? 1 : 0;
    }

    // The columns of a part's own ink in its top quarter of a glyph's height.
    void TopInkColumns(const CharNode* c, int* left, int* right) const {
        *left = c->right + 1, *right = c->left - 1;
        for (int y = std::min<int>(c->top, height - 1);
             y >= std::max({0, static_cast<int>(c->bottom), c->top - std::max(1, H / 4) + 1}); --y) {
            for (int x = std::max<int>(c->left, 0); x <= std::min<int>(c->right, width - 1); ++x) {
                if (static_cast<int32_t>(labels[static_cast<size_t>(y) * width + x]) != c->label) continue;
                *left = std::min(*left, x), *right = std::max(*right, x);
            }
        }
    }

    // Parts one above the other (a dot over its stem, the halves of "=").
    bool StackedJoin(CharNode* s, const CharNode* p) const {
        const CharNode* q = p->top >= s->top ? p : s;
        const CharNode* r = q == p ? s : p;
        const int d = std::max(s->left, p->left) - std::min(s->right, p->right);
        const bool inkEnough =
            s->pixelCount > f &&
            (p->pixelCount > f || (2 * p->pixelCount > f && 2 * Width(p) >= Width(s) && p->right <= s->right));
        const bool columns = d < 0 || (d == 0 && (q->right >= r->right || q->left >= r->left)) ||
                             (5 * d < W && slanted && q->right > r->right && 2 * Width(r) < W);
        // The parts of a mark stand farther apart than a dot over its stem:
        // the dots of a colon, the dot and comma of a semicolon (each a small
        // mark, the upper a dot) are a small letter's height apart less two
        // dots, and the dot under a question or exclamation mark, as tall as
        // the capitals, stands a quarter of the glyph height or more below it.
        const int gap = q->bottom - r->top;
        const bool upperDot = 2 * Width(q) <= W && 2 * Height(q) <= H;
        const bool lowerDot = 2 * Width(r) <= W && 5 * Height(r) <= 2 * H;
        // Such a dot stands over the columns of the mark's other part, within
        // a column (a question mark's hook reaches to the right of its dot).
        const auto over = [](const CharNode* a, const CharNode* b) {
            return a->left >= b->left - 1 && a->right <= b->right + 1;
        };
        // The lower part stands on the line's foot, or hangs below it (a
        // semicolon's comma), and the upper part stands clear of it: a speck
        // under a letter stands below the letter's foot.
        const int near = std::max(1, H / 8);
        const bool onFoot = r->bottom <= foot + near && r->top > foot && q->bottom > foot + near;
        const bool markParts = refinements.markPartsApart && onFoot &&
                               ((upperDot && 2 * Width(r) <= W && 3 * Height(r) <= 2 * H && 4 * gap < 3 * H &&
                                 (over(q, r) || over(r, q))) ||
                                (lowerDot && 3 * gap < H && over(r, q)));
        const bool within = markParts || (p->left >= s->left && p->right <= s->right) ||
                            (r->left - q->left < W / 3 && std::abs(p->right - s->right) < W / 2);
        // A dot over a run of touching letters is the dot of one of them:
        // it is measured against a glyph as narrow as itself, not the run.
        const bool dotOverRun = q == p && 3 * Width(p) <= W && 3 * Height(p) <= H && p->left >= s->left &&
                                p->right <= s->right && Width(s) > W;
        // The dot of a "j" stands over the top of its stem, and the hook
        // below widens the box: a small dot over a stem is measured against
        // the stem's top rows, as the dot of an "i" is.
        int stemLeft = 0, stemRight = -1;
        if (refinements.dotOverStem && !dotOverRun && 3 * Width(q) <= W && 3 * Height(q) <= H)
            TopInkColumns(r, &stemLeft, &stemRight);
        const bool dotOverStem = stemRight >= stemLeft && q->left <= stemRight && q->right >= stemLeft;
        const int maxWidth = dotOverRun    ? Width(p)
                             : dotOverStem ? std::max(stemRight - stemLeft + 1, Width(q))
                                           : std::max(Width(s), Width(p));
        const int L = 3 * maxWidth <= 2 * W ? H / 2 : q->top == line->top || r->bottom == line->bottom ? H / 4 : H / 3;
        const bool close = gap < L || markParts ||
                           (std::abs(Height(p) * Width(p) - Height(s) * Width(s)) < W * H / 8 &&
                            std::abs(s->top - p->top) <= H && Height(s) * Width(s) < W * H / 4 && 3 * maxWidth < 2 * W);
        return inkEnough && columns && within && close && (finalTest == nullptr || finalTest(q, r, H));
    }

    // A small mark on the baseline at the right of a letter whose arm or bar
    // reaches over it ("r." and "T." of small type): it ends at or past the
    // letter's right, with a column of white on its left and white over it
    // at least as tall as the mark itself. A piece broken off a stroke lies
    // against its stroke or inside its letter's box. A letter that hangs
    // below the line by a quarter of a glyph or more ("y." and "y," of small
    // hinted type, a column from the arm) is measured from the line's foot,
    // where its mark stands; a comma hanging below that foot may stand up to
    // half a glyph tall.
    bool MarkUnderOverhang(const CharNode* s, const CharNode* p) const {
        const int h = Height(p);
        const bool descends = foot > 0 && 4 * (foot - s->bottom) >= H;
        const int base = descends ? foot : s->bottom;
        const bool hangs = descends && p->bottom < base && 2 * h < H;
        if (2 * Width(p) > W || (3 * h >= H && !hangs) || 2 * (p->left - s->left) < Width(s) || p->right < s->right)
            return false;
        if (3 * (p->top - base) >= H || 4 * (base - p->bottom) > H) return false;
        if (LangModule::InkGapLeftOf(s, p, labels, width) < 1) return false;
        // A comma hanging under a descender's arm (the arm of "y" reaches
        // over its head) has the white over its columns past the letter.
        const int from = hangs && p->right > s->right ? std::max<int>(p->left, s->right + 1) : p->left;
        for (int x = from; x <= p->right; ++x) {
            if (x < 0 || x >= width) return false;
            for (int y = p->top + 1; y <= std::min(p->top + h, height - 1); ++y)
                if (labels[static_cast<size_t>(y) * width + x] != 0) return false;
        }
        return true;
    }

    // Parts whose columns overlap by ov: 1 join, 0 not, -1 ends the stage.
    int OverlapVerdict(const CharNode* s, const CharNode* p, int ov) const {
        if (refinements.markUnderOverhang && MarkUnderOverhang(s, p)) return 0;
        const int J = std::min(Width(s), Width(p)), K = std::max(Width(s), Width(p));
        bool provisional = 4 * ov >= 3 * J || (4 * J > K && 3 * ov >= 2 * J) || J < 3;
        if (!provisional && 7 * ov >= 3 * J)
            provisional = !slanted && (Width(s) < 3 * Width(p) || H < 2 * Height(p) || H < 4 * (p->bottom - s->bottom));
        if (!provisional) return 0;
        int verdict = 1;
        if (3 * Width(p) < Width(s) && 3 * Height(p) < H && 4 * std::abs(p->bottom - s->bottom) < H &&
            p->left > s->left + W / 2 && p->right > s->right - W / 4)
            verdict = 4 * LangModule::InkGapLeftOf(s, p, labels, width) < W ? 1 : 0;
        if (verdict == 1 && Height(s) >= H && Height(p) >= H && 7 * std::abs(Height(s) - Height(p)) < H &&
            6 * std::abs(Width(s) - Width(p)) < W)
            verdict = SlantVerdict(s, p);
        return verdict;
    }

    // Joins every qualifying later part into each component; false when the
    // stage ends early.
    bool JoinPairs() {
        for (CharNode* s = line->firstChild; s; s = s->next) {
            for (CharNode* p = s->next; p;) {
                if (std::max(s->left, p->left) - std::min(s->right, p->right) > W) break;
                const int ov = std::min(s->right, p->right) - std::max(s->left, p->left) + 1;
                const bool stacked = std::max(s->bottom, p->bottom) > std::min(s->top, p->top);
                int verdict = 0;
                if (stacked) {
                    verdict = StackedJoin(s, p) ? 1 : 0;
                    if (verdict == 1) s->joined = 1;
                } else if (ov >= 0) {
                    verdict = OverlapVerdict(s, p, ov);
                    if (verdict < 0) return false;
                } else if (ov == -1) {
                    verdict = 3 * (std::max(s->top, p->top) - std::min(s->bottom, p->bottom)) <= H ? 1 : 0;
                }
                if (verdict != 1) {
                    p = p->next;
                    continue;
                }
                Join(s, p);
                p = s->next;
            }
        }
        return true;
    }

    // Debris: specks, and small bits at the line's top or beside nothing.
    void DropDebris() {
        for (CharNode* c = line->firstChild; c;) {
            CharNode* next = c->next;
            bool release = false;
            if (c->pixelCount <= f) {
                release = true;
            } else if (c->pixelCount <= 3 * f) {
                auto shares = [&](const CharNode* o) { return o && o->bottom < c->top && o->top > c->bottom; };
                // The line's last bit after a letter broken in two (the arms
                // and the tail of a faint "y" before a full stop): the nearer
                // piece ends above it, the piece before that, within a
                // glyph's width, has ink on its rows. A piece standing over
                // the bit is its own glyph's (the hook of a "?").
                const CharNode* p = c->prev;
                const CharNode* before = p && p->right < c->left ? p->prev : nullptr;
                const bool afterBrokenLetter = refinements.lastBitAfterBrokenLetter && c->next == nullptr &&
                                               before != nullptr && c->left - before->right <= W && shares(before);
                release = c->top == line->top || !(shares(c->prev) || shares(c->next) || afterBrokenLetter);
            }
            if (release) LayoutTree::ReleaseChar(tree, c);
            c = next;
        }
    }
};

}  // namespace

void LangModule::JoinComponentParts(LineContext& context, uint8_t slanted, uint16_t* labels, int componentCount,
                                    PartsJoinTest finalTest) {
    int32_t width = 0, height = 0;
    LineImageSize(context.image, &width, &height);
    const int W = context.glyphWidth, H = context.glyphHeight;
    PartJoiner joiner{context.line, context.tree,       labels, width, height, W, H, std::max(3, W * H / 100), slanted,
                      finalTest,    context.partJoining};
    if (componentCount >= 3) joiner.DropWideBars();
    if (joiner.refinements.markPartsApart) joiner.MeasureFoot();
    if (joiner.JoinPairs()) joiner.DropDebris();
}

void LangModule::TrimJoinedGlyphs(LineContext& context) const {
    const int W = context.glyphWidth, H = context.glyphHeight;
    const bool slant = context.slant;
    for (CharNode* c = context.line->firstChild; c; c = c->next) {
        if (!c->joined || c->space || c->distances[0] < 1901 || c->bitmap == nullptr) continue;
        const uint16_t code = CodeOf(*this, c->classes[0]);
        const int w = Width(c), h = Height(c);
        if (3 * w <= 2 * W && CodeIn(code, "ij:;?!")) continue;
        if (slant && ((code == 'i' && c->distances[0] <= 2099) || (code == 'j' && c->distances[0] < 2100))) return;
        auto rowInk = [&](int y) {
            for (int x = 0; x < w; ++x)
                if (c->bitmap[static_cast<size_t>(y) * w + x] == 0) return true;
            return false;
        };
        int blank = 1;
        while (blank < h && rowInk(blank)) ++blank;
        if (blank >= h) continue;
        const int u = blank - 1;
        int t = blank + 1;
        while (t < h && !rowInk(t)) ++t;
        if (t >= h) t = u + 2;
        const bool lower = u > h - t;
        const int from = lower ? 0 : t, to = lower ? u : h - 1;
        if (to < from) continue;
        const int ph = to - from + 1;
        NodeBitmap part = NewNodeBitmap(static_cast<size_t>(w) * ph, 255);
        std::memcpy(part.get(), c->bitmap + static_cast<size_t>(from) * w, static_cast<size_t>(w) * ph);
        int64_t ink = 0;
        for (size_t i = 0; i < static_cast<size_t>(w) * ph; ++i) ink += part[i] == 0;
        if (5 * ink < 4 * static_cast<int64_t>(c->pixelCount)) return;
        const int top = c->bottom + to, bottom = c->bottom + from;
        CandidateList list;
        if (!RecognizeBitmap(context, part.get(), c->left, top, c->right, bottom, &list, W, H)) return;
        const uint16_t flags =
            ComputePositionClass(*this, c->left, top, c->right, bottom, c->prev, c->next, context.metrics, W, H, false);
        const uint16_t distance = FittingCandidateDistance(*this, list.classes, list.distances, list.count, flags);
        if (distance >= c->distances[0]) continue;
        call_support::TakeTrimmedReading(c, std::move(part), top, bottom, list, ink, flags);
        ResolvePositionConflict(*this, c);
    }
}

}  // namespace engine::modules
