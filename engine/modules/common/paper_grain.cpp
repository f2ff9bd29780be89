// Dots of a noisy picture's grain that the threshold kept as small glyphs:
// told from printed marks by how dark their pixels are in the picture's grey.
#include <algorithm>
#include <vector>

#include "modules/common/line_recognition.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

using namespace line_support;

namespace {

// A glyph at most half as tall and half as wide as the line's glyphs whose
// pixels are darker than the paper by less than this percent of how much
// the line's glyphs are: the grain of the paper, which the smoothing of a
// noisy picture darkened past the cut though its own pixels are as light as
// the paper about them. A printed mark is as dark as a letter's stroke or
// nearly (a blurred full stop or comma at a half or more).
constexpr int kGrainDarkness = 30;
// The glyphs at least half as tall as the line's that measure its ink, and
// how much darker than its paper that ink must be.
constexpr size_t kGrainLeastGlyphs = 3;
constexpr int kGrainLeastContrast = 32;

// The grey of the line's paper: the median of its grey plane (the paper
// covers most of a line's box).
int PaperGreyOfLine(const LineGrey& grey) {
    std::vector<uint8_t> values(grey.pixels,
                                grey.pixels + static_cast<size_t>(grey.width) * (grey.height + grey.below));
    if (values.empty()) return -1;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The mean grey under a glyph's ink pixels; -1 without a bitmap or grey.
int MeanInkGrey(const LineGrey& grey, const CharNode* n) {
    if (n->bitmap == nullptr || n->left < 0 || n->right >= grey.width || n->bottom < -grey.below ||
        n->top >= grey.height)
        return -1;
    const int w = Width(n);
    int64_t sum = 0;
    int count = 0;
    for (int y = n->bottom; y <= n->top; ++y)
        for (int x = n->left; x <= n->right; ++x)
            if (n->bitmap[static_cast<size_t>(y - n->bottom) * w + (x - n->left)] == 0) {
                sum += grey.pixels[static_cast<size_t>(y + grey.below) * grey.width + x];
                ++count;
            }
    return count == 0 ? -1 : static_cast<int>(sum / count);
}

}  // namespace

void DropPaperGrain(LineContext& context, const LineGrey& grey) {
    // Only a picture measured noisy has grain: a blurred one leaves its
    // smallest marks faint too (a full stop of 12 px type blurred by a
    // pixel is half as dark as its letters' strokes or less).
    if (grey.pixels == nullptr || context.line == nullptr || !context.conditions.noisy) return;
    const int H = context.glyphHeight;
    if (H <= 0) return;
    const int paper = PaperGreyOfLine(grey);
    std::vector<int> glyphInk;
    for (const CharNode* c = context.line->firstChild; c != nullptr; c = c->next) {
        if (c->space || 2 * Height(c) < H) continue;
        const int m = MeanInkGrey(grey, c);
        if (m >= 0) glyphInk.push_back(m);
    }
    if (glyphInk.size() < kGrainLeastGlyphs) return;
    const auto middle = glyphInk.begin() + static_cast<std::ptrdiff_t>(glyphInk.size() / 2);
    std::nth_element(glyphInk.begin(), middle, glyphInk.end());
    const int ink = *middle;
    if (paper - ink < kGrainLeastContrast) return;
    for (CharNode* c = context.line->firstChild; c != nullptr;) {
        CharNode* next = c->next;
        if (!c->space && 2 * Height(c) <= H && 2 * Width(c) <= H) {
            const int m = MeanInkGrey(grey, c);
            const int dark = m < 0 ? 100 : (paper - m) * 100 / (paper - ink);
            if (dark < kGrainDarkness) LayoutTree::ReleaseChar(context.tree, c);
        }
        c = next;
    }
}

}  // namespace engine::modules
