/*
 * Runs a program in a real terminal emulator on a virtual X server, so that a test can photograph
 * the window, press keys and read how the program ended. XServer claims a display number and
 * starts the server; TerminalRun then writes a run script and the emulator's settings to a
 * temporary directory, starts the emulator and waits until its window has the focus. The script
 * reports through files in that directory, whose absence means "not yet". Screenshots are cut to
 * the rectangle of character cells that the constructor or find_cells() sets. Teardown goes
 * emulator, server, directory.
 */
#include "x11/x_terminal.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace guess::x11 {

namespace {

namespace fs = std::filesystem;

// Inside single quotes the shell treats nothing as special, so only the quote itself needs care:
// it closes the string, adds an escaped quote and opens it again. it's becomes 'it'\''s'.
std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command, returns its standard output.
std::string capture(const std::string& command, int* status = nullptr) {
  // A command that fails does not throw; only a failing popen() does. Callers who care pass
  // `status`, which gets the exit code, or -1 if a signal ended the shell.
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("cannot run: " + command);
  char buf[65536];
  // Appended by length, since a window dump holds zero bytes. Reading goes on to the end before
  // pclose() waits, or a command with much output would block on a full pipe.
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  const int st = ::pclose(p);
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return out;
}

// waitpid() gives 0 only for a child that still runs. One that has ended is reaped by this very
// call, and later calls get -1, which also counts as not alive.
bool alive(pid_t pid) {
  int st = 0;
  return ::waitpid(pid, &st, WNOHANG) == 0;
}

// Ends a child (and its process group) that this harness started, then reaps it.
void end_child(pid_t pid, bool group) {
  // kill() reads 0 as the caller's own group and negative numbers as groups or everything, so a
  // child that was never started must not get that far.
  if (pid <= 0) return;
  ::kill(group ? -pid : pid, SIGTERM);
  // Up to 100 waits of 20 ms give the child two seconds to leave by itself before SIGKILL. Any
  // result but 0 ends the wait, also the error for a child already reaped.
  for (int i = 0; i < 100; ++i) {
    int st = 0;
    if (::waitpid(pid, &st, WNOHANG) != 0) return;
    std::this_thread::sleep_for(20ms);
  }
  ::kill(group ? -pid : pid, SIGKILL);
  int st = 0;
  ::waitpid(pid, &st, 0);
}

// Starts a program with exactly this environment, its output to `log`, in
// a process group of its own.
pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& log) {
  // The lists point into the caller's strings and end in a null pointer, as exec requires. They
  // are built before the fork so that the child has nothing left to allocate.
  std::vector<char*> a, e;
  for (const auto& s : argv) a.push_back(const_cast<char*>(s.c_str()));
  for (const auto& s : env) e.push_back(const_cast<char*>(s.c_str()));
  a.push_back(nullptr);
  e.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  // Parent and child both call setpgid(), so the group exists whichever runs first and end_child()
  // can signal it. A program that cannot be started shows up only as a child that ended, with code
  // 127; _exit() keeps it from running the test's own exit handlers.
  if (pid == 0) {
    ::setpgid(0, 0);
    // A test killed by its time limit takes its server and emulator along.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int in = ::open("/dev/null", O_RDONLY);
    // O_TRUNC empties the log at each start, so after a second start it holds only that run's
    // output.
    const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in >= 0) ::dup2(in, 0);
    if (out >= 0) {
      ::dup2(out, 1);
      ::dup2(out, 2);
    }
    ::execvpe(a[0], a.data(), e.data());
    ::_exit(127);
  }
  ::setpgid(pid, pid);
  return pid;
}

// A variable that is set but empty counts as set: the fallback is for a missing one only.
std::string env_or(const char* name, const char* fallback) {
  const char* v = ::getenv(name);
  return v ? v : fallback;
}

// The masks keep each channel to two digits, so the text is always seven characters and its end
// mark fills the buffer. {0, 170, 0} gives #00aa00.
std::string hex(Rgb c) {
  char s[8];
  std::snprintf(s, sizeof s, "#%02x%02x%02x", c.r & 255, c.g & 255, c.b & 255);
  return s;
}

// The stream is a temporary, closed at the end of its statement, so the text is written out before
// the permissions change and before an emulator reads it.
void write_text(const fs::path& path, const std::string& text, bool executable = false) {
  std::ofstream(path) << text;
  if (executable) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add);
}

}  // namespace

