#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "modules/common/char_node_store.h"

// A face the classifier never learnt may misread one of its letters the same
// way along a whole line ("a" read "o", "c" read "e", "l" read "t"), while
// the words around show what that shape is. The line's glyphs are compared
// with each other by their ink (ShapeDifference).
namespace engine::modules {

// Over a line whose glyphs hold codes, for the letter pairs a face draws
// alike (a/o, c/e, e/o, l/t, l/i): a glyph read one of a pair is read as
// the other when the line's words say its shape is that letter. A glyph
// speaks for a letter against the other of its pair when its word (a run
// of glyphs `isLetter` accepts) is listed with that letter in its place and
// not with the other: read so already, or read as the other in a word
// `listed` rejects. A glyph read X becomes Y when its word is then listed and
// - the classifier holds Y among its candidates not far behind X (a face it
//   learnt keeps its reading);
// - it is drawn as a glyph of another word that speaks for Y is (a few
//   pixels off at most; where that is more than one or two pixels in a
//   hundred and its word is listed as read, glyphs of two other words);
// - it lies clearly nearer them than any glyph of the line that speaks for
//   X, and where its word is listed both ways such a glyph must be there: a
//   line without a settled X tells nothing of how its X are drawn.
// A word takes its changes together. `listed` is the module's own word
// check.
void ReadAsTheLinesOwnLetters(CharNode* line, const std::function<bool(uint16_t code)>& isLetter,
                              const std::function<bool(const std::string& word)>& listed);

}  // namespace engine::modules
