// Runs a program in a real terminal emulator (xterm, mlterm, kitty, st,
// rxvt-unicode, xfce4-terminal, Konsole, Alacritty or zutty) on a virtual X
// display of its own, types keys into the window and takes screenshots of it.
#pragma once
#include <sys/types.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "x11/image.h"

namespace guess::x11 {

using namespace std::chrono_literals;

// A virtual X server (Xvfb) on the first free display of :40 to :59, or of
// the range GUESS_X11_DISPLAYS names ("50-59"), so that runs beside others
// can keep to their own numbers.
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

enum class Emulator { xterm, mlterm, kitty, st, urxvt, xfce4_terminal, konsole, alacritty, zutty };

// The terminal's own colours where the test sets them: a light theme, so
// that what is the terminal's and what is the program's can be told apart.
inline constexpr Rgb LIGHT_BACKGROUND{255, 255, 255};
inline constexpr Rgb LIGHT_FOREGROUND{0, 0, 0};

struct TerminalSetup {
  Emulator emulator = Emulator::xterm;
  std::vector<std::string> options;  // extra options for the emulator
  // xterm: an X font name; kitty, xfce4-terminal, Konsole, Alacritty: a size
  // in points; the others: in pixels (zutty: its font's name).
  std::string font;
  int columns = 80, rows = 25;
  std::vector<std::pair<std::string, std::string>> env;  // set for the program only
  // The terminal's own colours: set on the emulator where it takes them
  // (colours = true), else what it has as it comes.
  Rgb background = LIGHT_BACKGROUND, foreground = LIGHT_FOREGROUND;
  bool colours = true;
  // The user's cursor a steady bar, not the emulator's block (Konsole only).
  bool bar_cursor = false;
};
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

  // The character cells of the window (the emulator's own margins, bars
  // and frames cut off).
  Image shot();
  // The whole window.
  Image window_shot();
  // Where the emulator's frame about the cells is not known beforehand: the
  // cells taken to be the smallest box holding every pixel of `fill`, the
  // colour the program has painted all of them in.
  void find_cells(Rgb fill);
  // Where the cells begin in the window.
  int cells_left() const { return left_; }
  int cells_top() const { return top_; }
  // Whether find_cells() is needed.
  bool cells_unknown() const { return cells_unknown_; }
  // Typed through the X server's test extension into the focused window:
  // key names as xdotool knows them ("Return", "k").
  void key(const std::string& name);
  // Gives the window the keyboard focus (and so its solid cursor).
  void focus();
  // The window made so many character cells wide and high, as a user drags
  // it (the emulator tells the program by SIGWINCH). shot() still crops to
  // the cells of the start: after a change take window_shot().
  void resize(int columns, int rows);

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
  bool cells_unknown_ = false;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;  // the cells in the window; 0: the whole window
};

// Whether a line of the emulator's log is the session bus's own (the
// dbus-daemon that dbus-run-session starts beside the emulator says that it
// reloaded its configuration, activated a service...): not the emulator's
// word about the program.
bool from_session_bus(std::string_view line);

// A program run with its output to a pipe (no terminal): the last text screen
// it writes, one string per row. Keys come from `keys`.
std::vector<std::string> plain_screen(const std::string& program, const std::string& keys);

}  // namespace guess::x11
