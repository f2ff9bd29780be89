#pragma once

#include "foundation/helpers/localized.h"

namespace skl::app {

// The interface text of an "MLS_" key (the voice pages' shorthand).
inline QString localizedText(const char* key) {
    return skl::foundation::QXLocalization::localized(QLatin1String(key));
}

}  // namespace skl::app