// Goes round the display numbers until a server answers, then sets name, process and claim
// together and returns from inside the loop. A number that fails gives back its claim and the next
// one is tried.
XServer::XServer() {
  int found = -1;
  capture("command -v Xvfb >/dev/null", &found);
  if (found != 0) throw std::runtime_error("Xvfb is not installed");
  int first = 40, last = 59;
  // Takes a range such as "100-119". One that does not parse, starts below 0 or runs backwards is
  // ignored and 40 to 59 stay in force.
  if (const char* range = std::getenv("GUESS_X11_DISPLAYS")) {
    int a = 0, b = 0;
    if (std::sscanf(range, "%d-%d", &a, &b) == 2 && a >= 0 && a <= b) {
      first = a;
      last = b;
    }
  }
  // All the numbers busy (other test runs at the same time): wait for one.
  const auto deadline = std::chrono::steady_clock::now() + 120s;
  for (int n = first;; ++n) {
    // The deadline is looked at only after a full round, so each number is tried at least once
    // however slow the machine is.
    if (n > last) {
      if (std::chrono::steady_clock::now() > deadline) break;
      std::this_thread::sleep_for(200ms);
      n = first;
    }
    // Tests running at the same time each hold the number they try; the
    // hold ends with the process, whatever way it ends.
    const std::string claim = "/tmp/guess_x11_display" + std::to_string(n) + ".lock";
    // The lock on the open file is the claim, not the file's existence, so the file may stay
    // behind. O_CLOEXEC keeps the server from inheriting the descriptor, which would hold the lock
    // beyond this process.
    const int fd = ::open(claim.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) continue;
    // The lock tells of other tests using this harness, the .X lock file of X servers started by
    // anyone else. Either one makes the number busy.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || fs::exists("/tmp/.X" + std::to_string(n) + "-lock")) {
      ::close(fd);
      continue;
    }
    const std::string name = ":" + std::to_string(n);
    const std::string log = "/tmp/guess_x11_xvfb" + std::to_string(n) + ".log";
    // -noreset: the server's reset when its last client leaves (the check
    // below is one) would refuse the emulator that connects during it.
    const pid_t pid = spawn({"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
                            {"PATH=" + env_or("PATH", "/usr/bin:/bin")}, log);
    // A server that exits is noticed at once through alive(); one that runs but does not answer
    // gets 250 tries, at least five seconds. A successful xwininfo proves that clients can
    // connect, which a running process alone does not.
    for (int i = 0; i < 250 && alive(pid); ++i) {
      int st = -1;
      capture("xwininfo -root -display " + name + " >/dev/null 2>&1", &st);
      if (st == 0) {
        name_ = name;
        pid_ = pid;
        claim_fd_ = fd;
        return;
      }
      std::this_thread::sleep_for(20ms);
    }
    end_child(pid, false);
    ::close(fd);
  }
  throw std::runtime_error("no X display of :" + std::to_string(first) + " to :" + std::to_string(last) +
                           " came free within two minutes");
}

// The server goes first and the claim last, so that whoever takes the number next does not meet a
// server still shutting down.
XServer::~XServer() {
  end_child(pid_, false);
  if (claim_fd_ >= 0) ::close(claim_fd_);
}

