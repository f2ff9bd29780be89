#pragma once

#include <array>
#include <cstdint>

#include "base/box_rect.h"
#include "base/layout_tree.h"

// Records shared by every stage of the general line finder. All coordinates
// are pixels of the page image with rows counted downward (top <= bottom).
namespace engine {

struct LineChain;

// One connected component of the page.
struct LineComponent {
    BoxRect box;
    int16_t flow;        // 4 undecided when made, 2 dropped by the thinning, 0 horizontal
    int16_t centreX;     // left + width / 2; -1 when taken from the pool
    int16_t bandBottom;  // the component's estimate of the line's baseline
    int16_t bandTop;     // the component's estimate of the top of the body band
    LineChain* line;     // the line holding the component, or null
    LineComponent* prevInLine;
    LineComponent* nextInLine;
    LineComponent* prev;  // work area's component list
    LineComponent* next;
};

// One candidate text line: a chain of components.
struct LineChain {
    BoxRect box;           // union of the components' boxes
    int16_t flow;          // flow code copied from the seed component
    int16_t count;         // components in the chain
    LineComponent* first;  // null: emptied into another chain
    int32_t refHeight;
    int16_t bodyHeight;  // height of the body band (x-height)
    int16_t ascent;      // height above the body band
    int16_t descent;     // depth below the baseline
    // The full stop after the line's end that the component finder set
    // aside as a speck; the tree gets it as the line's last character.
    BoxRect finalDot;
    bool hasFinalDot;
    LineChain* prev;
    LineChain* next;
};

// Rules of the general line finder a caller may leave out. The reading
// path takes them all (every member false, as value-initialised); the glyph
// trainer finds its lines without the ones made since the committed Latin
// classifier tables were trained (glyphsamples::LinePlan::earlierLineJoins):
// they find some of its rendered lines otherwise, which are then read at
// the other scale, and the committed tables would no longer come out of it.
struct LineFinding {
    // Lines that overlap along one row stay apart even when they stand on
    // it (each within two thirds of the other's height, bodies a fifth
    // apart), as lines one over the other do.
    bool keepsOverlapsApart;
    // Lines on one row farther apart than the join's reach stay apart even
    // when the gap between them is no wider than the word gaps they hold
    // (type of one pitch, whose words stand far apart).
    bool keepsFarLinesApart;
    // A glyph standing alone on a row is not lined up with a line beside it
    // by its foot or the top of the line's small letters, no small mark
    // between two lines counts as ink across their gap, and no line's pitch
    // gives the word gap of a far join (type of one pitch whose words are
    // single glyphs or end in a stop a cell wide).
    bool keepsLoneGlyphsApart;
};

// The line finder's work record for one call.
struct LineWorkArea {
    int16_t charWidth;
    int16_t charHeight;
    int16_t keepModalSize;
    int16_t flowPlusOne;
    LineComponent* components;
    LineChain* lines;
    int16_t width;
    int16_t height;
    int16_t stride;
    uint8_t* pixels;      // unpacked image, width x height bytes, owned
    LineComponent* pool;  // component pool, owned
    int32_t poolCount;
    int32_t poolCapacity;  // records the pool holds; it grows as components are found
    bool poolShort;        // the pool could not grow for want of memory
    int32_t maxCompHeight;
    int32_t liveCount;  // listed components once broken pieces were merged (pool records are never reused)
    // Lines dropped for their low height alone (top-down boxes).
    LowLineRecord lowLines[kLowLineRecords];
    int32_t lowLineCount;
    LineFinding finding;  // the rules the caller asked for
};

// The component pool: at most 30,000 components. It starts with room for
// kLineComponentPoolFirst and doubles as components are found, so a small
// picture costs a small pool; the records move when it grows.
constexpr int32_t kLineComponentPoolCount = 30000;
constexpr int32_t kLineComponentPoolFirst = 256;
constexpr int32_t kLineComponentPoolBytes = 1680000;
static_assert(sizeof(LineComponent) * kLineComponentPoolCount <= kLineComponentPoolBytes,
              "the component pool must hold 30,000 components");

// Unpacked pixel codes of the line finder.
constexpr uint8_t kLinePixelInk = 1;
constexpr uint8_t kLinePixelPaper = 3;

// Size statistics of the components, lent to the size estimate and the line
// refinement: [1] the size limit, [2..101] counts by width bin (size / 3),
// [102..201] width sums, [202..301] counts by height bin, [302..401] height sums.
constexpr int32_t kCompSizeStatsLength = 402;
using CompSizeStats = std::array<int32_t, kCompSizeStatsLength>;
constexpr int32_t kCompSizeLimitIndex = 1;
constexpr int32_t kCompSizeLimit = 300;
constexpr int32_t kCompWidthCountBase = 2;
constexpr int32_t kCompWidthSumBase = 102;
constexpr int32_t kCompHeightCountBase = 202;
constexpr int32_t kCompHeightSumBase = 302;

// bodyHeight + ascent + descent.
int16_t LineCharSize(const LineChain& line);
// Extent along the line: box width for flow 0, else box height.
int32_t LineLength(const LineChain& line);
// Box height whatever the flow.
int32_t LineHeight(const LineChain& line);
// bandBottom - bandTop.
int16_t BandHeight(const LineComponent& component);

// Sorts the line list of a work area by top edge: first and last record of
// the range, their positions lo and hi, and the number of lines in the list.
void QuickSortListByTop(LineWorkArea* work, LineChain* first, LineChain* last, int32_t lo, int32_t hi, int32_t count);
// Sorts the component chain of one line by left (axis 0) or top (axis 1).
void QuickSortListByAxis(LineComponent* first, LineComponent* last, int32_t lo, int32_t hi, int16_t axis, int32_t count,
                         LineChain* line);

}  // namespace engine
