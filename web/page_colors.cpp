/*
 * Widens 6-bit colour registers to the 8-bit triples the page paints with; the text colours are
 * the start of the default palette.
 */
#include "web/page_colors.h"

namespace guess {

PaletteRgb palette_rgb(const std::array<Rgb6, 256>& registers) {
  PaletteRgb out{};
  for (std::size_t i = 0; i < registers.size(); ++i) {
    out[3 * i] = to8(registers[i].r);
    out[3 * i + 1] = to8(registers[i].g);
    out[3 * i + 2] = to8(registers[i].b);
  }
  return out;
}

const std::array<std::uint8_t, 16 * 3>& text_colors_rgb() {
  // Built on the first call and kept, so the returned reference stays valid.
  static const std::array<std::uint8_t, 16 * 3> colors = [] {
    const PaletteRgb all = palette_rgb(GraphicsScreen::default_palette());
    std::array<std::uint8_t, 16 * 3> c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = all[i];
    return c;
  }();
  return colors;
}

}  // namespace guess
