#include "terminal_codec/text_renderer.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

using codes::HIDE_CURSOR;
using codes::MAX_PARAMETERS;
using codes::PC_RGB;
using codes::SHOW_CURSOR;
using codes::SYNC_BEGIN;
using codes::SYNC_END;

// The window that scrolls; row 25 stays.
constexpr int WINDOW_ROWS = WINDOW_LAST_ROW;
// Cells worth writing again instead of jumping over them.
constexpr int MAX_REWRITE = 6;
// Blanks after an edited line's cursor written in their own colours at once.
constexpr int AHEAD_OF_CURSOR = 8;

std::string_view shape_sequence(CursorShape s) {
  return s == CursorShape::block ? codes::BLOCK_CURSOR : codes::UNDERLINE_CURSOR;
}

constexpr int foreground(int attr) { return attr & 0x0F; }
constexpr int background(int attr) { return (attr >> 4) & 0x07; }
constexpr bool blinks(int attr) { return (attr & 0x80) != 0; }
constexpr bool is_blank(std::uint8_t ch) { return ch == ' ' || ch == 0; }  // 0 shows as a blank
// What shows of a blank: its background, and its blink (some terminals show
// blink in the background); its foreground does not.
constexpr int blank_look(int attr) { return attr & 0xF0; }

void append_int(std::string& out, int v) { out += std::to_string(v); }

// CSI n <final>, the 1 left out where it is the default.
void append_csi_count(std::string& out, int n, char final) {
  out += codes::CSI;
  if (n != 1) append_int(out, n);
  out += final;
}

// One SGR change: the parameters of one colour or of the blink.
using SgrItem = std::vector<int>;

SgrItem fg_item(int pc, TextColors colors) {
  if (colors == TextColors::truecolor) return {38, 2, PC_RGB[pc].r, PC_RGB[pc].g, PC_RGB[pc].b};
  return {codes::ansi_foreground(pc)};
}
SgrItem bg_item(int pc, TextColors colors) {
  if (colors == TextColors::truecolor) return {48, 2, PC_RGB[pc].r, PC_RGB[pc].g, PC_RGB[pc].b};
  return {codes::ansi_background(pc)};
}

// Packs the items into as few sequences as the parameter limit allows.
void append_sgr_items(std::string& out, const std::vector<SgrItem>& items) {
  int in_sequence = 0;
  for (const SgrItem& item : items) {
    const int n = static_cast<int>(item.size());
    if (in_sequence > 0 && in_sequence + n > MAX_PARAMETERS) {
      out += 'm';
      in_sequence = 0;
    }
    out += in_sequence == 0 ? codes::CSI : ";";
    for (std::size_t k = 0; k < item.size(); ++k) {
      if (k > 0) out += ';';
      append_int(out, item[k]);
    }
    in_sequence += n;
  }
  if (in_sequence > 0) out += 'm';
}

// What a terminal without colours shows of an attribute: blink, and reverse
// video for a background other than black (the key line's bars).
int mono_look(int attr, MonoLooks mono) {
  return (mono.blink && blinks(attr) ? 1 : 0) | (mono.reverse && background(attr) != 0 ? 2 : 0);
}

// From a known attribute only what differs; from an unknown one, everything.
void append_sgr_change(std::string& out, int from, std::uint8_t to, TextColors colors, MonoLooks mono) {
  if (colors == TextColors::none) {
    // Reset first: a VT100 knows no parameter that turns one look off.
    const int look = mono_look(to, mono);
    if (from >= 0 && mono_look(from, mono) == look) return;
    SgrItem item{0};
    if (look & 1) item.push_back(5);
    if (look & 2) item.push_back(7);
    append_sgr_items(out, {item});
    return;
  }
  std::vector<SgrItem> items;
  if (from < 0) {
    items.push_back(blinks(to) ? SgrItem{0, 5} : SgrItem{0});
    items.push_back(fg_item(foreground(to), colors));
    items.push_back(bg_item(background(to), colors));
  } else {
    if (blinks(from) != blinks(to)) items.push_back({blinks(to) ? 5 : 25});
    if (foreground(from) != foreground(to)) items.push_back(fg_item(foreground(to), colors));
    if (background(from) != background(to)) items.push_back(bg_item(background(to), colors));
  }
  append_sgr_items(out, items);
}

