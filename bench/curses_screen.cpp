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

constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// One colour pair for every PC foreground on every PC background.
short pair_of(int fg, int bg) { return static_cast<short>(1 + bg * 16 + fg); }

}  // namespace

const char* curses_library_version() { return curses_version(); }

CursesScreen::CursesScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  std::setlocale(LC_ALL, "C.UTF-8");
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
  take_output();  // what ncurses sends to set itself up is not counted
}

CursesScreen::~CursesScreen() {
  if (screen_ != nullptr) {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
  }
  if (out_ != nullptr) std::fclose(out_);
  if (in_ != nullptr) std::fclose(in_);
}

std::string CursesScreen::take_output() {
  std::fflush(out_);
  std::string bytes;
  char buf[8192];
  for (;;) {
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
  wmove(stdscr, cursor_row - 1, cursor_col - 1);
  wnoutrefresh(stdscr);
  doupdate();
  return take_output();
}

XtermScreen::XtermScreen(int rows, int cols)
    : rows_(rows), cols_(cols), grid_(static_cast<std::size_t>(rows * cols)), bottom_(rows) {}

void XtermScreen::erase(int r1, int c1, int r2, int c2) {
  for (int r = r1; r <= r2; ++r)
    for (int c = (r == r1 ? c1 : 1); c <= (r == r2 ? c2 : cols_); ++c) cell(r, c) = CursesCell{U' ', fg_, bg_, false};
}

void XtermScreen::scroll_up(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = top; r < bottom; ++r)
      for (int c = 1; c <= cols_; ++c) cell(r, c) = cell(r + 1, c);
    erase(bottom, 1, bottom, cols_);
  }
}

void XtermScreen::scroll_down(int top, int bottom, int n) {
  for (int k = 0; k < n; ++k) {
    for (int r = bottom; r > top; --r)
      for (int c = 1; c <= cols_; ++c) cell(r, c) = cell(r - 1, c);
    erase(top, 1, top, cols_);
  }
}

void XtermScreen::line_feed() {
  wrap_ = false;
  if (row_ == bottom_) {
    scroll_up(top_, bottom_, 1);
  } else if (row_ < rows_) {
    ++row_;
  }
}

void XtermScreen::put(char32_t u) {
  if (wrap_) {
    col_ = 1;
    line_feed();
  }
  if (insert_) {
    for (int c = cols_; c > col_; --c) cell(row_, c) = cell(row_, c - 1);
  }
  cell(row_, col_) = reverse_ ? CursesCell{u, bg_, fg_, blink_} : CursesCell{u, fg_, bg_, blink_};
  last_ = u;
  if (col_ == cols_) {
    wrap_ = true;
  } else {
    ++col_;
  }
}

std::string XtermScreen::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      if (i + 1 >= bytes.size()) return "a lone escape";
      const char next = bytes[i + 1];
      if (next == '[') {
        std::size_t j = i + 2;
        while (j < bytes.size() && (static_cast<unsigned char>(bytes[j]) < 0x40 || static_cast<unsigned char>(bytes[j]) > 0x7E)) ++j;
        if (j >= bytes.size()) return "a CSI cut short";
        if (std::string e = csi(bytes.substr(i + 2, j - i - 2), bytes[j]); !e.empty()) return e;
        i = j + 1;
      } else if (next == '(' || next == ')') {
        if (i + 2 >= bytes.size() || bytes[i + 2] != 'B') return "a character set other than ASCII";
        i += 3;
      } else if (next == '=' || next == '>') {
        i += 2;
      } else if (next == 'M') {
        wrap_ = false;
        if (row_ == top_) scroll_down(top_, bottom_, 1);
        else if (row_ > 1) --row_;
        i += 2;
      } else {
        return std::string("ESC ") + next;
      }
      continue;
    }
    if (b < 0x20) {
      ++i;
      switch (b) {
        case '\r': col_ = 1; wrap_ = false; break;
        case '\n': line_feed(); break;
        case '\b': if (col_ > 1) --col_; wrap_ = false; break;
        case '\a': break;
        default: return "control byte " + std::to_string(b);
      }
      continue;
    }
    char32_t u = b;
    std::size_t len = 1;
    if (b >= 0xF0) { u = b & 7; len = 4; }
    else if (b >= 0xE0) { u = b & 15; len = 3; }
    else if (b >= 0xC0) { u = b & 31; len = 2; }
    if (i + len > bytes.size()) return "UTF-8 cut short";
    for (std::size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += len;
    put(u);
  }
  return {};
}

