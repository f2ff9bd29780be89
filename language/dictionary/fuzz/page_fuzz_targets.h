#pragma once

#include <cstddef>
#include <cstdint>

// Fuzz entry point of the web dictionaries' page slicing outside the HTML
// reader: the Google translation spans and the Yahoo entry pages.
namespace skl::dictionary {

// Byte 0 picks the reading: a Google translation page, a Yahoo Japanese
// entry page (to English or to Arabic) or a Yahoo Taiwanese entry page;
// the rest is the page as UTF-8.
int FuzzDictionaryPages(const uint8_t* data, size_t size);

}  // namespace skl::dictionary
