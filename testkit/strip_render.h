#pragma once

// Strips as a hand-held scanner takes them: one central text line filling a
// good part of the height, the cut-off ends of the lines above and below,
// a bar or a fragment of the next line at the right border, and specks.

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/page_render.h"
#include "testkit/text_render.h"

namespace testkit {

struct StripOptions {
    int pixelSize = 32;
    double fill = 0.55;  // the central line's ink height over the strip height
    std::string above = "neighbouring words here";
    std::string below = "another line below it";
    bool neighbours = true;
    bool rightBar = true;
    int specks = 6;
    unsigned seed = 1;
    // Shape every line with HarfBuzz (joined Arabic letters, Thai marks
    // placed over and under their letters); needed for complex scripts.
    bool shaped = false;
    // Text whose ink gives the line height (ascenders to descenders), in the
    // script of the strip.
    std::string reference = "Hpgy";
};

struct Strip {
    GreyImage grey;             // 255 paper, 0 ink; rows top-down
    PageBox central;            // the central line's ink box
    std::vector<InkBox> boxes;  // its characters, in strip pixels
};

// Throws std::runtime_error when the font cannot be loaded.
Strip RenderStrip(const std::filesystem::path& font, const std::string& utf8, const StripOptions& options = {});

// A strip holding only specks of at most 2 x 2 pixels.
GreyImage SpeckStrip(int width, int height, int specks, unsigned seed);

}  // namespace testkit
