#pragma once

// Rendered pages of English lines with the ink box of every word, for the
// phrase-call tests, and a reader of phrase-record lists.

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/page_render.h"
#include "testkit/temp_dir.h"
#include "testkit/text_render.h"

namespace phrase_test {

struct WordOnPage {
    std::string text;
    testkit::PageBox box;  // ink box, rows from the top
    int CentreX() const { return (box.left + box.right) / 2; }
    int CentreY() const { return (box.top + box.bottom) / 2; }
};

struct TextPage {
    testkit::GreyImage grey;
    std::vector<std::vector<WordOnPage>> lines;
    std::vector<testkit::PageBox> lineBoxes;

    // The word `word` of line `line`.
    const WordOnPage& At(size_t line, size_t word) const { return lines[line][word]; }
};

// The lines drawn one under another at `pixelSize` with a margin of the
// same size, a line pitch of 1.8 times the size, and `blankBelow` rows of
// paper under the last line.
TextPage RenderPage(const std::filesystem::path& font, const std::vector<std::string>& lines, int pixelSize,
                    int blankBelow = 0);

// A resource folder whose English word list holds every word of the lines.
void WriteEnglishWords(const testkit::TempDir& dir, const std::vector<std::string>& lines);

struct PhraseRecordOut {
    int box[4];
    std::string text;  // UTF-8
};

// The records of a list in 16-bit units; fails the test when the list is
// not well formed within `capacity` units.
std::vector<PhraseRecordOut> ReadRecords(const uint16_t* units, int32_t capacity);

// A packed page block (header, palette, rows) at 1, 8 or 24 bits and its
// pixel rows.
struct PackedPage {
    std::vector<uint8_t> block;
    int width = 0, height = 0, bitCount = 0;
    const uint8_t* pixels() const;
};
PackedPage Pack(const testkit::GreyImage& grey, int bitCount);

// The picture out of focus: three passes of the kernel (1 3 1) / 5 across
// and upright, about a Gaussian of sigma 1.1 pixels.
testkit::GreyImage Defocus(const testkit::GreyImage& grey);

}  // namespace phrase_test
