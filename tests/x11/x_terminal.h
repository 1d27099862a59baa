// Runs a program in a real terminal emulator (xterm, mlterm or kitty) on a
// virtual X display of its own, types keys into the window and takes
// screenshots of it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "x11/image.h"

namespace guess::x11 {

using namespace std::chrono_literals;

// A virtual X server (Xvfb) on the first free display of :40 to :59.
class XServer {
 public:
  XServer();
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  const std::string& name() const { return name_; }  // ":41"

 private:
  std::string name_;
  pid_t pid_ = -1;
  int claim_fd_ = -1;
};

enum class Emulator { xterm, mlterm, kitty };

struct TerminalSetup {
  Emulator emulator = Emulator::xterm;
  std::vector<std::string> options;  // extra options for the emulator
  std::string font;                  // xterm: an X font name; kitty: a size in points; mlterm: in pixels
  int columns = 80, rows = 25;
  std::vector<std::pair<std::string, std::string>> env;  // set for the program only
};

// The terminal's own colours, set on every emulator so that what is the
// terminal's and what is the program's can be told apart.
inline constexpr Rgb TERMINAL_BACKGROUND{255, 255, 255};
inline constexpr Rgb TERMINAL_FOREGROUND{0, 0, 0};
// What the shell shows once the program has ended.
inline constexpr std::string_view SHELL_PROMPT = "ok> ";

class TerminalRun {
 public:
  // Starts the emulator running `program`, then an interactive shell. Throws
  // when the emulator does not start or its window does not appear.
  TerminalRun(const TerminalSetup& setup, const std::string& program);
  ~TerminalRun();
  TerminalRun(const TerminalRun&) = delete;
  TerminalRun& operator=(const TerminalRun&) = delete;

  Image shot();
  // Typed through the X server's test extension into the focused window:
  // key names as xdotool knows them ("Return", "k").
  void key(const std::string& name);
  // Gives the window the keyboard focus (and so its solid cursor).
  void focus();

  // The program's exit status once it has ended.
  std::optional<int> exit_status() const;
  // How many bytes stood unread on the terminal half a second after the
  // program had ended, before the shell started; empty until then.
  std::optional<long> unread_after_end() const;
  // What the emulator wrote on its own standard error.
  std::string emulator_log() const;
  const std::string& dir() const { return dir_; }

 private:
  std::string x(const std::string& command, int* status = nullptr) const;
  std::optional<std::string> read_file(const std::string& name) const;

  std::unique_ptr<XServer> server_;
  std::string dir_;
  std::string window_;
  pid_t pid_ = -1;
};

// A program run with its output to a pipe (no terminal): the last text screen
// it writes, one string per row. Keys come from `keys`.
std::vector<std::string> plain_screen(const std::string& program, const std::string& keys);

}  // namespace guess::x11
