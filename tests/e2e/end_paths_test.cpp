// Every way a program can end, in a real terminal, with the program run under
// a probe that records its wait status, its processor time and the terminal
// as it was before and after. Each row brings one program to one end; the
// checks that every end owes the terminal (settings, descriptor flags,
// cursor, nothing left running) are made for all rows alike.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e/tmux_harness.h"
#include "support/every_edition.h"
#include "support/pty_program.h"

namespace guess::e2e {
namespace {

const std::string BIN = GUESS_BIN_DIR;
const std::string PROBE = GUESS_END_PROBE;
const std::string HIT_ANY_KEY = "Hit any key to return to system";
// What the programs that the rows name show, from their records.
const ShownTexts TEXTS_A("guess_a"), TEXTS_B("guess_b"), TEXTS_C("guess_c");

// What the probe wrote down once the program had ended.
struct ProbeResult {
  std::map<std::string, std::string> fields;
  long long number(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? -999 : std::stoll(it->second);
  }
  std::string text(const std::string& key) const {
    const auto it = fields.find(key);
    return it == fields.end() ? "(missing)" : it->second;
  }
  std::string describe() const {
    std::string s;
    for (const auto& [k, v] : fields) s += k + "=" + v + " ";
    return s;
  }
};

long long steady_ns() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) return std::nullopt;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// One program under the probe, in a tmux session of its own.
class ProbedRun {
 public:
  struct Setup {
    std::string program;
    bool no_disk = false;                   // drive A: names a folder that does not exist
    std::optional<std::string> stdin_text = std::nullopt;  // keys from a pipe instead of the terminal
    bool output_to_file = false;            // standard output is a file
    std::string ignored_signals = {};       // the program starts with these ignored ("1,15")
    bool in_background = false;             // started as a background job of a job-control shell
    int rows = 25;                          // the window's height
    bool flood = false;                     // stdin_text sent again and again, for as long as it is read
    int closed_fd = -1;                     // a standard descriptor the program starts with closed
    std::string umask = {};                 // the program's umask, in octal
    bool empty_drive = false;               // drive A: is an empty folder (no logo)
    std::vector<std::pair<std::string, std::string>> env = {};  // more settings for the program
    bool typed_in_a_shell = false;          // the probe is typed at the prompt of an interactive job-control shell
    // The probe runs in a session of its own without a controlling terminal,
    // as `su -c` or `setsid` start a command: the terminal is no one's to control.
    bool no_controlling_terminal = false;
    bool stdin_stays_open = false;          // the pipe of stdin_text is not closed after its bytes
  };

  // With `marker`, the shell prints it after the program's end once asked to.
  explicit ProbedRun(const Setup& setup, const std::string& marker = {}) {
    char tmpl[] = "/tmp/guess-endpath-XXXXXX";
    if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    RunOptions o;
    o.rows = setup.rows;
    o.marker = marker;
    o.env = {{"GUESS_PROBE_EXEC", BIN + "/" + setup.program},
             {"GUESS_PROBE_DIR", dir_},
             {"GUESS_PROBE_LIMIT_S", "30"},
             {"GUESS_DRIVE_A", setup.no_disk       ? dir_ + "/no-such-drive"
                               : setup.empty_drive ? drive_path()
                                                   : std::string(GUESS_DRIVE_A_DIR)}};
    if (setup.empty_drive) std::filesystem::create_directory(drive_path());
    if (setup.stdin_text) o.env.emplace_back("GUESS_PROBE_STDIN", *setup.stdin_text);
    if (setup.output_to_file) o.env.emplace_back("GUESS_PROBE_STDOUT", output_path());
    if (!setup.ignored_signals.empty()) o.env.emplace_back("GUESS_PROBE_IGNORE", setup.ignored_signals);
    if (setup.flood) o.env.emplace_back("GUESS_PROBE_FLOOD", "1");
    if (setup.closed_fd >= 0) o.env.emplace_back("GUESS_PROBE_CLOSE", std::to_string(setup.closed_fd));
    if (!setup.umask.empty()) o.env.emplace_back("GUESS_PROBE_UMASK", setup.umask);
    if (setup.stdin_stays_open) o.env.emplace_back("GUESS_PROBE_STDIN_OPEN", "1");
    for (const auto& e : setup.env) o.env.push_back(e);
    if (setup.typed_in_a_shell) {
      // bash as a user has it: job control on, the probe typed at its prompt.
      const std::string script = dir_ + "/shell.sh";
      std::ofstream(script) << "#!/bin/sh\nPS1='$ ' exec bash --norc --noprofile -i\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
      run_ = std::make_unique<TmuxRun>(script, o);
      EXPECT_TRUE(run_->wait_for_text("$")) << "the shell's prompt";
      run_->type(shell_quote(PROBE));
      run_->press("Enter");
      return;
    }
    if (setup.no_controlling_terminal) {
      const std::string script = dir_ + "/no_controlling_terminal.sh";
      std::ofstream(script) << "#!/bin/sh\nexec setsid " << shell_quote(PROBE) << "\n";
      std::filesystem::permissions(script, std::filesystem::perms::owner_all);
      run_ = std::make_unique<TmuxRun>(script, o);
      return;
    }
    if (!setup.in_background) {
      run_ = std::make_unique<TmuxRun>(PROBE, o);
      return;
    }
    // A job-control shell starts the probe as a background job and brings it
    // to the foreground once the test says so.
    const std::string script = dir_ + "/background.sh";
    std::ofstream(script) << "#!/bin/sh\nset -m\n"
                          << shell_quote(PROBE) << " &\n"
                          << "while [ ! -f " << shell_quote(foreground_flag()) << " ]; do sleep 0.02; done\n"
                          << "fg %1\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    run_ = std::make_unique<TmuxRun>(script, o);
  }
  void bring_to_foreground() { std::ofstream(foreground_flag()) << "\n"; }
  ~ProbedRun() {
    run_.reset();  // the terminal goes first, so that nothing is left to end
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  TmuxRun& tmux() { return *run_; }
  std::string output_path() const { return dir_ + "/out.txt"; }
  std::string drive_path() const { return dir_ + "/drive"; }
  const std::string& dir() const { return dir_; }
  std::string foreground_flag() const { return dir_ + "/foreground"; }

  // Generous: on a loaded machine of two processors the probe, started as a
  // job by a shell, has once taken over 5 s to start its program.
  pid_t child(std::chrono::milliseconds timeout = 20s) {
    if (child_ > 0) return child_;
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (auto s = read_file(dir_ + "/child")) {
        std::istringstream in(*s);
        in >> child_ >> in_flags_before_;
        return child_;
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return -1;
  }
  // The flags of standard input before the program started.
  int in_flags_before() {
    child();
    return in_flags_before_;
  }
  void signal(int sig) {
    const pid_t p = child();
    ASSERT_GT(p, 0) << "the program never started";
    signalled_at_ns_ = steady_ns();
    ASSERT_EQ(kill(p, sig), 0);
  }
  long long signalled_at_ns() const { return signalled_at_ns_; }

  std::optional<ProbeResult> result(std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    do {
      if (auto s = read_file(dir_ + "/result")) {
        ProbeResult r;
        std::istringstream in(*s);
        std::string k, v;
        while (in >> k && std::getline(in >> std::ws, v)) r.fields[k] = v;
        return r;
      }
      std::this_thread::sleep_for(10ms);
    } while (std::chrono::steady_clock::now() < end);
    return std::nullopt;
  }
  bool ended_within(std::chrono::milliseconds t) { return result(t).has_value(); }

  // The terminal's settings now, as `stty -g` gives them. The pane writes
  // down its terminal's name as it starts; until then there is no answer.
  std::string settings_now() {
    const auto end = std::chrono::steady_clock::now() + 5s;
    std::string s = run_->stty_now();
    while (s.find(':') == std::string::npos && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(10ms);
      s = run_->stty_now();
    }
    return s;
  }
  // Waits until the terminal's settings are (or are no longer) those before the program.
  bool wait_for_settings(bool as_before) {
    const std::string before = run_->stty_before();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while ((settings_now() == before) != as_before && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(10ms);
    return (settings_now() == before) == as_before;
  }
  // The program has put the terminal into raw mode (so keys typed now are not echoed).
  void wait_until_raw() { ASSERT_TRUE(wait_for_settings(false)) << "the program never took the terminal"; }
  void wait_for(const std::string& text) {
    ASSERT_TRUE(run_->wait_for_text(text)) << "waiting for \"" << text << "\"\n" << run_->capture().dump();
  }
  void wait_until(const std::function<bool(const Screen&)>& ok, const std::string& what) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    Screen s = run_->capture();
    while (!ok(s) && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(20ms);
      s = run_->capture();
    }
    ASSERT_TRUE(ok(s)) << "waiting for " << what << "\n" << s.dump();
  }
  void enter(const std::string& line) {
    run_->type(line);
    run_->press("Enter");
  }
  // Keys typed during the pause before "Hit any key" are dropped on purpose,
  // so a key is typed again until one is taken.
  void key_until_ended() {
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!ended_within(200ms) && std::chrono::steady_clock::now() < end) run_->type("x");
  }
  // Closes the terminal under the program: the tmux server and its pane go away.
  void close_terminal() {
    closed_at_ns_ = steady_ns();
    run_command("env -u TMUX tmux -f /dev/null -L " + run_->socket() + " kill-server 2>/dev/null");
  }
  long long closed_at_ns() const { return closed_at_ns_; }

  // A screen kept while the program runs, for comparing with the screen it ends on.
  void keep_screen() { kept_ = run_->wait_until_still(); }
  const Screen& kept_screen() const { return kept_; }

 private:
  std::string dir_;
  std::unique_ptr<TmuxRun> run_;
  pid_t child_ = -1;
  int in_flags_before_ = -1;
  long long closed_at_ns_ = 0;
  long long signalled_at_ns_ = 0;
  Screen kept_;
};

enum class End { exit_code, signal, terminal_closed };

// Where the terminal's cursor stands once the program has handed it back:
// what the shell prints next starts there.
struct Place {
  int row = 0, col = 0;
};

struct EndPath {
  const char* name;
  ProbedRun::Setup setup;
  std::function<void(ProbedRun&)> drive;  // brings the program to its end
  End end;
  int value = 0;  // the exit code or the signal
  // What the end leaves on the screen (rows as shown), if anything beyond the common checks.
  std::function<void(ProbedRun&)> check = {};
  // For an end that leaves its screen on the terminal: where the shell goes on.
  std::optional<Place> prompt = std::nullopt;
};

void PrintTo(const EndPath& p, std::ostream* os) { *os << p.name; }

// The menu prompt "-" waiting on its row.
void at_menu(ProbedRun& r, int prompt_row) {
  r.wait_until_raw();
  r.wait_until([=](const Screen& s) { return s.row(prompt_row).text == "-"; }, "the menu prompt");
}

void expect_cursor(ProbedRun& r, int row, int col) {
  const TmuxRun::Cursor c = r.tmux().cursor();
  EXPECT_EQ(c.row, row) << r.tmux().capture().dump();
  EXPECT_EQ(c.col, col);
}

void expect_empty_screen(ProbedRun& r) {
  const Screen s = r.tmux().capture();
  for (const ScreenRow& row : s.rows) EXPECT_EQ(row.text, "") << s.dump();
}

// The length of the fatal report for the missing disk at the start of `row`
// ("Disk not ready in module ", guess_a's module name, " at address " and
// hhhh:hhhh), 0 when it is not there.
std::size_t disk_not_ready_report(const std::string& row) {
  const std::string head = "Disk not ready in module " + TEXTS_A.module_name + " at address ";
  const std::size_t length = head.size() + 9;
  if (row.size() < length || row.compare(0, head.size(), head) != 0) return 0;
  for (std::size_t i = head.size(); i < length; ++i) {
    const char c = row[i];
    const bool ok = i == head.size() + 4 ? c == ':' : (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    if (!ok) return 0;
  }
  return length;
}

std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream f(path);
  for (std::string line; std::getline(f, line);) lines.push_back(line);
  return lines;
}

// The bytes a process has read so far, from any descriptor.
long long bytes_read(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/io");
  std::string key;
  long long value = -1;
  while (f >> key >> value)
    if (key == "rchar:") return value;
  return -1;
}

// The flags of a descriptor of a running process, from /proc (octal there).
std::optional<int> proc_fd_flags(pid_t pid, int fd) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/fdinfo/" + std::to_string(fd));
  std::string key, value;
  while (f >> key >> value)
    if (key == "flags:") return static_cast<int>(std::stol(value, nullptr, 8));
  return std::nullopt;
}

// The row's cells from `col` on are those of `before`.
void expect_cells_from(const ScreenRow& row, const ScreenRow& before, int col) {
  for (int c = col; c <= 80; ++c) EXPECT_EQ(row.at(c).glyph, before.at(c).glyph) << "column " << c << " of " << row.text;
}

char proc_state(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const std::size_t close = stat.rfind(')');
  return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
}

// Where a process that should have ended is: its state, the kernel function
// it sleeps in and the system call it is in, for the failure's message.
std::string where_it_is(pid_t pid) {
  const auto first_line = [&](const std::string& name) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/" + name);
    std::string line;
    std::getline(f, line);
    return line;
  };
  return "process " + std::to_string(pid) + ": state " + std::string(1, proc_state(pid)) + ", waiting in " +
         first_line("wchan") + ", system call " + first_line("syscall") + "\n";
}

