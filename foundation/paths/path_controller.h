#pragma once

#include <QString>

namespace skl::foundation {

// The user's standard folders (XDG locations through QStandardPaths).
// Each returns an absolute path, or a null string when there is none.
class QXPathController {
public:
    static QString cachesDirectory();     // ~/.cache (XDG_CACHE_HOME)
    static QString documentsDirectory();  // ~/Documents (XDG_DOCUMENTS_DIR)
    static QString libraryDirectory();    // ~/.local/share (XDG_DATA_HOME)
    static QString downloadsDirectory();  // ~/Downloads (XDG_DOWNLOAD_DIR)
    static QString homeDirectory();
    static QString tempDirectory();
};

}  // namespace skl::foundation
