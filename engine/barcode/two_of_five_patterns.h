#pragma once

// The digit patterns of the two-of-five codes: two wide elements of five
// (weights 1-2-4-7 plus parity), written as the decimal number of the five
// element classes, 1 narrow and 2 wide, first element first.

#include <array>
#include <cstdint>

namespace engine::barcode {

inline constexpr char kDigits[] = "0123456789";

inline constexpr std::array<int32_t, 10> kTwoOfFiveDigitPatterns = {11221, 21112, 12112, 22111, 11212,
                                                                    21211, 12211, 11122, 21121, 12121};

}  // namespace engine::barcode
