#pragma once

#include "foundation/helpers/localized.h"

// The interface text of an "MLS_" key (the voice pages' shorthand).
inline QString localizedText(const char* key) {
    return skl::foundation::QXLocalization::localized(QLatin1String(key));
}
