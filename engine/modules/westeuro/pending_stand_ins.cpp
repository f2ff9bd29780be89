// Temporary stand-ins for the stages that other branches bring (glyph
// recognition and line metrics, grouping and word spaces, shape rules). Deleted when those branches are merged.
#include "modules/common/line_recognition.h"
#include "modules/westeuro/westeuro_module.h"

namespace engine::westeuro {

// ---- Glyph recognition: every glyph unreadable -------------------------------

namespace {
// Turns each node given to recognition into a space with a single candidate at distance 1, and
// answers the other line stages with fixed results. RecognizeAllComponents drives this through
// RecognizeNode, while the calls that take a bitmap or a glyph record return their result without
// writing to the candidate list. The position methods agree with one another that any class fits
// anywhere. Only MeasureGlyphSize passes on real measurements, taken from the common module.
int16_t Unreadable(CharNode* node) {
    node->space = 1;
    node->candidateCount = 1;
    node->classes[0] = modules::kSpaceCode;
    node->distances[0] = 1;
    node->status = 1;
    return -1;
}
}  // namespace

int16_t WestEuropeanModule::RecognizeNode(LineContext&, CharNode* node, int, int, const uint16_t*, uint16_t) {
    return Unreadable(node);
}
int16_t WestEuropeanModule::RecognizeNodeWithShape(LineContext&, CharNode* node, int, const uint16_t*, uint16_t) {
    return Unreadable(node);
}
int16_t WestEuropeanModule::RecognizeBitmap(LineContext&, const uint8_t*, int, int, int, int, CandidateList*, int, int,
                                            const uint16_t*, uint16_t) {
    return -1;
}
// Merged nodes are passed over and keep their candidates and space flag. The -1 from each node is
// ignored, so the line as a whole still reports success.
bool WestEuropeanModule::RecognizeAllComponents(LineContext& context, CharNode* line, LayoutTree*, int W, int H,
                                                const uint16_t* classMask, uint16_t classFlags) {
    for (CharNode* c = line->firstChild; c; c = c->next)
        if (!c->merged) RecognizeNode(context, c, W, H, classMask, classFlags);
    return true;
}
int16_t WestEuropeanModule::ClassifyGlyph(LineContext&, const GlyphRecord&, CandidateList*, const uint16_t*, uint16_t) {
    return -1;
}
// The count of 0 goes with a class array left unwritten, so no entry of it may be read.
int WestEuropeanModule::SelectCandidateClasses(const GlyphRecord&, uint16_t*, const uint16_t*, uint16_t) {
    return 0;
}
void WestEuropeanModule::CheckLookAlikeShapes(const uint8_t*, const GlyphRecord&, CandidateList*) {}

// ---- Line metrics -----------------------------------------------------------------

bool WestEuropeanModule::EstimateLineMetrics(LineContext&, CharNode*, bool, bool, bool) {
    return true;
}
// Both outputs are cleared before the common measurement runs, so they never carry over the
// caller's earlier values.
void WestEuropeanModule::MeasureGlyphSize(const CharNode* line, uint16_t* width, uint16_t* height) {
    *width = *height = 0;
    modules::MeasureGlyphSizes(line, width, height);
}
int WestEuropeanModule::ClassFitsPosition(uint16_t, uint16_t, int16_t, int) {
    return 1;
}
// Since every class fits, the candidate at start is already the answer; the list is not read and
// start is not checked against the count.
int WestEuropeanModule::FirstFittingCandidate(const uint16_t*, int, uint16_t, int start, int16_t) {
    return start;
}
// Takes the first distance whatever the position; an empty list gives 0xFFFF, the largest value,
// so it loses any comparison for the nearest.
uint16_t WestEuropeanModule::FirstFittingDistance(const uint16_t*, const uint16_t* distances, int count, uint16_t) {
    return count > 0 ? distances[0] : 0xFFFF;
}
int WestEuropeanModule::EnforcePositionFit(LineContext&, CharNode*) {
    return 0;
}

// ---- Grouping and word spaces --------------------------------------------------

void WestEuropeanModule::GroupComponentParts(CharNode*, LayoutTree*, bool, uint16_t*, int, int, int, int) {}
// Success here means only that nothing failed: no space node is added to the line.
bool WestEuropeanModule::InsertWordSpaces(CharNode*, LayoutTree*, int, bool) {
    return true;
}
uint16_t WestEuropeanModule::WordGapThreshold() {
    return 0;
}

// ---- Shape rules -------------------------------------------------------------------

bool WestEuropeanModule::ApplyShapeRules(LineContext&, LayoutTree*, CharNode*, const uint8_t*, uint16_t, uint16_t, bool,
                                         const uint16_t*, BITMAPPTR, bool) {
    return true;
}
bool WestEuropeanModule::GlyphShapeRules(LineContext&, LayoutTree*, CharNode*, uint8_t, uint8_t, uint8_t, uint16_t,
                                         uint16_t, bool, bool, const uint16_t*, BITMAPPTR, bool) {
    return true;
}
// False tells the caller that the pair was not joined; both nodes and the tree stay as they were.
bool WestEuropeanModule::TryMergePair(LineContext&, LayoutTree*, CharNode*, CharNode*, uint16_t, uint16_t,
                                      const uint16_t*, int, bool, const uint16_t*, bool) {
    return false;
}
bool WestEuropeanModule::PromoteIfWithinRatio(CharNode*, uint16_t, int) {
    return false;
}
void WestEuropeanModule::ForceCandidate(CharNode*, uint16_t) {}
void WestEuropeanModule::FixWebAddressMarks(CharNode*, LayoutTree*, int) {}
void WestEuropeanModule::ItalianRaisedVowelRule(LineContext&, CharNode*) {}

}  // namespace engine::westeuro
