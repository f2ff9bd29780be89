// Placeholder until the glyph trainer writes the trained sets.
#include "modules/english2/english2_classes.h"

namespace engine::english2 {

const modules::ClassifierTables kClassifierSets[2] = {};

}  // namespace engine::english2
