/*
 * Sends each console service to the text or graphics screen according to mode_, and shows the
 * result through the host as a Frame. Drawing calls change only the screen objects. The display
 * catches up in update_display, which the waits and the endings call themselves, or through
 * host_.pace for palette and video-byte writes in graphics mode. Endings throw ProgramEnd, so
 * callers unwind, and code after a failed range check never runs.
 */
#include "console/console.h"

#include <cstdio>

#include "console/number_format.h"

namespace guess {

namespace {
constexpr std::string_view ILLEGAL_FUNCTION_CALL = "Illegal function call";
// The pause before the error ending's key wait, so that a key already on its
// way does not end it unseen.
constexpr std::chrono::milliseconds ERROR_PAUSE{500};
}  // namespace

Console::Console(Host& host, std::string module_name) : host_(host), module_name_(std::move(module_name)) {}

Frame Console::frame() const {
  // The frame points at the live screens instead of copying them; a null graphics pointer means
  // that the text screen is showing.
  return Frame{mode_, &text_, mode_ == VideoMode::graphics ? &graphics_ : nullptr, cursor_};
}

void Console::update_display() { host_.present(frame()); }

void Console::clear_screen() {
  if (mode_ == VideoMode::graphics) {
    graphics_.clear();
  } else {
    text_.clear();
  }
}

void Console::set_color(int f, CallSite site) {
  if (f < 0 || f > 31) report_fatal_error(ILLEGAL_FUNCTION_CALL, site);
  if (mode_ == VideoMode::graphics) {
    graphics_.set_text_color(f);
  } else {
    text_.state().foreground = f;
  }
}

void Console::set_screen_mode(int m, CallSite site) {
  if (m == 0) {
    if (mode_ == VideoMode::text) return;  // already in force: nothing at all happens
    mode_ = VideoMode::text;
    text_.state().foreground = 7;
    text_.state().background = 0;
    text_.clear();
    return;
  }
  // Unlike a repeated text mode, asking for graphics again resets the graphics screen each time.
  if (m == static_cast<int>(VideoMode::graphics)) {
    mode_ = VideoMode::graphics;
    graphics_.reset();
    return;
  }
  report_fatal_error(ILLEGAL_FUNCTION_CALL, site);
}

void Console::locate(int row, int col, CallSite site) {
  if (mode_ == VideoMode::graphics) {
    if (row < 1 || row > GRAPHICS_TEXT_ROWS || col < 1 || col > GRAPHICS_TEXT_COLUMNS)
      report_fatal_error(ILLEGAL_FUNCTION_CALL, site);
    graphics_.locate(row, col);
    return;
  }
  // Rows count from 1, and the lowest one allowed depends on whether the key line is shown.
  const int last_row = text_.state().key_line_shown ? WINDOW_LAST_ROW : TEXT_ROWS;
  if (row < 1 || row > last_row || col < 1 || col > TEXT_COLUMNS) report_fatal_error(ILLEGAL_FUNCTION_CALL, site);
  text_.state().cursor_row = row;
  text_.state().cursor_col = col;
}

void Console::print_text(std::string_view t) {
  if (mode_ == VideoMode::text) {
    text_.print_text(t);
    return;
  }
  // Counts the cursor's own cell: on a 40-column row, column 38 leaves 3, so three characters fit
  // and four start a new line first. At column 1 no break is made, since a text longer than a
  // whole row would gain only a blank line.
  const int left = GRAPHICS_TEXT_COLUMNS - (graphics_.cursor_col() - 1);
  if (static_cast<int>(t.size()) > left && graphics_.cursor_col() > 1) graphics_.line_end();
  for (char c : t) graphics_.print_char(static_cast<std::uint8_t>(c));
}

void Console::print_line(std::string_view t) {
  print_text(t);
  if (mode_ == VideoMode::text) {
    text_.line_end();
  } else {
    graphics_.line_end();
  }
}

void Console::print_number(float x) { print_text(format_number(x) + " "); }

void Console::print_number_line(float x) { print_line(format_number(x) + " "); }

std::string Console::poll_key() {
  while (auto key = host_.poll_key()) {
    if (!key->is_extended()) return key->text();
    if (key->scan == scan::CTRL_BREAK) continue;  // dropped; look again
    // An unreported extended key is used up and looks to the caller like no key at all, even if
    // more keys are queued behind it.
    if (!is_reported_scan_code(key->scan)) return {};
    return key->text();
  }
  return {};
}

void Console::wait_for_input() {
  update_display();
  // Only ready returns to the caller. The other outcomes leave by exception, so the loops around
  // this call need no test for ended input.
  switch (host_.wait_for_input()) {
    case WaitOutcome::ready:
      return;
    case WaitOutcome::end_of_input:
      // Nobody is left to type: end as the regular end does.
      end_program();
    case WaitOutcome::terminated:
      cursor_ = CursorShape::hidden;
      update_display();
      throw ProgramEnd::from_signal(host_.termination_signal());
  }
}

void Console::wait_key() {
  while (poll_key().empty()) wait_for_input();
}

Key Console::read_key() {
  for (;;) {
    while (auto key = host_.poll_key()) {
      // Ctrl+Break is let through here, whereas poll_key() drops it; unreported keys are skipped
      // without giving up on the rest of the queue.
      if (key->is_extended() && key->scan != scan::CTRL_BREAK && !is_reported_scan_code(key->scan)) continue;
      return *key;
    }
    wait_for_input();
  }
}

void Console::beep() { host_.beep(); }

void Console::write_system_text(std::string_view t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (c == '\r' || c == '\n') {
      // A CR LF pair makes one break, as does either character alone, so "\r\n\r\n" makes two.
      if (c == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
      if (mode_ == VideoMode::text) {
        text_.line_end();
      } else {
        graphics_.line_end();
      }
      continue;
    }
    if (mode_ == VideoMode::text) {
      text_.print_char(static_cast<std::uint8_t>(c));
    } else {
      graphics_.print_char(static_cast<std::uint8_t>(c));
    }
  }
}

void Console::set_color_register(int index, int red, int green, int blue) {
  // Values wrap instead of being rejected: a component of 63 stays 63, while 64 becomes 0. The
  // register is set in text mode too, but only graphics mode paces.
  graphics_.set_register(index & 0xFF, Rgb6{static_cast<std::uint8_t>(red & 63), static_cast<std::uint8_t>(green & 63),
                                            static_cast<std::uint8_t>(blue & 63)});
  if (mode_ == VideoMode::graphics) host_.pace(frame(), PaceStep::palette_register);
}

void Console::write_video_byte(std::int32_t offset, std::uint8_t value) {
  // The call site defaults to this line, so every bad offset reports the same address.
  if (offset < 0 || offset >= GRAPHICS_WIDTH * GRAPHICS_HEIGHT) report_fatal_error(ILLEGAL_FUNCTION_CALL);
  graphics_.write_byte(offset, value);
  if (mode_ == VideoMode::graphics) host_.pace(frame(), PaceStep::video_byte);
}

float Console::timer_seconds() {
  const TimeOfDay t = host_.time_of_day();
  // 01:02:03.50 gives 372350 hundredths, hence 3723.5 seconds. Working in double leaves the
  // rounding to float for the last step.
  const double hundredths = ((t.hours * 60.0 + t.minutes) * 60.0 + t.seconds) * 100.0 + t.hundredths;
  return static_cast<float>(hundredths / 100.0);
}

void Console::seed_random(double v) { random_.seed(v); }

float Console::random_unit() { return random_.next_unit(); }

void Console::end_program() {
  // Open files are closed by their owners as the end unwinds the program.
  if (mode_ != VideoMode::text) {
    update_display();  // the finished picture is seen before the text mode blanks it
    host_.hold_picture();
    set_screen_mode(0);
  }
  cursor_ = CursorShape::hidden;
  update_display();
  throw ProgramEnd{ProgramEnd::Kind::normal, 0, 0};
}

std::string Console::address_of(const CallSite& site) {
  // The same call site gives the same place in every run and every build folder.
  std::string_view file = site.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  // 32-bit FNV-1a over the bare file name and then the decimal digits of the line; the unsigned
  // product wraps by design. Moving a call to another line therefore changes its address.
  std::uint32_t h = 2166136261u;
  auto mix = [&h](unsigned char c) { h = (h ^ c) * 16777619u; };
  for (char c : file) mix(static_cast<unsigned char>(c));
  for (char c : std::to_string(site.line())) mix(static_cast<unsigned char>(c));
  char buf[16];
  // The upper and lower halves of the hash: 0x1234ABCD prints as 1234:ABCD, ten bytes with the
  // terminator.
  std::snprintf(buf, sizeof buf, "%04X:%04X", static_cast<unsigned>(h >> 16), static_cast<unsigned>(h & 0xFFFF));
  return buf;
}

void Console::report_fatal_error(std::string_view message, CallSite site) {
  std::string report = "\r\n";
  report += message;
  report += " in module ";
  report += module_name_;
  report += " at address ";
  report += address_of(site);
  report += "\r\n";
  write_system_text(report);
  // A failure must not look like success to the shell.
  error_ending(ProgramEnd::Kind::fatal_error, 1);
}

void Console::break_ending() {
  host_.drop_type_ahead();
  write_system_text("*Break*");
  error_ending(ProgramEnd::Kind::break_key, 0);
}

void Console::error_ending(ProgramEnd::Kind kind, int exit_code) {
  write_system_text("\r\nHit any key to return to system");
  cursor_ = CursorShape::hidden;
  update_display();
  host_.pause(ERROR_PAUSE);
  host_.drop_type_ahead();
  // One key, of any kind, read without echo; an ended input counts as one.
  for (;;) {
    // Asks the host directly, because the class's own poll_key() would hide Ctrl+Break and
    // unreported keys, which count here.
    if (host_.poll_key()) break;
    // The class's wait_for_input() would turn ended input into a normal end and lose this ending's
    // kind and exit code.
    const WaitOutcome outcome = host_.wait_for_input();
    if (outcome == WaitOutcome::end_of_input) break;
    if (outcome == WaitOutcome::terminated)
      throw ProgramEnd::from_signal(host_.termination_signal());
  }
  write_system_text("\r\n");
  if (mode_ != VideoMode::text) set_screen_mode(0);
  update_display();
  throw ProgramEnd{kind, exit_code, 0};
}

}  // namespace guess
