#pragma once

#include <cstdint>

// The Chinese numerals 一 二 三 四 五 六 七 八 九 and 十, in Unicode and in the
// two national sets.
namespace engine {

// The numerals one to ten as Unicode code points.
bool IsChineseNumeral(uint16_t unicode);
// The numerals one to nine as a national code (lead byte first) of GB
// (simplified) or Big5.
bool IsChineseNumeral(uint16_t national, bool simplified);

}  // namespace engine
