#pragma once

#include <cstdint>
#include <memory>

#include "base/layout_tree.h"
#include "modules/cjk/cjk_ink_profile.h"
#include "modules/korean/korean_line_state.h"

// The Korean per-character rules, run on the line's written character nodes
// against the typical syllable size the line rules measured: doubtful
// stretches are cut into pieces by their ink profiles and divided again by
// the lattice, a syllable touching its right neighbour is re-cut, and marks
// and strokes are repaired (a bar after a syllable, a mark inside one, three
// dots, a bracket glued to a syllable, a vowel tick cut off its syllable).
namespace engine::korean {

// Runs on lines of rotation 0 or 2 with a measured syllable width.
void ApplyHangulCharRules(KoreanLineContext* ctx);

// Pieces of a node for the re-segmentation (at most maxPieces): cuts in the
// left half, and with splitFlag, when that gives one piece, a component at a
// corner, cuts near the middle of a node one or two syllables wide, or a cut
// where narrow neighbours make two syllables. The number of pieces; -1
// without memory.
int SplitNodeIntoPieces(LayoutNode* node, KoreanLineContext* ctx, cjk::ink::SegmentPiece* pieces, int maxPieces,
                        bool splitFlag);
// Pieces of a node cut in its first quarter (at most two cuts). The number
// of pieces; -1 without memory.
int SplitLeadingPiece(LayoutNode* node, KoreanLineContext* ctx, cjk::ink::SegmentPiece* pieces, int maxPieces);

// A line context over pieces in place of the layout's boxes, for the
// lattice and the recognition of the pieces: boxCount, the hypotheses (the
// single-piece ones hold the pieces), pitch, image, rotation, flow, class
// flags, variant and classifier from `line`. Null without memory.
std::unique_ptr<KoreanLineContext> MakePieceContext(const KoreanLineContext& line, const cjk::ink::SegmentPiece* pieces,
                                                    int count);

}  // namespace engine::korean
