// The list format of numbers: sign position, up to 7 significant digits.
#pragma once
#include <string>

namespace guess {

inline constexpr int NUMBER_DIGITS = 7;

// The sign character and the digits, without the trailing blank.
std::string format_number(float x);

}  // namespace guess