bool eventually(const std::function<bool()>& ok, std::chrono::milliseconds timeout = 2s) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!ok() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  return ok();
}

// The logo's graphics screen (the alternate screen) shows.
void wait_for_picture(ProbedRun& r) {
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (!r.tmux().alternate_screen() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(r.tmux().alternate_screen()) << "the logo does not show";
}

// The Finnish farewell and its key, then `wait` into the logo (the colours
// load for about a second, the picture grows for two, then is held for two).
void into_the_logo(ProbedRun& r, std::chrono::milliseconds wait = 0ms) {
  at_menu(r, 18);
  r.enter("3");
  r.wait_for(TEXTS_A.farewell_end);
  r.tmux().type("k");
  wait_for_picture(r);
  std::this_thread::sleep_for(wait);
}

// The flags that a program could leave changed on a shared terminal descriptor.
int status_flags(int flags) { return flags & (O_ACCMODE | O_NONBLOCK | O_APPEND | O_ASYNC); }

// SIGTSTP from outside: the program hands the terminal back and stops; after
// SIGCONT it takes the terminal again and shows its screen once more.
void stop_then_continue(ProbedRun& r) {
  const std::string before = r.tmux().stty_before();
  const pid_t pid = r.child();
  r.signal(SIGTSTP);
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (proc_state(pid) != 'T' && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(proc_state(pid), 'T') << "the program stops";
  EXPECT_EQ(r.settings_now(), before) << "stopped, the terminal is as the shell left it";
  // The terminal may still be taking in the last bytes sent before the stop.
  EXPECT_TRUE(eventually([&] { return r.tmux().cursor().visible && !r.tmux().alternate_screen(); }))
      << "stopped, the cursor shows and the picture is left";
  const std::optional<int> flags = proc_fd_flags(pid, 0);
  ASSERT_TRUE(flags.has_value());
  EXPECT_EQ(status_flags(*flags), status_flags(r.in_flags_before()));

  r.signal(SIGCONT);
  EXPECT_TRUE(r.wait_for_settings(false)) << "raw mode again after continuing";
}

// Two answers that hold no text ("Redo from start" each) bring the menu
// prompt down to row 24, where an answer is typed.
void line_typed_on_row_24(ProbedRun& r) {
  at_menu(r, 18);
  r.enter(",");
  r.wait_until([](const Screen& s) { return s.row(21).text == "-"; }, "the prompt again on row 21");
  r.enter(",");
  r.wait_until([](const Screen& s) { return s.row(24).text == "-"; }, "the prompt again on row 24");
  r.tmux().type("7");
  r.wait_until([](const Screen& s) { return s.row(24).text == "-7"; }, "the typed answer");
  r.keep_screen();
}

// Ctrl+T shows the function-key line on row 25, then a game ends with 666.
void quit_guess_with_the_key_line(ProbedRun& r, bool row_25_shown) {
  at_menu(r, 12);
  const pid_t pid = r.child();
  const long long before = bytes_read(pid);
  r.tmux().press("C-t");
  if (row_25_shown)
    r.wait_until([](const Screen& s) { return s.row(25).text.rfind("1", 0) == 0; }, "the key line");
  else
    ASSERT_TRUE(eventually([&] { return bytes_read(pid) > before; })) << "the key was never read";
  r.enter("1");
  r.wait_for(TEXTS_C.guess_prompt);
  r.tmux().type("666");
  r.wait_until([](const Screen& s) { return s.row(1).text == TEXTS_C.guess_typed("666"); }, "the guess");
  r.keep_screen();  // Enter only ends the line
  r.tmux().press("Enter");
}

// The window has no row below the last text: one line feed has scrolled
// everything up by one row, and the last row is free.
void expect_scrolled_by_one(ProbedRun& r) {
  const Screen s = r.tmux().capture();
  const int rows = static_cast<int>(r.kept_screen().rows.size());
  ASSERT_EQ(static_cast<int>(s.rows.size()), rows);
  for (int row = 1; row < rows; ++row) EXPECT_EQ(s.row(row).text, r.kept_screen().row(row + 1).text) << s.dump();
  EXPECT_EQ(s.row(rows).text, "");
}

// The end came within `limit` of the signal sent last.
void expect_ended_soon_after_the_signal(ProbedRun& r, std::chrono::milliseconds limit) {
  const std::optional<ProbeResult> result = r.result(0ms);
  ASSERT_TRUE(result.has_value());
  EXPECT_LT(result->number("end_ns") - r.signalled_at_ns(), std::chrono::nanoseconds(limit).count())
      << "nanoseconds from the signal to the end";
}

// Waits until the program has read `bytes` more than it had when asked.
void wait_until_read(ProbedRun& r, long long bytes) {
  const pid_t pid = r.child();
  ASSERT_GT(pid, 0);
  const long long from = bytes_read(pid);
  ASSERT_TRUE(eventually([&] { return bytes_read(pid) >= from + bytes; }, 10s)) << "the input is not read";
}

// A game of the Swedish program played to its win by halving the range with
// the hints, the name of the record given, and the menu back.
void play_a_game(ProbedRun& r) {
  r.enter("1");
  r.wait_until([](const Screen& s) { return s.row(1).text == TEXTS_B.guess_prompt; }, "the guess prompt");
  int low = 1, high = 100, prompt_row = 1;
  for (int tries = 1;; ++tries) {
    ASSERT_LE(tries, 7);
    const int guess = (low + high) / 2;
    const std::string typed = TEXTS_B.guess_typed(std::to_string(guess));
    r.tmux().type(std::to_string(guess));
    r.wait_until([&](const Screen& s) { return s.row(prompt_row).text == typed; }, "the typed guess");
    r.tmux().press("Enter");
    bool won = false;
    r.wait_until(
        [&](const Screen& s) {
          won = s.row(prompt_row + 2).text.rfind(TEXTS_B.win_prefix, 0) == 0;
          return won || (s.row(2).text == TEXTS_B.guess_prompt && s.row(prompt_row).text != typed);
        },
        "the answer to " + std::to_string(guess));
    if (won) break;
    if (r.tmux().capture().row(1).text.rfind(TEXTS_B.hint_lower, 0) == 0) {
      high = guess - 1;
    } else {
      low = guess + 1;
    }
    prompt_row = 2;
  }
  r.wait_until([](const Screen& s) { return s.dump().find(TEXTS_B.name_prompt) != std::string::npos; },
               "the name prompt");
  r.enter("Spelare");
  r.wait_until([](const Screen& s) { return s.row(2).text == TEXTS_B.menu_heading && s.row(6).text == "-"; },
               "the menu after the game");
}

// The missing logo reported on the farewell screen, and no file left on the drive.
void expect_missing_logo_reported(ProbedRun& r) {
  const Screen s = r.tmux().capture();
  EXPECT_EQ(s.row(6).text.rfind(TEXTS_A.logo_not_found, 0), 0u) << s.dump();
  EXPECT_TRUE(std::filesystem::is_empty(r.drive_path())) << "a file is left on the drive";
}

// Stopped from outside (the whole job, as the shell's Ctrl+Z would), then
// `bg` and `fg` typed at the shell: `fg` of a running job sends no signal,
// and the game goes on all the same, played to its end.
void stop_bg_fg_then_play(ProbedRun& r, int stop_signal) {
  at_menu(r, 18);
  const pid_t pid = r.child();
  const pid_t job = getpgid(pid);
  ASSERT_GT(job, 0);
  ASSERT_EQ(kill(-job, stop_signal), 0);
  ASSERT_TRUE(eventually([&] { return proc_state(pid) == 'T'; })) << "the program stops";
  r.wait_for("Stopped");
  std::this_thread::sleep_for(100ms);
  const std::string shells = r.settings_now();  // as the shell has them at its prompt
  r.enter("bg");
  // The shell may take a while to act on `bg` on a busy machine.
  ASSERT_TRUE(eventually([&] { return proc_state(pid) != 'T'; }, 10s))
      << "running in the background\n" << r.tmux().capture().dump();
  r.wait_for("&");
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(r.settings_now(), shells) << "in the background the terminal is the shell's";
  r.enter("fg");
  r.wait_until_raw();
  r.wait_until([](const Screen& s) { return s.row(18).text == "-"; }, "the menu drawn again");
  play_a_game(r);
  r.enter("3");
  r.wait_for(TEXTS_B.farewell_end);
  r.tmux().type("k");
  ASSERT_TRUE(r.ended_within(10s));
  r.enter("exit");
}

// The Spanish program's game ended with 666.
void quit_guess_in_guess_c(ProbedRun& r) {
  at_menu(r, 12);
  r.enter("1");
  r.wait_for(TEXTS_C.guess_prompt);
  r.enter("666");
}

// SIGTERM with an answer typed at the Swedish program's menu.
void sigterm_while_a_line_is_typed(ProbedRun& r) {
  at_menu(r, 18);
  r.tmux().type("7");
  r.wait_until([](const Screen& s) { return s.row(18).text == "-7"; }, "the typed answer");
  r.signal(SIGTERM);
}

const std::vector<EndPath>& end_paths() {
  static const std::vector<EndPath> rows = {
      {"FarewellFinnishAfterTheLogo", {.program = "guess_a"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_A.farewell_end);
         r.tmux().type("k");
       },
       End::exit_code, 0,
       [](ProbedRun& r) {
         // The graphics mode is left for an empty text screen, the shell at row 1.
         EXPECT_FALSE(r.tmux().alternate_screen());
         expect_empty_screen(r);
       },
       Place{1, 1}},
      {"FarewellSwedish", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_B.farewell_end);
         r.tmux().type("k");
       },
       End::exit_code, 0,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_EQ(s.row(1).text, TEXTS_B.farewell_line) << s.dump();
         EXPECT_TRUE(s.row(4).at(40).blink) << "the name still blinks after the end";
         const int last = rows::last_farewell_row(TEXTS_B.edition);
         EXPECT_EQ(s.row(last).text, TEXTS_B.farewell_row(last));
       },
       Place{17, 1}},  // below the farewell's last row, not at its cursor on row 6
      {"FarewellSpanishClearsTheScreen", {.program = "guess_c"},
       [](ProbedRun& r) {
         at_menu(r, 12);
         r.enter("3");
         r.wait_for(TEXTS_C.highlight);
         r.tmux().type("k");
       },
       End::exit_code, 0,
       [](ProbedRun& r) { expect_empty_screen(r); },
       Place{1, 1}},
      {"QuitGuess", {.program = "guess_c"},
       quit_guess_in_guess_c,
       End::exit_code, 0,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_EQ(s.row(1).text, TEXTS_C.guess_typed("666")) << s.dump();
         EXPECT_EQ(s.row(2).text, "");
       },
       Place{2, 1}},
      {"FatalErrorDiskNotReady", {.program = "guess_a", .no_disk = true},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_A.farewell_end);
         r.keep_screen();
         r.tmux().type("k");
         r.wait_for(HIT_ANY_KEY);
         EXPECT_FALSE(r.ended_within(100ms)) << "ended before its key";
         r.key_until_ended();
       },
       End::exit_code, 1,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         // From the farewell's cursor at row 6: a line break, the report, a
         // line break, the error ending's line break and its request. Console
         // output replaces only the cells it writes: the farewell rows show
         // behind the texts.
         const std::size_t report = disk_not_ready_report(s.row(7).text);
         ASSERT_GT(report, 0u) << s.dump();
         expect_cells_from(s.row(7), r.kept_screen().row(7), static_cast<int>(report) + 1);
         EXPECT_EQ(s.row(8).text, r.kept_screen().row(8).text);
         ASSERT_EQ(s.row(9).text.rfind(HIT_ANY_KEY, 0), 0u) << s.dump();
         expect_cells_from(s.row(9), r.kept_screen().row(9), static_cast<int>(HIT_ANY_KEY.size()) + 1);
         EXPECT_EQ(s.row(20).text, r.kept_screen().row(20).text);
       },
       Place{21, 1}},  // below the farewell's rows that the report left standing
      {"BreakAtTheMenuPrompt", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.tmux().type("12");
         r.wait_until([](const Screen& s) { return s.row(18).text == "-12"; }, "the typed answer");
         r.tmux().press("C-c");
         r.wait_for(HIT_ANY_KEY);
         EXPECT_FALSE(r.ended_within(100ms)) << "ended before its key";
         r.key_until_ended();
       },
       End::exit_code, 0,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_EQ(s.row(18).text, "-12*Break*") << s.dump();
         EXPECT_EQ(s.row(19).text, HIT_ANY_KEY);
       },
       Place{20, 1}},
      {"SigtermWhileALineIsTyped", {.program = "guess_b"},
       sigterm_while_a_line_is_typed,
       End::signal, SIGTERM,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(18).text, "-7"); },
       Place{19, 1}},  // below the line, not behind it where its cursor stood
      {"SighupInAGame", {.program = "guess_a"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("1");
         r.wait_for(TEXTS_A.guess_prompt);
         r.tmux().type("42");
         r.wait_until([](const Screen& s) { return s.row(1).text == TEXTS_A.guess_typed("42"); }, "the guess");
         r.signal(SIGHUP);
       },
       End::signal, SIGHUP,
       {},
       Place{2, 1}},
      {"SigintOnTheFarewellScreen", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_B.farewell_end);
         r.tmux().wait_until_still();
         r.signal(SIGINT);
       },
       End::signal, SIGINT,
       [](ProbedRun& r) {
         EXPECT_TRUE(r.tmux().wait_for_text(TEXTS_B.farewell_end, 0ms)) << "the last screen stays";
       },
       Place{17, 1}},
      {"SigquitOnTheBestResultScreen", {.program = "guess_c"},
       [](ProbedRun& r) {
         at_menu(r, 12);
         r.enter("2");
         r.wait_for(TEXTS_C.no_record);
         r.tmux().wait_until_still();
         r.signal(SIGQUIT);
       },
       End::signal, SIGQUIT,
       [](ProbedRun& r) { EXPECT_TRUE(r.tmux().wait_for_text(TEXTS_C.no_record, 0ms)); },
       Place{3, 1}},
      {"StopAndContinueAtTheMenuThenQuitGuess", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         stop_then_continue(r);
         r.enter("1");
         r.wait_for(TEXTS_B.guess_prompt);
         r.enter("666");
       },
       End::exit_code, 0,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(1).text, TEXTS_B.guess_typed("666")); },
       Place{2, 1}},
      {"StopAndContinueOnTheFarewellScreen", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_B.farewell_end);
         r.keep_screen();
         ASSERT_FALSE(r.tmux().cursor().visible) << "the key wait hides the cursor";
         stop_then_continue(r);
         // The farewell screen again, the cursor hidden again, still waiting.
         r.wait_until([&](const Screen& s) { return s.dump() == r.kept_screen().dump(); }, "the farewell again");
         EXPECT_FALSE(r.tmux().cursor().visible);
         EXPECT_FALSE(r.ended_within(100ms));
         r.tmux().type("k");
       },
       End::exit_code, 0,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().dump(), r.kept_screen().dump()); },
       Place{17, 1}},
      {"StopAndContinueWhileTheLogoIsDrawn", {.program = "guess_a"},
       [](ProbedRun& r) {
         into_the_logo(r);
         stop_then_continue(r);  // off the picture while stopped
         wait_for_picture(r);     // and back on it
       },
       End::exit_code, 0,
       [](ProbedRun& r) {
         EXPECT_FALSE(r.tmux().alternate_screen());
         expect_empty_screen(r);
       },
       Place{1, 1}},
      {"SigtermWhileTheLogoIsDrawn", {.program = "guess_a"},
       [](ProbedRun& r) {
         into_the_logo(r);
         r.signal(SIGTERM);
       },
       End::signal, SIGTERM,
       [](ProbedRun& r) {
         // Off the picture onto a cleared screen, the shell at row 1.
         EXPECT_FALSE(r.tmux().alternate_screen());
         expect_empty_screen(r);
       },
       Place{1, 1}},
      {"StartedInTheBackgroundThenBroughtToTheForeground", {.program = "guess_b", .in_background = true},
       [](ProbedRun& r) {
         const pid_t pid = r.child();
         ASSERT_GT(pid, 0);
         // Taking the terminal from the background stops the program (SIGTTOU)
         // before it has changed or drawn anything.
         ASSERT_TRUE(eventually([&] { return proc_state(pid) == 'T'; })) << "the background job stops";
         EXPECT_EQ(r.settings_now(), r.tmux().stty_before());
         expect_empty_screen(r);
         r.bring_to_foreground();
         at_menu(r, 18);
         r.enter("1");
         r.wait_for(TEXTS_B.guess_prompt);
         r.enter("666");
       },
       End::exit_code, 0,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(1).text, TEXTS_B.guess_typed("666")); },
       Place{2, 1}},
      {"TerminalClosedAtTheMenuPrompt", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.close_terminal();
       },
       End::terminal_closed},
      {"TerminalClosedOnTheFarewellScreen", {.program = "guess_c"},
       [](ProbedRun& r) {
         at_menu(r, 12);
         r.enter("3");
         r.wait_for(TEXTS_C.highlight);
         r.tmux().wait_until_still();
         r.close_terminal();
       },
       End::terminal_closed},
      // A hang-up at any moment of the logo ends the program by SIGHUP: while
      // the colours load, while the picture grows, while it is held.
      {"TerminalClosedWhileTheLogoIsDrawn", {.program = "guess_a"},
       [](ProbedRun& r) {
         into_the_logo(r);
         r.close_terminal();
       },
       End::terminal_closed, SIGHUP},
      {"TerminalClosedWhileThePictureGrows", {.program = "guess_a"},
       [](ProbedRun& r) {
         into_the_logo(r, 1600ms);
         r.close_terminal();
       },
       End::terminal_closed, SIGHUP},
      {"TerminalClosedWhileTheFinishedPictureIsHeld", {.program = "guess_a"},
       [](ProbedRun& r) {
         into_the_logo(r, 3800ms);
         r.close_terminal();
       },
       End::terminal_closed, SIGHUP},
      // Started with SIGHUP ignored (nohup), the program learns of the closed
      // terminal from its descriptors alone.
      {"TerminalClosedAtTheMenuPromptUnderNohup", {.program = "guess_b", .ignored_signals = "1"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.close_terminal();
       },
       End::terminal_closed},
      {"TerminalClosedWhileTheLogoIsDrawnUnderNohup", {.program = "guess_a", .ignored_signals = "1"},
       [](ProbedRun& r) {
         into_the_logo(r);
         r.close_terminal();
       },
       End::terminal_closed},
      {"TerminalClosedOnTheFarewellScreenUnderNohup", {.program = "guess_b", .ignored_signals = "1"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_B.farewell_end);
         r.tmux().wait_until_still();
         r.close_terminal();
       },
       End::terminal_closed},
      {"EndOfKeysFromAPipe", {.program = "guess_b", .stdin_text = "1\n"},
       [](ProbedRun&) {},  // the keys run out by themselves
       End::exit_code, 0,
       [](ProbedRun& r) {
         // The game had begun on a cleared screen when the keys ran out.
         const Screen s = r.tmux().capture();
         EXPECT_EQ(s.row(1).text, TEXTS_B.guess_prompt) << s.dump();
         EXPECT_EQ(s.row(2).text, "");
       },
       Place{2, 1}},
      {"OutputToAFile", {.program = "guess_b", .output_to_file = true},
       [](ProbedRun& r) {
         r.wait_until_raw();
         r.enter("3");
         r.tmux().type("k");  // waiting already when the farewell screen asks for a key
       },
       End::exit_code, 0,
       [](ProbedRun& r) {
         expect_empty_screen(r);  // nothing is drawn on the terminal
         const std::optional<std::string> text = read_file(r.output_path());
         ASSERT_TRUE(text.has_value());
         EXPECT_EQ(text->find('\x1b'), std::string::npos) << "no terminal control in the file";
         // The same keys on a terminal: the file holds what that screen shows.
         TmuxRun twin(BIN + "/guess_b");
         ASSERT_TRUE(twin.wait_for_text("-"));
         twin.wait_until_still();
         twin.type("3");
         twin.press("Enter");
         ASSERT_TRUE(twin.wait_for_text(TEXTS_B.farewell_end));
         twin.wait_until_still();
         twin.type("k");
         ASSERT_EQ(twin.wait_for_exit().value_or(-1), 0);
         const Screen shown = twin.capture();
         std::vector<std::string> rows;
         for (int i = 1; i <= 25; ++i) rows.push_back(shown.row(i).text);
         while (!rows.empty() && rows.back().empty()) rows.pop_back();
         std::string expected;
         for (const std::string& row : rows) expected += row + "\n";
         EXPECT_EQ(*text, expected);
       }},
      {"SigtermWithOutputToAFile", {.program = "guess_b", .output_to_file = true},
       [](ProbedRun& r) {
         r.wait_until_raw();
         // A typed answer is part of the screen. Nothing shows it, so wait
         // until the program has read it.
         const pid_t pid = r.child();
         const long long before = bytes_read(pid);
         r.tmux().type("7");
         ASSERT_TRUE(eventually([&] { return bytes_read(pid) > before; })) << "the key was never read";
         r.signal(SIGTERM);
       },
       End::signal, SIGTERM,
       [](ProbedRun& r) {
         expect_empty_screen(r);
         const std::vector<std::string> lines = file_lines(r.output_path());
         ASSERT_EQ(lines.size(), 18u) << "the intro and the menu, down to the prompt";
         EXPECT_EQ(lines.front(), TEXTS_B.title);
         EXPECT_EQ(lines.back(), "-7");
       }},
      {"FatalErrorWithOutputToAFile", {.program = "guess_a", .no_disk = true, .output_to_file = true},
       [](ProbedRun& r) {
         r.wait_until_raw();
         r.enter("3");
         r.tmux().type("k");  // the farewell's key, waiting already
         r.key_until_ended();
       },
       End::exit_code, 1,
       [](ProbedRun& r) {
         const std::vector<std::string> lines = file_lines(r.output_path());
         ASSERT_GE(lines.size(), 9u);
         EXPECT_EQ(lines[0], TEXTS_A.farewell_line);
         EXPECT_GT(disk_not_ready_report(lines[6]), 0u) << lines[6];
         EXPECT_EQ(lines[8].rfind(HIT_ANY_KEY, 0), 0u) << lines[8];
       }},
      // Keys from a pipe that end in a key wait: the end of the keys ends the
      // program there, with the status that end has.
      {"EndOfKeysFromAPipeOnTheFarewellScreen", {.program = "guess_a", .stdin_text = "3\n"},
       [](ProbedRun&) {},
       End::exit_code, 0,
       [](ProbedRun& r) {
         EXPECT_FALSE(r.tmux().alternate_screen());
         EXPECT_EQ(r.tmux().capture().row(1).text, TEXTS_A.farewell_line);
       },
       Place{21, 1}},
      {"EndOfKeysFromAPipeAfterTheFatalError", {.program = "guess_a", .no_disk = true, .stdin_text = "3\nk"},
       [](ProbedRun&) {},
       End::exit_code, 1,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_GT(disk_not_ready_report(s.row(7).text), 0u) << s.dump();
         EXPECT_EQ(s.row(9).text.rfind(HIT_ANY_KEY, 0), 0u) << s.dump();
       },
       Place{21, 1}},
      // The scripted game of the README, on a terminal: the farewell stays, the shell below it.
      {"PipedGameEndingOnTheFarewellScreen", {.program = "guess_b", .stdin_text = "2\n\n3\n\n"},
       [](ProbedRun&) {},
       End::exit_code, 0,
       [](ProbedRun& r) {
         EXPECT_TRUE(r.tmux().wait_for_text(TEXTS_B.farewell_end, 0ms)) << r.tmux().capture().dump();
       },
       Place{17, 1}},
      {"EndOfKeysFromAPipeAfterTheBreak", {.program = "guess_b", .stdin_text = "12\x03"},
       [](ProbedRun&) {},
       End::exit_code, 0,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_EQ(s.row(18).text, "-12*Break*") << s.dump();
         EXPECT_EQ(s.row(19).text, HIT_ANY_KEY);
       },
       Place{20, 1}},
      {"SigtermWithALineTypedOnRow24Of24", {.program = "guess_b", .rows = 24},
       [](ProbedRun& r) {
         line_typed_on_row_24(r);
         r.signal(SIGTERM);
       },
       End::signal, SIGTERM, expect_scrolled_by_one, Place{24, 1}},
      {"SigtermWithALineTypedOnRow24Of25", {.program = "guess_b"},
       [](ProbedRun& r) {
         line_typed_on_row_24(r);
         r.signal(SIGTERM);
       },
       End::signal, SIGTERM,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().dump(), r.kept_screen().dump()); },
       Place{25, 1}},
      {"QuitGuessWithTheKeyLineOnRow25", {.program = "guess_c"},
       [](ProbedRun& r) { quit_guess_with_the_key_line(r, true); }, End::exit_code, 0,
       [](ProbedRun& r) {
         ASSERT_EQ(r.kept_screen().row(25).text.rfind("1", 0), 0u) << r.kept_screen().dump();
         expect_scrolled_by_one(r);
       },
       Place{25, 1}},
      // A window of 24 rows does not show row 25.
      {"QuitGuessWithTheKeyLineIn24Rows", {.program = "guess_c", .rows = 24},
       [](ProbedRun& r) { quit_guess_with_the_key_line(r, false); }, End::exit_code, 0, [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().dump(), r.kept_screen().dump()); },
       Place{2, 1}},
      // A signal from outside is acted on however fast keys arrive.
      {"SigtermDuringAFloodOfPipedKeys", {.program = "guess_b", .stdin_text = "2\n", .flood = true},
       [](ProbedRun& r) {
         wait_until_read(r, 64 * 1024);
         r.signal(SIGTERM);
       },
       End::signal, SIGTERM, [](ProbedRun& r) { expect_ended_soon_after_the_signal(r, 500ms); }},
      {"SigtermDuringA4MBPaste", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         constexpr long long PASTE = 4 << 20;
         const std::string path = r.dir() + "/paste.txt";
         {
           std::ofstream f(path, std::ios::binary);
           for (long long i = 0; i < PASTE / 2; ++i) f << "2\n";
         }
         r.tmux().paste(path);
         wait_until_read(r, 64 * 1024);
         r.signal(SIGTERM);
         EXPECT_LT(bytes_read(r.child()), PASTE) << "the paste was still arriving";
       },
       End::signal, SIGTERM, [](ProbedRun& r) { expect_ended_soon_after_the_signal(r, 500ms); }},
      // A closed standard input is an input that has ended; the program's
      // own descriptors never stand in for it.
      {"StandardInputClosedWithTheTerminalAsOutput", {.program = "guess_b", .closed_fd = 0}, [](ProbedRun&) {},
       End::exit_code, 0,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_EQ(s.row(1).text, TEXTS_B.title) << s.dump();
         EXPECT_EQ(s.row(18).text, "-");
       },
       Place{19, 1}},
      {"StandardInputClosedWithAFileAsOutput", {.program = "guess_b", .output_to_file = true, .closed_fd = 0},
       [](ProbedRun&) {}, End::exit_code, 0,
       [](ProbedRun& r) {
         expect_empty_screen(r);
         const std::vector<std::string> lines = file_lines(r.output_path());
         ASSERT_EQ(lines.size(), 18u);
         EXPECT_EQ(lines.front(), TEXTS_B.title);
         EXPECT_EQ(lines.back(), "-");
       }},
      // A closed standard output: the game is played from the terminal, and nothing is drawn.
      {"StandardOutputClosed", {.program = "guess_b", .closed_fd = 1},
       [](ProbedRun& r) {
         r.wait_until_raw();
         r.enter("3");
         r.tmux().type("k");
       },
       End::exit_code, 0, [](ProbedRun& r) { expect_empty_screen(r); }},
      // The file made for the missing logo can be deleted whatever the umask.
      {"MissingLogoUnderUmask222", {.program = "guess_a", .umask = "222", .empty_drive = true},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_A.farewell_end);
         r.tmux().type("k");
       },
       End::exit_code, 0, expect_missing_logo_reported,
       Place{21, 1}},  // below the farewell rows under the message
      {"MissingLogoUnderUmask777", {.program = "guess_a", .umask = "777", .empty_drive = true},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_A.farewell_end);
         r.tmux().type("k");
       },
       End::exit_code, 0, expect_missing_logo_reported},
      // SIGTSTP is seen and the terminal handed back at once; SIGSTOP is not,
      // and the shell sets the terminal up for itself.
      {"StoppedThenBgAndFgInAShellThenAGamePlayed", {.program = "guess_b", .typed_in_a_shell = true},
       [](ProbedRun& r) { stop_bg_fg_then_play(r, SIGTSTP); }, End::exit_code, 0},
      {"StoppedBySigstopThenBgAndFgInAShellThenAGamePlayed", {.program = "guess_b", .typed_in_a_shell = true},
       [](ProbedRun& r) { stop_bg_fg_then_play(r, SIGSTOP); }, End::exit_code, 0},
      // Out of memory: the terminal handed back, one line, status 1. The limit
      // is that of `ulimit -v`, set once the program has started, just above
      // what it has, so that drawing the logo runs out.
      {"OutOfMemoryUnderAnAddressSpaceLimit", {.program = "guess_a", .env = {{"GUESS_GRAPHICS", "kitty"}}},
       [](ProbedRun& r) {
         if (GUESS_SANITIZED) GTEST_SKIP() << "the sanitizers' allocator ends the program itself when memory runs out";
         at_menu(r, 18);
         r.enter("3");
         r.wait_for(TEXTS_A.farewell_end);
         const pid_t pid = r.child();
         std::ifstream status("/proc/" + std::to_string(pid) + "/status");
         long long vm_kb = -1;
         for (std::string key; status >> key;)
           if (key == "VmSize:") status >> vm_kb;
         ASSERT_GT(vm_kb, 0);
         const rlimit limit{static_cast<rlim_t>(vm_kb) * 1024, static_cast<rlim_t>(vm_kb) * 1024};
         ASSERT_EQ(prlimit(pid, RLIMIT_AS, &limit, nullptr), 0);
         r.tmux().type("k");
       },
       End::exit_code, 1,
       [](ProbedRun& r) {
         const Screen s = r.tmux().capture();
         EXPECT_NE(s.dump().find(TEXTS_A.module_name + ": out of memory"), std::string::npos) << s.dump();
       }},
      {"QuitGuessWithoutAControllingTerminal", {.program = "guess_c", .no_controlling_terminal = true},
       quit_guess_in_guess_c,
       End::exit_code, 0,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(1).text, TEXTS_C.guess_typed("666")); },
       Place{2, 1}},
      {"SigtermWithoutAControllingTerminal", {.program = "guess_b", .no_controlling_terminal = true},
       sigterm_while_a_line_is_typed,
       End::signal, SIGTERM,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(18).text, "-7"); },
       Place{19, 1}},
      // `guess_b > /dev/pts/N` with keys from a pipe, from another session.
      {"EndOfKeysFromAPipeWithTheDisplayByRedirection",
       {.program = "guess_b", .stdin_text = "1\n", .no_controlling_terminal = true},
       [](ProbedRun&) {},
       End::exit_code, 0,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(1).text, TEXTS_B.guess_prompt); },
       Place{2, 1}},
      {"SigtermWithTheDisplayByRedirection",
       {.program = "guess_b", .stdin_text = "", .no_controlling_terminal = true, .stdin_stays_open = true},
       [](ProbedRun& r) {
         at_menu(r, 18);
         r.signal(SIGTERM);
       },
       End::signal, SIGTERM,
       [](ProbedRun& r) { EXPECT_EQ(r.tmux().capture().row(18).text, "-"); },
       Place{19, 1}},
      {"TerminalClosedWhileStopped", {.program = "guess_b"},
       [](ProbedRun& r) {
         at_menu(r, 18);
         const pid_t pid = r.child();
         r.signal(SIGTSTP);
         ASSERT_TRUE(eventually([&] { return proc_state(pid) == 'T'; })) << "the program stops";
         r.close_terminal();
       },
       End::terminal_closed},
  };
  return rows;
}

