// One way of bringing the terminal from what it shows to the text screen:
// the bytes, and what the terminal shows after them. The renderer makes
// several from the same start, each beginning with another erase (or none),
// and keeps the cheapest.
#pragma once
#include <string>

#include "console/host.h"
#include "console/text_screen.h"
#include "terminal_codec/cursor_motion.h"
#include "terminal_codec/shown_grid.h"
#include "terminal_codec/text_attributes.h"

namespace guess {

// What the terminal does with the bytes, as far as a plan depends on it.
struct TerminalLooks {
  TextColors colors = TextColors::ansi16;
  MonoLooks mono{};
  // The erase and the scroll fill with the current background (terminfo
  // bce); otherwise they leave the terminal's own colours.
  bool erase_fills_background = false;
};

// Where the terminal stands before the plan: what it shows, the pen, the cursor.
struct TerminalState {
  ShownGrid shown{};
  int pen = UNKNOWN_PEN;
  CursorPlace cursor{};
};

// The window that scrolls; row 25 stays.
inline constexpr int WINDOW_ROWS = WINDOW_LAST_ROW;

class ScreenPlan {
 public:
  // rows: the screen's rows the terminal shows; terminal_rows: the
  // terminal's own; cursor: the screen's cursor, shown there when visible.
  ScreenPlan(const TextScreen& screen, int rows, int terminal_rows, TerminalLooks looks, const TerminalState& from,
             CursorPlace cursor, bool cursor_visible);

  // Erases, before the rows are drawn: the whole screen (in the terminal's
  // own colours where the erase does not fill with the background), from a
  // row to the end of the screen, from the start of the screen to a row's
  // end, in the background `bg`.
  void clear_all(int bg);
  void erase_below(int row, int bg);
  void erase_above(int row, int bg);
  // The window's rows move up by n as the screen's did: line feeds at the
  // bottom of a scroll region that leaves row 25 alone.
  void scroll_window(int n);

  // Every cell that does not look right yet, drawn.
  void draw_rows();
  // The cursor where the screen has it, visible or not; `redrawn`: the
  // terminal's cursor state is not known; was_visible, was_shape: the
  // cursor as the terminal shows it; shapes: the terminal takes cursor shapes.
  void place_cursor(CursorShape cursor, bool redrawn, bool was_visible, CursorShape was_shape, bool shapes);

  // The background most cells of these rows have.
  int majority_background(int from_row, int to_row) const;
  // Whether more blanks are due in these rows than there is text that an
  // erase would make to be sent again.
  bool worth_erasing(int from_row, int to_row) const;
  // Blanks without blink in one background: what an erase leaves.
  bool row_blank(int row) const;

  // The screen's cell.
  const Cell& wanted(int r, int c) const { return screen_->cell(r, c); }

  const std::string& out() const { return out_; }
  const TerminalState& state() const { return state_; }

 private:
  bool under_cursor(int r, int c) const { return cursor_visible_ && r == cursor_.row && c == cursor_.col; }
  bool needs(int r, int c) const { return !ShownGrid::looks_right(wanted(r, c), state_.shown.at(r, c), under_cursor(r, c)); }
  // The screen's cell comes out right when written with the pen as it is.
  bool drawable_with_pen(int r, int c) const;

  void move_to(int r, int c);
  void set_pen(std::uint8_t attr);
  void set_look(int look, int r, int c);
  void set_background(int bg, int r, int c);
  void put(int r, int c);
  void put_blanks_ahead(int r, int c, std::uint8_t attr);
  void write_needed(int r, int from, int to);
  void draw_row(int r);
  void erased(int r1, int c1, int r2, int c2) {
    state_.shown.erased(r1, c1, r2, c2, looks_.erase_fills_background, state_.pen);
  }

  // What a row's drawing changes, to try two ways of drawing it.
  struct RowState {
    ShownGrid::Row cells;
    int pen;
    CursorPlace cursor;
    std::string out;
  };
  RowState save(int r) const { return RowState{state_.shown.row(r), state_.pen, state_.cursor, out_}; }
  void restore(int r, const RowState& s);

  const TextScreen* screen_;
  int rows_, terminal_rows_;
  TerminalLooks looks_;
  TerminalState state_;
  CursorPlace cursor_;  // the screen's cursor
  bool cursor_visible_;
  std::string out_;
};

}  // namespace guess
