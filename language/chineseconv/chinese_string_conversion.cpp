/*
 * Both conversions run one shared loop that copies the text and overwrites each unit of the copy
 * with the result of the lookup passed in; the lookups take uint16_t, hence the casts from and to
 * char16_t.
 */
#include "language/chineseconv/chinese_string_conversion.h"

#include "language/chineseconv/character_tables.h"

namespace skl::chineseconv {
namespace {

template <typename F>
std::optional<std::u16string> ConvertUnits(std::u16string_view text, F convert) {
    if (text.empty()) return std::nullopt;
    std::u16string out(text);
    for (char16_t& unit : out) unit = static_cast<char16_t>(convert(static_cast<uint16_t>(unit)));
    return out;
}

}  // namespace

std::optional<std::u16string> traditionalChineseString(std::u16string_view text) {
    return ConvertUnits(text, ToTraditionalCharacter);
}

std::optional<std::u16string> simplifiedChineseString(std::u16string_view text) {
    return ConvertUnits(text, ToSimplifiedCharacter);
}

}  // namespace skl::chineseconv