TerminalRun::TerminalRun(const TerminalSetup& setup, const std::string& program) {
  server_ = std::make_unique<XServer>();
  std::string tmpl = "/tmp/guess_x11_XXXXXX";
  // mkdtemp() writes the final name over the X's in the string's own buffer.
  if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  const fs::path dir = dir_;
  // Built from the unique directory name, so the window search below cannot pick up a window of
  // another run.
  const std::string title = "guess-x11-" + dir.filename().string();

  // The script that runs inside the terminal. The variables in setup.env go through env and so
  // reach the program alone, not the probe or the shell after it.
  std::string run = "#!/bin/sh\nenv";
  for (const auto& [k, v] : setup.env) run += " " + quote(k + "=" + v);
  run += " " + quote(program) + "\n";
  // Written under another name and then renamed, so a reader finds either no file or a complete
  // one. The same holds for `unread` below.
  run += "echo $? > " + quote(dir_ + "/status.part") + " && mv " + quote(dir_ + "/status.part") + " " +
         quote(dir_ + "/status") + "\n";
  // The probe must come between the program and the shell: bash would consume the very input that
  // is to be counted.
  run += quote(GUESS_X11_UNREAD_PROBE) + " > " + quote(dir_ + "/unread.part") + " && mv " +
         quote(dir_ + "/unread.part") + " " + quote(dir_ + "/unread") + "\n";
  // The interactive shell keeps the window open after the program ends. Without startup files its
  // prompt is exactly SHELL_PROMPT, and no history is saved.
  run += "HISTFILE=/dev/null PS1=" + quote(std::string(SHELL_PROMPT)) + " exec bash --norc --noprofile -i\n";
  write_text(dir / "run.sh", run, true);

  const std::string geometry = std::to_string(setup.columns) + "x" + std::to_string(setup.rows) + "+0+0";
  const std::string cols = std::to_string(setup.columns), rows = std::to_string(setup.rows);
  const std::string bg = hex(setup.background), fg = hex(setup.foreground);
  const fs::path config = dir / "config";
  fs::create_directories(config);
  // Margins of the window outside its character cells: left, top, right, bottom.
  int margin[4] = {0, 0, 0, 0};
  std::vector<std::string> argv;
  std::vector<std::string> extra_env;
  std::string command_option = "-e";
  // Each case builds the command line and, where the emulator needs them, its settings files, with
  // the font, the size in cells and the unique title. Without setup.colours the emulator keeps its
  // own colours.
  switch (setup.emulator) {
    case Emulator::xterm:
      argv = {"xterm",  "-display", server_->name(), "-geometry", geometry, "-fn",    setup.font, "-b",
              "0",      "-bw",      "0",             "+sb",       "-title", title,    "-xrm",     "XTerm*cursorBlink: false"};
      if (setup.colours) argv.insert(argv.end(), {"-bg", bg, "-fg", fg});
      break;
    case Emulator::mlterm:
      // HOME is set to this directory further down, so mlterm finds its font file here and not the
      // user's.
      fs::create_directories(dir / ".mlterm");
      write_text(dir / ".mlterm" / "aafont", "DEFAULT = DejaVu Sans Mono\nISO10646_UCS4_1 = DejaVu Sans Mono\n");
      argv = {"mlterm", "--display", server_->name(), "-g", geometry, "-w", setup.font, "--border", "0",
              "--sb=false", "-T", title};
      if (setup.colours) argv.insert(argv.end(), {"-b", bg, "-f", fg});
      break;
    case Emulator::kitty:
      // The suffix c gives the window size in cells. It takes effect only because
      // remember_window_size is off; otherwise kitty would restore an earlier size.
      write_text(dir / "kitty.conf", "font_family DejaVu Sans Mono\nfont_size " + setup.font +
                                         "\ninitial_window_width " + cols + "c\ninitial_window_height " + rows +
                                         "c\nremember_window_size no\nwindow_padding_width 0\n"
                                         "placement_strategy top-left\n" +
                                         (setup.colours ? "background " + bg + "\nforeground " + fg + "\n" : "") +
                                         "cursor_blink_interval 0\nenable_audio_bell no\nupdate_check_interval 0\n"
                                         "linux_display_server x11\nshell_integration disabled\n"
                                         "confirm_os_window_close 0\n");
      argv = {"kitty", "--config", dir_ + "/kitty.conf", "--title", title};
      command_option.clear();
      break;
    case Emulator::st:
      // Debian's st takes its colours from its build (light grey on black)
      // and draws a border of 2 pixels.
      argv = {"st", "-g", geometry, "-f", "DejaVu Sans Mono:pixelsize=" + setup.font, "-t", title};
      // Taken off on each side: a window 644 pixels wide leaves 640 for the cells, starting at x =
      // 2.
      std::fill(std::begin(margin), std::end(margin), 2);
      break;
    case Emulator::urxvt:
      argv = {"urxvt", "-display", server_->name(), "-geometry", geometry, "-fn",
              "xft:DejaVu Sans Mono:pixelsize=" + setup.font, "-b", "0", "-w", "0", "+sb", "-title", title};
      if (setup.colours) argv.insert(argv.end(), {"-bg", bg, "-fg", fg});
      break;
    case Emulator::xfce4_terminal:
      fs::create_directories(config / "xfce4" / "terminal");
      write_text(config / "xfce4" / "terminal" / "terminalrc",
                 "[Configuration]\n" +
                     (setup.colours ? "ColorBackground=" + bg + "\nColorForeground=" + fg + "\n" : "") +
                     "MiscCursorBlinks=FALSE\nMiscMenubarDefault=FALSE\nMiscToolbarDefault=FALSE\n"
                     "ScrollingBar=TERMINAL_SCROLLBAR_NONE\nMiscBordersDefault=FALSE\nMiscConfirmClose=FALSE\n"
                     "FontName=DejaVu Sans Mono " +
                     setup.font + "\n");
      // A GTK program: a session bus of its own, which ends with it.
      argv = {"dbus-run-session", "--",       "xfce4-terminal", "--disable-server", "--geometry",
              geometry,           "--hide-menubar", "--hide-toolbar", "--hide-scrollbar", "-T", title};
      // With -x the rest of the line is the command and its arguments; -e would expect them in one
      // string.
      command_option = "-x";
      extra_env = {"NO_AT_BRIDGE=1"};
      std::fill(std::begin(margin), std::end(margin), 1);
      break;
    case Emulator::konsole: {
      // Becomes XDG_DATA_HOME through extra_env, which is how Konsole comes to find the profile
      // and the window descriptions written here.
      const fs::path data = dir / "data";
      fs::create_directories(data / "konsole");
      fs::create_directories(data / "kxmlgui5" / "konsole");
      // Its own scheme of the light colours; no other colours are set up.
      if (setup.colours && !(setup.background == LIGHT_BACKGROUND && setup.foreground == LIGHT_FOREGROUND))
        throw std::runtime_error("Konsole is set up in black on white only");
      const std::string scheme = setup.colours ? "ColorScheme=BlackOnWhite\n" : "";
      write_text(data / "konsole" / "guess.profile",
                 "[Appearance]\n" + scheme + "Font=DejaVu Sans Mono," + setup.font +
                     ",-1,5,50,0,0,0,0,0\n[General]\nName=guess\nParent=FALLBACK/\nTerminalColumns=" + cols +
                     "\nTerminalRows=" + rows +
                     "\nTerminalMargin=0\nLocalTabTitleFormat=" + title + "\nRemoteTabTitleFormat=" + title +
                     "\nShowTerminalSizeHint=false\n[Scrolling]\nScrollBarPosition=2\n"
                     "[Terminal Features]\nBlinkingCursorEnabled=false\n" +
                     // 1: the I-beam, Konsole's bar.
                     (setup.bar_cursor ? "[Cursor Options]\nCursorShape=1\n" : ""));
      write_text(config / "konsolerc",
                 "[Desktop Entry]\nDefaultProfile=guess.profile\n[KonsoleWindow]\nShowMenuBarByDefault=false\n"
                 "[TabBar]\nTabBarVisibility=AlwaysHideTabBar\n");
      // No tool bars: the window's menus and bars described anew, empty.
      write_text(data / "kxmlgui5" / "konsole" / "konsoleui.rc",
                 "<!DOCTYPE gui SYSTEM \"kpartgui.dtd\">\n<gui name=\"konsole\" version=\"999\">\n"
                 "<ToolBar name=\"mainToolBar\" hidden=\"true\" noMerge=\"1\"/>\n</gui>\n");
      write_text(data / "kxmlgui5" / "konsole" / "sessionui.rc",
                 "<!DOCTYPE gui SYSTEM \"kpartgui.dtd\">\n<gui name=\"session\" version=\"999\">\n"
                 "<ToolBar name=\"sessionToolbar\" hidden=\"true\" noMerge=\"1\"/>\n</gui>\n");
      // A session bus of its own, else it starts one that outlives it.
      argv = {"dbus-run-session", "--", "konsole", "--nofork", "--hide-menubar", "--hide-tabbar", "--profile", "guess"};
      extra_env = {"QT_QPA_PLATFORM=xcb", "XDG_DATA_HOME=" + data.string()};
      command_option = "-e";
      // Its frame and bars about the cells vary: find_cells() finds them.
      cells_unknown_ = true;
      break;
    }
    case Emulator::alacritty:
      // The colours stand in quotes because an unquoted # after a space starts a comment in YAML
      // and would leave the value empty.
      write_text(config / "alacritty.yml",
                 "window:\n  dimensions: {columns: " + cols + ", lines: " + rows +
                     "}\n  padding: {x: 0, y: 0}\n  position: {x: 0, y: 0}\n  decorations: none\n"
                     "font:\n  normal: {family: DejaVu Sans Mono}\n  size: " +
                     setup.font + "\n" +
                     (setup.colours ? "colors:\n  primary: {background: '" + bg + "', foreground: '" + fg + "'}\n"
                                    : "") +
                     "cursor:\n  style: {shape: Block, blinking: Never}\n");
      argv = {"alacritty", "--config-file", (config / "alacritty.yml").string(), "--title", title};
      break;
    case Emulator::zutty:
      argv = {"zutty", "-display", server_->name(), "-geometry", cols + "x" + rows, "-font", "DejaVuSansMono",
              "-fontsize", setup.font, "-border", "0", "-title", title};
      if (setup.colours) argv.insert(argv.end(), {"-bg", bg, "-fg", fg});
      break;
  }
  if (setup.bar_cursor && setup.emulator != Emulator::konsole)
    throw std::runtime_error("a bar cursor is set up in Konsole only");
  // The order matters: whatever follows the command option belongs to the command, so a test's own
  // options have to come before it.
  argv.insert(argv.end(), setup.options.begin(), setup.options.end());
  if (!command_option.empty()) argv.push_back(command_option);
  argv.insert(argv.end(), {"/bin/sh", dir_ + "/run.sh"});

  fs::create_directories(dir / "runtime");
  // Replaces the permissions outright, leaving access to the owner alone, as the XDG rules demand
  // of a runtime directory.
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  // The emulator's whole environment. Apart from PATH and USER nothing is inherited, so the
  // settings and display of whoever runs the tests have no influence on the picture.
  std::vector<std::string> env = {"PATH=" + env_or("PATH", "/usr/bin:/bin"),
                                        "HOME=" + dir_,
                                        "LANG=C.UTF-8",
                                        "LC_ALL=C.UTF-8",
                                        "DISPLAY=" + server_->name(),
                                        "XDG_RUNTIME_DIR=" + dir_ + "/runtime",
                                        "XDG_CONFIG_HOME=" + dir_ + "/config",
                                        "LIBGL_ALWAYS_SOFTWARE=1",
                                        "USER=" + env_or("USER", "root")};
  env.insert(env.end(), extra_env.begin(), extra_env.end());
  pid_ = spawn(argv, env, dir_ + "/emulator.log");

  // The window, once it shows, takes the keyboard. An emulator that ends at
  // once, saying nothing, is started once more (mlterm was seen to do so when
  // several started together); a second such end fails the test.
  try {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    bool started_again = false;
    while (window_.empty()) {
      if (!alive(pid_)) {
        if (!started_again && emulator_log().empty()) {
          std::printf("%s ended at start without a word; started once more\n", argv[0].c_str());
          started_again = true;
          pid_ = spawn(argv, env, dir_ + "/emulator.log");
          continue;
        }
        // alive() has already reaped the process, so the handler below must not signal that number
        // again.
        pid_ = -1;
        throw std::runtime_error(argv[0] + " ended at start:\n" + emulator_log());
      }
      if (std::chrono::steady_clock::now() > deadline)
        throw std::runtime_error(argv[0] + " showed no window within a minute:\n" + emulator_log());
      // The pattern is anchored to match the whole title. No match prints nothing and leaves
      // window_ empty, which keeps the loop going; of several matches the first is taken.
      std::istringstream ids(x("xdotool search --onlyvisible --name " + quote("^" + title + "$")));
      ids >> window_;
      if (window_.empty()) std::this_thread::sleep_for(100ms);
    }
    focus();
    // The cells: what the window has beside the emulator's margins.
    const Image whole = window_shot();
    // For Konsole the margins are 0, so the rectangle is the whole window until find_cells()
    // narrows it.
    left_ = margin[0];
    top_ = margin[1];
    width_ = whole.width - margin[0] - margin[2];
    height_ = whole.height - margin[1] - margin[3];
  } catch (...) {
    // A constructor that throws gets no destructor call, so the emulator has to be ended here. The
    // server ends by itself through its unique_ptr.
    end_child(pid_, true);
    throw;
  }
}

