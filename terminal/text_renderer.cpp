/*
 * Turns a text screen into the escape sequences that bring a terminal up to date. render()
 * compares each cell with its copy of what the terminal shows, and collects moves, colours and
 * glyphs for those that differ. The copy, the current colours and the cursor's state carry over
 * from call to call, so the bytes must reach the terminal complete and in order. After anything
 * else has written there, invalidate() must come before the next render(). A window that is too
 * small gets a one-line notice instead.
 */
#include "terminal/text_renderer.h"

#include <algorithm>

#include "console/cp437.h"

namespace guess {

namespace {

struct Rgb {
  int r, g, b;
};

// The PC's own text colours.
constexpr std::array<Rgb, 16> PC_RGB = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// PC colour order (blue first) to ANSI order (red first).
constexpr std::array<int, 8> PC_TO_ANSI = {0, 4, 2, 6, 1, 5, 3, 7};

void append_int(std::string& out, int v) { out += std::to_string(v); }

void append_rgb(std::string& out, Rgb c) {
  append_int(out, c.r);
  out += ';';
  append_int(out, c.g);
  out += ';';
  append_int(out, c.b);
}

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  append_int(out, row);
  out += ';';
  append_int(out, col);
  out += 'H';
}

// Mode 2026 has the terminal hold back its display until the end sequence, so that a half-drawn
// frame is not seen. Terminals without the mode ignore both.
constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
constexpr std::string_view SYNC_END = "\x1b[?2026l";
// The attributes are reset first: many terminals fill erased cells with the background colour in
// force.
constexpr std::string_view CLEAR_ALL = "\x1b[0m\x1b[H\x1b[2J";
constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";

// Steady block or steady underline. Any shape but block gives the underline, so render() asks only
// for a cursor that is to be seen.
std::string_view shape_sequence(CursorShape s) {
  return s == CursorShape::block ? std::string_view("\x1b[2 q") : std::string_view("\x1b[4 q");
}

}  // namespace

std::string sgr_for_attribute(std::uint8_t attr, TextColors colors) {
  // Bits 0-3 are the foreground, 4-6 the background, 7 blink. With 16 colours, 0x1E gives
  // foreground 14 and background 1: 90 + 3 and 40 + 4, so "0;93;44". The leading 0 ends a blink
  // left on by the attribute before.
  const int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
  std::string s = "\x1b[0;";
  if (attr & 0x80) s += "5;";
  if (colors == TextColors::truecolor) {
    s += "38;2;";
    append_rgb(s, PC_RGB[fg]);
    s += ";48;2;";
    append_rgb(s, PC_RGB[bg]);
  } else {
    append_int(s, (fg < 8 ? 30 : 90) + PC_TO_ANSI[fg % 8]);
    s += ';';
    append_int(s, 40 + PC_TO_ANSI[bg]);
  }
  s += 'm';
  return s;
}

std::string size_notice(TerminalSize size) {
  std::string s = "Please make the window at least " + std::to_string(MIN_TERMINAL_SIZE.cols) + " x " +
                  std::to_string(MIN_TERMINAL_SIZE.rows) + " (now " + std::to_string(size.cols) + " x " +
                  std::to_string(size.rows) + ").";
  // A longer line would wrap. The text is ASCII, so bytes count as columns.
  if (size.cols >= 0 && s.size() > static_cast<std::size_t>(size.cols)) s.resize(static_cast<std::size_t>(size.cols));
  return s;
}

void TextRenderer::render(const TextScreen& screen, CursorShape cursor, TerminalSize size, std::string& out) {
  if (!fits(size)) {
    // Sizes compare with their pixels, so a change of cell size alone sends the notice again.
    if (notice_shown_ && notice_size_ == size) return;
    out += SYNC_BEGIN;
    out += CLEAR_ALL;
    out += HIDE_CURSOR;
    out += size_notice(size);
    out += SYNC_END;
    notice_shown_ = true;
    notice_size_ = size;
    // The notice wiped the screen and shown_ no longer describes it: the next render that fits
    // must draw every cell.
    valid_ = false;
    cursor_visible_ = false;
    return;
  }
  notice_shown_ = false;

  std::string body;
  const bool full = !valid_;
  if (full) {
    body += CLEAR_ALL;
    // No attribute byte equals -1, so the first cell drawn sends its colours.
    sgr_ = -1;
  }
  // In a window of 24 rows, row 25 is neither drawn nor noted in shown_. A window that grows
  // therefore needs invalidate() first.
  const int rows = std::min(TEXT_ROWS, size.rows);
  int at_row = 0, at_col = 0;  // where the terminal's cursor stands after what was written
  for (int r = 1; r <= rows; ++r) {
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      const Cell cell = screen.cell(r, c);
      Cell& shown = shown_[r - 1][c - 1];
      if (!full && shown == cell) continue;
      // A glyph moves the cursor one column on, so neighbouring changed cells share one move.
      // After column 80 the next cell is on another row and gets its own move, whatever the
      // terminal does at the right edge.
      if (at_row != r || at_col != c) move_to(body, r, c);
      if (cell.attr != sgr_) {
        body += sgr_for_attribute(cell.attr, colors_);
        sgr_ = cell.attr;
      }
      append_cp437_glyph(body, cell.ch);
      shown = cell;
      at_row = r;
      at_col = c + 1;
    }
  }
  const bool drew_cells = at_row != 0;
  valid_ = true;

  const bool want_visible = cursor != CursorShape::hidden;
  // The screen's cursor may stand on a row that the window lacks.
  const int want_row = std::min(screen.state().cursor_row, rows);
  const int want_col = std::min(screen.state().cursor_col, TEXT_COLUMNS);
  if (want_visible) {
    const bool moved = want_row != cursor_row_ || want_col != cursor_col_;
    // Drawing cells leaves the cursor behind the last of them, so it must be put back even when
    // the screen's cursor has not moved.
    if (drew_cells || full || moved || !cursor_visible_ || cursor != cursor_shape_) {
      move_to(body, want_row, want_col);
      if (full || !cursor_visible_ || cursor != cursor_shape_) body += shape_sequence(cursor);
      if (full || !cursor_visible_ || drew_cells) body += SHOW_CURSOR;
    }
    if (drew_cells && cursor_visible_ && !full) body.insert(0, HIDE_CURSOR);  // no cursor flicker across the row
  } else if (cursor_visible_ || full) {
    body += HIDE_CURSOR;
  }
  cursor_visible_ = want_visible;
  cursor_shape_ = cursor;
  cursor_row_ = want_row;
  cursor_col_ = want_col;

  if (body.empty()) return;
  out += SYNC_BEGIN;
  out += body;
  out += SYNC_END;
}

}  // namespace guess
