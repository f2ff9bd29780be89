#pragma once

// The facade's language tables: the recognition languages offered to the
// application (key to mode mask), the names that modeMaskFromString accepts,
// and the keys that stringFromModeMask gives back. Keys are "MLS_" strings,
// the keys of the languages' display names in the application's
// localisation table.

#include <cstdint>
#include <span>

namespace engine {

struct LanguageMaskEntry {
    const char* key;
    uint32_t modeMask;
};

// The 36 languages offered for recognition, each with its mode mask.
std::span<const LanguageMaskEntry> AvailableLanguageTable();

// The 40 names modeMaskFromString knows, in the order they are tried.
std::span<const LanguageMaskEntry> LanguageNameTable();

// The key of a mode mask's language, or null (codes 0, 26, 29 and above 35).
const char* LanguageKeyForModeMask(int32_t modeMask);

}  // namespace engine
