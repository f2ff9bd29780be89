// Temporary stand-ins for module functions written elsewhere, so that the
// shape rules link and can be tested on their own. Removed when the real
// ones arrive.
#include <algorithm>
#include <array>

#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_shape_rules.h"

namespace engine::westeuro {

namespace {

struct StandInTables {
    std::array<uint8_t, kClassCount> kinds{}, ruleClasses{}, roles{};
    modules::ModuleDescription description{};

    StandInTables() {
        const uint8_t* categories = ClassCategories();
        for (int c = 0; c < kClassCount; ++c) kinds[c] = (categories[c] & 1) ? 1 : categories[c] == 8 ? 2 : 4;
        FillRuleClasses(ruleClasses.data());
        description.classCount = kClassCount;
        description.alphabet = kClassAlphabet;
        description.kindBits = kinds.data();
        description.categories = categories;
        description.groups = kLookAlikeGroups;
        description.groupCount = kLookAlikeGroupCount;
        description.shapeProps = kClassShapeFlags;
        description.gapClasses = kGapClassKind;
        description.classRoles = roles.data();
        description.ruleClasses = ruleClasses.data();
    }
};

}  // namespace

const modules::LangModule& WestEuropeanModule::State() {
    static StandInTables tables;
    static modules::LangModule module(tables.description);
    static const bool built = module.InitClassTables();
    (void)built;
    return module;
}

int WestEuropeanModule::ClassFitsPosition(uint16_t, uint16_t, int16_t, int) {
    return 1;
}

uint16_t WestEuropeanModule::FirstFittingDistance(const uint16_t*, const uint16_t* distances, int count, uint16_t) {
    return count > 0 ? distances[0] : 65535;
}

int WestEuropeanModule::EnforcePositionFit(LineContext&, CharNode*) {
    return 0;
}

int16_t WestEuropeanModule::RecognizeBitmap(LineContext&, const uint8_t*, int, int, int, int, CandidateList*, int, int,
                                            const uint16_t*, uint16_t) {
    return -1;
}

int16_t WestEuropeanModule::RecognizeNode(LineContext&, CharNode*, int, int, const uint16_t*, uint16_t) {
    return -1;
}

int WestEuropeanModule::RecognizeGlyph(uint8_t*, uint16_t, int16_t, BITMAPPTR) {
    return 0;
}

}  // namespace engine::westeuro
