#include "console/graphics_screen.h"

#include <algorithm>

namespace guess {

namespace {

constexpr int CELL = 8;

// The mode's colour blocks 32-247: three intensities, each with three
// saturations, each a wheel of 24 hues. A level set gives the five values a
// channel takes along the wheel, from the weakest to the strongest.
using Levels = std::array<std::uint8_t, 5>;
constexpr std::array<Levels, 9> WHEEL_LEVELS{{
    {0, 16, 31, 47, 63},   // high intensity, high saturation
    {31, 39, 47, 55, 63},  // high intensity, medium saturation
    {45, 49, 54, 58, 63},  // high intensity, low saturation
    {0, 7, 14, 21, 28},    // medium intensity
    {14, 17, 21, 24, 28},
    {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},     // low intensity
    {8, 10, 12, 14, 16},
    {11, 12, 13, 15, 16},
}};

// Channel level (0..4) of red, green and blue at wheel position p (0..23),
// going blue, magenta, red, yellow, green, cyan and back towards blue.
std::array<int, 3> wheel(int p) {
  const int side = p / 4, step = p % 4;
  switch (side) {
    case 0: return {step, 0, 4};      // blue to magenta: red rises
    case 1: return {4, 0, 4 - step};  // magenta to red: blue falls
    case 2: return {4, step, 0};      // red to yellow: green rises
    case 3: return {4 - step, 4, 0};  // yellow to green: red falls
    case 4: return {0, 4, step};      // green to cyan: blue rises
    default: return {0, 4 - step, 4}; // cyan to blue: green falls
  }
}

std::array<Rgb6, 256> make_default_palette() {
  std::array<Rgb6, 256> p{};
  // 0-15: the sixteen colours of the text screen.
  constexpr std::array<Rgb6, 16> base{{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                       {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                       {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                       {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};
  std::copy(base.begin(), base.end(), p.begin());
  // 16-31: a grey ramp from black to white.
  constexpr std::array<std::uint8_t, 16> grey{0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
  for (int i = 0; i < 16; ++i) p[16 + i] = Rgb6{grey[i], grey[i], grey[i]};
  // 32-247: the hue wheels; 248-255 stay black.
  int index = 32;
  for (const Levels& levels : WHEEL_LEVELS) {
    for (int pos = 0; pos < 24; ++pos) {
      const auto [r, g, b] = wheel(pos);
      p[index++] = Rgb6{levels[r], levels[g], levels[b]};
    }
  }
  return p;
}

}  // namespace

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

void GraphicsScreen::print_char(std::uint8_t c) {
  // A full row (the cursor behind column 40) continues on the next one.
  if (cursor_col_ > GRAPHICS_TEXT_COLUMNS) line_end();
  const int row = std::clamp(cursor_row_, 1, GRAPHICS_TEXT_ROWS);
  const int col = std::clamp(cursor_col_, 1, GRAPHICS_TEXT_COLUMNS);
  const auto& glyph = font8x8()[c];
  const auto color = static_cast<std::uint8_t>(text_color_);
  for (int gy = 0; gy < CELL; ++gy) {
    std::uint8_t* line = &pixels_[((row - 1) * CELL + gy) * GRAPHICS_WIDTH + (col - 1) * CELL];
    for (int gx = 0; gx < CELL; ++gx) line[gx] = (glyph[gy] & (0x80 >> gx)) ? color : 0;
  }
  text_[row - 1][col - 1] = GraphicsTextCell{c, color};
  cursor_col_ = col + 1;
}

void GraphicsScreen::line_end() {
  cursor_col_ = 1;
  if (cursor_row_ < GRAPHICS_TEXT_ROWS) {
    ++cursor_row_;
    return;
  }
  // Below the last row the whole screen moves up by one text row.
  constexpr int row_bytes = CELL * GRAPHICS_WIDTH;
  std::copy(pixels_.begin() + row_bytes, pixels_.end(), pixels_.begin());
  std::fill(pixels_.end() - row_bytes, pixels_.end(), std::uint8_t{0});
  std::copy(text_.begin() + 1, text_.end(), text_.begin());
  text_.back() = {};
  cursor_row_ = GRAPHICS_TEXT_ROWS;
}

const std::array<Rgb6, 256>& GraphicsScreen::default_palette() {
  static const std::array<Rgb6, 256> p = make_default_palette();
  return p;
}

}  // namespace guess
