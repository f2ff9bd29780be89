#pragma once

#include "foundation/error/error.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace skl::foundation {

// Colours from "#RRGGBB" text and a system font sized in pixels.
namespace QXInterface {

// Invalid unless the text begins with "#"; the rest is read as a hexadecimal
// number up to the first other character; bits above the low 24 are ignored.
QColor colorWithHexString(const QString& text);
// The system font at point size pixels / 0.523.
QFont systemFontOfPixel(double pixels);

}  // namespace QXInterface

// File operations that report failures as error objects (domain
// "NSFileManager", code 1, "Operation Failed"), filling the error only when
// the caller passed one that is still empty.
class QXFileManager {
public:
    static const QString kDomain;  // "NSFileManager"

    // Creates the folder with every missing parent.
    static bool createDirectoryAtPath_error(const QString& path, QXError* error);
    static bool copyItemAtPath_toPath_error(const QString& from, const QString& to, QXError* error);
    static bool moveItemAtPath_toPath_error(const QString& from, const QString& to, QXError* error);
    static bool removeItemAtPath_error(const QString& path, QXError* error);
    // Removes every entry of the folder; the folder itself stays.
    static bool removeContentsAtPath_error(const QString& path, QXError* error);

    // The sum of the sizes of every item below the folder, at all depths.
    static quint64 folderSize(const QString& path);
    // The free space of the file system holding the nearest existing folder
    // on the way up from the path (a relative path is taken from the current
    // folder); 0 when none can be asked.
    static quint64 diskFreeSizeWithPath(const QString& path);
    static bool hasEnoughDiskSpaceWithSize(quint64 bytes);
};

}  // namespace skl::foundation
