// The console services of a program: the text screen and keyboard, the
// graphics mode, the random draw and the program's ends. The game and the logo
// draw and read only through this object.
#pragma once
#include <cstdint>
// Not in every C++ library yet (emscripten's lacks it): see CallSite below.
#if __has_include(<source_location>)
#include <source_location>
#endif
#include <string>
#include <string_view>

#include "console/graphics_screen.h"
#include "console/host.h"
#include "console/program_end.h"
#include "console/random.h"
#include "console/text_screen.h"

namespace guess {

#if defined(__cpp_lib_source_location)
using CallSite = std::source_location;
#else
// The same for a compiler whose library lacks std::source_location (clang 14
// with libstdc++ 12, which builds the fuzz targets): the builtins that the
// default arguments evaluate at the caller.
struct CallSite {
  static constexpr CallSite current(const char* file = __builtin_FILE(),
                                    std::uint_least32_t line = __builtin_LINE()) noexcept {
    return CallSite{file, line};
  }
  constexpr const char* file_name() const noexcept { return file_; }
  constexpr std::uint_least32_t line() const noexcept { return line_; }
  const char* file_ = "";
  std::uint_least32_t line_ = 0;
};
#endif

class Console {
 public:
  // module_name: the program's 8-character name for the fatal error report.
  Console(Host& host, std::string module_name);

  // Text screen (and, after set_screen_mode(13), the graphics screen).
  void clear_screen();
  void set_color(int f, CallSite site = CallSite::current());
  void set_screen_mode(int m, CallSite site = CallSite::current());
  void locate(int row, int col, CallSite site = CallSite::current());
  void print_text(std::string_view t);
  void print_line(std::string_view t = {});
  void print_number(float x);
  void print_number_line(float x);

  // Keyboard.
  std::string poll_key();  // 0, 1 or 2 characters; never waits
  void wait_key();
  // The next key of the keyboard service, waiting for it (no processor time
  // while waiting). Ctrl+Break comes through as scan::CTRL_BREAK.
  Key read_key();
  void beep();

  // Text as the operating system writes it (the error and break reports): no print rule;
  // "\r\n" is a line break.
  void write_system_text(std::string_view t);

  // Graphics mode (13).
  void set_color_register(int index, int red, int green, int blue);
  void write_video_byte(std::int32_t offset, std::uint8_t value);

  // Time and the random draw.
  float timer_seconds();
  void seed_random(double v);
  float random_unit();

  // The ends of a program; none returns.
  [[noreturn]] void end_program();
  [[noreturn]] void report_fatal_error(std::string_view message, CallSite site = CallSite::current());
  [[noreturn]] void break_ending();

  // The cursor shown while a line is edited.
  void set_cursor(CursorShape shape) { cursor_ = shape; }
  // Brings the display up to date (done before every wait and at every end).
  void update_display();

  TextScreen& text() { return text_; }
  const TextScreen& text() const { return text_; }
  GraphicsScreen& graphics() { return graphics_; }
  const GraphicsScreen& graphics() const { return graphics_; }
  ConsoleState& state() { return text_.state(); }
  VideoMode mode() const { return mode_; }
  const RandomGenerator& random() const { return random_; }
  const std::string& module_name() const { return module_name_; }
  Host& host() { return host_; }

  // The place marker of a call site: four hex digits, ":", four hex digits.
  static std::string address_of(const CallSite& site);

 private:
  Frame frame() const;
  void wait_for_input();
  [[noreturn]] void error_ending(ProgramEnd::Kind kind, int exit_code);

  Host& host_;
  std::string module_name_;
  TextScreen text_;
  GraphicsScreen graphics_;
  VideoMode mode_ = VideoMode::text;
  CursorShape cursor_ = CursorShape::hidden;
  RandomGenerator random_;
};

}  // namespace guess
