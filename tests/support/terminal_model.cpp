/*
 * Plays a terminal: it turns a program's output bytes into a grid of glyphs and compares that with
 * the text screen they should show. feed splits the bytes into controls, UTF-8 characters and
 * escapes; escape passes CSI sequences to csi, which moves the cursor, erases, scrolls or hands
 * colours to sgr. Problems travel up as text, and an empty string means success. Rows and columns
 * count from 1. The xterm reading accepts far more than the strict one, which refuses most steps
 * taken while at_row_end_ is set.
 */
#include "support/terminal_model.h"

#include <algorithm>
#include <cstdio>

#include "console/cp437.h"

namespace guess::test {

namespace {

// ANSI has red in bit 0 and blue in bit 2, the PC the other way round: ANSI 1 (red) is PC 4, ANSI
// 3 (yellow) is PC 6.
constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
// In PC order. Colour 6 is brown, with green at 85 instead of 170. pc_from_rgb wants an exact
// match with one of these.
constexpr int PC_RGB[16][3] = {{0, 0, 0},      {0, 0, 170},     {0, 170, 0},     {0, 170, 170},
                               {170, 0, 0},    {170, 0, 170},   {170, 85, 0},    {170, 170, 170},
                               {85, 85, 85},   {85, 85, 255},   {85, 255, 85},   {85, 255, 255},
                               {255, 85, 85},  {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

int pc_from_rgb(int r, int g, int b) {
  for (int i = 0; i < 16; ++i)
    if (PC_RGB[i][0] == r && PC_RGB[i][1] == g && PC_RGB[i][2] == b) return i;
  return -1;
}

// An empty field counts as 0: "" gives {0} and "5;;7" gives {5, 0, 7}. The result is never empty,
// so callers read v[0] without a test.
std::vector<int> numbers(std::string_view s) {
  std::vector<int> v;
  std::size_t start = 0;
  for (;;) {
    const std::size_t semi = s.find(';', start);
    const std::string_view part = s.substr(start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    int n = 0;
    // Characters that are no digits are skipped, and no digit is added once n has reached 100000,
    // so n stays below 1,000,000 and cannot overflow.
    for (char ch : part) n = ch >= '0' && ch <= '9' && n < 100000 ? n * 10 + (ch - '0') : n;
    v.push_back(n);
    if (semi == std::string_view::npos) break;
    start = semi + 1;
  }
  return v;
}

int count_or_one(const std::vector<int>& v) { return v.empty() || v[0] == 0 ? 1 : v[0]; }

std::string where(int r, int c) { return " at row " + std::to_string(r) + " col " + std::to_string(c); }

}  // namespace

TerminalModel::TerminalModel(TerminalSize size, TextColors colors, bool bce, Reading reading)
    : size_(size), colors_(colors), bce_(bce), xterm_(reading == Reading::xterm),
      grid_(static_cast<std::size_t>(size.rows), std::vector<Glyph>(static_cast<std::size_t>(size.cols))), bottom_(size.rows) {}

// Stops at the first problem, with the bytes before it already applied. A sequence must lie whole
// within one call, as no part of it is carried over; the cursor, colours and a wrap that is due do
// carry over.
std::string TerminalModel::feed(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1b) {
      // On success escape has moved i past the whole sequence.
      if (std::string e = escape(bytes, &i); !e.empty()) return e;
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      ++i;
      // The bell moves nothing, so it may come even after the last column.
      if (b == '\a') continue;
      if (at_row_end_ && !xterm_) return "control byte " + std::to_string(b) + " right after the last column" + where(row_, col_);
      if (b == '\r') {
        col_ = 1;
        at_row_end_ = false;
      } else if (b == '\n') {
        line_feed();
      } else if (b == '\b') {
        col_ = std::max(1, col_ - 1);
        at_row_end_ = false;
      } else {
        return "control byte " + std::to_string(b) + " sent";
      }
      continue;
    }
    char32_t u = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      u = b & 7;
      len = 4;
    } else if (b >= 0xE0) {
      u = b & 15;
      len = 3;
    } else if (b >= 0xC0) {
      u = b & 31;
      len = 2;
    }
    if (i + len > bytes.size()) return "a UTF-8 character cut short";
    // Each further byte adds six bits: 0xC3 0xA4 starts with 3, and (3 << 6) | 0x24 is U+00E4.
    for (std::size_t k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
    i += len;
    if (std::string e = text(u); !e.empty()) return e;
  }
  return {};
}

std::string TerminalModel::escape(std::string_view bytes, std::size_t* at) {
  const std::size_t i = *at;
  if (i + 1 >= bytes.size()) return "an escape cut short";
  const char next = bytes[i + 1];
  if (next == '[') {
    std::size_t j = i + 2;
    while (j < bytes.size() && (static_cast<unsigned char>(bytes[j]) < 0x40 || static_cast<unsigned char>(bytes[j]) > 0x7E)) ++j;
    if (j >= bytes.size()) return "a CSI without its final byte";
    *at = j + 1;
    return csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
  }
  if (next == ']') {
    // OSC: only the cursor's colour, one of the PC's sixteen.
    std::size_t j = i + 2;
    while (j < bytes.size() && bytes[j] != '\x07' && bytes[j] != '\x1b') ++j;
    if (j >= bytes.size()) return "an OSC without its end";
    const std::string_view body = bytes.substr(i + 2, j - i - 2);
    *at = bytes[j] == '\x07' ? j + 1 : j + 2;
    if (bytes[j] == '\x1b' && (j + 1 >= bytes.size() || bytes[j + 1] != '\\')) return "an OSC cut short";
    unsigned r = 0, g = 0, b = 0;
    char tail = 0;
    // 12;rgb:aa/55/00 has the 15 characters and gives colour 6. The %c must find nothing, so a
    // result of 3 shows that no text follows the blue part.
    if (body.size() != 15 || std::sscanf(std::string(body).c_str(), "12;rgb:%2x/%2x/%2x%c", &r, &g, &b, &tail) != 3)
      return "unexpected OSC " + std::string(body);
    cursor_colour_ = pc_from_rgb(static_cast<int>(r), static_cast<int>(g), static_cast<int>(b));
    if (cursor_colour_ < 0) return "a cursor colour that is none of the PC's";
    return {};
  }
  if (!xterm_) return "an escape that is no CSI";
  if (next == '(' || next == ')') {
    if (i + 2 >= bytes.size() || bytes[i + 2] != 'B') return "a character set other than ASCII";
    *at = i + 3;
    return {};
  }
  *at = i + 2;
  if (next == '=' || next == '>') return {};  // keypad modes
  if (next == 'M') {  // reverse index
    at_row_end_ = false;
    // On the region's top row the text moves down instead of the cursor.
    if (row_ == top_) scroll_down(top_, bottom_, 1);
    else if (row_ > 1) --row_;
    return {};
  }
  return std::string("unexpected ESC ") + next;
}

std::string TerminalModel::text(char32_t u) {
  // Writing in the last column only sets the flag; the wrap happens when another character comes.
  // A full bottom row therefore does not scroll by itself.
  if (at_row_end_) {
    if (!xterm_) return "text that relies on the wrap at the row end" + where(row_, col_);
    col_ = 1;
    line_feed();
  }
  const int byte = unicode_to_cp437(u);
  if (byte < 0) return "a character outside code page 437";
  // Insert mode shifts the rest of the row right by one, starting at the right end so that no cell
  // is overwritten before it is copied.
  if (insert_)
    for (int c = size_.cols; c > col_; --c) cell(row_, c) = cell(row_, c - 1);
  const auto ch = static_cast<std::uint8_t>(byte);
  // Without colours the reversed look is kept as a flag of its own; otherwise it is stored as
  // swapped colours, so differs can compare fg and bg directly.
  if (colors_ == TextColors::none && !xterm_) {
    cell(row_, col_) = Glyph{ch, DEFAULT, DEFAULT, blink_, reverse_};
  } else {
    cell(row_, col_) = reverse_ ? Glyph{ch, bg_, fg_, blink_} : Glyph{ch, fg_, bg_, blink_};
  }
  // Kept for the repeat sequence in xterm_csi, which prints it again.
  last_ = u;
  if (col_ == size_.cols) {
    at_row_end_ = true;
  } else {
    ++col_;
  }
  return {};
}

void TerminalModel::line_feed() {
  at_row_end_ = false;
  // Only the region's bottom row scrolls. Below the region the cursor moves down and stops at the
  // last row of the screen.
  if (row_ == bottom_) {
    scroll_up(top_, bottom_, 1);
  } else if (row_ < size_.rows) {
    ++row_;
  }
}

// The range runs in reading order with both ends included: from (2, 5) to (4, 3) on 80 columns it
// covers columns 5 to 80, then 1 to 80, then 1 to 3.
void TerminalModel::erase(int r1, int c1, int r2, int c2) {
  const bool plain = !bce_ || (colors_ == TextColors::none && !xterm_);
  // With bce_ the blanks take the current background, and their foreground is marked UNKNOWN
  // instead of taking fg_.
  const Glyph blank = plain ? Glyph{} : Glyph{' ', UNKNOWN, bg_, false};
  for (int r = r1; r <= r2; ++r)
    for (int c = (r == r1 ? c1 : 1); c <= (r == r2 ? c2 : size_.cols); ++c) cell(r, c) = blank;
}

void TerminalModel::scroll_up(int top, int bottom, int n) {
  // Without this bound a large count would send rotate past the region: 30 lines in a region of 25
  // become 25, which clears it.
  n = std::min(n, bottom - top + 1);
  const auto first = grid_.begin() + (top - 1), last = grid_.begin() + bottom;
  // Rows 1 to 5 scrolled by 2 are rotated to 3, 4, 5, 1, 2, and erase then blanks the last two.
  std::rotate(first, first + n, last);
  erase(bottom - n + 1, 1, bottom, size_.cols);
}

void TerminalModel::scroll_down(int top, int bottom, int n) {
  n = std::min(n, bottom - top + 1);
  const auto first = grid_.begin() + (top - 1), last = grid_.begin() + bottom;
  // The mirror of scroll_up: the last n rows come round to the top and are blanked there.
  std::rotate(first, last - n, last);
  erase(top, 1, top + n - 1, size_.cols);
}

std::string TerminalModel::csi(std::string_view params, char final) {
  if (std::count(params.begin(), params.end(), ';') + 1 > 10) return "more than 10 parameters in one sequence";
  if (params.starts_with('?') && (final == 'h' || final == 'l')) return private_mode(params.substr(1), final);
  if (final == 'q') {
    // The space belongs to the cursor-shape sequence itself, between its number and the q.
    if (params == "2 ") shape_ = CursorShape::block;
    else if (params == "4 ") shape_ = CursorShape::underline;
    else if (!xterm_) return "unexpected cursor shape " + std::string(params);
    return {};
  }
  // Window operations and the other private sequences change no cell.
  if (xterm_ && (final == 't' || (!params.empty() && (params[0] < '0' || params[0] > ';')))) return {};
  // Digits, colon and semicolon are the characters from 0 to ;, so a first character outside them
  // marks a private sequence or one of another kind.
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return "unexpected CSI " + std::string(params) + final;
  const std::vector<int> v = numbers(params);
  if (final == 'm') return sgr(v);
  if (final == 'H' || (xterm_ && final == 'f')) {
    // Zero means 1, and places off the screen are pulled back to its edge: 0;99 on 80 columns is
    // row 1, column 80.
    row_ = std::clamp(v[0] == 0 ? 1 : v[0], 1, size_.rows);
    col_ = std::clamp(v.size() > 1 && v[1] != 0 ? v[1] : 1, 1, size_.cols);
    at_row_end_ = false;
    return {};
  }
  if (final == 'r') {
    top_ = v[0] == 0 ? 1 : v[0];
    bottom_ = v.size() > 1 && v[1] != 0 ? v[1] : size_.rows;
    if (top_ >= bottom_ || bottom_ > size_.rows) return "a scroll region outside the screen";
    // Setting a region also sends the cursor home, so a program has to place it again afterwards.
    row_ = col_ = 1;
    at_row_end_ = false;
    return {};
  }
  // Everything else works from the cursor's place, which terminals keep
  // differently after the last column has been written; xterm's moves and
  // line erases drop the wrap that is due there.
  if (at_row_end_ && !xterm_) return std::string("CSI ") + final + " right after the last column" + where(row_, col_);
  const int n = count_or_one(v);
  switch (final) {
    case 'A': row_ = std::max(1, row_ - n); break;
    case 'B': row_ = std::min(size_.rows, row_ + n); break;
    case 'C': col_ = std::min(size_.cols, col_ + n); break;
    case 'D': col_ = std::max(1, col_ - n); break;
    case 'G': col_ = std::clamp(n, 1, size_.cols); break;
    case 'd': row_ = std::clamp(n, 1, size_.rows); break;
    case 'K':
      if (v[0] == 0) erase(row_, col_, row_, size_.cols);
      else if (xterm_ && v[0] == 1) erase(row_, 1, row_, col_);
      else if (xterm_ && v[0] == 2) erase(row_, 1, row_, size_.cols);
      else return "unexpected erase in line " + std::string(params);
      break;
    case 'J':
      if (v[0] == 0) erase(row_, col_, size_.rows, size_.cols);
      else if (v[0] == 1) erase(1, 1, row_, col_);
      else if (v[0] == 2) erase(1, 1, size_.rows, size_.cols);
      else if (v[0] != 3 || !xterm_) return "unexpected erase in display " + std::string(params);  // 3: the saved lines
      // Returning here skips the reset below, so in the xterm reading a due wrap outlasts an erase
      // of the display, though not one of the line.
      return {};
    default:
      if (xterm_) return xterm_csi(v, final);
      return "unexpected CSI " + std::string(params) + final;
  }
  at_row_end_ = false;
  return {};
}

std::string TerminalModel::private_mode(std::string_view params, char final) {
  const bool set = final == 'h';
  // The strict reading compares the whole parameter text, so it takes these two modes one at a
  // time and never joined by a semicolon.
  if (!xterm_ && params != "2026" && params != "25") return "unexpected CSI ?" + std::string(params) + final;
  for (int mode : numbers(params)) {
    if (mode == 25) {
      visible_ = set;
    } else if (mode == 2026) {
      // The count may only be 0 or 1: a second beginning makes it 2, an end without a beginning
      // -1.
      sync_ += set ? 1 : -1;
      if (sync_ < 0 || sync_ > 1) return "synchronized output ended without its beginning, or nested";
    }
  }
  return {};
}

// What ncurses also sends an xterm.
std::string TerminalModel::xterm_csi(const std::vector<int>& v, char final) {
  const int n = count_or_one(v);
  const int cols = size_.cols;
  switch (final) {
    case '`': col_ = std::clamp(n, 1, cols); at_row_end_ = false; return {};
    case 'X': erase(row_, col_, row_, std::min(cols, col_ + n - 1)); return {};
    case 'b':
      // A screenful is the most that is repeated, however large the count.
      for (int k = 0; k < std::min(n, size_.rows * cols); ++k)
        if (std::string e = text(last_); !e.empty()) return e;
      return {};
    case '@':
      // Runs from the right end because the cells move right. For n = 2 at column 5 of 80, column
      // 80 takes 78 and, last, column 7 takes 5; then 5 and 6 are blanked.
      for (int c = cols; c >= col_ + n; --c) cell(row_, c) = cell(row_, c - n);
      erase(row_, col_, row_, std::min(cols, col_ + n - 1));
      return {};
    case 'P':
      for (int c = col_; c <= cols - n; ++c) cell(row_, c) = cell(row_, c + n);
      // With a count beyond the row's end nothing is copied, and max keeps the blanks from
      // starting left of the cursor: n = 20 at column 70 of 80 blanks 70 to 80.
      erase(row_, std::max(col_, cols - n + 1), row_, cols);
      return {};
    case 'L': case 'M':
      // The cursor's row serves as the top of a smaller region. Outside the scroll region no line
      // moves, but the cursor still goes to column 1.
      if (row_ >= top_ && row_ <= bottom_) (final == 'L' ? scroll_down(row_, bottom_, n) : scroll_up(row_, bottom_, n));
      col_ = 1;
      at_row_end_ = false;
      return {};
    case 'S': scroll_up(top_, bottom_, n); return {};
    case 'T': scroll_down(top_, bottom_, n); return {};
    case 'h': case 'l':
      if (v[0] == 4) insert_ = final == 'h';
      return {};
    default:
      return std::string("unexpected CSI ") + final;
  }
}

std::string TerminalModel::sgr(const std::vector<int>& v) {
  const bool ansi = xterm_ || colors_ == TextColors::ansi16;
  const bool rgb = xterm_ || colors_ == TextColors::truecolor;
  const bool mono = !xterm_ && colors_ == TextColors::none;
  for (std::size_t k = 0; k < v.size(); ++k) {
    const int p = v[k];
    if (mono) {
      // A VT100's SGR: nothing turns one look off but the reset.
      if (p != 0 && p != 5 && p != 7) return "unexpected SGR " + std::to_string(p) + " without colours";
      if (p == 0) blink_ = reverse_ = false;
      if (p == 5) blink_ = true;
      if (p == 7) reverse_ = true;
      continue;
    }
    if (p == 0) {
      fg_ = bg_ = DEFAULT;
      blink_ = reverse_ = false;
    } else if (p == 5 || p == 25) {
      blink_ = p == 5;
    } else if (ansi && p >= 30 && p <= 37) {
      fg_ = ANSI_TO_PC[p - 30];
    } else if (ansi && p >= 90 && p <= 97) {
      fg_ = 8 + ANSI_TO_PC[p - 90];
    } else if (ansi && p >= 40 && p <= 47) {
      bg_ = ANSI_TO_PC[p - 40];
    } else if (rgb && (p == 38 || p == 48) && k + 4 < v.size() && v[k + 1] == 2) {
      // 38;2;170;85;0 gives colour 6. Skipping 4 here, with the loop's own step, goes on after the
      // blue value.
      const int pc = pc_from_rgb(v[k + 2], v[k + 3], v[k + 4]);
      // An attribute byte has three bits for the background, so only colours 0 to 7 can be one.
      if (pc < 0 || (p == 48 && pc > 7)) return "not a PC colour";
      (p == 38 ? fg_ : bg_) = pc;
      k += 4;
    } else if (xterm_ && (p == 7 || p == 27)) {
      reverse_ = p == 7;
    } else if (xterm_ && (p == 39 || p == 49)) {
      (p == 39 ? fg_ : bg_) = DEFAULT;
    } else if (xterm_ && (p == 38 || p == 48) && k + 2 < v.size() && v[k + 1] == 5) {
      // These indices follow the ANSI order: 9 is 8 + ANSI_TO_PC[1] = 12, light red.
      const int c = v[k + 2];
      if (c >= 16) return "a 256-colour index beyond the sixteen";
      (p == 38 ? fg_ : bg_) = c < 8 ? ANSI_TO_PC[c] : 8 + ANSI_TO_PC[c - 8];
      k += 2;
    } else {
      return "unexpected SGR " + std::to_string(p);
    }
  }
  return {};
}

// Returns the first difference found, cells before the state a finished update must leave behind.
// Rows and columns of the model beyond the text screen are not looked at.
std::string TerminalModel::differs(const TextScreen& screen, CursorShape cursor, Leniency leniency) const {
  const int rows = std::min(size_.rows, TEXT_ROWS);
  const bool shown = cursor != CursorShape::hidden;
  // On a terminal with fewer rows the cursor is expected on its last one: row 25 becomes 24 on 24
  // rows.
  const int cur_row = std::min(screen.state().cursor_row, rows), cur_col = std::min(screen.state().cursor_col, TEXT_COLUMNS);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      const Cell want = screen.cell(r, c);
      const Glyph& got = at(r, c);
      // 0x1E is foreground 14 on background 1; bit 7, the blink, is tested below.
      const int fg = want.attr & 0x0F, bg = (want.attr >> 4) & 0x07;
      const bool blank = want.ch == ' ' || want.ch == 0;
      // A blank shows no foreground, so its colour counts only where a visible cursor stands on
      // it.
      const bool under_cursor = shown && r == cur_row && c == cur_col && !leniency.any_foreground_under_cursor;
      bool same = got.blink == ((want.attr & 0x80) != 0) && (blank ? got.ch == ' ' : got.ch == want.ch);
      if (colors_ == TextColors::none && !xterm_) {
        // Without colours, a background other than black has to appear as reverse.
        same = same && got.reverse == (bg != 0);
      } else {
        same = same && got.bg == bg;
        if (!blank || under_cursor) same = same && got.fg == fg;
      }
      if (!same)
        return "cell" + where(r, c) + ": want " + std::to_string(want.ch) + " in " + std::to_string(want.attr) + ", shows " +
               std::to_string(got.ch) + " fg " + std::to_string(got.fg) + " bg " + std::to_string(got.bg) +
               (got.blink ? " blinking" : "") + (got.reverse ? " reversed" : "");
    }
  if (sync_ != 0) return "synchronized output left open";
  if (!full_region()) return "a scroll region left set";
  if (visible_ != shown) return shown ? "cursor hidden" : "cursor shown";
  if (shown && shape_ != cursor && !leniency.any_shape) return "wrong cursor shape";
  // The place is compared for a hidden cursor too, and a wrap still due counts as a difference.
  if (at_row_end_ || row_ != cur_row || col_ != cur_col)
    return "cursor" + where(row_, col_) + (at_row_end_ ? " (past the row end)" : "") + ", want" + where(cur_row, cur_col);
  return {};
}

}  // namespace guess::test