std::string absolute_move(int row, int col) {
  std::string s(codes::CSI);
  if (row != 1 || col != 1) append_int(s, row);
  if (col != 1) {
    s += ';';
    append_int(s, col);
  }
  s += 'H';
  return s;
}

std::string vertical_move(int from, int to) {
  if (to == from) return {};
  std::string best(codes::CSI);
  append_int(best, to);
  best += 'd';
  std::string rel;
  if (to > from) {
    append_csi_count(rel, to - from, 'B');
    if (to - from < static_cast<int>(rel.size())) rel.assign(static_cast<std::size_t>(to - from), '\n');
  } else {
    append_csi_count(rel, from - to, 'A');
  }
  return rel.size() <= best.size() ? rel : best;
}

// Moves within a row without writing: CR, backspaces, relative, absolute column.
std::string horizontal_move(int from, int to) {
  if (to == from) return {};
  std::string best(codes::CSI);
  append_int(best, to);
  best += 'G';
  auto consider = [&](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (to == 1) consider("\r");
  if (to < from) {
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

std::string plain_move(int from_row, int from_col, int row, int col) {
  std::string best = absolute_move(row, col);
  if (from_row > 0) {
    if (from_row == row && from_col == col) return {};
    std::string rel = vertical_move(from_row, row) + horizontal_move(from_col, col);
    if (rel.size() < best.size()) best = std::move(rel);
  }
  return best;
}

using Kind = TextRenderer::Shown::Kind;
using Shown = TextRenderer::Shown;
using Grid = TextRenderer::Grid;

// One way of bringing the terminal to the screen, tried on a copy of what the
// renderer knows; the cheapest way wins.
class Draw {
 public:
  Draw(const TextScreen& screen, int rows, int term_rows, TextColors colors, MonoLooks mono, bool bce,
       const Grid& shown, int sgr, int at_row, int at_col, int cursor_row, int cursor_col, bool cursor_visible)
      : t_(&screen), rows_(rows), term_rows_(term_rows), colors_(colors), mono_(mono), bce_(bce), m_(shown), sgr_(sgr),
        row_(at_row), col_(at_col), cur_row_(cursor_visible ? cursor_row : 0), cur_col_(cursor_visible ? cursor_col : 0),
        park_row_(cursor_row), park_col_(cursor_col) {}

  const std::string& out() const { return out_; }
  const Grid& model() const { return m_; }
  int sgr() const { return sgr_; }
  int row() const { return row_; }
  int col() const { return col_; }

  // The cell's glyph in this attribute looks the same as the screen's cell.
  bool looks_right(int r, int c, const Shown& s) const {
    const Cell want = t_->cell(r, c);
    if (s.kind == Kind::unknown) return false;
    // Under a visible cursor the foreground may show (the cursor's colour).
    if (is_blank(want.ch) && !under_cursor(r, c)) {
      if (s.kind == Kind::erased) return blank_look(want.attr) == background(s.attr) << 4;  // erased: no blink
      return is_blank(s.ch) && blank_look(s.attr) == blank_look(want.attr);
    }
    return s.kind == Kind::exact && (s.ch == want.ch || (is_blank(s.ch) && is_blank(want.ch))) && s.attr == want.attr;
  }
  bool needs(int r, int c) const { return !looks_right(r, c, m_[r - 1][c - 1]); }

  void move_to(int r, int c) {
    std::string best = plain_move(row_, col_, r, c);
    int rewrite_from = 0;
    // Writing the cells in between again, when that is shorter.
    auto try_rewrite = [&](std::string prefix, int from) {
      if (c - from < 1 || c - from > MAX_REWRITE) return;
      std::string s = std::move(prefix);
      for (int x = from; x < c; ++x) {
        if (!drawable_with_current(r, x)) return;
        append_cp437_glyph(s, t_->cell(r, x).ch);
      }
      if (s.size() < best.size()) {
        best = std::move(s);
        rewrite_from = from;
      }
    };
    if (row_ > 0) {
      const std::string down = vertical_move(row_, r);
      if (c > col_) try_rewrite(down, col_);
      if (col_ != 1) try_rewrite(down + "\r", 1);
    }
    out_ += best;
    if (rewrite_from > 0)
      for (int x = rewrite_from; x < c; ++x) m_[r - 1][x - 1] = Shown{t_->cell(r, x).ch, static_cast<std::uint8_t>(sgr_), Kind::exact};
    row_ = r;
    col_ = c;
  }

  void set_sgr(std::uint8_t attr) {
    if (sgr_ == attr) return;
    append_sgr_change(out_, sgr_, attr, colors_, mono_);
    sgr_ = attr;
  }

  // A blank needs only its look (background and blink); where the colours
  // must change anyway, those of the next text on the row are taken, to save
  // a change there.
  void set_look(int look, int r, int c) {
    if (sgr_ >= 0 && blank_look(sgr_) == look) return;
    for (int x = c; x <= TEXT_COLUMNS; ++x) {
      const Cell next = t_->cell(r, x);
      if (!is_blank(next.ch) || under_cursor(r, x)) {
        if (blank_look(next.attr) == look && needs(r, x)) {
          set_sgr(next.attr);
          return;
        }
        break;
      }
    }
    set_sgr(static_cast<std::uint8_t>((sgr_ >= 0 ? (sgr_ & 0x0F) : 0x07) | look));
  }
  // Erases fill in the background of a sequence without blink; without
  // colours always in the plain look.
  void set_background(int bg, int r, int c) { set_look((colors_ == TextColors::none ? 0 : bg) << 4, r, c); }

  void put(int r, int c) {
    move_to(r, c);
    const Cell want = t_->cell(r, c);
    if (is_blank(want.ch) && !under_cursor(r, c)) {
      set_look(blank_look(want.attr), r, c + 1);
    } else {
      set_sgr(want.attr);
    }
    append_cp437_glyph(out_, want.ch);
    m_[r - 1][c - 1] = Shown{want.ch, static_cast<std::uint8_t>(sgr_), Kind::exact};
    if (c == TEXT_COLUMNS) {
      row_ = col_ = 0;  // a full row leaves terminals in different states: move absolutely next
      return;
    }
    col_ = c + 1;
    if (is_blank(want.ch) && under_cursor(r, c)) {
      // The line being edited goes on to the right: its blanks in their own
      // colours now, so that each typed character is then sent alone.
      for (int x = c + 1; x <= std::min(TEXT_COLUMNS - 1, c + AHEAD_OF_CURSOR); ++x) {
        const Cell next = t_->cell(r, x);
        const Shown& s = m_[r - 1][x - 1];
        if (!is_blank(next.ch) || next.attr != want.attr) break;
        if (s.kind == Kind::exact && is_blank(s.ch) && s.attr == want.attr) break;
        append_cp437_glyph(out_, next.ch);
        m_[r - 1][x - 1] = Shown{next.ch, static_cast<std::uint8_t>(sgr_), Kind::exact};
        col_ = x + 1;
      }
    }
  }

  void write_needed(int r, int from, int to) {
    for (int c = from; c <= to; ++c)
      if (needs(r, c)) put(r, c);
  }

  void draw_row(int r) {
    int first = 0;
    for (int c = 1; c <= TEXT_COLUMNS && first == 0; ++c)
      if (needs(r, c)) first = c;
    if (first == 0) return;
    if (bce_) {
      // The blanks that end the row, all in one background: one erase.
      const int look = blank_look(t_->cell(r, TEXT_COLUMNS).attr), bg = background(look);
      int run = TEXT_COLUMNS + 1;
      while (run > 1 && !blinks(look) && is_blank(t_->cell(r, run - 1).ch) &&
             blank_look(t_->cell(r, run - 1).attr) == look)
        --run;
      int erase_at = 0;
      for (int c = std::max(run, first); c <= TEXT_COLUMNS && erase_at == 0; ++c)
        if (needs(r, c)) erase_at = c;
      if (erase_at > 0) {
        // Both ways tried on this row alone, the shorter kept.
        const RowState before = save(r);
        write_needed(r, first, TEXT_COLUMNS);
        const RowState plain = save(r);
        restore(r, before);
        write_needed(r, first, erase_at - 1);
        move_to(r, erase_at);
        set_background(bg, r, erase_at);
        out_ += codes::ERASE_LINE_END;
        fill(r, erase_at, r, TEXT_COLUMNS);
        write_needed(r, erase_at, TEXT_COLUMNS);
        if (plain.out.size() <= out_.size()) restore(r, plain);
        return;
      }
    }
    write_needed(r, first, TEXT_COLUMNS);
  }

  void draw_rows() {
    for (int r = 1; r <= rows_; ++r) draw_row(r);
  }

  // The screen cleared by the terminal, in its own colours or in the background set.
  void clear_all(int bg) {
    if (bce_) {
      set_background(bg, 1, 1);
    } else {
      out_ += codes::RESET_ATTRIBUTES;
      sgr_ = -1;
    }
    out_ += codes::CURSOR_HOME;
    out_ += codes::ERASE_SCREEN;
    row_ = col_ = 1;
    fill(1, 1, rows_, TEXT_COLUMNS);
  }

  // Erase from the cursor to the end of the screen (below) or from the start
  // of the screen to the cursor (above), in the background set.
  void erase_below(int r, int bg) {
    move_to(r, 1);
    set_background(bg, r, 1);
    out_ += codes::ERASE_BELOW;
    fill(r, 1, rows_, TEXT_COLUMNS);
  }
  void erase_above(int r, int bg) {
    move_to(r, TEXT_COLUMNS);
    set_background(bg, r, 1);
    out_ += codes::ERASE_ABOVE;
    fill(1, 1, r, TEXT_COLUMNS);
  }

  // The window's rows move up by n as the screen's did: line feeds at the
  // bottom of a scroll region that leaves row 25 alone.
  void scroll_window(int n) {
    if (bce_) set_background(majority_background(WINDOW_ROWS, WINDOW_ROWS), WINDOW_ROWS, 1);
    const bool region = term_rows_ > WINDOW_ROWS;
    if (region) {
      out_ += codes::scroll_region(1, WINDOW_ROWS);
      row_ = col_ = 0;
      move_to(WINDOW_ROWS, 1);
    } else {
      move_to(WINDOW_ROWS, col_ > 0 ? col_ : 1);
    }
    out_.append(static_cast<std::size_t>(n), '\n');
    std::move(m_.begin() + n, m_.begin() + WINDOW_ROWS, m_.begin());
    fill(WINDOW_ROWS - n + 1, 1, WINDOW_ROWS, TEXT_COLUMNS);
    if (region) {
      out_ += codes::RESET_SCROLL_REGION;
      row_ = col_ = 0;  // the cursor goes home on most terminals, not all
    }
  }

  // The cursor where the screen has it, visible or not.
  void place_cursor(CursorShape cursor, bool full, bool was_visible, CursorShape was_shape, bool shapes) {
    if (cursor != CursorShape::hidden) {
      move_to(park_row_, park_col_);
      if (shapes && (full || !was_visible || cursor != was_shape)) out_ += shape_sequence(cursor);
      if (full || !was_visible) out_ += SHOW_CURSOR;
      // A line is being typed in the current colour: set here, where the
      // update is larger anyway, the next echo is the character alone.
      set_sgr(t_->state().attribute());
    } else {
      // Hidden, the cursor still follows the screen's: where the terminal's
      // cursor rests then never depends on how the screen was drawn.
      move_to(park_row_, park_col_);
      if (was_visible || full) out_ += HIDE_CURSOR;
    }
  }

  int majority_background(int from_row, int to_row) const {
    std::array<int, 8> count{};
    for (int r = from_row; r <= to_row; ++r)
      for (int c = 1; c <= TEXT_COLUMNS; ++c) ++count[static_cast<std::size_t>(background(t_->cell(r, c).attr))];
    return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
  }

  // Rows where more blanks must be sent than there is text that an erase
  // would make to be sent again.
  bool worth_erasing(int from_row, int to_row) const {
    int blanks_due = 0, text = 0;
    for (int r = from_row; r <= to_row; ++r)
      for (int c = 1; c <= TEXT_COLUMNS; ++c) {
        if (!is_blank(t_->cell(r, c).ch)) ++text;
        else if (needs(r, c)) ++blanks_due;
      }
    return 2 * blanks_due > text;
  }

  // Blanks without blink in one background: what an erase leaves.
  bool row_blank(int r) const {
    const int look = blank_look(t_->cell(r, 1).attr);
    if (blinks(look)) return false;
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      const Cell cell = t_->cell(r, c);
      if (!is_blank(cell.ch) || blank_look(cell.attr) != look) return false;
    }
    return true;
  }

 private:
  bool under_cursor(int r, int c) const { return r == cur_row_ && c == cur_col_; }

  // The screen's cell comes out right when written in the attribute set now.
  bool drawable_with_current(int r, int c) const {
    if (sgr_ < 0) return false;
    const Cell want = t_->cell(r, c);
    if (want.attr == sgr_) return true;
    return is_blank(want.ch) && !under_cursor(r, c) && blank_look(want.attr) == blank_look(sgr_);
  }

  // What a row's drawing changes, to try two ways of drawing it.
  struct RowState {
    std::array<Shown, TEXT_COLUMNS> cells;
    int sgr, row, col;
    std::string out;
  };
  RowState save(int r) const { return RowState{m_[r - 1], sgr_, row_, col_, out_}; }
  void restore(int r, const RowState& s) {
    m_[r - 1] = s.cells;
    sgr_ = s.sgr;
    row_ = s.row;
    col_ = s.col;
    out_ = s.out;
  }

  // What an erase leaves in the cells from (r1, c1) to (r2, c2), row by row.
  void fill(int r1, int c1, int r2, int c2) {
    const Shown blank = bce_ ? Shown{' ', static_cast<std::uint8_t>(sgr_ < 0 ? 0x07 : sgr_), Kind::erased}
                             : Shown{' ', 0x07, Kind::unknown};
    for (int r = r1; r <= r2; ++r)
      for (int c = (r == r1 ? c1 : 1); c <= (r == r2 ? c2 : TEXT_COLUMNS); ++c) m_[r - 1][c - 1] = blank;
  }

  const TextScreen* t_;
  int rows_, term_rows_;
  TextColors colors_;
  MonoLooks mono_;
  bool bce_;
  Grid m_;
  int sgr_;
  int row_, col_;
  int cur_row_, cur_col_;  // the visible cursor's cell; 0 when hidden
  int park_row_, park_col_;  // the screen's cursor
  std::string out_;
};

}  // namespace

std::string sgr_for_attribute(std::uint8_t attr, TextColors colors, MonoLooks mono) {
  std::string s;
  append_sgr_change(s, -1, attr, colors, mono);
  return s;
}

void append_cursor_move(std::string& out, int from_row, int from_col, int row, int col) {
  out += plain_move(from_row, from_col, row, col);
}

void TextRenderer::render(const TextScreen& screen, CursorShape cursor, TerminalSize size, std::string& out) {
  const std::uint64_t scrolls = screen.window_scrolls();
  const std::uint64_t scrolled = scrolls >= scrolls_seen_ ? scrolls - scrolls_seen_ : 0;
  scrolls_seen_ = scrolls;
  if (!fits(size)) {
    if (notice_shown_ && notice_size_ == size) return;
    out += SYNC_BEGIN;
    out += codes::CLEAR_ALL;
    out += HIDE_CURSOR;
    out += size_notice(size);
    out += SYNC_END;
    notice_shown_ = true;
    notice_size_ = size;
    valid_ = false;
    cursor_visible_ = false;
    return;
  }
  notice_shown_ = false;

  const bool full = !valid_;
  const int rows = std::min(TEXT_ROWS, size.rows);
  const bool visible = cursor != CursorShape::hidden;
  const int want_row = std::min(screen.state().cursor_row, rows);
  const int want_col = std::min(screen.state().cursor_col, TEXT_COLUMNS);
  const Draw start(screen, rows, size.rows, colors_, mono_, bce_, shown_, full ? -1 : sgr_, full ? 0 : at_row_,
                   full ? 0 : at_col_, want_row, want_col, visible);

  auto finish = [&](Draw d) {
    d.draw_rows();
    d.place_cursor(cursor, full, !full && cursor_visible_, cursor_shape_, cursor_shapes_);
    return d;
  };
  Draw best = start;
  if (full) {
    best.clear_all(best.majority_background(1, rows));
    best = finish(std::move(best));
  } else {
    best = finish(start);
    std::vector<Draw> bases{start};
    if (scrolled > 0 && scrolled < WINDOW_ROWS) {
      Draw d = start;
      d.scroll_window(static_cast<int>(scrolled));
      bases.push_back(std::move(d));
    }
    auto consider = [&](Draw d) {
      d = finish(std::move(d));
      if (d.out().size() < best.out().size()) best = std::move(d);
    };
    for (const Draw& base : bases) {
      if (&base != &bases.front()) consider(base);
      if (!bce_) continue;
      // Erasing a large part, then writing what is not blank there; tried
      // only where more blanks are due than text would have to be written again.
      if (base.worth_erasing(1, rows)) {
        Draw all = base;
        all.clear_all(base.majority_background(1, rows));
        consider(std::move(all));
      }
      // From where a run of blank rows begins to the end of the screen, and
      // from its start to where such a run ends.
      for (int r = 1; r <= rows; ++r) {
        if (!base.row_blank(r)) continue;
        const int bg = background(screen.cell(r, 1).attr);
        if ((r == 1 || !base.row_blank(r - 1)) && base.worth_erasing(r, rows)) {
          Draw below = base;
          below.erase_below(r, bg);
          consider(std::move(below));
        }
        if ((r == rows || !base.row_blank(r + 1)) && base.worth_erasing(1, r)) {
          Draw above = base;
          above.erase_above(r, bg);
          consider(std::move(above));
        }
      }
    }
  }

  shown_ = best.model();
  sgr_ = best.sgr();
  at_row_ = best.row();
  at_col_ = best.col();
  valid_ = true;
  cursor_visible_ = visible;
  cursor_shape_ = cursor;
  std::string body;
  if (visible && sets_cursor_colour_) {
    const int fg = foreground(screen.cell(std::max(want_row, 1), std::max(want_col, 1)).attr);
    if (fg != cursor_colour_) {
      // Before the cursor shows, so that it never shows in the old colour.
      body = codes::cursor_colour_to(PC_RGB[static_cast<std::size_t>(fg)]);
      cursor_colour_ = fg;
    }
  }
  if (best.out().empty() && body.empty()) return;
  body += best.out();
  // One short write is taken in whole; only a large update, or one that
  // clears the screen first, could be seen half-drawn.
  if (!full && body.size() <= UNWRAPPED_UPDATE_MAX) {
    out += body;
    return;
  }
  out += SYNC_BEGIN;
  out += body;
  out += SYNC_END;
}

}  // namespace guess
