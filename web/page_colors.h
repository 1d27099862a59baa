// The colours the page paints with, 8 bits a channel, from the console's
// 6-bit colour registers (the VGA's digital-to-analogue converter).
#pragma once
#include <array>
#include <cstdint>

#include "console/graphics_screen.h"

namespace guess {

// A 6-bit register value as 8 bits: 0 gives 0, 63 gives 255.
constexpr std::uint8_t to8(std::uint8_t v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); }

// Red, green, blue of the 256 colour registers, one after the other.
using PaletteRgb = std::array<std::uint8_t, 256 * 3>;
PaletteRgb palette_rgb(const std::array<Rgb6, 256>& registers);

// The 16 colours of the text screen: the mode's first 16 default registers.
const std::array<std::uint8_t, 16 * 3>& text_colors_rgb();

}  // namespace guess
