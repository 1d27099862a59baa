#include "terminal/terminal_display.h"

#include <algorithm>
#include <cstdlib>
#include <new>

#include "terminal_codec/hand_back.h"
#include "terminal_codec/plain_text.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

std::string_view env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string_view(v) : std::string_view();
}

bool colorterm_says_truecolor() {
  const std::string_view c = env("COLORTERM");
  return c == "truecolor" || c == "24bit";
}

bool inside_multiplexer() {
  const std::string_view term = env("TERM");
  return !env("TMUX").empty() || !env("STY").empty() || term.starts_with("screen") || term.starts_with("tmux");
}

}  // namespace

TerminalDisplay::TerminalDisplay(DisplayPort& port, const TerminfoFacts& entry,
                                 std::unique_ptr<GraphicsDisplay> graphics)
    : port_(port),
      graphics_(std::move(graphics)),
      terminfo_(entry),
      // Asked only where the answers come back with the keys.
      changes_(terminfo_, env("TERM"), port.output_is_terminal(), port.same_terminal(), env("COLORFGBG")),
      // An entry without colours gets none: the game in the terminal's own.
      renderer_(!terminfo_.colors                ? TextColors::none
                : colorterm_says_truecolor() ? TextColors::truecolor
                                             : TextColors::ansi16,
                terminfo_.erase_fills_background, MonoLooks{terminfo_.blink, terminfo_.reverse}),
      size_(port.size()) {
  text_hand_back_ = hand_back_cursor(TextScreen{}, size_);
  if (on_terminal()) {
    // What gives it back is in place before anything is changed.
    const std::string start = changes_.start();
    renderer_.set_cursor_colour(changes_.sets_colours());
    renderer_.set_cursor_shapes(changes_.speaks());
    update_hand_back(true);
    if (!changes_.answered()) {
      port_.ask(start);
    } else if (!start.empty()) {
      port_.write_out(start);
    }
  }
}

TerminalDisplay::~TerminalDisplay() {
  try {
    if (!on_terminal()) write_last_screen();
  } catch (const std::bad_alloc&) {
    // Out of memory: the end is reported without the last screen.
  }
}

void TerminalDisplay::remember(const Frame& frame) {
  last_frame_ = frame;
  if (frame.text) {
    text_hand_back_ = hand_back_cursor(*frame.text, size_);
    if (!on_terminal()) last_text_ = *frame.text;
  }
  if (!on_terminal() && frame.mode == VideoMode::graphics && frame.graphics) last_graphics_ = *frame.graphics;
}

void TerminalDisplay::draw(const Frame& frame, std::size_t pixel_budget) {
  if (!on_terminal()) return;
  std::string out;
  if (frame.mode == VideoMode::graphics && frame.graphics) {
    // Drawn in full, the picture still goes a paced frame's pixels at a
    // time, each written before the next is made: no write grows with the
    // cell size, and a signal waits for one frame at most.
    draw_graphics(*frame.graphics, out, std::min(pixel_budget, GraphicsDisplay::PACED_FRAME_PIXELS));
    while (pixel_budget > GraphicsDisplay::PACED_FRAME_PIXELS && graphics_ && graphics_->behind() &&
           !port_.end_pending() && send(out))
      graphics_->render(*frame.graphics, size_, out, GraphicsDisplay::PACED_FRAME_PIXELS);
  } else if (frame.text) {
    if (in_alternate_) {
      out += leave_graphics();
      out += changes_.resume();  // the picture may have set the background itself
      in_alternate_ = false;
      renderer_.invalidate();  // its first draw clears the normal screen
    }
    renderer_.render(*frame.text, frame.cursor, size_, out);
  }
  send(out);
  update_hand_back();
}

bool TerminalDisplay::send(std::string& out) {
  if (out.empty()) return true;
  const bool whole = port_.write_out(out);
  out.clear();
  if (!whole) invalidate();
  return whole;
}

void TerminalDisplay::invalidate() {
  renderer_.invalidate();
  graphics_text_.reset();
  if (graphics_) graphics_->invalidate();
}

void TerminalDisplay::redraw() {
  invalidate();
  if (last_frame_) draw(*last_frame_);
}

void TerminalDisplay::beep() {
  if (on_terminal()) port_.write_out(codes::BELL);
}

void TerminalDisplay::hand_back_for_stop() {
  if (!in_alternate_) return;
  in_alternate_ = false;
  port_.set_give_back(changes_.give_back() + std::string(codes::ERASE_ROW_AND_BELOW));
  port_.set_hand_back(leave_graphics() + changes_.colours_back() + text_hand_back_);
  hand_back_.clear();
}

void TerminalDisplay::taken_again() {
  if (!on_terminal()) return;
  if (const std::string again = changes_.resume(); !again.empty()) port_.write_out(again);
  renderer_.invalidate();  // the cursor's colour too
}

