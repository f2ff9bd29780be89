#pragma once

#include <cstddef>

// A look over a typed settings file before Qt reads it. The file is a
// QDataStream (version Qt 6.4) of a magic, a format version and the map of
// keys to values. Qt reserves room for a list's claimed element count before
// it reads the elements, so a few bytes claiming 0x21000000 elements make it
// ask for gigabytes; this walk refuses every count and length the rest of the
// file cannot hold, and values nested deeper than any the application
// writes, without allocating anything.

// True when every count and length in the file fits in the bytes after it,
// the nesting is at most kTypedSettingsMaxDepth and every value is of a type
// the settings store (numbers, text, bytes, dates and times, lists and maps
// of these, and a few geometry values). The magic and version are not
// judged here.
bool typedSettingsFitTheirSize(const char* data, size_t size);

inline constexpr int kTypedSettingsMaxDepth = 64;
