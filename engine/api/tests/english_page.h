#pragma once

// An English page of a few lines rendered with the test kit, and a resource
// folder whose English word list holds its words, for the tests that read
// whole pages through the phrase and snapshot calls.

#include <string>
#include <vector>

#include "testkit/page_render.h"
#include "testkit/temp_dir.h"

namespace phrase_test {

struct EnglishPage {
    std::vector<std::string> lines;
    testkit::ComposedPage page;
};

// True when the English module of this build reads lines and the font is
// installed; otherwise `why` says what is missing.
bool CanReadEnglish(std::string* why);

// Writes the word list of the page's words into `dir` and makes it the
// engine's resource folder.
void UseEnglishResources(const testkit::TempDir& dir);

// Three lines of DejaVu Sans at `pixelSize` on a white page of the given
// size, the first baseline at `firstBaseline`, one line every 1.6 em.
EnglishPage RenderEnglishPage(int width, int height, int pixelSize, int left, int firstBaseline);

// The picture turned clockwise by 90, 180 or 270 degrees.
testkit::GreyImage TurnClockwise(const testkit::GreyImage& image, int angle);

}  // namespace phrase_test
