#pragma once

#include <optional>
#include <string>
#include <string_view>

// Character-by-character Simplified/Traditional conversion of a whole string
// through the direct tables (no word tables, no data files): every unit in
// U+4E00-U+9FA5 becomes its table entry, every other unit stays. Nothing for
// an empty string; otherwise a string of the same length.
namespace skl::chineseconv {

std::optional<std::u16string> traditionalChineseString(std::u16string_view text);
std::optional<std::u16string> simplifiedChineseString(std::u16string_view text);

}  // namespace skl::chineseconv
