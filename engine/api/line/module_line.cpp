#include "api/line/module_line.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "api/language_resources.h"
#include "api/line/arabic_reread.h"
#include "base/code_table.h"
#include "base/image/mono_crop.h"
#include "base/node_ops.h"
#include "base/scoped_injection.h"
#include "modules/common/lang_module.h"
#include "postproc/linepost/line_postprocess.h"

namespace engine {
namespace {

constexpr int16_t kCodeArabic = 28;
constexpr int16_t kCodeVietnamese = 30;
constexpr int16_t kCodeThai = 32;
constexpr int kNarrowEntrySize = 10;
constexpr int kWideEntrySize = 12;
constexpr uint8_t kUnknownCode = 127;
constexpr uint16_t kUnknownDistance = 255;

struct ModuleChoice {
    LanguageFamily family;
    int16_t languageIndex;
    int32_t classFlagsOverride;  // -1: the caller's
};

// The West European module's languages (ModuleForCode).
bool IsWestEuropeanCode(int16_t code) {
    return code >= 6 && code <= 15;
}

// The module that reads the lines of a language code; false for codes
// without one.
bool ModuleForCode(int16_t code, ModuleChoice* out) {
    if ((code >= 1 && code <= 5) || code == 27 || code == 31) {
        *out = {LanguageFamily::English, static_cast<int16_t>(code == 27 ? 2 : code == 31 ? 3 : 1), -1};
    } else if (IsWestEuropeanCode(code)) {
        *out = {LanguageFamily::WestEuropean, static_cast<int16_t>(code - 4), -1};
    } else if (code == 16) {
        *out = {LanguageFamily::Turkish, 2, -1};
    } else if (code == 17) {
        *out = {LanguageFamily::Russian, 2, -1};
    } else if (code >= 18 && code <= 24) {
        *out = {LanguageFamily::CentralEuropean, static_cast<int16_t>(code - 16), -1};
    } else if (code == 25) {
        *out = {LanguageFamily::Greek, 2, -1};
    } else if (code == 26) {
        *out = {LanguageFamily::SecondEnglish, kNoLanguageIndex, -1};
    } else if (code == 29) {
        *out = {LanguageFamily::SecondEnglish, kNoLanguageIndex, 20};
    } else if (code == kCodeArabic) {
        *out = {LanguageFamily::Arabic, 2, -1};
    } else if (code == kCodeVietnamese) {
        *out = {LanguageFamily::Vietnamese, 2, -1};
    } else if (code == kCodeThai) {
        *out = {LanguageFamily::Thai, 2, -1};
    } else {
        return false;
    }
    return true;
}

uint16_t ReadU16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int16_t ReadI16(const uint8_t* p) {
    return static_cast<int16_t>(ReadU16(p));
}

struct Entry {
    uint16_t code;
    uint16_t confidence;
    int16_t left, right, top, bottom;  // rows counted down from the line image's top
};

Entry ReadEntry(const uint8_t* buffer, int i, bool wide) {
    Entry e{};
    if (wide) {
        const uint8_t* p = buffer + 2 + i * kWideEntrySize;
        e.code = ReadU16(p);
        e.confidence = ReadU16(p + 2);
        p += 4;
        e.left = ReadI16(p);
        e.right = ReadI16(p + 2);
        e.top = ReadI16(p + 4);
        e.bottom = ReadI16(p + 6);
    } else {
        const uint8_t* p = buffer + 2 + i * kNarrowEntrySize;
        e.code = p[0];
        e.confidence = p[1];
        p += 2;
        e.left = ReadI16(p);
        e.right = ReadI16(p + 2);
        e.top = ReadI16(p + 4);
        e.bottom = ReadI16(p + 6);
    }
    return e;
}

// The page box (node convention) of an entry of a line read at `rotation`.
BoxRect EntryPageBox(const Entry& e, const BoxRect& lineBox, int16_t rotation, int32_t width, int32_t height) {
    const int32_t h = lineBox.top - lineBox.bottom + 1;
    int32_t x0 = lineBox.left;
    int32_t y0 = lineBox.bottom;
    if (rotation == 2) {
        x0 = width - 1 - lineBox.right;
        y0 = height - 1 - lineBox.top;
    } else if (rotation == 1) {
        x0 = height - 1 - lineBox.right;
        y0 = width - 1 - lineBox.top;
    }
    BoxRect box{static_cast<int16_t>(x0 + e.left), static_cast<int16_t>(y0 + (h - 1 - e.top)),
                static_cast<int16_t>(x0 + e.right), static_cast<int16_t>(y0 + (h - 1 - e.bottom))};
    if (rotation == 1) {
        RotateBoxRightAngle(&box, 2, static_cast<int16_t>(height), static_cast<int16_t>(width));
    } else if (rotation == 2) {
        RotateBoxRightAngle(&box, 2, static_cast<int16_t>(width), static_cast<int16_t>(height));
    }
    return box;
}

// Line finding passes over components whose outline is too short to be
// text; at the end of a line of small text that is the full stop, a few
// pixels even in a doubled picture, and the line's box stops before it. The
// box takes in, to its right, a mark that lies wholly within its rows, starts
// within half the line's height and is at most that wide and tall, and at
// least an eighth of the line's height (and 2 pixels) both ways. Boxes of
// one-bit pictures only (0 bits are ink).
BoxRect WithTrailingMark(const BITMAPPTR& image, BoxRect box) {
    if (image.header == nullptr || image.bits == nullptr || image.header->biBitCount != 1) return box;
    const int32_t width = PageWidth(image), height = PageHeight(image);
    const int32_t bottom = std::max<int32_t>(box.bottom, 0), top = std::min<int32_t>(box.top, height - 1);
    const int32_t reach = (top - bottom + 1) / 2;
    if (reach < 1 || box.right + 1 >= width) return box;
    const size_t stride = BitmapStride(width, 1);
    auto ink = [&](int32_t x, int32_t y) {  // y counted upward from the bottom stored row
        return ((image.bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) == 0;
    };
    int32_t x = box.right + 1, low = top + 1, high = bottom - 1;
    auto column = [&](int32_t at) {
        bool any = false;
        for (int32_t y = bottom; y <= top; ++y) {
            if (!ink(at, y)) continue;
            any = true;
            low = std::min(low, y), high = std::max(high, y);
        }
        return any;
    };
    while (x < width && x <= box.right + reach && !column(x)) ++x;
    if (x >= width || x > box.right + reach) return box;
    const int32_t start = x;
    for (; x < width && column(x); ++x) {
        if (x - start >= reach) return box;
        // Ink going on above or below the rows is part of something else.
        if ((top + 1 < height && ink(x, top + 1)) || (bottom > 0 && ink(x, bottom - 1))) return box;
    }
    // A speck of noise is smaller than a stop of the line's own text.
    const int32_t least = std::max<int32_t>(2, reach / 4);
    if (high - low + 1 > reach || high - low + 1 < least || x - start < least) return box;
    box.right = static_cast<int16_t>(x - 1);
    return box;
}

// The box grown over the rows above and below it while ink there touches
// ink on its edge row (8-connected), at most half the line's height each
// way: the marks stacked over and under a line's letters that the line's
// rows cut through, and a small mark a few blank rows off over or under the
// ink of its edge row. Boxes of one-bit pictures only (0 bits are ink).
BoxRect WithStackedMarks(const BITMAPPTR& image, BoxRect box) {
    if (image.header == nullptr || image.bits == nullptr || image.header->biBitCount != 1) return box;
    const int32_t width = PageWidth(image), height = PageHeight(image);
    const int32_t left = std::max<int32_t>(box.left, 0), right = std::min<int32_t>(box.right, width - 1);
    int32_t bottom = std::max<int32_t>(box.bottom, 0), top = std::min<int32_t>(box.top, height - 1);
    const int32_t reach = (top - bottom + 1) / 2;
    if (reach < 1 || left > right) return box;
    const size_t stride = BitmapStride(width, 1);
    auto ink = [&](int32_t x, int32_t y) {  // y counted upward from the bottom stored row
        return ((image.bits[stride * static_cast<size_t>(y) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) & 1) == 0;
    };
    // Whether row `next` holds ink touching ink of row `edge`.
    auto touches = [&](int32_t edge, int32_t next) {
        for (int32_t x = left; x <= right; ++x) {
            if (!ink(x, next)) continue;
            for (int32_t dx = -1; dx <= 1; ++dx)
                if (x + dx >= left && x + dx <= right && ink(x + dx, edge)) return true;
        }
        return false;
    };
    // Grows one way (step +1 up, -1 down) from `edge` over touching ink; then
    // over a mark standing apart, a few blank rows off, over or under ink of
    // the edge row (a thin tone mark over a vowel's stroke, which the line
    // finder sets aside as a speck), when the mark ends within the reach.
    auto grow = [&](int32_t edge, int32_t step) {
        const auto inside = [&](int32_t y) { return y >= 0 && y < height; };
        int32_t grown = 0;
        for (; grown < reach && inside(edge + step) && touches(edge, edge + step); ++grown) edge += step;
        const int32_t gapMost = std::max<int32_t>(1, reach / 6);
        // Whether row `row` holds ink standing over (under) ink of the box
        // at most gapMost blank rows off, in a column or its neighbour's.
        auto over = [&](int32_t row) {
            for (int32_t x = left; x <= right; ++x) {
                if (!ink(x, row)) continue;
                for (int32_t k = 1; k <= gapMost + 1; ++k) {
                    const int32_t y = row - k * step;
                    if ((y - edge) * step > 0) continue;  // not yet inside the box
                    for (int32_t dx = -1; dx <= 1; ++dx)
                        if (x + dx >= left && x + dx <= right && ink(x + dx, y)) return true;
                }
            }
            return false;
        };
        int32_t first = -1;
        for (int32_t k = 1; k <= gapMost && grown + k < reach && inside(edge + k * step); ++k)
            if (over(edge + k * step)) {
                first = edge + k * step;
                break;
            }
        if (first < 0) return edge;
        int32_t end = first;
        while (std::abs(end - edge) < reach && inside(end + step) && touches(end, end + step)) end += step;
        const bool ends = !inside(end + step) || !touches(end, end + step);
        return std::abs(end - edge) < reach && ends ? end : edge;
    };
    top = grow(top, 1);
    bottom = grow(bottom, -1);
    box.top = static_cast<int16_t>(top), box.bottom = static_cast<int16_t>(bottom);
    return box;
}

// The grey under an upright line image cut at `box` out of the work image
// `image`, and under the rows below it (`*below` of them, up to four picture
// rows, within the work image): each pixel the grey of the picture's pixel
// it was made from, the lowest row first. Empty when no grey picture is
// installed or the work image is not the installed rectangle at its scale.
std::vector<uint8_t> LineGreyUnder(const BITMAPPTR& image, BoxRect box, int32_t* below) {
    *below = 0;
    const modules::PictureGrey picture = modules::CurrentPictureGrey();
    if (picture.pixels == nullptr || image.header == nullptr || picture.scale < 1) return {};
    const int bytes = picture.bitCount / 8;
    if (picture.bitCount != 8 && picture.bitCount != 24 && picture.bitCount != 32) return {};
    const int32_t rectWidth = picture.right - picture.left + 1, rectHeight = picture.bottom - picture.top + 1;
    if (picture.left < 0 || picture.top < 0 || picture.right >= picture.width || picture.bottom >= picture.height ||
        rectWidth <= 0 || rectHeight <= 0 || image.header->biWidth != rectWidth * picture.scale ||
        image.header->biHeight != rectHeight * picture.scale)
        return {};
    const int left = std::max<int>(box.left, 0), right = std::min<int>(box.right, image.header->biWidth - 1);
    const int bottom = std::max<int>(box.bottom, 0), top = std::min<int>(box.top, image.header->biHeight - 1);
    if (left > right || bottom > top) return {};
    *below = std::min(bottom, 4 * picture.scale);
    const int w = right - left + 1, h = top - bottom + 1 + *below;
    const size_t stride = BitmapStride(picture.width, picture.bitCount);
    std::vector<uint8_t> grey(static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r) {
        // Work rows are stored from the rectangle's foot up.
        const int y = picture.top + rectHeight - 1 - (bottom - *below + r) / picture.scale;
        const uint8_t* row = picture.pixels + stride * static_cast<size_t>(picture.height - 1 - y);
        for (int c = 0; c < w; ++c) {
            const uint8_t* p = row + static_cast<size_t>(picture.left + (left + c) / picture.scale) * bytes;
            grey[static_cast<size_t>(r) * w + c] = bytes == 1 ? p[0] : GreyOfBgr(p[0], p[1], p[2]);
        }
    }
    return grey;
}

}  // namespace

bool ModuleResultIsWide(int16_t code) {
    return code == kCodeArabic || code == kCodeVietnamese || code == kCodeThai;
}

int ModuleResultCount(const uint8_t* buffer, int16_t code) {
    const int limit = code == kCodeArabic ? kModuleResultMaxEntriesArabic : kModuleResultMaxEntries;
    return std::min<int>(ReadU16(buffer), limit);
}

void BuildLineFromModuleResult(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree,
                               LayoutNode* line, const uint8_t* buffer) {
    const int32_t width = PageWidth(image);
    const int32_t height = PageHeight(image);
    const int16_t rotation = LineCharRotation(options, line);
    const int16_t code = options.language;
    const bool wide = ModuleResultIsWide(code);
    const BoxRect lineBox = line->box;

    while (line->child != nullptr) LayoutTree::ReleaseChar(tree, line->child);

    const int n = ModuleResultCount(buffer, code);
    // The narrow result's match bytes follow its entries (see module_line.h).
    const uint8_t* matches = wide ? nullptr : buffer + 2 + n * kNarrowEntrySize;
    for (int i = 0; i < n; ++i) {
        const Entry e = ReadEntry(buffer, i, wide);
        const BoxRect box = EntryPageBox(e, lineBox, rotation, width, height);
        LayoutNode* c = LayoutTree::InsertChar(tree, line, nullptr, line->child, box, 0);
        if (c == nullptr) break;
        c->kind = NodeKindChar;
        c->resultFlag = 1;
        c->cand.count = 1;
        c->cand.aux[0] = matches != nullptr ? matches[i] : 0;
        if (e.code < 32) {
            c->cand.codes[0] = kUnknownCode;
            c->cand.dist[0] = kUnknownDistance;
        } else {
            c->cand.codes[0] = e.code;
            c->cand.dist[0] = e.confidence;
        }
    }

    BoxRect u{32767, 0, 0, 32767};
    for (LayoutNode* c = line->child; c != nullptr; c = c->next) {
        u.left = std::min(u.left, c->box.left);
        u.right = std::max(u.right, c->box.right);
        u.top = std::max(u.top, c->box.top);
        u.bottom = std::min(u.bottom, c->box.bottom);
    }
    line->box = u;
    line->resultFlag = 1;
    if (code != kCodeArabic) LayoutTree::SortChildrenByX(line, 1);
}

int RecogLineByLangModule(const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line, uint32_t classFlags,
                          BITMAPPTR image) {
    if (tree == nullptr || line == nullptr) return 0;
    line->resultFlag = 0;
    const int16_t code = options.language;
    const int16_t rotation = LineCharRotation(options, line);

    BoxRect box = line->box;
    if (NodeFlowOrient(line) == kFlowVertical)
        RotateBoxRightAngle(&box, 1, static_cast<int16_t>(PageHeight(image)), static_cast<int16_t>(PageWidth(image)));
    if (code == kCodeVietnamese) {
        const int32_t lowered = box.bottom - (box.top - box.bottom) / 10;
        box.bottom = static_cast<int16_t>(std::max<int32_t>(lowered, 1));
    }

    ModuleChoice choice{};
    const LanguageModuleOps* ops = nullptr;
    if (ModuleForCode(code, &choice)) ops = InstalledLanguageModule(choice.family);
    if (ops == nullptr || ops->recognizeLine == nullptr) return 0;

    if (rotation == 0 && NodeFlowOrient(line) != kFlowVertical) {
        box = WithTrailingMark(image, box);
        // Thai stacks a tone mark over an upper vowel, and the accents of
        // West European capitals stand over the ascenders (a screen's
        // hinted "Ä" and "Ü" at 12-14 px: dots one pixel over the capital
        // and above the line's tallest letters): the line's rows may cut
        // through them.
        if (code == kCodeThai || IsWestEuropeanCode(code)) box = WithStackedMarks(image, box);
    }
    BITMAPPTR lineImage;
    if (CropRotateBitmap(box, rotation, &lineImage, image) < 0) return 0;
    auto* buffer = static_cast<uint8_t*>(std::calloc(kModuleResultBufferSize, 1));
    if (buffer == nullptr) {
        std::free(lineImage.header);
        return 0;
    }
    const uint32_t flags =
        choice.classFlagsOverride >= 0 ? static_cast<uint32_t>(choice.classFlagsOverride) : classFlags;
    std::vector<uint8_t> grey;
    int32_t below = 0;
    if (rotation == 0 && NodeFlowOrient(line) != kFlowVertical) grey = LineGreyUnder(image, box, &below);
    const ScopedInjection lineGrey(modules::SetLineGrey,
                                   modules::LineGrey{grey.empty() ? nullptr : grey.data(), lineImage.header->biWidth,
                                                     lineImage.header->biHeight, below});
    const int read = ops->recognizeLine(buffer, static_cast<uint8_t>(flags), choice.languageIndex, lineImage);
    std::free(lineImage.header);
    if (read == 0) {
        std::free(buffer);
        return 0;
    }

    line->resultFlag = 1;
    BuildLineFromModuleResult(image, options, tree, line, buffer);
    const int n = ModuleResultCount(buffer, code);
    std::free(buffer);

    if (n > 20 && n * 6 >= line->box.right - line->box.left + 1) return 0;
    if (code == kCodeArabic) ArrangeArabicLine(line, image, tree, options);
    line->state = kLineReadByModule;
    return 1;
}

int ModuleResultToBytes(const uint8_t* buffer, uint8_t* bytes, int32_t limit) {
    if (limit < 1) return 1;
    const int n = std::min<int>(ModuleResultCount(buffer, 0), limit - 1);
    for (int i = 0; i < n; ++i) bytes[i] = buffer[2 + i * kNarrowEntrySize];
    bytes[n] = 0;
    return 1;
}

int ModuleResultToCandidates(const uint8_t* buffer, const BITMAPPTR& image, const RecogModeOptions& options,
                             LayoutNode* line, CharCandidate* records, int32_t capacity) {
    if (capacity < 1) return 0;
    const int count = ModuleResultCount(buffer, 0);
    const int n = std::min<int>(count, capacity - 1);
    const int32_t width = PageWidth(image);
    const int32_t height = PageHeight(image);
    const int16_t rotation = line != nullptr ? LineCharRotation(options, line) : options.rotation;
    const BoxRect lineBox = line != nullptr ? line->box : BoxRect{0, 0, 0, 0};
    for (int i = 0; i < n; ++i) {
        const Entry e = ReadEntry(buffer, i, false);
        const BoxRect box = EntryPageBox(e, lineBox, rotation, width, height);
        CharCandidate& r = records[i];
        std::memset(&r, 0, sizeof r);
        r.count = 1;
        r.codes[0] = options.language > 15 ? CodeToUnicode(e.code, options.language, 0) : e.code;
        r.left = box.left;
        r.right = box.right;
        r.top = height - 1 - box.top;
        r.bottom = height - 1 - box.bottom;
    }
    WriteCandidateEnd(&records[n]);
    return n == count ? 1 : 0;
}

}  // namespace engine
