#include "modules/westeuro/westeuro_module.h"

// The word-guided stage of the line pipeline that splits touching glyphs. It
// has its place in the pipeline already and leaves the line as it finds it
// for now.
namespace engine::westeuro {

void WestEuropeanModule::SplitTouchingGlyphs(LineContext&, LayoutTree*, bool, int, const uint16_t*, BITMAPPTR, uint16_t,
                                             const uint8_t*, int, int) {}

}  // namespace engine::westeuro
