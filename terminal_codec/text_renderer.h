// Keeps a terminal showing the text screen: remembers exactly what the
// terminal shows and sends the cheapest bytes that make it look like the
// screen. Pure: the screen in, bytes out. Its parts: the SGR of an
// attribute (text_attributes.h), the cursor's moves (cursor_motion.h), what
// the terminal shows (shown_grid.h), one way of drawing the screen
// (screen_plan.h) and the erases a way may begin with (erase_strategies.h).
#pragma once
#include <cstdint>
#include <string>

#include "console/host.h"
#include "console/text_screen.h"
#include "terminal_codec/cursor_motion.h"
#include "terminal_codec/screen_plan.h"
#include "terminal_codec/terminal_size.h"
#include "terminal_codec/text_attributes.h"

namespace guess {

class TextRenderer {
 public:
  // erase_fills_background: the terminal's erase and scroll fill with the
  // current background (terminfo bce); otherwise they leave the terminal's own
  // colours, which are not the screen's, and blanks are written out.
  // Without colours an erase leaves what the text is shown on, the
  // terminal's own colours, whatever the entry says of bce: it is made in the
  // plain look (no reverse, no blink), which every terminal erases in.
  explicit TextRenderer(TextColors colors, bool erase_fills_background = false, MonoLooks mono = {})
      : looks_{colors, mono, erase_fills_background || colors == TextColors::none} {}

  // An update of at most so many bytes (a typed character's echo, most
  // screens after Enter) goes without the synchronized-output wrapper.
  static constexpr std::size_t UNWRAPPED_UPDATE_MAX = 256;

  // Appends what brings the terminal from what it shows to this screen and
  // cursor, wrapped in synchronized output when it is large or clears the
  // screen first; nothing at all when they agree.
  void render(const TextScreen& screen, CursorShape cursor, TerminalSize size, std::string& out);
  // The terminal's contents are unknown (first frame, resize, back from the
  // graphics screen, back from a stop): the next render clears and draws all.
  void invalidate() {
    known_ = false;
    notice_shown_ = false;
    cursor_colour_ = UNKNOWN_COLOUR;
  }
  // Whether the terminal takes cursor shapes (CSI n SP q): not a terminal
  // that would print what it does not know (the Linux console).
  void set_cursor_shapes(bool on) { takes_cursor_shapes_ = on; }
  // Whether the terminal takes a cursor colour (OSC 12): then the visible
  // cursor has the colour of the text under it, as the PC's has, sent
  // whenever that colour changes (within the line being typed it does not).
  void set_cursor_colour(bool on) {
    takes_cursor_colour_ = on;
    cursor_colour_ = UNKNOWN_COLOUR;
  }

 private:
  static constexpr int UNKNOWN_COLOUR = -1;

  // The notice in place of the screen while the window is too small (sent
  // once for each size); false when the window fits.
  bool notice_instead(TerminalSize size, std::string& out);
  // The plan that brings the terminal to the screen at the least cost.
  ScreenPlan cheapest_plan(const TextScreen& screen, CursorShape cursor, CursorPlace at, TerminalSize size,
                           std::uint64_t scrolled) const;
  // The cursor's colour where it changes: before the cursor shows, so that
  // it never shows in the old colour.
  std::string cursor_colour_change(const TextScreen& screen, CursorPlace at);

  TerminalLooks looks_;
  bool known_ = false;  // what the terminal shows is known: terminal_ holds it
  bool notice_shown_ = false;
  TerminalSize notice_size_{};
  TerminalState terminal_;
  bool cursor_visible_ = false;
  CursorShape cursor_shape_ = CursorShape::hidden;
  std::uint64_t scrolls_seen_ = 0;
  bool takes_cursor_colour_ = false;
  bool takes_cursor_shapes_ = true;
  int cursor_colour_ = UNKNOWN_COLOUR;  // the PC colour the terminal's cursor has
};

}  // namespace guess
