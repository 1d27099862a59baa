// Keeps a terminal showing the graphics screen: the screen model, the window
// size and a description of the terminal in, the bytes to send out. Pure: it
// asks the terminal nothing and keeps what it has sent, so that a frame sends
// only what changed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "console/graphics_screen.h"
#include "terminal/text_renderer.h"

namespace guess {

// How the picture reaches the terminal.
enum class Presenter { kitty, sixel, blocks };
enum class ColorDepth { truecolor, ansi256, ansi16 };

struct GraphicsTarget {
  Presenter presenter = Presenter::blocks;
  ColorDepth depth = ColorDepth::ansi16;  // of the character cells (half blocks, the border)
  int cell_width = 0, cell_height = 0;    // pixels of one cell; 0: not known
  bool erase_fills_background = false;    // the erase sequences fill with the background set (bce)
};

// Where the picture lands, in cells (1-based) and, for sixel, device pixels.
struct PicturePlacement {
  int row = 1, col = 1;     // top left cell of the picture's area
  int rows = 0, cols = 0;   // cells of the picture's area
  int scale = 0;            // sixel: whole-number scale of the 320 x 200 pixels
  int x = 0, y = 0;         // sixel: the picture's offset inside the area, device pixels
  int cell_width = 0, cell_height = 0;  // sixel: the cell size used
  int band_rows = 0;        // cells of rows per band (sixel, kitty)
};

// The picture fills the 80 x 25 cell area at the top left, as on the PC, and
// never reaches a row that would make the terminal scroll.
PicturePlacement place_picture(const GraphicsTarget& target, TerminalSize size);

// Whether this build can send sixel graphics; without it the sixel choice is
// drawn with half blocks.
bool sixel_available();

class GraphicsRenderer {
 public:
  static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();

  explicit GraphicsRenderer(GraphicsTarget target);
  ~GraphicsRenderer();
  GraphicsRenderer(GraphicsRenderer&&) noexcept;
  GraphicsRenderer& operator=(GraphicsRenderer&&) noexcept;

  // Appends what brings the terminal from what it shows to this screen,
  // wrapped in synchronized output; nothing when they agree. `pixel_budget`
  // bounds the sixel pixels encoded by this call (at least one band is sent
  // when any changed): what is left waits for the next call.
  void render(const GraphicsScreen& screen, TerminalSize size, std::string& out,
              std::size_t pixel_budget = UNBOUNDED);
  // Parts that changed are still unsent (the budget ran out).
  bool behind() const;
  // The terminal's contents are unknown: the next render clears and draws all.
  void invalidate();
  // What takes the picture off the terminal for good, sent before leaving
  // the alternate screen (kitty keeps images apart from the text).
  std::string_view removal() const;

  const GraphicsTarget& target() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace guess
