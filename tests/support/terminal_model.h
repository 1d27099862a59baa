// A small terminal that interprets what the text renderer sends, strictly:
// absolute and relative cursor moves, carriage return, line feed and
// backspace, erasing (in the current background where the terminal has bce,
// in its own colours where not), a scroll region, SGR colours and blink,
// cursor visibility and shape, synchronized output. Anything else, a sequence
// of more than 10 parameters, or text that would rely on the automatic wrap at
// the row end is reported as a fault.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/text_screen.h"
#include "terminal/text_renderer.h"

namespace guess::test {

class TerminalModel {
 public:
  static constexpr int DEFAULT = -1;  // the terminal's own colour
  static constexpr int UNKNOWN = -2;  // an erased cell's foreground: not said by any standard

  struct Glyph {
    std::uint8_t ch = ' ';  // code page 437
    int fg = DEFAULT, bg = DEFAULT;
    bool blink = false;
  };

  TerminalModel(TerminalSize size, TextColors colors, bool bce);

  // Interprets the bytes; returns the first fault, empty when there was none.
  std::string feed(std::string_view bytes);

  // Whether the terminal shows the screen and the cursor: empty when it does,
  // else what differs first. Blanks must show the background and the blink;
  // their foreground matters only under the visible cursor. The cursor stands at the screen's
  // cursor, also while hidden.
  std::string differs(const TextScreen& screen, CursorShape cursor) const;

  const Glyph& at(int row, int col) const { return grid_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(col - 1)]; }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return visible_; }
  CursorShape shape() const { return shape_; }
  int sync_depth() const { return sync_; }
  bool full_region() const { return top_ == 1 && bottom_ == size_.rows; }

 private:
  std::string csi(std::string_view params, char final);
  std::string sgr(const std::vector<int>& p);
  std::string text(char32_t u);
  void erase(int r1, int c1, int r2, int c2);
  void line_feed();

  TerminalSize size_;
  TextColors colors_;
  bool bce_;
  std::vector<std::vector<Glyph>> grid_;
  int row_ = 1, col_ = 1;
  bool at_row_end_ = false;  // after the last column was written: terminals differ here
  int fg_ = DEFAULT, bg_ = DEFAULT;
  bool blink_ = false;
  int top_ = 1, bottom_;
  bool visible_ = true;
  CursorShape shape_ = CursorShape::block;
  int sync_ = 0;
};

}  // namespace guess::test
