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
    std::array<uint16_t, kClassCount + 1> alphabet{};
    std::array<uint8_t, kClassCount> kinds{}, categories{}, ruleClasses{}, gaps{}, roles{};
    std::array<uint16_t, kClassCount> props{};
    uint16_t strokes[4] = {ClassOfCode('l'), ClassOfCode('I'), ClassOfCode('1'), ClassOfCode('|')};
    uint16_t rounds[3] = {ClassOfCode('o'), ClassOfCode('O'), ClassOfCode('0')};
    modules::LookAlikeGroup groups[2] = {{strokes, 4}, {rounds, 3}};
    modules::ModuleDescription description{};

    StandInTables() {
        for (int code = 1; code < 256; ++code) {
            const uint16_t cls = ClassOfCode(static_cast<uint8_t>(code));
            if (cls < kClassCount) alphabet[cls] = static_cast<uint16_t>(code);
        }
        alphabet[kClassCount] = 32;
        for (int c = 0; c < kClassCount; ++c) {
            const uint16_t code = alphabet[c];
            const bool small = (code >= 'a' && code <= 'z') || code >= 0xDF;
            const bool capital = (code >= 'A' && code <= 'Z') || (code >= 0xC0 && code < 0xDF);
            categories[c] = small ? 3 : capital ? 5 : (code >= '0' && code <= '9') ? 8 : 16;
            kinds[c] = (small || capital) ? 1 : categories[c] == 8 ? 2 : 4;
        }
        FillRuleClasses(ruleClasses.data());
        description.classCount = kClassCount;
        description.alphabet = alphabet.data();
        description.kindBits = kinds.data();
        description.categories = categories.data();
        description.groups = groups;
        description.groupCount = 2;
        description.shapeProps = props.data();
        description.gapClasses = gaps.data();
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
