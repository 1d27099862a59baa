/*
 * Runs ncurses on a temporary file instead of a terminal, so that the bytes it would send can be
 * read back. The constructor opens the screen, fills the colour pairs and sets the setup bytes
 * aside. After that, draw puts a whole grid into stdscr, lets ncurses send what differs from the
 * last screen and returns the new bytes. Both collect through take_output, whose offset read_
 * moves past what it has read, so no byte is returned twice.
 */
#include "curses_screen.h"

#define NCURSES_NOMACROS 1
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace guess::bench {

namespace {

// Swaps the red and blue bits: PC blue 1 becomes ANSI 4, bright blue 9 becomes 4 + 8 = 12.
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// One colour pair for every PC foreground on every PC background.
short pair_of(int fg, int bg) { return static_cast<short>(1 + bg * 16 + fg); }

}  // namespace

const char* curses_library_version() { return curses_version(); }

CursesScreen::CursesScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  std::setlocale(LC_ALL, "C.UTF-8");
  // Set before newterm, which takes the size from these variables; a plain file has no window size
  // to ask for.
  setenv("LINES", std::to_string(rows).c_str(), 1);
  setenv("COLUMNS", std::to_string(cols).c_str(), 1);
  out_ = std::tmpfile();
  in_ = std::fopen("/dev/null", "r");
  if (out_ == nullptr || in_ == nullptr) throw std::runtime_error("no files for ncurses");
  SCREEN* s = newterm(CURSES_TERM, out_, in_);
  if (s == nullptr) throw std::runtime_error("ncurses does not know " + std::string(CURSES_TERM));
  screen_ = s;
  set_term(s);
  start_color();
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < 16; ++fg)
      init_pair(pair_of(fg, bg), static_cast<short>(PC_TO_ANSI[fg % 8] + (fg >= 8 ? 8 : 0)),
                static_cast<short>(PC_TO_ANSI[bg]));
  // Blanks in black, as the screens have them, so that its erases fill right.
  wbkgdset(stdscr, static_cast<chtype>(' ') | static_cast<chtype>(COLOR_PAIR(pair_of(7, 0))));
  noecho();
  curs_set(0);
  setup_ = take_output();
}

CursesScreen::~CursesScreen() {
  if (screen_ != nullptr) {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
  }
  // Closed after endwin, which still writes to out_.
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
}

std::string CursesScreen::take_output() {
  std::fflush(out_);
  std::string bytes;
  char buf[8192];
  for (;;) {
    // pread leaves the file position alone, so ncurses goes on writing at the end.
    const ssize_t n = pread(fileno(out_), buf, sizeof buf, read_);
    if (n <= 0) break;
    bytes.append(buf, static_cast<std::size_t>(n));
    read_ += n;
  }
  return bytes;
}

std::string CursesScreen::draw(const std::vector<CursesCell>& cells, int cursor_row, int cursor_col,
                               bool cursor_visible) {
  for (int r = 0; r < rows_; ++r)
    for (int c = 0; c < cols_; ++c) {
      const CursesCell& cell = cells[static_cast<std::size_t>(r * cols_ + c)];
      const wchar_t text[2] = {static_cast<wchar_t>(cell.glyph), L'\0'};
      cchar_t cc;
      setcchar(&cc, text, cell.blink ? A_BLINK : A_NORMAL, pair_of(cell.fg, cell.bg), nullptr);
      mvwadd_wch(stdscr, r, c, &cc);  // the last cell reports an error but is drawn
    }
  curs_set(cursor_visible ? 1 : 0);
  // Comes after the cells, because adding them moves the cursor.
  wmove(stdscr, cursor_row - 1, cursor_col - 1);
  wnoutrefresh(stdscr);
  doupdate();
  return take_output();
}

}  // namespace guess::bench
