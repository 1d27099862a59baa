// The comparison for the text renderer: the same screens drawn by ncurses
// (Debian's ncursesw) for an xterm-256color terminal, the bytes it writes
// kept in memory, and a terminal that reads those bytes back into cells so
// that its screens can be checked against the ones it was given.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace guess::bench {

inline constexpr const char* CURSES_TERM = "xterm-256color";

// ncurses' own name and version.
const char* curses_library_version();

struct CursesCell {
  char32_t glyph = U' ';
  int fg = -1, bg = -1;  // PC colours; -1 the terminal's own
  bool blink = false;
};

class CursesScreen {
 public:
  CursesScreen(int rows, int cols);
  ~CursesScreen();
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  // Draws the cells (row by row) and the cursor (1-based) and returns what
  // ncurses wrote for it.
  std::string draw(const std::vector<CursesCell>& cells, int cursor_row, int cursor_col, bool cursor_visible);

 private:
  std::string take_output();

  int rows_, cols_;
  void* screen_ = nullptr;  // SCREEN*
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  long read_ = 0;
};

// Interprets what ncurses sends for xterm-256color (and what the text
// renderer sends): cursor moves, erases with the background, scroll regions,
// inserts and deletes, repeats, SGR in 16 and 256 colours.
class XtermScreen {
 public:
  XtermScreen(int rows, int cols);
  // Empty, or the first sequence it does not know.
  std::string feed(std::string_view bytes);
  const CursesCell& at(int row, int col) const { return grid_[static_cast<std::size_t>((row - 1) * cols_ + col - 1)]; }

 private:
  std::string csi(std::string_view params, char final);
  void put(char32_t u);
  void line_feed();
  void erase(int r1, int c1, int r2, int c2);
  CursesCell& cell(int r, int c) { return grid_[static_cast<std::size_t>((r - 1) * cols_ + c - 1)]; }
  void scroll_up(int top, int bottom, int n);
  void scroll_down(int top, int bottom, int n);

  int rows_, cols_;
  std::vector<CursesCell> grid_;
  int row_ = 1, col_ = 1;
  bool wrap_ = false;
  int top_ = 1, bottom_;
  int fg_ = -1, bg_ = -1;
  bool blink_ = false, reverse_ = false, insert_ = false;
  char32_t last_ = U' ';
};

}  // namespace guess::bench
