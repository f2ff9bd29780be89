// Stand-ins until the module's interface lands: the module state over this
// module's tables, the class tables and the two classifier records.
#include <memory>

#include "modules/common/glyph_features.h"
#include "modules/english2/english2_classes.h"
#include "modules/english2/english2_module.h"

namespace engine::english2 {
namespace {

struct StandInTables {
    uint8_t kind[kClassCount] = {};
    uint8_t roles[kClassCount] = {};
    uint8_t gaps[kClassCount] = {};
    StandInTables() {
        for (int c = 0; c < kClassCount; ++c) {
            kind[c] = c < 52 ? 1 : 2;
            uint8_t r = 0;
            if (ClassIn(static_cast<uint16_t>(c), sets::kStemLetters)) r |= modules::kSlantStrokeRole;
            if (ClassIn(static_cast<uint16_t>(c), sets::kLevelAnchors)) r |= modules::kPositionAnchorRole;
            if (ClassIn(static_cast<uint16_t>(c), sets::kWideAnchors)) r |= modules::kPositionReferenceRole;
            roles[c] = r;
        }
    }
};

const modules::ModuleDescription& StandInDescription() {
    static const StandInTables tables;
    static const modules::ModuleDescription description = {
        .classCount = kClassCount,
        .alphabet = kClassAlphabet,
        .kindBits = tables.kind,
        .categories = ClassCategories(),
        .groups = kLookAlikeGroups,
        .groupCount = kLookAlikeGroupCount,
        .sets = kClassifierSets,
        .featureLength = modules::kFeatureLength,
        .projectedLength = 64,
        .candidatesKept = modules::kMaxCandidates,
        .shift = 6,
        .wordListFiles = nullptr,
        .wordListFileCount = 0,
        .maskedIndex = 0,
        .oneLetterWords = nullptr,
        .stripAffixes = nullptr,
        .lineHooks = nullptr,
        .wordCorrection = nullptr,
        .shapeProps = kClassShapeFlags,
        .gapClasses = tables.gaps,
        .classRoles = tables.roles,
        .ruleClasses = nullptr,
        .smallMarkClasses = nullptr,
        .smallMarkCount = 0,
        .flatMarkClasses = nullptr,
        .flatMarkCount = 0,
    };
    return description;
}

}  // namespace

modules::LangModule& SecondEnglishModule::State() {
    static modules::LangModule module(StandInDescription());
    return module;
}

bool SecondEnglishModule::InitClassTables() {
    return State().InitClassTables();
}

bool SecondEnglishModule::CreateClassifiers(LineContext* context) {
    auto record = [](int classes, uint8_t shift) {
        auto r = std::make_unique<modules::ClassifierRecord>();
        r->classCount = classes;
        r->featureLength = modules::kFeatureLength;
        r->projectedLength = 64;
        r->candidatesKept = modules::kMaxCandidates;
        r->shift = shift;
        r->storage.resize(modules::kMaxCandidates);
        r->candidates = r->storage.data();
        return r;
    };
    context->first = record(kClassCount, 6);
    context->second = record(kNumericClassCount, 7);
    return true;
}

}  // namespace engine::english2
