// Runs a program in a real terminal emulator (a detached tmux session on a
// socket of its own) and looks at what it shows.
#pragma once
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace guess::e2e {

using namespace std::chrono_literals;

// One character cell of the captured screen with its display attributes.
struct ScreenCell {
  std::string glyph = " ";  // UTF-8
  int fg = -1;              // -1 default, 0-255 palette, RGB | RGB_FLAG for 24-bit
  int bg = -1;
  bool blink = false;
  bool bold = false;
  static constexpr int RGB_FLAG = 0x1000000;
};

struct ScreenRow {
  std::string text;  // UTF-8, blanks at the end dropped
  std::vector<ScreenCell> cells;
  const ScreenCell& at(int col) const;  // col counted from 1; a blank default cell past the end
};

struct Screen {
  std::vector<ScreenRow> rows;
  const ScreenRow& row(int r) const;  // r counted from 1
  std::string dump() const;           // the text of every row, for failure messages
};

// True when the cell's foreground is the PC colour (0-15) in either colour mode.
bool has_pc_foreground(const ScreenCell& cell, int pc_colour);

struct RunOptions {
  std::vector<std::pair<std::string, std::string>> env;  // set for the program
  std::vector<std::string> args;                         // its command-line arguments
  int cols = 80;
  int rows = 25;
  std::string stdin_file;  // keys from this file instead of the terminal
  // Printed where the program left the cursor, as the next command's output
  // would be, once the program has ended and print_marker() has been called.
  std::string marker;
};

class TmuxRun {
 public:
  // Starts `program` (a path) in a new pane. The pane records `stty -g`
  // before and after the program, its pid and its exit status.
  TmuxRun(const std::string& program, const RunOptions& options = {});
  ~TmuxRun();
  TmuxRun(const TmuxRun&) = delete;
  TmuxRun& operator=(const TmuxRun&) = delete;

  // Literal text, typed as it is.
  void type(std::string_view text);
  // tmux key names: "Enter", "Escape", "Up", "C-c", "F1".
  void press(std::string_view key_name);
  // The bytes of the file, pasted at once (a line feed arrives as Enter);
  // returns while the terminal is still taking them in.
  void paste(const std::string& path);

  Screen capture();
  // Waits until the text shows anywhere on the screen.
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = 5s);
  // Polls the screen until `ok` holds and returns the last screen either way;
  // with `what`, a time-out also fails the test, showing that screen.
  Screen wait_for_screen(const std::function<bool(const Screen&)>& ok, std::chrono::milliseconds timeout = 10s,
                         const char* what = nullptr);
  // Waits until the screen has not changed for `quiet`.
  Screen wait_until_still(std::chrono::milliseconds quiet = 300ms, std::chrono::milliseconds timeout = 5s);

  pid_t program_pid(std::chrono::milliseconds timeout = 5s);
  void signal_program(int sig);
  // The exit status as the shell saw it (128 + n for signal n), once the program has ended.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout = 10s);

  // Lets the shell print the marker of the options after the program's end.
  void print_marker();

  std::string stty_before(std::chrono::milliseconds timeout = 5s);
  std::string stty_after(std::chrono::milliseconds timeout = 5s);
  // The terminal's settings right now, read from the pane's terminal device.
  std::string stty_now();

  // The pane's cursor: 1-based row and column, and whether it is visible.
  struct Cursor {
    int row = 0, col = 0;
    bool visible = false;
  };
  Cursor cursor();
  bool alternate_screen();
  void resize(int cols, int rows);

  // CPU time (user + system) of the program so far, in clock ticks; -1 when unknown.
  long cpu_ticks();

  const std::string& socket() const { return socket_; }
  const std::string& dir() const { return dir_; }

 private:
  std::string tmux(const std::string& args);
  std::optional<std::string> read_file_when_ready(const std::string& name, std::chrono::milliseconds timeout);

  std::string socket_;
  std::string dir_;
  pid_t pid_ = -1;
};

// Runs a shell command; returns its standard output and sets *status to the exit status.
std::string run_command(const std::string& command, int* status = nullptr);
std::string shell_quote(std::string_view s);

}  // namespace guess::e2e
