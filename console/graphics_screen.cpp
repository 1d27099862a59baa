// Placeholder until the graphics mode lands.
#include "console/graphics_screen.h"

namespace guess {

void GraphicsScreen::reset() {
  pixels_.fill(0);
  palette_ = default_palette();
  text_ = {};
  cursor_row_ = cursor_col_ = 1;
  text_color_ = 15;
}
void GraphicsScreen::clear() {
  pixels_.fill(0);
  text_ = {};
  cursor_row_ = cursor_col_ = 1;
}
void GraphicsScreen::print_char(std::uint8_t) { ++cursor_col_; }
void GraphicsScreen::line_end() { cursor_col_ = 1; ++cursor_row_; }
const std::array<Rgb6, 256>& GraphicsScreen::default_palette() {
  static const std::array<Rgb6, 256> p{};
  return p;
}
const std::array<std::array<std::uint8_t, 8>, 256>& font8x8() {
  static const std::array<std::array<std::uint8_t, 8>, 256> f{};
  return f;
}

}  // namespace guess
