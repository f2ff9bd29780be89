// Temporary stand-ins for the stages other work brings: each leaves the line
// as it is, so the module links and its frame runs.
#include "modules/english2/english2_module.h"

namespace engine::english2 {

void SecondEnglishModule::ApplyShapeRules(LineContext&, LayoutTree*, CharNode*, const uint8_t*, int, int, bool) {}
SecondEnglishModule::Context SecondEnglishModule::ContextCategories(const CharNode*, const CharNode*, const CharNode*,
                                                                    const uint8_t*) {
    return {};
}
void SecondEnglishModule::ConfusableRules(LineContext&, LayoutTree*, CharNode*, int, uint16_t, uint8_t, uint8_t, int,
                                          int, bool, bool) {}

}  // namespace engine::english2
