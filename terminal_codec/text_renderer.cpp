/*
 * Turns the difference between the text screen and the remembered state of the terminal into bytes
 * to send. Each render takes in the scroll count, then either settles for the size notice or
 * builds whole candidate plans and keeps the shortest. The chosen plan's end state is where the
 * next render starts, so the appended bytes must reach the terminal complete and in order.
 */
#include "terminal_codec/text_renderer.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "terminal_codec/erase_strategies.h"
#include "terminal_codec/size_notice.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

ScreenPlan TextRenderer::cheapest_plan(const TextScreen& screen, CursorShape cursor, CursorPlace at, TerminalSize size,
                                       std::uint64_t scrolled) const {
  const int rows = std::min(TEXT_ROWS, size.rows);
  TerminalState from = terminal_;
  if (!known_) {
    from.pen = UNKNOWN_PEN;
    from.cursor = {};
  }
  const ScreenPlan start(screen, rows, size.rows, looks_, from, at, cursor != CursorShape::hidden);
  // Takes the plan by value, so that each erase is tried on its own copy of the base.
  auto finished = [&](ScreenPlan plan, const EraseStrategy& erase) {
    apply(erase, plan);
    plan.draw_rows();
    plan.place_cursor(cursor, !known_, known_ && cursor_visible_, cursor_shape_, takes_cursor_shapes_);
    return plan;
  };
  if (!known_) return finished(start, clear_for_redraw(start, rows));

  // From the terminal as it is and, when the window scrolled, from the
  // terminal scrolled as well; the first of the cheapest wins.
  std::vector<ScreenPlan> bases{start};
  // A scroll by the window's full height or more would leave no old row to reuse.
  if (scrolled > 0 && scrolled < WINDOW_ROWS) {
    bases.push_back(start);
    bases.back().scroll_window(static_cast<int>(scrolled));
  }
  std::optional<ScreenPlan> best;
  for (const ScreenPlan& base : bases)
    for (const EraseStrategy& erase : erase_candidates(base, rows, looks_.erase_fills_background)) {
      ScreenPlan plan = finished(base, erase);
      if (!best || plan.out().size() < best->out().size()) best = std::move(plan);
    }
  return *std::move(best);
}

std::string TextRenderer::cursor_colour_change(const TextScreen& screen, CursorPlace at) {
  if (!takes_cursor_colour_) return {};
  // Cells count from 1, hence the lower bound. An attribute of 0x1E gives colour 14.
  const int colour = foreground_of(screen.cell(std::max(at.row, 1), std::max(at.col, 1)).attr);
  if (colour == cursor_colour_) return {};
  cursor_colour_ = colour;
  return codes::cursor_colour_to(codes::PC_RGB[static_cast<std::size_t>(colour)]);
}

bool TextRenderer::notice_instead(TerminalSize size, std::string& out) {
  if (fits(size)) {
    notice_shown_ = false;
    return false;
  }
  if (notice_shown_ && notice_size_ == size) return true;
  append_size_notice(out, size, looks_.colors);
  notice_shown_ = true;
  notice_size_ = size;
  // The notice has replaced the screen, so the first render that fits again must clear and draw
  // everything.
  known_ = false;
  cursor_visible_ = false;
  return true;
}

void TextRenderer::render(const TextScreen& screen, CursorShape cursor, TerminalSize size, std::string& out) {
  const std::uint64_t scrolls = screen.window_scrolls();
  // A count below the last one seen would wrap around in the unsigned subtraction; it counts as no
  // scroll.
  const std::uint64_t scrolled = scrolls >= scrolls_seen_ ? scrolls - scrolls_seen_ : 0;
  scrolls_seen_ = scrolls;
  if (notice_instead(size, out)) return;

  const bool redrawn = !known_;
  // The screen's cursor, within what the terminal shows.
  const CursorPlace at{std::min(screen.state().cursor_row, std::min(TEXT_ROWS, size.rows)),
                       std::min(screen.state().cursor_col, TEXT_COLUMNS)};
  const ScreenPlan plan = cheapest_plan(screen, cursor, at, size, scrolled);
  // Stored only now: the plan is worked out from the old known_, cursor_visible_ and
  // cursor_shape_.
  terminal_ = plan.state();
  known_ = true;
  cursor_visible_ = cursor != CursorShape::hidden;
  cursor_shape_ = cursor;
  std::string body = cursor_visible_ ? cursor_colour_change(screen, at) : std::string();
  if (plan.out().empty() && body.empty()) return;
  body += plan.out();
  // One short write is taken in whole; only a large update, or one that
  // clears the screen first, could be seen half-drawn.
  const bool wrapped = redrawn || body.size() > UNWRAPPED_UPDATE_MAX;
  if (wrapped) out += codes::SYNC_BEGIN;
  out += body;
  if (wrapped) out += codes::SYNC_END;
}

}  // namespace guess
