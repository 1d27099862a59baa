/*
 * Builds the candidate byte strings for a cursor move and keeps the shortest. cursor_move() weighs
 * one absolute position against a vertical and a horizontal move put together, each already the
 * shortest of its kind. Nothing is remembered between calls: the caller must know where the cursor
 * stands, or pass row 0.
 */
#include "terminal_codec/cursor_motion.h"

#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

// CSI n <final>, the 1 left out where it is the default.
void append_csi_count(std::string& out, int n, char final) {
  out += codes::CSI;
  if (n != 1) out += std::to_string(n);
  out += final;
}

// Parameters of 1 are left out where they can be: row 1, column 1 is "CSI H", row 5, column 1 is
// "CSI 5H", row 1, column 7 is "CSI 1;7H".
std::string absolute_move(int row, int col) {
  std::string s(codes::CSI);
  if (row != 1 || col != 1) s += std::to_string(row);
  if (col != 1) {
    s += ';';
    s += std::to_string(col);
  }
  s += 'H';
  return s;
}

// Moves within a row without writing: CR, backspaces, relative, absolute column.
std::string horizontal_move(int from, int to) {
  if (to == from) return {};
  std::string best(codes::CSI);
  best += std::to_string(to);
  best += 'G';
  auto consider = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (to == 1) consider("\r");
  if (to < from) {
    // Three backspaces beat the four bytes of "CSI 3D"; from four on they save nothing.
    if (from - to <= 3) consider(std::string(static_cast<std::size_t>(from - to), '\b'));
    std::string s;
    append_csi_count(s, from - to, 'D');
    consider(s);
  } else {
    std::string s;
    append_csi_count(s, to - from, 'C');
    consider(s);
    if (to > 1) {
      std::string cr = "\r";
      append_csi_count(cr, to - 1, 'C');
      consider(cr);
    }
  }
  return best;
}

}  // namespace

std::string vertical_move(int from_row, int to_row) {
  if (to_row == from_row) return {};
  std::string best(codes::CSI);
  best += std::to_string(to_row);
  best += 'd';
  std::string relative;
  if (to_row > from_row) {
    append_csi_count(relative, to_row - from_row, 'B');
    // Three rows down are three line feeds against the four bytes of "CSI 3B"; at four rows the
    // lengths are equal and the sequence stays. A line feed keeps the column only in raw output,
    // which the horizontal move added by cursor_move() relies on.
    if (to_row - from_row < static_cast<int>(relative.size()))
      relative.assign(static_cast<std::size_t>(to_row - from_row), '\n');
  } else {
    append_csi_count(relative, from_row - to_row, 'A');
  }
  return relative.size() <= best.size() ? relative : best;
}

std::string cursor_move(CursorPlace from, CursorPlace to) {
  std::string best = absolute_move(to.row, to.col);
  if (from.known()) {
    if (from == to) return {};
    // From row 3, column 10 to row 4, column 1 this is a line feed and a CR, two bytes against the
    // four of "CSI 4H".
    std::string relative = vertical_move(from.row, to.row) + horizontal_move(from.col, to.col);
    if (relative.size() < best.size()) best = std::move(relative);
  }
  return best;
}

void append_cursor_move(std::string& out, int from_row, int from_col, int row, int col) {
  out += cursor_move({from_row, from_col}, {row, col});
}

}  // namespace guess
