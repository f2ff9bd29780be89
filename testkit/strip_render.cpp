/*
 * Composes a grey strip around one text line and reports where that line's ink and characters
 * ended up. The line and a reference text are rendered separately; the reference sets the strip's
 * height and vertical placement, and Paste copies each rendering's ink into place. Neighbouring
 * lines and the right bar follow, and specks come last, kept out of a band round the central line.
 * Boxes are shifted by the same offset as the pasted ink, so they stay true to the pixels.
 */
#include "testkit/strip_render.h"

#include <algorithm>
#include <random>

namespace testkit {
namespace {

PageBox InkOf(const std::vector<InkBox>& boxes) {
    // Starts inverted, so the first box with ink sets all four edges and input without ink leaves
    // a box that counts as empty.
    PageBox b{1 << 30, 1 << 30, -1, -1};
    for (const InkBox& i : boxes) {
        if (i.empty()) continue;
        b.left = std::min(b.left, i.left);
        b.top = std::min(b.top, i.top);
        b.right = std::max(b.right, i.right);
        b.bottom = std::max(b.bottom, i.bottom);
    }
    return b;
}

// Copies the ink of `from` (its ink box moved to (x, y)) into the strip,
// clipped to it.
void Paste(GreyImage& strip, const RenderedText& from, int x, int y) {
    const PageBox ink = InkOf(from.boxes);
    for (int sy = ink.top; sy <= ink.bottom; ++sy) {
        for (int sx = ink.left; sx <= ink.right; ++sx) {
            const int tx = x + sx - ink.left, ty = y + sy - ink.top;
            if (tx < 0 || ty < 0 || tx >= strip.width || ty >= strip.height) continue;
            uint8_t& p = strip.pixels[static_cast<size_t>(ty) * strip.width + tx];
            // The darker value wins, so the light background of one rendering cannot erase ink
            // already in the strip.
            p = std::min(p, from.grey.at(sx, sy));
        }
    }
}

// Places specks of 1 x 1 or 2 x 2 pixels at positions repeatable from the seed. After 1000 tries
// it gives up, so fewer than count may appear when avoid covers most of the image.
void AddSpecks(GreyImage& image, int count, unsigned seed, const PageBox& avoid) {
    std::mt19937 random(seed);
    for (int placed = 0, tries = 0; placed < count && tries < 1000; ++tries) {
        const int x = static_cast<int>(random() % static_cast<unsigned>(std::max(1, image.width - 2)));
        const int y = static_cast<int>(random() % static_cast<unsigned>(std::max(1, image.height - 2)));
        // Rejects a 3 x 3 area at (x, y) that comes within 4 pixels of avoid.
        if (x + 2 >= avoid.left - 4 && x <= avoid.right + 4 && y + 2 >= avoid.top - 4 && y <= avoid.bottom + 4) {
            continue;
        }
        const int size = 1 + static_cast<int>(random() % 2);
        for (int dy = 0; dy < size; ++dy) {
            for (int dx = 0; dx < size; ++dx) image.pixels[static_cast<size_t>(y + dy) * image.width + x + dx] = 0;
        }
        ++placed;
    }
}

}  // namespace

Strip RenderStrip(const std::filesystem::path& font, const std::string& utf8, const StripOptions& options) {
    RenderOptions render;
    render.pixelSize = options.pixelSize;
    render.margin = 4;
    render.shaped = options.shaped;
    const RenderedText line = RenderText(font, utf8, render);
    // The line's height from a reference of ascenders and descenders, so
    // that every strip of one size has the same height.
    const RenderedText reference = RenderText(font, options.reference, render);
    const PageBox ink = InkOf(line.boxes);
    const PageBox refInk = InkOf(reference.boxes);
    const int lineHeight = refInk.height();
    // A reference height of 30 with fill 0.5 gives 60 rows; a fill near 1 still leaves 4 spare
    // rows.
    const int height = std::max(lineHeight + 4, static_cast<int>(lineHeight / options.fill));
    const int margin = options.pixelSize / 2;
    const int width = ink.width() + 2 * margin + options.pixelSize;

    Strip strip;
    strip.grey.width = width;
    strip.grey.height = height;
    strip.grey.pixels.assign(static_cast<size_t>(width) * height, 255);
    // The reference's top row lands where the line's ascenders start.
    const int refTop = (height - lineHeight) / 2;
    // Keeps the line's offset from the reference: a word without ascenders starts lower instead of
    // being moved up to refTop.
    const int top = refTop + (ink.top - refInk.top);
    Paste(strip.grey, line, margin, top);
    const int gap = std::max(3, lineHeight / 4);
    if (options.neighbours) {
        const RenderedText above = RenderText(font, options.above, render);
        const RenderedText below = RenderText(font, options.below, render);
        const PageBox a = InkOf(above.boxes);
        Paste(strip.grey, above, margin / 2, refTop - gap - a.height());
        Paste(strip.grey, below, margin, refTop + lineHeight + gap);
    }
    if (options.rightBar) {
        for (int y = 0; y < height; ++y) {
            for (int x = width - 3; x < width; ++x) strip.grey.pixels[static_cast<size_t>(y) * width + x] = 0;
        }
    }
    strip.central = PageBox{margin, top, margin + ink.width() - 1, top + ink.height() - 1};
    for (InkBox b : line.boxes) {
        // Empty boxes are kept unshifted, so indices still match the rendered line's boxes.
        if (!b.empty()) {
            b.left += margin - ink.left;
            b.right += margin - ink.left;
            b.top += top - ink.top;
            b.bottom += top - ink.top;
        }
        strip.boxes.push_back(b);
    }
    // Widened to the full strip and by the gap above and below, so no speck lands beside or on the
    // central line; the neighbours may still be hit.
    PageBox avoid = strip.central;
    avoid.left = 0;
    avoid.right = width;
    avoid.top = refTop - gap;
    avoid.bottom = refTop + lineHeight + gap;
    AddSpecks(strip.grey, options.specks, options.seed, avoid);
    return strip;
}

GreyImage SpeckStrip(int width, int height, int specks, unsigned seed) {
    GreyImage image;
    image.width = width;
    image.height = height;
    image.pixels.assign(static_cast<size_t>(width) * height, 255);
    AddSpecks(image, specks, seed, PageBox{});
    return image;
}

}  // namespace testkit
