// Keeps a terminal showing the text screen: remembers exactly what the
// terminal shows and sends the cheapest bytes that make it look like the
// screen. Pure: the screen in, bytes out.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "console/host.h"
#include "console/text_screen.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

// none: a terminal whose entry names no colours (a VT100): the text in the
// terminal's own colours, with blink and reverse video standing in for them.
enum class TextColors { ansi16, truecolor, none };

// What a terminal without colours takes of the looks that stand in for them
// (terminfo's blink and rev); a look it lacks is left out.
struct MonoLooks {
  bool blink = true;
  bool reverse = true;  // for cells on a background other than the PC's black
};

// The SGR sequences that set an attribute byte from any state: reset, blink,
// foreground, the explicit background; never more than 10 parameters in one.
// Without colours: reset, then blink and reverse where they show.
std::string sgr_for_attribute(std::uint8_t attr, TextColors colors, MonoLooks mono = {});

// The shortest bytes that move the cursor from (from_row, from_col) to
// (row, col) by absolute or relative moves, line feed and carriage return;
// from_row 0: the cursor's place is unknown. Never scrolls: moving down by
// line feed stays above the terminal's last row when the target does.
void append_cursor_move(std::string& out, int from_row, int from_col, int row, int col);

class TextRenderer {
 public:
  // erase_fills_background: the terminal's erase and scroll fill with the
  // current background (terminfo bce); otherwise they leave the terminal's own
  // colours, which are not the screen's, and blanks are written out.
  // Without colours an erase leaves what the text is shown on, the
  // terminal's own colours, whatever the entry says of bce: it is made in the
  // plain look (no reverse, no blink), which every terminal erases in.
  explicit TextRenderer(TextColors colors, bool erase_fills_background = false, MonoLooks mono = {})
      : colors_(colors), bce_(erase_fills_background || colors == TextColors::none), mono_(mono) {}

  // An update of at most so many bytes (a typed character's echo, most
  // screens after Enter) goes without the synchronized-output wrapper.
  static constexpr std::size_t UNWRAPPED_UPDATE_MAX = 256;

  // Appends what brings the terminal from what it shows to this screen and
  // cursor, wrapped in synchronized output when it is large or clears the
  // screen first; nothing at all when they agree.
  void render(const TextScreen& screen, CursorShape cursor, TerminalSize size, std::string& out);
  // The terminal's contents are unknown (first frame, resize, back from the
  // graphics screen, back from a stop): the next render clears and draws all.
  void invalidate() { valid_ = false; notice_shown_ = false; cursor_colour_ = -1; }
  // Whether the terminal takes cursor shapes (CSI n SP q): not a terminal
  // that would print what it does not know (the Linux console).
  void set_cursor_shapes(bool on) { cursor_shapes_ = on; }
  // Whether the terminal takes a cursor colour (OSC 12): then the visible
  // cursor has the colour of the text under it, as the PC's has, sent
  // whenever that colour changes (within the line being typed it does not).
  void set_cursor_colour(bool on) {
    sets_cursor_colour_ = on;
    cursor_colour_ = -1;
  }

  // What the terminal shows in a cell, as far as this renderer knows.
  struct Shown {
    enum class Kind : std::uint8_t {
      exact,    // the glyph in the attribute
      erased,   // a blank in the attribute's background; its foreground unknown
      unknown,  // the terminal's own colours or nothing known
    };
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    Kind kind = Kind::unknown;
  };
  using Grid = std::array<std::array<Shown, TEXT_COLUMNS>, TEXT_ROWS>;

 private:
  TextColors colors_;
  bool bce_;
  MonoLooks mono_;
  bool valid_ = false;
  bool notice_shown_ = false;
  TerminalSize notice_size_{};
  Grid shown_{};
  int sgr_ = -1;  // attribute the terminal draws with; -1 unknown
  int at_row_ = 0, at_col_ = 0;  // the terminal's cursor; 0 unknown
  bool cursor_visible_ = false;
  CursorShape cursor_shape_ = CursorShape::hidden;
  std::uint64_t scrolls_seen_ = 0;
  bool sets_cursor_colour_ = false;
  bool cursor_shapes_ = true;
  int cursor_colour_ = -1;  // the PC colour the terminal's cursor has; -1 unknown
};

}  // namespace guess
