#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the dictionary preference records' readers.
// Byte 0 picks the record (the translation languages or the user-added
// dictionaries); the rest is its archive as the settings hold it. A record
// read is queried, archived again and read once more.
int FuzzPreferenceRecord(const uint8_t* data, size_t size);
