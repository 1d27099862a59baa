#include "terminal_codec/screen_plan.h"

#include <algorithm>
#include <array>

#include "console/cp437.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

// Cells worth writing again instead of jumping over them.
constexpr int MAX_REWRITE = 6;
// Blanks after an edited line's cursor written in their own colours at once.
constexpr int AHEAD_OF_CURSOR = 8;

std::string_view shape_sequence(CursorShape s) {
  return s == CursorShape::block ? codes::BLOCK_CURSOR : codes::UNDERLINE_CURSOR;
}

}  // namespace

ScreenPlan::ScreenPlan(const TextScreen& screen, int rows, int terminal_rows, TerminalLooks looks,
                       const TerminalState& from, CursorPlace cursor, bool cursor_visible)
    : screen_(&screen),
      rows_(rows),
      terminal_rows_(terminal_rows),
      looks_(looks),
      state_(from),
      cursor_(cursor),
      cursor_visible_(cursor_visible) {}

bool ScreenPlan::drawable_with_pen(int r, int c) const {
  if (state_.pen == UNKNOWN_PEN) return false;
  const Cell want = wanted(r, c);
  if (want.attr == state_.pen) return true;
  return is_blank(want.ch) && !under_cursor(r, c) && blank_look(want.attr) == blank_look(state_.pen);
}

void ScreenPlan::move_to(int r, int c) {
  CursorPlace& at = state_.cursor;
  std::string best = cursor_move(at, {r, c});
  int rewrite_from = 0;
  // Writing the cells in between again, when that is shorter.
  auto try_rewrite = [&](std::string prefix, int from) {
    if (c - from < 1 || c - from > MAX_REWRITE) return;
    std::string s = std::move(prefix);
    for (int x = from; x < c; ++x) {
      if (!drawable_with_pen(r, x)) return;
      append_cp437_glyph(s, wanted(r, x).ch);
    }
    if (s.size() < best.size()) {
      best = std::move(s);
      rewrite_from = from;
    }
  };
  if (at.known()) {
    const std::string down = vertical_move(at.row, r);
    if (c > at.col) try_rewrite(down, at.col);
    if (at.col != 1) try_rewrite(down + "\r", 1);
  }
  out_ += best;
  if (rewrite_from > 0)
    for (int x = rewrite_from; x < c; ++x) state_.shown.written(r, x, wanted(r, x).ch, state_.pen);
  at = {r, c};
}

void ScreenPlan::set_pen(std::uint8_t attr) {
  if (state_.pen == attr) return;
  append_pen_change(out_, state_.pen, attr, looks_.colors, looks_.mono);
  state_.pen = attr;
}

// A blank needs only its look (background and blink); where the colours
// must change anyway, those of the next text on the row are taken, to save
// a change there.
void ScreenPlan::set_look(int look, int r, int c) {
  const int pen = state_.pen;
  if (pen != UNKNOWN_PEN && blank_look(pen) == look) return;
  for (int x = c; x <= TEXT_COLUMNS; ++x) {
    const Cell next = wanted(r, x);
    if (!is_blank(next.ch) || under_cursor(r, x)) {
      if (blank_look(next.attr) == look && needs(r, x)) {
        set_pen(next.attr);
        return;
      }
      break;
    }
  }
  set_pen(static_cast<std::uint8_t>((pen != UNKNOWN_PEN ? (pen & 0x0F) : 0x07) | look));
}

// Erases fill in the background of a sequence without blink; without
// colours always in the plain look.
void ScreenPlan::set_background(int bg, int r, int c) {
  set_look((looks_.colors == TextColors::none ? 0 : bg) << 4, r, c);
}

void ScreenPlan::put(int r, int c) {
  move_to(r, c);
  const Cell want = wanted(r, c);
  if (is_blank(want.ch) && !under_cursor(r, c)) {
    set_look(blank_look(want.attr), r, c + 1);
  } else {
    set_pen(want.attr);
  }
  append_cp437_glyph(out_, want.ch);
  state_.shown.written(r, c, want.ch, state_.pen);
  if (c == TEXT_COLUMNS) {
    state_.cursor = {};  // a full row leaves terminals in different states: move absolutely next
    return;
  }
  state_.cursor.col = c + 1;
  if (is_blank(want.ch) && under_cursor(r, c)) put_blanks_ahead(r, c, want.attr);
}

// The line being edited goes on to the right of its cursor: its blanks in
// their own colours now, so that each typed character is then sent alone.
void ScreenPlan::put_blanks_ahead(int r, int c, std::uint8_t attr) {
  for (int x = c + 1; x <= std::min(TEXT_COLUMNS - 1, c + AHEAD_OF_CURSOR); ++x) {
    const Cell next = wanted(r, x);
    const ShownCell& shown = state_.shown.at(r, x);
    if (!is_blank(next.ch) || next.attr != attr) break;
    if (shown.kind == ShownCell::Kind::exact && is_blank(shown.ch) && shown.attr == attr) break;
    append_cp437_glyph(out_, next.ch);
    state_.shown.written(r, x, next.ch, state_.pen);
    state_.cursor.col = x + 1;
  }
}