// What the next command prints after the end: it starts at the cursor the
// program handed back and covers nothing of what the program left.
const std::string MARKER = "$ next";

void expect_prompt_at(ProbedRun& r, Place at) {
  const Screen left = r.tmux().capture();
  expect_cursor(r, at.row, at.col);
  for (int c = at.col; c <= 80; ++c)
    ASSERT_EQ(left.row(at.row).at(c).glyph, " ") << "the shell would write over column " << c << "\n" << left.dump();
  r.tmux().print_marker();
  r.wait_until([&](const Screen& s) { return s.row(at.row).text.find(MARKER) != std::string::npos; }, "the marker");
  const Screen after = r.tmux().capture();
  ASSERT_EQ(after.rows.size(), left.rows.size());
  for (int row = 1; row <= static_cast<int>(left.rows.size()); ++row) {
    if (row != at.row) {
      EXPECT_EQ(after.row(row).text, left.row(row).text) << "row " << row << "\n" << after.dump();
      continue;
    }
    for (int c = 1; c < at.col; ++c) EXPECT_EQ(after.row(row).at(c).glyph, left.row(row).at(c).glyph) << c;
    for (std::size_t k = 0; k < MARKER.size(); ++k)
      EXPECT_EQ(after.row(row).at(at.col + static_cast<int>(k)).glyph, std::string(1, MARKER[k]))
          << "the marker starts at column " << at.col << "\n" << after.dump();
  }
}

