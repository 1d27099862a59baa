// The 320 x 200 graphics mode with 256 colour registers and a 40 x 25 text grid.
#pragma once
#include <array>
#include <cstdint>
#include <string_view>

namespace guess {

inline constexpr int GRAPHICS_WIDTH = 320;
inline constexpr int GRAPHICS_HEIGHT = 200;
inline constexpr int GRAPHICS_TEXT_COLUMNS = 40;
inline constexpr int GRAPHICS_TEXT_ROWS = 25;

struct Rgb6 {
  std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
  friend constexpr bool operator==(Rgb6, Rgb6) = default;
};

// A character drawn by text output, kept so that a character-cell display can
// show it as a real character instead of its pixels.
struct GraphicsTextCell {
  std::uint8_t ch = 0;  // 0: nothing printed in this cell
  std::uint8_t color = 0;
};

class GraphicsScreen {
 public:
  GraphicsScreen() { reset(); }

  // The state right after the mode is selected: cleared, default registers,
  // text colour 15, cursor at row 1, column 1.
  void reset();
  // Every pixel to index 0, cursor home; the registers keep their values.
  void clear();
  void set_register(int index, Rgb6 value) { palette_[index] = value; }
  void write_byte(int offset, std::uint8_t value) { pixels_[offset] = value; }
  // Draws one character into the cell at the cursor and moves the cursor on.
  void print_char(std::uint8_t c);
  void locate(int row, int col) { cursor_row_ = row; cursor_col_ = col; }
  void line_end();

  std::uint8_t pixel(int x, int y) const { return pixels_[y * GRAPHICS_WIDTH + x]; }
  const std::array<std::uint8_t, GRAPHICS_WIDTH * GRAPHICS_HEIGHT>& pixels() const { return pixels_; }
  const std::array<Rgb6, 256>& palette() const { return palette_; }
  const GraphicsTextCell& text_cell(int row, int col) const { return text_[row - 1][col - 1]; }
  int cursor_row() const { return cursor_row_; }
  int cursor_col() const { return cursor_col_; }
  int text_color() const { return text_color_; }
  void set_text_color(int c) { text_color_ = c; }

  // The mode's default colour registers (register 15 is white 63, 63, 63).
  static const std::array<Rgb6, 256>& default_palette();

 private:
  std::array<std::uint8_t, GRAPHICS_WIDTH * GRAPHICS_HEIGHT> pixels_{};
  std::array<Rgb6, 256> palette_{};
  std::array<std::array<GraphicsTextCell, GRAPHICS_TEXT_COLUMNS>, GRAPHICS_TEXT_ROWS> text_{};
  int cursor_row_ = 1, cursor_col_ = 1, text_color_ = 15;
};

// The 8 x 8 glyphs of all 256 code page 437 characters; bit 7 of a row byte is the leftmost pixel.
const std::array<std::array<std::uint8_t, 8>, 256>& font8x8();

}  // namespace guess
