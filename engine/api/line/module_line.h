#pragma once

// The module path of the line driver: the line is cropped upright, read by
// the language module of the language code, and the module's glyph entries
// become the line's character nodes in page coordinates.

#include <cstddef>
#include <cstdint>

#include "api/line/line_driver.h"

namespace engine {

// The result buffer a module fills: a 16-bit count, then the entries.
// Narrow entries (10 bytes): 8-bit code, 8-bit confidence, left, right, top,
// bottom (16-bit, rows counted down from the top of the line image), then
// right after the last entry a byte per entry: 0, or 1 + the confidence of
// the glyph's own match where its entry gives a lower one (the glyphs of a
// line the module judged unreadable). Wide entries (12 bytes, codes 28, 30
// and 32): 16-bit code and confidence, then the same box.
constexpr size_t kModuleResultBufferSize = 6146;
constexpr int kModuleResultMaxEntries = 512;
constexpr int kModuleResultMaxEntriesArabic = 256;

bool ModuleResultIsWide(int16_t code);
// The entry count as the driver reads it: clamped to what the buffer holds
// for the code's entry form.
int ModuleResultCount(const uint8_t* buffer, int16_t code);

// 1 when the module of the options' language read the line (its characters
// are then the module's glyphs and its flags word 64), else 0. A reading of
// more than 20 glyphs at fewer than six pixels of line width per glyph is
// rejected (0) after the characters were replaced.
int RecogLineByLangModule(const RecogModeOptions& options, LayoutTree* tree, LayoutNode* line, uint32_t classFlags,
                          BITMAPPTR image);

// Replaces the line's characters by the buffer's entries in page
// coordinates; the line's box becomes their union. A character's first
// `aux` word keeps its entry's match byte (0 for wide results).
void BuildLineFromModuleResult(const BITMAPPTR& image, const RecogModeOptions& options, LayoutTree* tree,
                               LayoutNode* line, const uint8_t* buffer);

// Conversions of a narrow result without building nodes.
int ModuleResultToBytes(const uint8_t* buffer, uint8_t* bytes, int32_t limit);
int ModuleResultToCandidates(const uint8_t* buffer, const BITMAPPTR& image, const RecogModeOptions& options,
                             LayoutNode* line, CharCandidate* records, int32_t capacity);

}  // namespace engine