class EndPaths : public ::testing::TestWithParam<EndPath> {};

TEST_P(EndPaths, EndHandsTheTerminalBack) {
  const EndPath& p = GetParam();
  ProbedRun::Setup setup = p.setup;
  if (GUESS_SANITIZED && p.end == End::terminal_closed) {
    // The leak check at exit stops the program with ptrace; a closed terminal
    // orphans its process group, and the kernel's SIGCONT to an orphaned group
    // with a stopped member can cancel that stop, leaving the check waiting
    // for ever. Leaks are checked on every other way of ending.
    const char* asan = std::getenv("ASAN_OPTIONS");
    setup.env.emplace_back("ASAN_OPTIONS", std::string(asan ? asan : "") + ":detect_leaks=0");
  }
  ProbedRun run(setup, p.prompt ? MARKER : std::string());
  const std::string stty_before = run.tmux().stty_before();
  p.drive(run);
  if (HasFatalFailure() || IsSkipped()) return;

  const bool closed = p.end == End::terminal_closed;
  const std::optional<ProbeResult> r = run.result(closed ? 5s : 20s);
  ASSERT_TRUE(r.has_value()) << "the program did not end\n"
                             << where_it_is(run.child()) << (closed ? "" : run.tmux().capture().dump());
  SCOPED_TRACE(r->describe());

  EXPECT_EQ(r->number("reaped"), 1);
  EXPECT_EQ(r->number("killed_by_probe"), 0);
  EXPECT_EQ(r->number("leftover"), 0) << "the program left a process behind";
  // The flags of the terminal's descriptors, also when the terminal has gone.
  EXPECT_EQ(r->number("in_flags_after"), r->number("in_flags_before"));
  EXPECT_EQ(r->number("out_flags_after"), r->number("out_flags_before"));
  // No end burns the processor; all of these runs are short. The sanitizers'
  // checks make the same work (a flood of keys read and answered) take about
  // three times as long.
  EXPECT_LT(r->number("cpu_us"), GUESS_SANITIZED ? 1'500'000 : 500'000) << "microseconds of processor time";

  switch (p.end) {
    case End::exit_code:
      EXPECT_EQ(r->number("exited"), 1);
      EXPECT_EQ(r->number("code"), p.value);
      break;
    case End::signal:
      EXPECT_EQ(r->number("signal"), p.value) << "the signal is raised again after the hand-back";
      break;
    case End::terminal_closed:
      EXPECT_LT(r->number("end_ns") - run.closed_at_ns(), 2'000'000'000LL) << "nanoseconds after the terminal closed";
      if (p.value != 0) {
        EXPECT_EQ(r->number("signal"), p.value) << "ended by the hang-up's signal";
      }
      return;  // nobody is left to look at the terminal
  }

  EXPECT_EQ(r->text("termios_after"), r->text("termios_before"));
  EXPECT_NE(r->text("termios_before"), "none");
  const std::optional<int> shell_status = run.tmux().wait_for_exit();
  ASSERT_TRUE(shell_status.has_value());
  EXPECT_EQ(*shell_status, p.end == End::signal ? 128 + p.value : p.value);
  EXPECT_EQ(run.tmux().stty_after(), stty_before);
  run.tmux().wait_until_still(100ms);  // the terminal has taken in the program's last bytes
  EXPECT_TRUE(run.tmux().cursor().visible) << "the cursor shows again";
  if (p.check) p.check(run);
  if (p.prompt) expect_prompt_at(run, *p.prompt);
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, EndPaths, ::testing::ValuesIn(end_paths()),
                         [](const ::testing::TestParamInfo<EndPath>& info) { return std::string(info.param.name); });

// A terminal that stops taking output at the game, at a key wait, while the
// logo is drawn and while the finished picture is held: an end signal ends
// the program within 100 ms all the same, the terminal's settings handed
// back although the hand-back's bytes cannot be shown. The program runs under
// the probe on a pseudo-terminal whose master side is not read once the
// terminal has stalled and whose output is stopped, so that the next write
// waits at once.
struct StalledEnd {
  std::string name;
  const char* program;
  // Brings the program to the place; returns with the terminal stalled and
  // the program waiting on it (or about to).
  std::function<void(test::PtyProgram&, pid_t)> drive;
  int signal;
};

void PrintTo(const StalledEnd& p, std::ostream* os) { *os << p.name; }

// The end comes this soon after the signal. The sanitizers' builds run the
// same code some times slower; the end's own work is small (the unwinding,
// the bounded hand-back of 40 ms), so they get a little more.
constexpr long long STALLED_END_LIMIT_NS = (GUESS_SANITIZED ? 150 : 100) * 1'000'000LL;

bool read_to(test::PtyProgram& t, std::string_view text, std::size_t from = 0) {
  const bool found = t.read_until(text, 10s, from);
  EXPECT_TRUE(found) << "waiting for " << testing::PrintToString(std::string(text)) << " in "
                     << testing::PrintToString(t.output().substr(t.output().size() > 400 ? t.output().size() - 400 : 0));
  return found;
}

void stall(test::PtyProgram& t) { ASSERT_TRUE(t.stop_output()) << "the terminal's output could not be stopped"; }

// A key that the program reads and then cannot echo: it waits in the write.
void key_into_a_stalled_terminal(test::PtyProgram& t, pid_t pid, std::string_view key) {
  const long long before = bytes_read(pid);
  stall(t);
  ASSERT_TRUE(t.type(key));
  ASSERT_TRUE(eventually([&] { return bytes_read(pid) > before; })) << "the key was never read";
  std::this_thread::sleep_for(100ms);  // into the write
}

// The Finnish farewell and its key, into the logo (sixel: large frames).
bool into_the_logo_on_a_pty(test::PtyProgram& t) {
  if (!read_to(t, "3.") || !read_to(t, "\x1b[4 q")) return false;
  t.type("3\r");
  if (!read_to(t, TEXTS_A.farewell_end)) return false;
  std::this_thread::sleep_for(800ms);  // past the pause that drops typed-ahead keys
  const std::size_t from = t.output().size();
  t.type("k");
  return read_to(t, "\x1b[?1049h", from);
}

std::vector<StalledEnd> stalled_ends() {
  const std::vector<std::pair<const char*, int>> signals = {{"Sigterm", SIGTERM}, {"Sighup", SIGHUP}, {"Sigint", SIGINT}};
  std::vector<StalledEnd> rows;
  for (const auto& [signal_name, sig] : signals) {
    const std::string prefix = signal_name;
    // A guess typed: its echo waits for the terminal.
    rows.push_back({prefix + "WhileAnEchoWaitsAtTheGame", "guess_b",
                    [](test::PtyProgram& t, pid_t pid) {
                      if (!read_to(t, "3.") || !read_to(t, "\x1b[4 q")) return;
                      t.type("1\r");
                      if (!read_to(t, TEXTS_B.guess_prompt)) return;
                      t.read_until_quiet(200ms, 2s);
                      key_into_a_stalled_terminal(t, pid, "5");
                    },
                    sig});
    // The best result's key wait with nothing to write: the end's own bytes wait.
    rows.push_back({prefix + "AtAKeyWait", "guess_b",
                    [](test::PtyProgram& t, pid_t) {
                      if (!read_to(t, "3.") || !read_to(t, "\x1b[4 q")) return;
                      t.type("2\r");
                      t.read_until_quiet(300ms, 3s);
                      stall(t);
                      std::this_thread::sleep_for(100ms);
                    },
                    sig});
    // A frame of the picture waits in its write.
    rows.push_back({prefix + "WhileTheLogoIsDrawn", "guess_a",
                    [](test::PtyProgram& t, pid_t) {
                      if (!into_the_logo_on_a_pty(t)) return;
                      t.read_for(300ms);
                      stall(t);
                      std::this_thread::sleep_for(200ms);
                    },
                    sig});
    // The finished picture held, its frames all sent.
    rows.push_back({prefix + "WhileThePictureIsHeld", "guess_a",
                    [](test::PtyProgram& t, pid_t) {
                      if (!into_the_logo_on_a_pty(t)) return;
                      t.read_until_quiet(600ms, 8s);
                      stall(t);
                      std::this_thread::sleep_for(100ms);
                    },
                    sig});
  }
  return rows;
}

class StalledEnds : public ::testing::TestWithParam<StalledEnd> {};

TEST_P(StalledEnds, EndWithinABoundWithTheSettingsHandedBack) {
  const StalledEnd& p = GetParam();
  char tmpl[] = "/tmp/guess-stalled-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = tmpl;
  std::optional<ProbeResult> r;
  pid_t pid = -1;
  long long signalled_at = 0;
  {
    test::PtyProgram t({{PROBE},
                        {{"GUESS_PROBE_EXEC", BIN + "/" + p.program},
                         {"GUESS_PROBE_DIR", dir},
                         {"GUESS_PROBE_LIMIT_S", "30"},
                         {"GUESS_DRIVE_A", std::string(GUESS_DRIVE_A_DIR)},
                         {"GUESS_GRAPHICS", "sixel"},
                         {"TERM", "xterm-256color"},
                         {"COLORTERM", std::nullopt}},
                        25, 80, 800, 400});
    ASSERT_TRUE(t.started());
    for (const auto end = std::chrono::steady_clock::now() + 5s; pid <= 0 && std::chrono::steady_clock::now() < end;) {
      if (const auto child = read_file(dir + "/child")) pid = std::atoi(child->c_str());
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_GT(pid, 0) << "the program never started";
    p.drive(t, pid);
    if (!HasFatalFailure() && !HasFailure()) {
      const std::string where = where_it_is(pid);
      signalled_at = steady_ns();
      ASSERT_EQ(kill(pid, p.signal), 0);
      for (const auto end = std::chrono::steady_clock::now() + 5s; !r && std::chrono::steady_clock::now() < end;) {
        if (const auto text = read_file(dir + "/result")) {
          ProbeResult got;
          std::istringstream in(*text);
          std::string k, v;
          while (in >> k && std::getline(in >> std::ws, v)) got.fields[k] = v;
          r = got;
        } else {
          std::this_thread::sleep_for(1ms);
        }
      }
      EXPECT_TRUE(r.has_value()) << "the program did not end\nat the signal: " << where << "now: " << where_it_is(pid);
    }
  }  // the terminal goes, and whatever is left of the run with it
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  if (!r) return;
  SCOPED_TRACE(r->describe());
  const long long took = r->number("end_ns") - signalled_at;
  std::printf("# figure: %s ended %.1f ms after the signal\n", p.name.c_str(), static_cast<double>(took) / 1e6);
  EXPECT_LT(took, STALLED_END_LIMIT_NS) << "nanoseconds from the signal to the end";
  EXPECT_EQ(r->number("signal"), p.signal) << "ended by the signal, raised again after the hand-back";
  EXPECT_EQ(r->text("termios_after"), r->text("termios_before"));
  EXPECT_NE(r->text("termios_before"), "none");
  EXPECT_EQ(r->number("in_flags_after"), r->number("in_flags_before"));
  EXPECT_EQ(r->number("out_flags_after"), r->number("out_flags_before"));
  EXPECT_EQ(r->number("leftover"), 0);
}

INSTANTIATE_TEST_SUITE_P(StalledTerminal, StalledEnds, ::testing::ValuesIn(stalled_ends()),
                         [](const ::testing::TestParamInfo<StalledEnd>& info) { return info.param.name; });

// What every way of ending gives back besides the settings, read from the
// bytes on a pseudo-terminal that answers the start's questions as a
// terminal would: the keypad mode left, the two colours set again to what
// the terminal reported, the cursor style it reported; and for a terminal
// that would print them (the Linux console) none of those, from start to end.
struct GiveBack {
  std::string name;
  const char* program = "guess_b";
  std::function<void(test::PtyProgram&)> drive;  // brings the program to its end
  int status = 0;                                // as finish() reports it
  bool graphics = false;                         // ends after the graphics mode
};

void PrintTo(const GiveBack& g, std::ostream* os) { *os << g.name; }

// The menu prompt, then the keys; `then` stands in the output after them.
void menu_then(test::PtyProgram& run, std::string_view keys, std::string_view then = {}) {
  ASSERT_TRUE(run.read_until("3.", 10s)) << "the menu: " << testing::PrintToString(run.output());
  const std::size_t menu = run.output().find("3.");
  ASSERT_TRUE(run.read_until("\x1b[?25h", 5s, menu)) << "the menu's line: " << testing::PrintToString(run.output());
  const std::size_t from = run.output().size();
  run.type(keys);
  if (!then.empty()) {
    ASSERT_TRUE(run.read_until(then, 5s, from)) << testing::PrintToString(run.output().substr(from));
  }
}
// A key typed until the program has ended (the pause before the last key
// drops keys on purpose).
void keys_until_ended(test::PtyProgram& run) {
  for (int i = 0; i < 60 && !run.output_ended(); ++i) {
    run.read_for(150ms);
    run.type(" ");
  }
}
std::function<void(test::PtyProgram&)> end_by(int sig) {
  return [sig](test::PtyProgram& run) {
    menu_then(run, "1\r", TEXTS_B.guess_prompt);
    kill(run.pid(), sig);
  };
}

const std::vector<GiveBack>& give_backs() {
  static const std::vector<GiveBack> all = {
      {"Farewell", "guess_b",
       [](test::PtyProgram& r) {
         menu_then(r, "3\r", TEXTS_B.farewell_end);
         keys_until_ended(r);
       }},
      {"Guess666", "guess_b", [](test::PtyProgram& r) { menu_then(r, "1\r", TEXTS_B.guess_prompt), r.type("666\r"); }},
      {"Break", "guess_b",
       [](test::PtyProgram& r) {
         menu_then(r, "1\r", TEXTS_B.guess_prompt);
         r.type("\x03");
         keys_until_ended(r);
       }},
      {"Sigterm", "guess_b", end_by(SIGTERM), 128 + SIGTERM},
      {"Sighup", "guess_b", end_by(SIGHUP), 128 + SIGHUP},
      {"Sigint", "guess_b", end_by(SIGINT), 128 + SIGINT},
      {"Sigquit", "guess_b", end_by(SIGQUIT), 128 + SIGQUIT},
      {"CrashSigsegv", "guess_b", end_by(SIGSEGV), 128 + SIGSEGV},
      {"CrashSigabrt", "guess_b", end_by(SIGABRT), 128 + SIGABRT},
      {"StopContinueThenSigterm", "guess_b",
       [](test::PtyProgram& r) {
         menu_then(r, "");
         const std::size_t before = r.output().size();
         kill(r.pid(), SIGTSTP);
         ASSERT_TRUE(r.read_until("\x1b[?1l\x1b>", 5s, before)) << "the stop gives the keypad mode back";
         ASSERT_TRUE(r.read_until("\x1b[3 q", 5s, before)) << "and the cursor style";
         ASSERT_TRUE(eventually([&] { return proc_state(r.pid()) == 'T'; }, 5s)) << "the program stops";
         const std::size_t stopped = r.output().size();
         kill(r.pid(), SIGCONT);
         ASSERT_TRUE(r.read_until("\x1b[?1h\x1b=", 5s, stopped)) << "taken again, the keypad mode again";
         ASSERT_TRUE(r.read_until("\x1b]11;rgb:00/00/00", 5s, stopped)) << "and the background";
         ASSERT_TRUE(r.read_until("3.", 5s, stopped)) << "the screen drawn again";
         kill(r.pid(), SIGTERM);
       },
       128 + SIGTERM},
      {"LogoThenEnd", "guess_a",
       [](test::PtyProgram& r) {
         menu_then(r, "3\r", TEXTS_A.farewell_end);
         for (int i = 0; i < 40 && r.output().find("\x1b[?1049h") == std::string::npos; ++i) {
           r.read_for(150ms);
           r.type("k");
         }
         ASSERT_TRUE(r.read_until("\x1b[?1049h", 10s)) << "the logo";
         r.read_for(300ms);
         kill(r.pid(), SIGTERM);
       },
       128 + SIGTERM, true},
  };
  return all;
}

class GiveBacks : public ::testing::TestWithParam<GiveBack> {};

constexpr std::string_view KEYPAD_ON = "\x1b[?1h\x1b=", KEYPAD_OFF = "\x1b[?1l\x1b>";
constexpr std::string_view USER_BACKGROUND = "\x1b]11;rgb:fafa/f0f0/e6e6\x1b\\";
constexpr std::string_view USER_CURSOR = "\x1b]12;rgb:1111/2222/3333\a";
constexpr std::string_view USER_STYLE = "\x1b[3 q";  // a blinking underline, as reported

TEST_P(GiveBacks, TheEndGivesBackWhatTheTerminalReported) {
  const GiveBack& g = GetParam();
  test::PtyProgram run({{BIN + "/" + g.program},
                        {{"TERM", "xterm-256color"}, {"COLORTERM", std::nullopt}, {"GUESS_GRAPHICS", "blocks"},
                         {"GUESS_DRIVE_A", std::string(GUESS_DRIVE_A_DIR)}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
  ASSERT_TRUE(run.started());
  // The questions at the start, answered as an xterm with a light theme and
  // a blinking underline cursor would.
  ASSERT_TRUE(run.read_until("\x1b[c", 5s)) << testing::PrintToString(run.output());
  const std::string& out = run.output();
  EXPECT_NE(out.find(KEYPAD_ON), std::string::npos) << "the keypad in the entry's mode";
  EXPECT_EQ(out.find("\x1b]11;rgb:00/00/00"), std::string::npos) << "no colour set before the answers";
  run.type(std::string("\x1b]11;rgb:fafa/f0f0/e6e6\x1b\\") + "\x1b]12;rgb:1111/2222/3333\x1b\\" + "\x1bP1$r3 q\x1b\\" +
           "\x1b[?64;1;22c");
  ASSERT_TRUE(run.read_until("\x1b]11;rgb:00/00/00\x1b\\", 5s)) << "the background set once the terminal answered";
  g.drive(run);
  if (HasFatalFailure()) return;
  EXPECT_EQ(run.finish(), g.status);

  // The end's bytes: from where the keypad mode is left.
  const std::size_t at = out.rfind(KEYPAD_OFF);
  ASSERT_NE(at, std::string::npos) << "the keypad mode is left: " << testing::PrintToString(out.substr(out.size() - 200));
  const std::string tail = out.substr(at);
  SCOPED_TRACE(testing::PrintToString(tail));
  EXPECT_NE(tail.find(USER_CURSOR), std::string::npos) << "the cursor colour as the terminal reported it";
  EXPECT_NE(tail.find(USER_BACKGROUND), std::string::npos) << "the background as the terminal reported it";
  EXPECT_NE(tail.find(USER_STYLE), std::string::npos) << "the cursor style as the terminal reported it";
  EXPECT_TRUE(tail.ends_with("\x1b[?25h")) << "the cursor shown last";
  EXPECT_EQ(tail.find("\x1b]11;rgb:00/00/00"), std::string::npos) << "nothing sets the PC's black again";
  if (g.graphics) {
    // The clear after the graphics mode comes after the colours are back.
    const std::size_t left = out.rfind("\x1b[?1049l");
    ASSERT_NE(left, std::string::npos) << "the graphics mode left";
    const std::size_t colours = out.find(USER_BACKGROUND, left), clear = out.find("\x1b[0m\x1b[H\x1b[2J", left);
    ASSERT_NE(clear, std::string::npos);
    EXPECT_LT(colours, clear) << "cleared in the terminal's own colours";
  }
}

INSTANTIATE_TEST_SUITE_P(EveryEnd, GiveBacks, ::testing::ValuesIn(give_backs()),
                         [](const ::testing::TestParamInfo<GiveBack>& info) { return info.param.name; });

// The Linux console prints what it does not know, and dumb is refused before
// the terminal is touched: neither gets a keypad mode, a colour, a question
// or a cursor style, on any end.
TEST(GiveBacks, NothingOfItForTerminalsThatWouldPrintIt) {
  for (const char* term : {"linux", "dumb"}) {
    for (const GiveBack& g : give_backs()) {
      if (g.graphics || g.name.starts_with("Stop")) continue;
      SCOPED_TRACE(std::string(term) + " " + g.name);
      test::PtyProgram run({{BIN + "/" + g.program},
                            {{"TERM", term}, {"COLORTERM", std::nullopt}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
      ASSERT_TRUE(run.started());
      if (std::string_view(term) == "dumb") {
        run.finish();
      } else {
        g.drive(run);
        if (HasFatalFailure()) return;
        EXPECT_EQ(run.finish(), g.status);
      }
      const std::string& out = run.output();
      for (std::string_view never : {std::string_view("\x1b[?1h"), std::string_view("\x1b="), std::string_view("\x1b]"),
                                     std::string_view("\x1bP"), std::string_view(" q"), std::string_view("\x1b[c")})
        EXPECT_EQ(out.find(never), std::string::npos) << testing::PrintToString(never) << " in "
                                                      << testing::PrintToString(out.substr(out.size() > 200 ? out.size() - 200 : 0));
      if (std::string_view(term) == "dumb") break;  // refused alike whatever the end would have been
    }
  }
}

}  // namespace
}  // namespace guess::e2e
