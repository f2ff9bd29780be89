#pragma once

// The benches score their readings with the test kit's edit distances.
#include "testkit/edit_distance.h"

using testkit::EditDistance;
using testkit::StretchEditDistance;
