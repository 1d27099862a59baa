// A small terminal that reads a byte stream back into cells. It reads in one
// of two ways:
// - renderer: strictly what the text renderer may send: absolute and relative
//   cursor moves, carriage return, line feed and backspace, erasing to the
//   line end and in the display, a scroll region, SGR colours and blink,
//   cursor visibility, shape and colour (OSC 12), synchronized output. Anything else, or text
//   that would rely on the automatic wrap at the row end, is a fault.
// - xterm: what a program may send an xterm-256color terminal besides that
//   (what ncurses writes): the wrap at the row end, every erase (of the saved
//   lines too, which changes no cell), erasing and
//   repeating characters, inserting and deleting characters and lines,
//   scrolling, reverse index, insert mode, the ASCII character set, keypad
//   modes, reverse video, default colours, 256-colour indexes of the sixteen;
//   other private modes and window operations are read as changing no cell.
// With TextColors::none the terminal has no colours, as a VT100: SGR knows
// reset, blink and reverse alone, erasing leaves plain blanks whatever was
// set, and a screen is shown when its blinking cells blink and the cells on a
// background other than black are in reverse video.
// In both, a sequence of more than 10 parameters is a fault.
// Erasing fills in the current background where the terminal has bce, in its
// own colours where not.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/text_screen.h"
#include "terminal_codec/text_renderer.h"

namespace guess::test {

class TerminalModel {
 public:
  static constexpr int DEFAULT = -1;  // the terminal's own colour
  static constexpr int UNKNOWN = -2;  // an erased cell's foreground: not said by any standard

  enum class Reading { renderer, xterm };

  struct Glyph {
    std::uint8_t ch = ' ';  // code page 437
    int fg = DEFAULT, bg = DEFAULT;
    bool blink = false;
    bool reverse = false;  // only without colours: reverse video of the terminal's own colours
  };

  TerminalModel(TerminalSize size, TextColors colors, bool bce, Reading reading = Reading::renderer);

  // Interprets the bytes; returns the first fault, empty when there was none.
  std::string feed(std::string_view bytes);

  // What differs() leaves out for a program that sets no cursor shape and
  // does not redraw the blank under the cursor that its erase left (ncurses).
  struct Leniency {
    bool any_shape;
    bool any_foreground_under_cursor;
  };

  // Whether the terminal shows the screen and the cursor: empty when it does,
  // else what differs first. Blanks must show the background and the blink;
  // their foreground matters only under the visible cursor. The cursor stands at the screen's
  // cursor, also while hidden.
  std::string differs(const TextScreen& screen, CursorShape cursor, Leniency leniency = {}) const;

  const Glyph& at(int row, int col) const { return grid_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  CursorShape shape() const { return shape_; }
  int sync_depth() const { return sync_; }
  // The PC colour last set for the cursor (OSC 12); -1 while none was.
  int cursor_colour() const { return cursor_colour_; }
  bool full_region() const { return top_ == 1 && bottom_ == size_.rows; }

 private:
  std::string escape(std::string_view bytes, std::size_t* i);
  std::string csi(std::string_view params, char final);
  std::string private_mode(std::string_view params, char final);
  std::string xterm_csi(const std::vector<int>& v, char final);
  std::string sgr(const std::vector<int>& p);
  std::string text(char32_t u);
  Glyph& cell(int r, int c) { return grid_[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]; }
  void erase(int r1, int c1, int r2, int c2);
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);
  void line_feed();

  TerminalSize size_;
  TextColors colors_;
  bool bce_;
  bool xterm_;
  std::vector<std::vector<Glyph>> grid_;
  int row_ = 1, col_ = 1;
  bool at_row_end_ = false;  // after the last column was written: terminals differ here
  int fg_ = DEFAULT, bg_ = DEFAULT;
  bool blink_ = false, reverse_ = false, insert_ = false;
  char32_t last_ = U' ';  // the last character written, for the repeat
  int top_ = 1, bottom_;
  bool visible_ = true;
  CursorShape shape_ = CursorShape::block;
  int sync_ = 0;
  int cursor_colour_ = -1;
};

}  // namespace guess::test
