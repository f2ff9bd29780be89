// Temporary stand-in for the module state until the file that owns it is
// merged; this file goes then.
#include "modules/westeuro/westeuro_classes.h"
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"

namespace engine::westeuro {
namespace {

struct Derived {
    uint8_t kind[kClassCount] = {};
    uint8_t roles[kClassCount] = {};
    uint8_t ruleClasses[kClassCount] = {};
    Derived() {
        FillRuleClasses(ruleClasses);
        for (int c = 0; c < kClassCount; ++c) {
            kind[c] = (c < 52 || c >= kFirstAccentedClass) ? 1 : c < 62 ? 2 : 4;
            roles[c] = static_cast<uint8_t>((kStemClasses[c] ? modules::kSlantStrokeRole : 0) |
                                            (kPositionAnchorClasses[c] ? modules::kPositionAnchorRole : 0) |
                                            (kPositionAnchorClassesWide[c] ? modules::kPositionReferenceRole : 0));
        }
    }
};

modules::LangModule& Module() {
    static const Derived derived;
    static const modules::ModuleDescription description = {
        .classCount = kClassCount,
        .alphabet = kClassAlphabet,
        .kindBits = derived.kind,
        .categories = ClassCategories(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = &kClassifierTables,
        .featureLength = 385,
        .projectedLength = 64,
        .candidatesKept = 10,
        .shift = 7,
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = "",
        .stripAffixes = nullptr,
        .lineHooks = nullptr,
        .wordCorrection = nullptr,
        .shapeProps = kClassShapeFlags,
        .gapClasses = kGapClassKind,
        .classRoles = derived.roles,
        .ruleClasses = derived.ruleClasses,
        .smallMarkClasses = kSmallGlyphClasses,
        .smallMarkCount = 8,
        .flatMarkClasses = kLowWideGlyphClasses,
        .flatMarkCount = 10,
    };
    static modules::LangModule module(description);
    return module;
}

}  // namespace

bool WestEuropeanModule::InitClassTables() {
    return Module().InitClassTables();
}

const modules::LangModule& WestEuropeanModule::State() {
    static const bool built = Module().InitClassTables();
    (void)built;
    return Module();
}

int WestEuropeanModule::RecognizeGlyph(uint8_t*, uint16_t, int16_t, BITMAPPTR) {
    return 0;
}

}  // namespace engine::westeuro
