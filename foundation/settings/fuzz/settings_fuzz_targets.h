#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the typed settings file's reader.
// The input as the store's file: read as QSettings reads it, every value
// then converted the ways the store's getters convert them, and the map
// written back and read again.
int FuzzTypedSettings(const uint8_t* data, size_t size);
