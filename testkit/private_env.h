#pragma once

#include <QString>

namespace testkit {

// Points HOME and the XDG folders (config, cache, data, runtime, documents,
// downloads) at a fresh private folder and selects the offscreen Qt platform,
// so a test program touches nothing of the real user's. Call first in main,
// before the Qt application is made. Returns the folder (removed at exit).
QString UsePrivateEnvironment();

}  // namespace testkit
