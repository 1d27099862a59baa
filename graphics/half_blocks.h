// The picture as coloured half blocks: each character cell shows two pixels
// of the picture, one above the other, in the foreground and background
// colours of an upper half block; the graphics mode's text as characters.
#pragma once
#include <array>
#include <string>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"

namespace guess {

class HalfBlocks {
 public:
  // Appends the cells of the picture in `rows` rows that differ from what
  // the terminal shows; all of them when `full` (the screen was cleared).
  void draw(const GraphicsScreen& screen, const RgbPalette& rgb, ColorSet& colors, int rows, bool full,
            std::string& out);

  // What one character cell shows.
  struct Cell {
    char32_t glyph = ' ';  // ' ': only the background counts
    SgrColor fg, bg;
    bool operator==(const Cell& o) const { return glyph == o.glyph && bg == o.bg && (glyph == ' ' || fg == o.fg); }
  };
  using Grid = std::array<std::array<Cell, AREA_COLUMNS>, AREA_ROWS>;

 private:
  Grid shown_{};
};

}  // namespace guess
