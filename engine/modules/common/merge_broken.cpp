// Uniting the pieces of broken glyphs.
#include <algorithm>
#include <vector>

#include "modules/common/glyph_profiles.h"
#include "modules/common/glyph_repairs.h"
#include "modules/common/line_stage_support.h"

namespace engine::modules {

bool LangModule::MergeBrokenGlyphsPass(LineContext&) {
    return true;
}

}  // namespace engine::modules