void TerminalDisplay::take_reply(std::string_view reply) {
  const bool had_colours = changes_.sets_colours();
  const std::string now = changes_.take_reply(reply);
  const bool colours_now = changes_.sets_colours() && !had_colours;
  if (colours_now) renderer_.set_cursor_colour(true);
  // A reported style or newly set colours change what gives it all back.
  update_hand_back(true);
  if ((!now.empty() || colours_now) && on_terminal() && port_.in_foreground()) {
    if (!now.empty()) port_.write_out(now);
    // The cursor in its colour. Only a text screen has one: an answer read
    // while the presenter is being chosen must not draw the picture.
    if (last_frame_ && last_frame_->mode == VideoMode::text && !in_alternate_) draw(*last_frame_);
  }
}

std::string TerminalDisplay::leave_graphics() const {
  return std::string(graphics_ ? graphics_->removal() : "") + std::string(codes::LEAVE_ALTERNATE_SCREEN);
}

void TerminalDisplay::draw_graphics(const GraphicsScreen& screen, std::string& out, std::size_t pixel_budget) {
  if (!graphics_) return;
  if (!terminfo_.colors) {
    draw_graphics_text(screen, out);
    return;
  }
  if (!chosen_) choose_graphics();
  if (!in_alternate_) {
    out += codes::ENTER_ALTERNATE_SCREEN;
    out += codes::HIDE_CURSOR;
    out += codes::CLEAR_ALL;
    in_alternate_ = true;
    graphics_->invalidate();
  }
  graphics_->render(screen, size_, out, pixel_budget);
}

void TerminalDisplay::draw_graphics_text(const GraphicsScreen& screen, std::string& out) {
  const std::string text = plain_text(screen);
  if (in_alternate_ && graphics_text_ == text) return;
  if (!in_alternate_) {
    out += codes::ENTER_ALTERNATE_SCREEN;
    out += codes::HIDE_CURSOR;
    in_alternate_ = true;
  }
  out += codes::CLEAR_ALL;
  const int rows = size_.rows > 0 ? std::min(size_.rows, TEXT_ROWS) : TEXT_ROWS;
  int row = 1;
  for (std::size_t at = 0; at < text.size() && row <= rows; ++row) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    if (end > at) {
      append_cursor_move(out, 0, 0, row, 1);
      out.append(text, at, end - at);
    }
    at = end + 1;
  }
  graphics_text_ = text;
}

// Decided when the graphics screen is first shown, so that the text-only
// programs never send a query; the terminal is asked only when a choice is
// to be made, in one round trip with a deadline.
void TerminalDisplay::choose_graphics() {
  chosen_ = true;
  GraphicsFacts facts;
  facts.setting = env("GUESS_GRAPHICS");
  facts.inside_multiplexer = inside_multiplexer();
  facts.can_ask = port_.same_terminal();
  facts.colorterm_truecolor = colorterm_says_truecolor();
  facts.term_256 = env("TERM").find("256color") != std::string_view::npos;
  facts.terminfo_truecolor = terminfo_.truecolor;
  facts.erase_fills_background = terminfo_.erase_fills_background;
  const std::string queries = graphics_->queries(facts);
  std::string replies;
  if (!queries.empty()) {
    replies = port_.ask_and_read(queries, [this](std::string_view so_far) { return graphics_->replies_complete(so_far); });
  }
  graphics_->choose(facts, replies);
}

// What the terminal gets when it is handed back: out of the graphics screen
// onto a cleared normal one at row 1, column 1, or the cursor below what the
// text screen shows, so the shell's prompt comes after the output.
// The clear after the graphics mode is in the terminal's own colours: they
// are given back, and the attributes reset, before it. Below a kept text
// screen the prompt's row and what is below it are erased in them too, once
// they are back, so that no patch of the PC's black stands beside or below
// the prompt (the rows there hold no text).
void TerminalDisplay::update_hand_back(bool force) {
  if (!on_terminal()) return;
  const std::string s = in_alternate_ ? leave_graphics() + changes_.colours_back() + std::string(codes::CLEAR_ALL)
                                      : text_hand_back_;
  if (s != hand_back_ || force) {
    port_.set_give_back(changes_.give_back() + (in_alternate_ ? "" : std::string(codes::ERASE_ROW_AND_BELOW)));
    hand_back_ = s;
    port_.set_hand_back(s);
  }
}

// Once the graphics mode has been shown, its text is the last the program
// showed (a fatal report included): the text screen after it is only the
// blank one that leaving the mode leaves.
void TerminalDisplay::write_last_screen() {
  if (last_graphics_) {
    port_.write_out(plain_text(*last_graphics_));
  } else if (last_text_) {
    port_.write_out(plain_text(*last_text_));
  }
}

}  // namespace guess
