#pragma once

// Pages of text for layout tests: lines shaped with HarfBuzz and drawn with
// FreeType at chosen places, in blocks (columns), with specks and rule
// lines, optionally skewed, and with the ink box of every printed line and
// block as ground truth.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/text_render.h"

namespace testkit {

// An ink box in page pixels, rows counted from the top, edges inclusive.
struct PageBox {
    int left = 0, top = 0, right = -1, bottom = -1;
    bool empty() const { return right < left || bottom < top; }
    int width() const { return empty() ? 0 : right - left + 1; }
    int height() const { return empty() ? 0 : bottom - top + 1; }
};

// Intersection over union of two boxes (0 when either is empty).
double BoxIoU(const PageBox& a, const PageBox& b);

struct PageTruth {
    std::vector<PageBox> lines;  // in the order they were added
    std::vector<int> lineBlock;  // block of each line
    std::vector<PageBox> blocks;
    // The ink box of every drawn glyph (empty for a glyph without ink) and
    // the line it belongs to, in drawing order.
    std::vector<PageBox> glyphs;
    std::vector<int> glyphLine;
    std::vector<bool> lineVertical;  // each line: a column (AddColumn)
};

struct ComposedPage {
    GreyImage grey;  // 255 paper, 0 ink
    PageTruth truth;
};

// Shapes a line of UTF-8 text (the script and direction are taken from the
// text) and returns its advance width in pixels. faceIndex picks the face of
// a font collection (.ttc).
int ShapedAdvance(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int faceIndex = 0);

class PageComposer {
public:
    PageComposer(int width, int height);

    // Draws a shaped line whose pen starts at x on the baseline y; the line
    // counts as one printed line of `block`. faceIndex picks the face of a
    // font collection (.ttc). Returns the index of the line.
    // `tracking` pixels are added after every glyph (negative: tighter).
    // Throws std::runtime_error when the font or face cannot be loaded.
    // tracking: extra pixels after every glyph (negative pulls them
    // together until they touch).
    int AddLine(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int x, int baseline,
                int block = 0, int faceIndex = 0, int tracking = 0);
    // Draws a column of vertical text: the characters one below the other
    // from `top` down, each centred in an em square whose left edge is x,
    // `pitch` pixels apart (0: the em size). Punctuation takes its vertical
    // presentation form (U+FE10-FE19, U+FE30-FE44) where the face has it.
    // The column counts as one printed line of `block`. Returns its index.
    int AddColumn(const std::filesystem::path& font, const std::string& utf8, int pixelSize, int x, int top,
                  int block = 0, int faceIndex = 0, int pitch = 0);
    // Ink that belongs to no line (specks, rules, frames).
    void AddInk(int left, int top, int width, int height);

    // The page, turned by skewDegrees about its centre (positive turns
    // clockwise on screen), with the ink boxes measured after the turn.
    // Connected pieces of a line's ink of fewer than minPiecePixels pixels (a
    // 3 x 3 dot of small condensed type, a sliver of a mark) are below a line
    // finder's noise floor and do not count in its box.
    ComposedPage Finish(double skewDegrees = 0.0, int minPiecePixels = 12) const;

    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    std::vector<uint8_t> grey_;
    std::vector<int32_t> label_;  // 0 none, k + 1 for line k
    std::vector<int32_t> glyph_;  // 0 none, k + 1 for glyph k
    std::vector<int> lineBlock_;
    std::vector<int> glyphLine_;
    std::vector<bool> lineVertical_;
};

// The vertical presentation form of a punctuation mark (U+3001 -> U+FE11,
// U+300C -> U+FE41, ...); other code points as they are.
char32_t VerticalForm(char32_t c);

// Pages of Chinese, Japanese or Korean text for the line finders: lines of
// characters drawn from the language's common characters and punctuation,
// horizontal in one or two columns, or vertical columns from right to left.
enum class CjkScript { kSimplifiedChinese, kTraditionalChinese, kJapanese, kKorean };
// Harder pages: every line ends in a full stop and every fifth line is a
// lone full stop; lines with wide gaps (ideographic spaces); two columns
// 1.5 characters apart; a side column of notes in smaller type beside the
// text; a frame rule round the text. Vertical pages take the stops and the
// frame.
enum class CjkStress { kNone, kStops, kWideGaps, kNarrowGutter, kSideNotes, kFrame };
struct CjkPageOptions {
    int width = 1000;
    int height = 1300;
    CjkScript script = CjkScript::kSimplifiedChinese;
    std::filesystem::path font;
    int faceIndex = 0;
    int pixelSize = 36;
    bool vertical = false;
    int columns = 1;   // horizontal pages: text columns side by side
    int maxLines = 0;  // 0: as many as fit
    // Commas and stops (false: characters only).
    bool punctuation = true;
    uint32_t seed = 1;
    CjkStress stress = CjkStress::kNone;
    // Horizontal lines: extra pixels after every character (-2 to -4 make
    // the glyphs of 32-40 px type touch).
    int tracking = 0;
};
ComposedPage ComposeCjkPage(const CjkPageOptions& options);

// Pages mixing both orientations, each part a block of its own: a
// horizontal heading over a body of vertical columns read from the right,
// with a horizontal caption under it; or horizontal text with a vertical
// side column beside it on the right. The script, font, size and seed come
// from the options (width, height and pixel size as given).
enum class CjkMixed { kHeadingColumnsCaption, kSideColumn };
ComposedPage ComposeMixedCjkPage(const CjkPageOptions& options, CjkMixed kind);

struct RandomPageOptions {
    int width = 1200;
    int height = 1500;
    int columns = 1;
    std::vector<std::filesystem::path> fonts;  // one is chosen per column
    int minPixelSize = 33;                     // 8 pt at 300 dpi
    int maxPixelSize = 100;                    // 24 pt at 300 dpi
    double skewDegrees = 0.0;
    int specks = 0;  // random ink dots of 1 to 3 pixels
    int rules = 0;   // thin horizontal rule lines between lines
    bool arabic = false;
    uint32_t seed = 1;
    int maxLines = 0;  // 0: as many as fit
};

// A page of random words (accents, dotted i and j, commas; Arabic words when
// asked) in columns; every line holds at least two words.
ComposedPage ComposeRandomPage(const RandomPageOptions& options);

// The 1-bit page of a grey page (ink below 128).
BitImage PageBits(const GreyImage& grey);

}  // namespace testkit