// Asks for the focus and then has the server confirm who holds it, up to 50 times with 100 ms
// between. Callers can rely on the focus once this returns.
void TerminalRun::focus() {
  // A window without the focus draws its cursor hollow (invisible on a dark
  // cell): the test's window has it, as a user's window would.
  for (int i = 0; i < 50; ++i) {
    x("xdotool windowfocus --sync " + window_);
    std::istringstream id(x("xdotool getwindowfocus"));
    std::string focused;
    id >> focused;
    if (focused == window_) return;
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("window " + window_ + " does not take the focus");
}

// The emulator ends while its server still runs, and as a group, because for some emulators the
// child is dbus-run-session with the emulator beneath it. The directory goes last, when neither
// uses it any more. The error code keeps a failed removal from throwing out of a destructor.
TerminalRun::~TerminalRun() {
  end_child(pid_, true);
  server_.reset();
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

// The command goes to the shell as it stands, so callers quote their own arguments. A tool stopped
// by the time limit reports status 124, and error messages are dropped.
std::string TerminalRun::x(const std::string& command, int* status) const {
  // No X tool may hang a test.
  return capture("DISPLAY=" + server_->name() + " timeout 20 " + command + " 2>/dev/null", status);
}

Image TerminalRun::shot() {
  const Image whole = window_shot();
  // Without a usable rectangle, or with one that covers the window exactly, there is nothing to
  // cut.
  if (width_ <= 0 || height_ <= 0 || (left_ == 0 && top_ == 0 && width_ == whole.width && height_ == whole.height))
    return whole;
  return crop(whole, left_, top_, width_, height_);
}

// Takes the box around all pixels within 8 of `fill` in each channel. The cells must therefore
// show that colour out to their edges, and the frame must not show it at all, or the box comes out
// too small or too large.
void TerminalRun::find_cells(Rgb fill) {
  const Image w = window_shot();
  // Starts inside out, so that x1 <= x0 afterwards means no pixel matched.
  int x0 = w.width, y0 = w.height, x1 = 0, y1 = 0;
  for (int y = 0; y < w.height; ++y)
    for (int x = 0; x < w.width; ++x)
      if (channel_distance(w.at(x, y), fill) <= 8) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        // The end lies one past the last match: a single pixel at x = 5 gives 5 to 6, a width of
        // 1.
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  if (x1 <= x0 || y1 <= y0) throw std::runtime_error("no cells of colour " + to_string(fill) + " in the window");
  left_ = x0;
  top_ = y0;
  width_ = x1 - x0;
  height_ = y1 - y0;
}

Image TerminalRun::window_shot() {
  int status = -1;
  const std::string dump = x("xwd -id " + window_ + " -nobdrs -silent", &status);
  if (status != 0) throw std::runtime_error("xwd failed on window " + window_);
  return parse_xwd(dump);
}

// Only sends the request; it does not wait for the emulator to redraw at the new size.
void TerminalRun::resize(int columns, int rows) {
  // The emulator's size hints turn cells into pixels.
  x("xdotool windowsize --usehints " + window_ + " " + std::to_string(columns) + " " + std::to_string(rows));
}

bool from_session_bus(std::string_view line) { return line.starts_with("dbus-daemon["); }

// The key is sent to whichever window has the focus, not to a named one, so the focus is secured
// afresh each time.
void TerminalRun::key(const std::string& name) {
  focus();
  x("xdotool key --delay 30 " + quote(name));
}

// A missing file and an empty one are kept apart: nullopt for the first, an empty string for the
// second.
std::optional<std::string> TerminalRun::read_file(const std::string& name) const {
  std::ifstream in(dir_ + "/" + name);
  if (!in) return std::nullopt;
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Can be polled while the program runs. Thanks to the rename in the script the number is complete
// once the file exists, and stoi() ignores the newline after it.
std::optional<int> TerminalRun::exit_status() const {
  const auto s = read_file("status");
  if (!s) return std::nullopt;
  return std::stoi(*s);
}

// If the probe fails, its output is never renamed, so this stays empty just as it does before the
// probe has run.
std::optional<long> TerminalRun::unread_after_end() const {
  const auto s = read_file("unread");
  if (!s) return std::nullopt;
  return std::stol(*s);
}

std::string TerminalRun::emulator_log() const { return read_file("emulator.log").value_or(""); }

// Runs the program without a terminal: the keys are its standard input, and each line it prints is
// one row. The keys go through a file, so they may hold any bytes without shell quoting.
std::vector<std::string> plain_screen(const std::string& program, const std::string& keys) {
  char tmpl[] = "/tmp/guess_x11_keys_XXXXXX";
  const int fd = ::mkstemp(tmpl);
  if (fd < 0) throw std::runtime_error("mkstemp failed");
  // A partial write counts as failure, as the program would otherwise see only some of the keys.
  if (::write(fd, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) {
    ::close(fd);
    throw std::runtime_error("cannot write the keys");
  }
  ::close(fd);
  const std::string out = capture("env -i PATH=/usr/bin:/bin LANG=C.UTF-8 " + quote(program) + " < " + tmpl);
  ::unlink(tmpl);
  std::vector<std::string> rows;
  std::istringstream in(out);
  // Blank lines stay as empty rows, while the newline at the very end adds none.
  for (std::string line; std::getline(in, line);) rows.push_back(line);
  return rows;
}

}  // namespace guess::x11