void ScreenPlan::write_needed(int r, int from, int to) {
  for (int c = from; c <= to; ++c)
    if (needs(r, c)) put(r, c);
}

void ScreenPlan::restore(int r, const RowState& s) {
  state_.shown.row(r) = s.cells;
  state_.pen = s.pen;
  state_.cursor = s.cursor;
  out_ = s.out;
}

void ScreenPlan::draw_row(int r) {
  int first = 0;
  for (int c = 1; c <= TEXT_COLUMNS && first == 0; ++c)
    if (needs(r, c)) first = c;
  if (first == 0) return;
  if (looks_.erase_fills_background) {
    // The blanks that end the row, all in one background: one erase.
    const int look = blank_look(wanted(r, TEXT_COLUMNS).attr), bg = background_of(look);
    int run = TEXT_COLUMNS + 1;
    while (run > 1 && !blinks(look) && is_blank(wanted(r, run - 1).ch) && blank_look(wanted(r, run - 1).attr) == look)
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
      erased(r, erase_at, r, TEXT_COLUMNS);
      write_needed(r, erase_at, TEXT_COLUMNS);
      if (plain.out.size() <= out_.size()) restore(r, plain);
      return;
    }
  }
  write_needed(r, first, TEXT_COLUMNS);
}

void ScreenPlan::draw_rows() {
  for (int r = 1; r <= rows_; ++r) draw_row(r);
}

void ScreenPlan::clear_all(int bg) {
  if (looks_.erase_fills_background) {
    set_background(bg, 1, 1);
  } else {
    out_ += codes::RESET_ATTRIBUTES;
    state_.pen = UNKNOWN_PEN;
  }
  out_ += codes::CURSOR_HOME;
  out_ += codes::ERASE_SCREEN;
  state_.cursor = {1, 1};
  erased(1, 1, rows_, TEXT_COLUMNS);
}

void ScreenPlan::erase_below(int row, int bg) {
  move_to(row, 1);
  set_background(bg, row, 1);
  out_ += codes::ERASE_BELOW;
  erased(row, 1, rows_, TEXT_COLUMNS);
}

void ScreenPlan::erase_above(int row, int bg) {
  move_to(row, TEXT_COLUMNS);
  set_background(bg, row, 1);
  out_ += codes::ERASE_ABOVE;
  erased(1, 1, row, TEXT_COLUMNS);
}

void ScreenPlan::scroll_window(int n) {
  if (looks_.erase_fills_background) set_background(majority_background(WINDOW_ROWS, WINDOW_ROWS), WINDOW_ROWS, 1);
  const bool region = terminal_rows_ > WINDOW_ROWS;
  if (region) {
    out_ += codes::scroll_region(1, WINDOW_ROWS);
    state_.cursor = {};
    move_to(WINDOW_ROWS, 1);
  } else {
    move_to(WINDOW_ROWS, state_.cursor.col > 0 ? state_.cursor.col : 1);
  }
  out_.append(static_cast<std::size_t>(n), '\n');
  state_.shown.scrolled(n, WINDOW_ROWS, looks_.erase_fills_background, state_.pen);
  if (region) {
    out_ += codes::RESET_SCROLL_REGION;
    state_.cursor = {};  // the cursor goes home on most terminals, not all
  }
}

void ScreenPlan::place_cursor(CursorShape cursor, bool redrawn, bool was_visible, CursorShape was_shape, bool shapes) {
  // Hidden, the cursor still follows the screen's: where the terminal's
  // cursor rests then never depends on how the screen was drawn.
  move_to(cursor_.row, cursor_.col);
  if (cursor == CursorShape::hidden) {
    if (was_visible || redrawn) out_ += codes::HIDE_CURSOR;
    return;
  }
  if (shapes && (redrawn || !was_visible || cursor != was_shape)) out_ += shape_sequence(cursor);
  if (redrawn || !was_visible) out_ += codes::SHOW_CURSOR;
  // A line is being typed in the current colour: set here, where the
  // update is larger anyway, the next echo is the character alone.
  set_pen(screen_->state().attribute());
}

int ScreenPlan::majority_background(int from_row, int to_row) const {
  std::array<int, 8> count{};
  for (int r = from_row; r <= to_row; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) ++count[static_cast<std::size_t>(background_of(wanted(r, c).attr))];
  return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
}

bool ScreenPlan::worth_erasing(int from_row, int to_row) const {
  int blanks_due = 0, text = 0;
  for (int r = from_row; r <= to_row; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      if (!is_blank(wanted(r, c).ch)) ++text;
      else if (needs(r, c)) ++blanks_due;
    }
  return 2 * blanks_due > text;
}

bool ScreenPlan::row_blank(int row) const {
  const int look = blank_look(wanted(row, 1).attr);
  if (blinks(look)) return false;
  for (int c = 1; c <= TEXT_COLUMNS; ++c) {
    const Cell cell = wanted(row, c);
    if (!is_blank(cell.ch) || blank_look(cell.attr) != look) return false;
  }
  return true;
}

}  // namespace guess
