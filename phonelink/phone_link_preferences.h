#pragma once

#include <QString>
#include <functional>

namespace skl::phonelink {

// The preferences the phone link reads, handed in by the application.
struct PhoneLinkPreferences {
    // The folder received voice files are joined into, read at each join;
    // empty (or unset): there is none, and a transfer ends as failed.
    std::function<QString()> voiceFileLocation;
};

}  // namespace skl::phonelink
