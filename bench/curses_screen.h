// The comparison for the text renderer: the same screens drawn by ncurses
// (Debian's ncursesw) for an xterm-256color terminal, the bytes it writes
// kept in memory (the tests' terminal model reads them back into cells).
#pragma once
#include <cstdio>
#include <string>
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
  // What it wrote to set itself up, before the first screen: not counted,
  // but the terminal must have seen it.
  const std::string& setup() const { return setup_; }

 private:
  std::string take_output();

  int rows_, cols_;
  void* screen_ = nullptr;  // SCREEN*
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  long read_ = 0;
  std::string setup_;
};

}  // namespace guess::bench