std::string XtermScreen::csi(std::string_view params, char final) {
  const bool priv = !params.empty() && (params[0] == '?' || params[0] == '>' || params[0] == '!');
  if (priv) return {};  // modes: cursor, keypad, alternate screen, synchronized output
  if (final == 'q' || final == 't') return {};  // cursor shape, window operations
  std::vector<int> v;
  {
    std::size_t start = 0;
    for (;;) {
      const std::size_t semi = params.find(';', start);
      const std::string_view part = params.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
      int n = 0;
      for (char ch : part) n = ch >= '0' && ch <= '9' ? n * 10 + (ch - '0') : n;
      v.push_back(n);
      if (semi == std::string_view::npos) break;
      start = semi + 1;
    }
  }
  const int n = v[0] == 0 ? 1 : v[0];
  auto clamp_cursor = [&] {
    row_ = std::clamp(row_, 1, rows_);
    col_ = std::clamp(col_, 1, cols_);
    wrap_ = false;
  };
  switch (final) {
    case 'H': case 'f':
      row_ = v[0] == 0 ? 1 : v[0];
      col_ = v.size() > 1 && v[1] != 0 ? v[1] : 1;
      clamp_cursor();
      return {};
    case 'A': row_ -= n; clamp_cursor(); return {};
    case 'B': row_ += n; clamp_cursor(); return {};
    case 'C': col_ += n; clamp_cursor(); return {};
    case 'D': col_ -= n; clamp_cursor(); return {};
    case 'G': case '`': col_ = n; clamp_cursor(); return {};
    case 'd': row_ = n; clamp_cursor(); return {};
    case 'K':
      if (v[0] == 0) erase(row_, col_, row_, cols_);
      else if (v[0] == 1) erase(row_, 1, row_, col_);
      else erase(row_, 1, row_, cols_);
      wrap_ = false;
      return {};
    case 'J':
      if (v[0] == 0) erase(row_, col_, rows_, cols_);
      else if (v[0] == 1) erase(1, 1, row_, col_);
      else erase(1, 1, rows_, cols_);
      return {};
    case 'X':
      erase(row_, col_, row_, std::min(cols_, col_ + n - 1));
      return {};
    case 'b':
      for (int k = 0; k < n; ++k) put(last_);
      return {};
    case '@':
      for (int c = cols_; c >= col_ + n; --c) cell(row_, c) = cell(row_, c - n);
      erase(row_, col_, row_, std::min(cols_, col_ + n - 1));
      return {};
    case 'P':
      for (int c = col_; c <= cols_ - n; ++c) cell(row_, c) = cell(row_, c + n);
      erase(row_, std::max(col_, cols_ - n + 1), row_, cols_);
      return {};
    case 'L':
      if (row_ >= top_ && row_ <= bottom_) scroll_down(row_, bottom_, n);
      col_ = 1;
      return {};
    case 'M':
      if (row_ >= top_ && row_ <= bottom_) scroll_up(row_, bottom_, n);
      col_ = 1;
      return {};
    case 'S': scroll_up(top_, bottom_, n); return {};
    case 'T': scroll_down(top_, bottom_, n); return {};
    case 'r':
      top_ = v[0] == 0 ? 1 : v[0];
      bottom_ = v.size() > 1 && v[1] != 0 ? v[1] : rows_;
      row_ = col_ = 1;
      wrap_ = false;
      return {};
    case 'h': case 'l':
      if (v[0] == 4) insert_ = final == 'h';
      return {};
    case 'm':
      for (std::size_t k = 0; k < v.size(); ++k) {
        const int p = v[k];
        if (p == 0) { fg_ = bg_ = -1; blink_ = reverse_ = false; }
        else if (p == 5) blink_ = true;
        else if (p == 25) blink_ = false;
        else if (p == 7) reverse_ = true;
        else if (p == 27) reverse_ = false;
        else if (p >= 30 && p <= 37) fg_ = ANSI_TO_PC[p - 30];
        else if (p >= 90 && p <= 97) fg_ = 8 + ANSI_TO_PC[p - 90];
        else if (p >= 40 && p <= 47) bg_ = ANSI_TO_PC[p - 40];
        else if (p == 39) fg_ = -1;
        else if (p == 49) bg_ = -1;
        else if ((p == 38 || p == 48) && k + 2 < v.size() && v[k + 1] == 5) {
          const int c = v[k + 2];
          if (c >= 16) return "a 256-colour index beyond the sixteen";
          (p == 38 ? fg_ : bg_) = c < 8 ? ANSI_TO_PC[c] : 8 + ANSI_TO_PC[c - 8];
          k += 2;
        } else {
          return "SGR " + std::to_string(p);
        }
      }
      return {};
    default:
      return "CSI " + std::string(params) + final;
  }
}

}  // namespace guess::bench
