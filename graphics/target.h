// What the graphics presenters are told about the terminal: how the picture
// reaches it, its colours and its cells.
#pragma once

namespace guess {

// How the picture reaches the terminal: one row each in PRESENTERS
// (graphics/presenter.cpp), in this order, which is also the order of
// preference when the terminal's answers show more than one.
enum class Presenter {
  kitty, sixel, blocks,
  count  // not a presenter: the number of presenters
};
enum class ColorDepth { truecolor, ansi256, ansi16 };

struct GraphicsTarget {
  Presenter presenter = Presenter::blocks;
  ColorDepth depth = ColorDepth::ansi16;  // of the character cells (half blocks, the border)
  int cell_width = 0, cell_height = 0;    // pixels of one cell; 0: not known
  bool erase_fills_background = false;    // the erase sequences fill with the background set (bce)
};

}  // namespace guess
