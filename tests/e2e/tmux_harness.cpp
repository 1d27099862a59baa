/*
 * Runs a program in a pane of a private tmux server and turns what the pane shows into cells that
 * tests can examine. The constructor writes a shell script into a fresh temporary directory and
 * has tmux run it; the script leaves the pid, the terminal settings and the exit status there as
 * files. The waiting methods poll those files, or capture the pane again, until a deadline passes.
 * A capture goes from tmux through parse_capture, which follows colour changes with apply_sgr,
 * into rows and columns counted from 1. The destructor stops the server before it deletes the
 * directory.
 */
#include "e2e/tmux_harness.h"

#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace guess::e2e {

namespace {

// Separates the sockets of several runs within one process; the pid in the socket name separates
// the processes.
std::atomic<int> g_counter{0};

// PC colours hold blue in bit 0 and red in bit 2, ANSI colours the other way round, so PC 1 (blue)
// becomes 4 and PC 6 becomes 3.
constexpr int PC_TO_ANSI[8] = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int PC_RGB[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

std::string trim_end(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

struct Style {
  int fg = -1, bg = -1;
  bool blink = false, bold = false;
};

// An empty field becomes -1 so that apply_sgr can tell it from a written 0: "38:2::1:2:3" gives
// 38, 2, -1, 1, 2, 3.
std::vector<int> sgr_numbers(std::string_view params) {
  std::vector<int> v;
  std::string cur;
  for (char c : params) {
    if (c == ';' || c == ':') {
      v.push_back(cur.empty() ? -1 : std::stoi(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last number has no separator after it. Empty parameters give a single -1, which apply_sgr
  // takes as 0, so a bare ESC[m resets the style.
  v.push_back(cur.empty() ? -1 : std::stoi(cur));
  return v;
}

void apply_sgr(Style& s, std::string_view params) {
  const std::vector<int> v = sgr_numbers(params);
  for (std::size_t i = 0; i < v.size(); ++i) {
    const int p = v[i] < 0 ? 0 : v[i];
    if (p == 0) s = Style{};
    else if (p == 1) s.bold = true;
    else if (p == 5 || p == 6) s.blink = true;
    else if (p == 22) s.bold = false;
    else if (p == 25) s.blink = false;
    else if (p >= 30 && p <= 37) s.fg = p - 30;
    else if (p == 39) s.fg = -1;
    else if (p >= 40 && p <= 47) s.bg = p - 40;
    else if (p == 49) s.bg = -1;
    else if (p >= 90 && p <= 97) s.fg = p - 90 + 8;
    else if (p >= 100 && p <= 107) s.bg = p - 100 + 8;
    else if (p == 38 || p == 48) {
      int& target = p == 38 ? s.fg : s.bg;
      if (i + 1 < v.size() && v[i + 1] == 5 && i + 2 < v.size()) {
        target = v[i + 2];
        // Steps over the arguments, which would otherwise be read as codes of their own: in 38;5;1
        // the 5 would set blink and the 1 bold.
        i += 2;
      } else if (i + 1 < v.size() && v[i + 1] == 2) {
        // 38;2;r;g;b or 38:2::r:g:b (with a colour-space field)
        std::size_t first = i + 2;
        // For 38:2::255:0:0 there are six numbers and v[2] is -1, so red is taken from v[3]; for
        // 38;2;255;0;0 it stays at v[2].
        if (i + 5 < v.size() && v[first] == -1) ++first;
        if (first + 2 < v.size()) {
          // The flag lies above the 24 colour bits, so RGB black is stored as 0x1000000 and
          // differs from palette entry 0.
          target = ScreenCell::RGB_FLAG | (v[first] << 16) | (v[first + 1] << 8) | v[first + 2];
          i = first + 2;
        }
      }
    }
  }
}

Screen parse_capture(const std::string& raw) {
  Screen screen;
  // Lives outside the row loop, so colours set on one row hold on the next until another sequence
  // changes them.
  Style style;
  std::istringstream in(raw);
  std::string line;
  while (std::getline(in, line)) {
    ScreenRow row;
    std::size_t i = 0;
    while (i < line.size()) {
      const auto b = static_cast<unsigned char>(line[i]);
      if (b == 0x1b && i + 1 < line.size() && line[i + 1] == '[') {
        // A CSI sequence runs to its final byte, 0x40 to 0x7E. Only those ending in m change the
        // style; the rest are skipped without making a cell.
        std::size_t j = i + 2;
        while (j < line.size() && (line[j] < 0x40 || line[j] > 0x7E)) ++j;
        if (j < line.size() && line[j] == 'm') apply_sgr(style, std::string_view(line).substr(i + 2, j - i - 2));
        i = j + 1;
        continue;
      }
      if (b == 0x1b && i + 1 < line.size() && line[i + 1] == ']') {  // OSC: skipped to its end
        std::size_t j = i + 2;
        while (j < line.size() && line[j] != '\x07' && !(line[j] == '\x1b' && j + 1 < line.size() && line[j + 1] == '\\')) ++j;
        // BEL is one byte, ESC with a backslash two. Without either, j is at the line's end and
        // the step past it finishes the row.
        i = j < line.size() && line[j] == '\x07' ? j + 1 : j + 2;
        continue;
      }
      // The lead byte gives the length of the UTF-8 sequence, so a two-byte letter fills one cell
      // and the cell index follows the screen column.
      std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      ScreenCell cell;
      cell.glyph = line.substr(i, len);
      cell.fg = style.fg;
      cell.bg = style.bg;
      cell.blink = style.blink;
      cell.bold = style.bold;
      row.cells.push_back(cell);
      i += len;
    }
    // Only the text loses its blanks at the end; the cells stay, so the background of a trailing
    // blank can still be checked.
    std::size_t last = row.cells.size();
    while (last > 0 && row.cells[last - 1].glyph == " ") --last;
    for (std::size_t k = 0; k < last; ++k) row.text += row.cells[k].glyph;
    screen.rows.push_back(std::move(row));
  }
  return screen;
}

}  // namespace

const ScreenCell& ScreenRow::at(int col) const {
  // Static because the caller gets a reference, which must outlive the call.
  static const ScreenCell blank{};
  return col >= 1 && static_cast<std::size_t>(col) <= cells.size() ? cells[col - 1] : blank;
}

const ScreenRow& Screen::row(int r) const {
  static const ScreenRow empty{};
  return r >= 1 && static_cast<std::size_t>(r) <= rows.size() ? rows[r - 1] : empty;
}

std::string Screen::dump() const {
  std::string s;
  for (std::size_t i = 0; i < rows.size(); ++i) s += std::to_string(i + 1) + "|" + rows[i].text + "\n";
  return s;
}

bool has_pc_foreground(const ScreenCell& cell, int pc) {
  if (cell.fg & ScreenCell::RGB_FLAG) return (cell.fg & 0xFFFFFF) == PC_RGB[pc];
  // PC 4 is ANSI 1, and its bright form PC 12 is 8 + 1 = 9. The tables are indexed unchecked, so
  // pc must be 0 to 15.
  return cell.fg == (pc < 8 ? PC_TO_ANSI[pc] : 8 + PC_TO_ANSI[pc - 8]);
}

std::string shell_quote(std::string_view s) {
  std::string q = "'";
  for (char c : s) {
    // Nothing can be escaped inside single quotes, so the string is closed, a quoted quote added
    // and the string opened again: it's becomes 'it'\''s'.
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

std::string run_command(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) throw std::runtime_error("popen failed: " + command);
  std::array<char, 4096> buf;
  std::size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  const int st = pclose(p);
  // Follows the shell's convention: exit code 3 gives 3, death by signal 9 gives 137.
  if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + (WIFSIGNALED(st) ? WTERMSIG(st) : 0);
  return out;
}

TmuxRun::TmuxRun(const std::string& program, const RunOptions& options) {
  char tmpl[] = "/tmp/guess-e2e-XXXXXX";
  if (!mkdtemp(tmpl)) throw std::runtime_error("mkdtemp failed");
  dir_ = tmpl;
  socket_ = "guess-e2e-" + std::to_string(getpid()) + "-" + std::to_string(g_counter++);

  std::string env = "env -u COLORTERM -u TMUX -u GUESS_GRAPHICS TERM=screen";
  // These come after TERM=screen, so a TERM in the options wins. Only the value is quoted; the key
  // must be a plain variable name.
  for (const auto& [k, v] : options.env) env += " " + k + "=" + shell_quote(v);
  const std::string d = shell_quote(dir_);
  std::ofstream script(dir_ + "/run.sh");
  // Files are written under a .tmp name and then renamed, so a reader that finds one finds it
  // complete. The inner sh records its own pid and then becomes env and the program by exec, which
  // keeps that pid.
  script << "ulimit -c 0\n"
         << "stty -g > " << d << "/stty_before.tmp && mv " << d << "/stty_before.tmp " << d << "/stty_before\n"
         << "tty > " << d << "/tty.tmp && mv " << d << "/tty.tmp " << d << "/tty\n"
         << "sh -c 'echo $$ > \"$0\"/pid.tmp && mv \"$0\"/pid.tmp \"$0\"/pid && exec \"$@\"' " << d << " " << env << " "
         << shell_quote(program);
  for (const std::string& a : options.args) script << " " << shell_quote(a);
  if (!options.stdin_file.empty()) script << " < " << shell_quote(options.stdin_file);
  // The status is saved first, before another command replaces $?, but renamed last: once
  // wait_for_exit has seen it, stty_after is in place too.
  script << "\n"
         << "echo $? > " << d << "/status.tmp\n"
         << "stty -g > " << d << "/stty_after.tmp && mv " << d << "/stty_after.tmp " << d << "/stty_after\n"
         << "mv " << d << "/status.tmp " << d << "/status\n";
  if (!options.marker.empty())
    script << "while [ ! -f " << d << "/print_marker ]; do sleep 0.02; done\n"
           << "printf '%s' " << shell_quote(options.marker) << "\n";
  // Keeps the pane open after the program's end, so its last screen can still be captured.
  script << "exec sleep 600\n";
  // Closing flushes the script to disk before tmux starts a shell on it.
  script.close();
  tmux("new-session -d -x " + std::to_string(options.cols) + " -y " + std::to_string(options.rows) + " " +
       shell_quote("sh " + d + "/run.sh"));
}

TmuxRun::~TmuxRun() {
  tmux("kill-server");
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

std::string TmuxRun::tmux(const std::string& args) {
  // Leaves the user's own tmux server and configuration out of it. Errors are discarded and the
  // status is not checked, so a failed command shows as empty output.
  return run_command("env -u TMUX tmux -f /dev/null -L " + socket_ + " " + args + " 2>/dev/null");
}

// With -l the text is not looked up as key names, and -- lets it begin with a dash.
void TmuxRun::type(std::string_view text) { tmux("send-keys -l -- " + shell_quote(text)); }

void TmuxRun::press(std::string_view key_name) { tmux("send-keys -- " + shell_quote(key_name)); }

void TmuxRun::paste(const std::string& path) {
  tmux("load-buffer -b guess-paste " + shell_quote(path));
  tmux("paste-buffer -d -b guess-paste");
}

Screen TmuxRun::capture() { return parse_capture(tmux("capture-pane -p -e -N")); }

// Captures at least once, even with a zero timeout. Each row is searched by itself, so text
// wrapped over two rows is not found.
bool TmuxRun::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    const Screen s = capture();
    for (const ScreenRow& r : s.rows)
      if (r.text.find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(50ms);
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

Screen TmuxRun::wait_for_screen(const std::function<bool(const Screen&)>& ok, std::chrono::milliseconds timeout,
                                const char* what) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  Screen s = capture();
  while (!ok(s)) {
    if (std::chrono::steady_clock::now() > end) {
      if (what) ADD_FAILURE() << "timed out waiting for " << what << "; the screen:\n" << s.dump();
      return s;
    }
    std::this_thread::sleep_for(20ms);
    s = capture();
  }
  return s;
}

// Compares raw captures, so a change of colour alone also restarts the quiet period. At the
// time-out the latest capture is returned, still or not.
Screen TmuxRun::wait_until_still(std::chrono::milliseconds quiet, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  std::string last = tmux("capture-pane -p -e -N");
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(50ms);
    std::string now = tmux("capture-pane -p -e -N");
    if (now != last) {
      last = std::move(now);
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since >= quiet) {
      break;
    }
  }
  return parse_capture(last);
}

std::optional<std::string> TmuxRun::read_file_when_ready(const std::string& name, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    std::ifstream f(dir_ + "/" + name);
    if (f) {
      std::stringstream ss;
      ss << f.rdbuf();
      return trim_end(ss.str());
    }
    std::this_thread::sleep_for(20ms);
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}

// The pid is kept once read; after a time-out it stays -1 and the next call looks again.
pid_t TmuxRun::program_pid(std::chrono::milliseconds timeout) {
  if (pid_ > 0) return pid_;
  if (auto s = read_file_when_ready("pid", timeout)) pid_ = static_cast<pid_t>(std::stol(*s));
  return pid_;
}

void TmuxRun::signal_program(int sig) {
  const pid_t p = program_pid();
  // A pid of -1 would make kill signal every process the user may signal.
  if (p > 0) kill(p, sig);
}

std::optional<int> TmuxRun::wait_for_exit(std::chrono::milliseconds timeout) {
  if (auto s = read_file_when_ready("status", timeout)) return std::stoi(*s);
  return std::nullopt;
}

// The script tests only that the file exists, so its content does not matter.
void TmuxRun::print_marker() { std::ofstream(dir_ + "/print_marker") << "\n"; }

std::string TmuxRun::stty_before(std::chrono::milliseconds timeout) {
  return read_file_when_ready("stty_before", timeout).value_or("(none)");
}

std::string TmuxRun::stty_after(std::chrono::milliseconds timeout) {
  return read_file_when_ready("stty_after", timeout).value_or("(none)");
}

std::string TmuxRun::stty_now() {
  const auto tty = read_file_when_ready("tty", 5s);
  if (!tty) return "(no tty)";
  return trim_end(run_command("stty -g < " + shell_quote(*tty)));
}

TmuxRun::Cursor TmuxRun::cursor() {
  std::istringstream in(tmux("display-message -p '#{cursor_y} #{cursor_x} #{cursor_flag}'"));
  Cursor c;
  int flag = 0;
  in >> c.row >> c.col >> flag;
  // tmux counts rows and columns from 0, the harness from 1.
  ++c.row;
  ++c.col;
  c.visible = flag != 0;
  return c;
}

bool TmuxRun::alternate_screen() { return trim_end(tmux("display-message -p '#{alternate_on}'")) == "1"; }

void TmuxRun::resize(int cols, int rows) {
  tmux("resize-window -x " + std::to_string(cols) + " -y " + std::to_string(rows));
}

long TmuxRun::cpu_ticks() {
  const pid_t p = program_pid();
  std::ifstream f("/proc/" + std::to_string(p) + "/stat");
  if (!f) return -1;
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or parentheses, so the
  // fields are counted from the last closing one.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // Fields after the command name start at field 3 (the state); utime is 14, stime 15.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

}  // namespace guess::e2e
