#pragma once

#include <cstdint>

#include "base/bitmap_record.h"
#include "base/layout_tree.h"
#include "base/recog_mode.h"

// The language corrections every recognised line gets before its text is
// read out. French, German, Italian and Spanish lines have glued function
// words split off (French also the preposition "à") and case and digit
// confusions inside words fixed; lines of the CJK codes go to the CJK line
// rules; every other line passes unchanged. The passes change the tree's
// nodes in place.
namespace engine {

// Capacities of the working buffers: the line text holds one byte per
// character node, the word buffers one code per letter; lines and runs
// beyond them are worked on up to the capacity.
constexpr int kLineTextCapacity = 511;
constexpr int kWordBufferCapacity = 127;

// Flag word of a line whose characters a language module produced.
constexpr uint16_t kLineReadByModule = 64;
constexpr uint16_t kLineReadByCjk = 128;

enum class RunDirection { Forward, Backward };

void PostProcessLine(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line);

// Latin letter pairs a CJK recogniser read as two glyphs sharing a border
// column: 'v' 'v' become 'w' and 'r' 'n' become 'm'. Only horizontal lines
// with upright characters.
void MergeTouchingLetterPairs(LayoutTree* tree, LayoutNode* line, int32_t rotation, int32_t flow);

void SplitFunctionWords(LayoutTree* tree, LayoutNode* line, int16_t code);
void SplitAroundAGrave(LayoutTree* tree, LayoutNode* line);
void FixCaseAndDigitsInWords(LayoutNode* line);

// A space node between a and b (b follows a), or null when the pool is empty.
LayoutNode* InsertSpaceNode(LayoutTree* tree, LayoutNode* a, LayoutNode* b);
// The lowered low bytes of the first codes, one per node, zero-ended;
// `text` holds kLineTextCapacity + 1 bytes. Returns the text length.
int BuildLineText(const LayoutNode* line, char* text);
// The first codes of the letter run (Latin-1 letters and apostrophes) from
// `node` on (or up to it), in line order, zero-ended; `out` holds
// kWordBufferCapacity + 1 codes. Returns the number of codes.
int CollectLetterRun(const LayoutNode* node, uint16_t* out, RunDirection direction);
// True when the blank next to `node` is at least six times the mean positive
// gap between the `count` nodes beyond it.
bool IsWideWordGap(const LayoutNode* node, int count, RunDirection direction);
bool IsLatin1Letter(uint8_t byte);
uint8_t ToLatin1Lower(uint8_t byte);
// 0 for options that do not fit upright Latin text; 1 for codes 6-15. On a
// Japanese line the yen sign (165) becomes the backslash first.
int CheckLatinLineOptions(const RecogModeOptions& options, LayoutNode* line);

}  // namespace engine
