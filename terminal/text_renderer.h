// Keeps a terminal showing the text screen: remembers what the terminal shows
// and sends only the cells that differ. Pure: the screen in, bytes out.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "console/host.h"
#include "console/text_screen.h"

namespace guess {

struct TerminalSize {
  int rows = TEXT_ROWS;
  int cols = TEXT_COLUMNS;
  int pixel_width = 0, pixel_height = 0;  // of the whole window; 0: the terminal does not tell
  friend constexpr bool operator==(TerminalSize, TerminalSize) = default;
};

// The smallest terminal that shows the game (row 25 is only the key line).
inline constexpr TerminalSize MIN_TERMINAL_SIZE{WINDOW_LAST_ROW, TEXT_COLUMNS};

constexpr bool fits(TerminalSize s) { return s.rows >= MIN_TERMINAL_SIZE.rows && s.cols >= MIN_TERMINAL_SIZE.cols; }

enum class TextColors { ansi16, truecolor };

// The SGR sequence for an attribute byte: colours, the black background, blink.
std::string sgr_for_attribute(std::uint8_t attr, TextColors colors);

// The one-line request for a larger window, clipped to the terminal's width.
std::string size_notice(TerminalSize size);

class TextRenderer {
 public:
  explicit TextRenderer(TextColors colors) : colors_(colors) {}

  // Appends what brings the terminal from what it shows to this screen and
  // cursor, wrapped in synchronized output; nothing at all when they agree.
  void render(const TextScreen& screen, CursorShape cursor, TerminalSize size, std::string& out);
  // The terminal's contents are unknown (first frame, resize, back from the
  // graphics screen, back from a stop): the next render clears and draws all.
  void invalidate() { valid_ = false; notice_shown_ = false; }

 private:
  TextColors colors_;
  bool valid_ = false;
  bool notice_shown_ = false;
  TerminalSize notice_size_{};
  std::array<std::array<Cell, TEXT_COLUMNS>, TEXT_ROWS> shown_{};
  int sgr_ = -1;  // attribute the terminal draws with; -1 unknown
  bool cursor_visible_ = false;
  CursorShape cursor_shape_ = CursorShape::hidden;
  int cursor_row_ = 0, cursor_col_ = 0;
};

}  // namespace guess
