// The 8 x 16 glyphs of code page 437, for a display that shows the text screen
// in 9 x 16 dot cells as the PC's VGA did (the web page).
#pragma once
#include <array>
#include <cstdint>

namespace guess {

// 256 glyphs of 16 rows; bit 7 of a row byte is the leftmost of the 8 dots.
using Font8x16 = std::array<std::array<std::uint8_t, 16>, 256>;

const Font8x16& font8x16();

// Whether the ninth dot of a cell repeats the eighth (the line-drawing
// characters C0h to DFh, so that their lines join across cells) or stays blank.
constexpr bool ninth_column_repeats(std::uint8_t ch) { return ch >= 0xC0 && ch <= 0xDF; }

// One row of a character's 9-dot cell: bit 8 the leftmost dot, bit 0 the ninth.
std::uint16_t nine_dot_row(std::uint8_t ch, int row);

}  // namespace guess
