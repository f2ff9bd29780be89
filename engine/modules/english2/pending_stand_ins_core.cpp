// Temporary stand-ins for the stages other work brings: each leaves the line
// as it is, so the module links and its frame runs.
#include "modules/english2/english2_module.h"

namespace engine::english2 {

int16_t SecondEnglishModule::RecognizeNode(LineContext&, CharNode*, int, int, uint8_t) {
    return -1;
}
int SecondEnglishModule::SelectCandidateClasses(const GlyphRecord&, uint16_t*, uint8_t) {
    return 0;
}
int16_t SecondEnglishModule::ClassifyGlyph(LineContext&, const GlyphRecord&, CandidateList*, uint8_t) {
    return -1;
}
bool SecondEnglishModule::RecognizeBitmap(LineContext&, const uint8_t*, int, int, int, int, CandidateList*, int, int,
                                          uint8_t) {
    return false;
}
bool SecondEnglishModule::RecognizeAllComponents(LineContext&, CharNode*, LayoutTree*, int, int, uint8_t) {
    return true;
}
bool SecondEnglishModule::PartsJoin(const CharNode*, const CharNode*, int) {
    return true;
}
bool SecondEnglishModule::InsertWordSpaces(CharNode*, LayoutTree*, int, bool) {
    return true;
}
void SecondEnglishModule::RescoreMergedGlyphs(LineContext&, CharNode*, int, int, uint8_t, bool) {}
void SecondEnglishModule::TidySpaces(LayoutTree*, CharNode*, int) {}
bool SecondEnglishModule::EstimateLineMetrics(LineContext&, CharNode*, bool, bool, bool) {
    return true;
}
bool SecondEnglishModule::ClassFitsPosition(uint16_t, uint16_t) {
    return true;
}
int SecondEnglishModule::FirstFittingCandidate(const uint16_t*, int, uint16_t) {
    return 0;
}
uint16_t SecondEnglishModule::FirstFittingDistance(const uint16_t*, const uint16_t* distances, int count, uint16_t) {
    return count > 0 ? distances[0] : 0xFFFF;
}
void SecondEnglishModule::EnforcePositionFit(LineContext&, CharNode*) {}
uint16_t SecondEnglishModule::PositionWordOfBox(int, int, int, int, const modules::LineMetrics&, int, int, bool) {
    return 0;
}
uint16_t SecondEnglishModule::ClassifyGlyphPosition(LineContext&, int, int, int, int, const CharNode*, const CharNode*,
                                                    int, int, bool) {
    return 0;
}
bool SecondEnglishModule::MeasureSlant(const CharNode*) {
    return false;
}


void SecondEnglishModule::ApplyShapeRules(LineContext&, LayoutTree*, CharNode*, const uint8_t*, int, int, bool) {}
SecondEnglishModule::Context SecondEnglishModule::ContextCategories(const CharNode*, const CharNode*, const CharNode*,
                                                                    const uint8_t*) {
    return {};
}
void SecondEnglishModule::ConfusableRules(LineContext&, LayoutTree*, CharNode*, int, uint16_t, uint8_t, uint8_t, int,
                                          int, bool, bool) {}

}  // namespace engine::english2
