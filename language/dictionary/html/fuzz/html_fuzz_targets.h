#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the web dictionaries' result-page reader.
namespace skl::dictionary {

// Up to the first newline: one more class-name and identifier query; the
// rest: the page, parsed and queried the way the dictionary engines read
// their result pages (elements by class and identifier, their markup and
// text).
int FuzzResultPage(const uint8_t* data, size_t size);

}  // namespace skl::dictionary
