// Temporary stand-in for the word check until the file that owns it is
// merged; this file goes then.
#include "modules/westeuro/westeuro_module.h"
#include "modules/westeuro/westeuro_split_support.h"

namespace engine::westeuro {

int CheckWordMorphology(int16_t, const char*) {
    return 0;
}

}  // namespace engine::westeuro
