// The Finnish program's logo on a pseudo-terminal whose reader the test is:
// a slow or a fast reader, a terminal that answers the graphics query late,
// wrongly or not at all. Measures the logo phase from the reader's side (the
// switch to the alternate screen to the switch back), the frames it got and
// how often the program woke up; after the program, a reader in its place
// (the shell's turn) shows whatever input the program left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/pty_program.h"

namespace guess::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

const std::string GUESS_A = std::string(GUESS_BIN_DIR) + "/guess_a";
constexpr std::string_view ENTER_ALTERNATE = "\x1b[?1049h";
constexpr std::string_view LEAVE_ALTERNATE = "\x1b[?1049l";
constexpr std::string_view FRAME_BEGIN = "\x1b[?2026h";
constexpr std::string_view LEFT_OVER = "LEFTOVER:";
constexpr std::string_view DONE = ":DONE";
// The wait text with its dots, the picture growing, the finished picture held.
constexpr double DESIGNED_SECONDS = 1.0 + 2.0 + 2.0;

struct LogoRun {
  std::optional<std::string> graphics;  // GUESS_GRAPHICS
  int rows = 25, cols = 80;
  int pixel_width = 800, pixel_height = 500;
  std::size_t bytes_per_second = 0;  // the reader's speed during the logo; 0: as fast as it comes
  // The terminal's answer to the query and after how long; none: it never answers.
  std::optional<std::string> answer = std::nullopt;
  std::chrono::milliseconds answer_after{0};
  // Keys typed this long after the logo has begun.
  std::vector<std::pair<std::chrono::milliseconds, std::string>> keys = {};
};

struct Outcome {
  bool ended = false;
  double logo_seconds = 0;
  int frames = 0;
  double wakeups_per_second = 0;
  std::size_t logo_bytes = 0;
  bool queried = false;
  std::string logo;      // the bytes of the logo phase
  std::string leftover;  // input left for the next program
  long peak_rss_kb = 0;  // the program's resident set at its largest (VmHWM)
};

// A number field of /proc/<pid>/status ("voluntary_ctxt_switches", "VmHWM");
// -1 when the process or the field is gone.
long status_field(pid_t pid, std::string_view name) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(f, line);)
    if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 && line[name.size()] == ':')
      return std::stol(line.substr(name.size() + 1));
  return -1;
}

// The program started by the shell of the run (its only child).
pid_t child_of(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t child = 0;
  f >> child;
  return child;
}

Outcome run_logo(const LogoRun& s) {
  Outcome o;
  test::PtySetup setup;
  // After the program, whatever it left in the terminal's input is read
  // as the next program would read it, until 0.3 s pass with nothing.
  const char* script =
      "\"$0\"; stty -icanon -echo min 0 time 3; printf 'LEFTOVER:'; od -An -c; printf ':DONE'; sleep 1";
  setup.argv = {"/bin/sh", "-c", script, GUESS_A};
  setup.env = {{"TERM", "xterm-256color"}, {"COLORTERM", std::nullopt}, {"TMUX", std::nullopt},
               {"STY", std::nullopt},      {"GUESS_DRIVE_A", GUESS_DRIVE_A_DIR}, {"GUESS_GRAPHICS", s.graphics}};
  setup.rows = s.rows;
  setup.cols = s.cols;
  setup.pixel_width = s.pixel_width;
  setup.pixel_height = s.pixel_height;
  test::PtyProgram shell(setup);
  if (!shell.started()) return o;
  const std::string& out = shell.output();
  auto type = [&](std::string_view bytes) {
    if (!shell.type(bytes)) ADD_FAILURE() << "write to the terminal";
  };

  shell.read_until_quiet(300ms, 10s);  // the start screen, then the menu
  type("3\r");
  shell.read_until_quiet(300ms, 10s);  // the farewell screen, waiting for a key
  const std::size_t before_logo = out.size();
  type("k");

  const auto deadline = Clock::now() + 30s;
  std::optional<Clock::time_point> entered, left;
  bool answer_due = false;
  std::size_t next_key = 0;
  Clock::time_point answer_at{};
  pid_t program = 0;
  long switches_at_start = -1, switches_last = -1;
  Clock::time_point switches_start_time{}, switches_last_time{};
  const std::size_t chunk = s.bytes_per_second ? std::max<std::size_t>(1, s.bytes_per_second / 100) : 65536;
  while (Clock::now() < deadline && !shell.output_ended() && out.find(DONE, before_logo) == std::string::npos) {
    // A slow reader takes a hundredth of its rate every 10 ms.
    if (!entered || left || s.bytes_per_second == 0) {
      shell.read_some(10ms);
      while (shell.read_some(0ms) > 0) {
      }
    } else {
      shell.read_some(10ms, chunk);
      std::this_thread::sleep_for(10ms);
    }
    const auto now = Clock::now();
    if (!o.queried && out.find("\x1b[c", before_logo) != std::string::npos) {
      o.queried = true;
      if (s.answer) {
        answer_due = true;
        answer_at = now + s.answer_after;
      }
    }
    if (answer_due && now >= answer_at) {
      type(*s.answer);
      answer_due = false;
    }
    if (!entered && out.find(ENTER_ALTERNATE, before_logo) != std::string::npos) entered = now;
    if (entered && !left && next_key < s.keys.size() && now - *entered >= s.keys[next_key].first)
      type(s.keys[next_key++].second);
    if (entered && !left) {
      if (program == 0) program = child_of(shell.pid());
      if (program != 0) {
        o.peak_rss_kb = std::max(o.peak_rss_kb, status_field(program, "VmHWM"));
        const long v = status_field(program, "voluntary_ctxt_switches");
        if (v >= 0) {
          if (switches_at_start < 0) {
            switches_at_start = v;
            switches_start_time = now;
          }
          switches_last = v;
          switches_last_time = now;
        }
      }
      if (out.find(LEAVE_ALTERNATE, before_logo) != std::string::npos) left = now;
    }
  }

  o.ended = entered && left && out.find(DONE, before_logo) != std::string::npos;
  if (!o.ended) return o;
  o.logo_seconds = std::chrono::duration<double>(*left - *entered).count();
  const std::size_t from = out.find(ENTER_ALTERNATE, before_logo);
  const std::size_t to = out.find(LEAVE_ALTERNATE, from);
  o.logo = out.substr(from, to - from);
  o.logo_bytes = o.logo.size();
  for (std::size_t at = o.logo.find(FRAME_BEGIN); at != std::string::npos; at = o.logo.find(FRAME_BEGIN, at + 1))
    ++o.frames;
  const double sampled = std::chrono::duration<double>(switches_last_time - switches_start_time).count();
  if (sampled > 1.0) o.wakeups_per_second = static_cast<double>(switches_last - switches_at_start) / sampled;
  const std::size_t lo = out.find(LEFT_OVER, to);
  const std::size_t done = out.find(DONE, lo);
  if (lo != std::string::npos && done != std::string::npos) {
    o.leftover = out.substr(lo + LEFT_OVER.size(), done - lo - LEFT_OVER.size());
    // od's own line ends are no input.
    std::erase_if(o.leftover, [](char c) { return c == '\r' || c == '\n'; });
  }
  return o;
}

bool has_kitty_image(const std::string& logo) { return logo.find("\x1b_Ga=T") != std::string::npos; }
bool has_sixel(const std::string& logo) { return logo.find("\x1bP") != std::string::npos && logo.find("q\"") != std::string::npos; }
bool has_half_blocks(const std::string& logo) { return logo.find("\u2580") != std::string::npos; }

struct PacingCase {
  const char* name;
  const char* presenter;
  std::size_t bytes_per_second;
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.name; }

class LogoPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(LogoPacing, TakesItsDesignedTimeWithFewFramesAndFewWakeUps) {
  const PacingCase& c = GetParam();
  LogoRun s;
  s.graphics = c.presenter;
  s.bytes_per_second = c.bytes_per_second;
  const Outcome o = run_logo(s);
  ASSERT_TRUE(o.ended) << "the logo did not run to its end";
  EXPECT_FALSE(o.queried) << "the setting names the presenter: nothing to ask";
  EXPECT_NEAR(o.logo_seconds, DESIGNED_SECONDS, 0.2 * DESIGNED_SECONDS) << o.logo_bytes << " bytes";
  EXPECT_LE(o.frames / o.logo_seconds, 25.0) << o.frames << " frames";
  EXPECT_GE(o.frames, 10) << "the picture is seen growing";
  EXPECT_LE(o.wakeups_per_second, 30.0);
  EXPECT_EQ(o.leftover, "");
  if (std::string_view(c.presenter) == "kitty") {
    EXPECT_TRUE(has_kitty_image(o.logo));
    EXPECT_LE(o.logo_bytes, 300'000u);
  }
  if (std::string_view(c.presenter) == "blocks") {
    EXPECT_TRUE(has_half_blocks(o.logo));
  }
  std::printf("[ figures  ] %s: %.2f s, %d frames, %zu bytes, %.1f wake-ups/s\n", c.name, o.logo_seconds, o.frames,
              o.logo_bytes, o.wakeups_per_second);
}

INSTANTIATE_TEST_SUITE_P(Readers, LogoPacing,
                         ::testing::Values(PacingCase{"KittySlow", "kitty", 100'000},
                                           PacingCase{"KittyFast", "kitty", 4'000'000},
                                           PacingCase{"SixelSlow", "sixel", 100'000},
                                           PacingCase{"SixelFast", "sixel", 4'000'000},
                                           PacingCase{"BlocksSlow", "blocks", 100'000},
                                           PacingCase{"BlocksFast", "blocks", 4'000'000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogoPacing, SixelWithLargeCellsKeepsItsTime) {
  // 80 x 25 cells of 32 x 64 pixels, as on a dense screen with a large font.
  LogoRun s;
  s.graphics = "sixel";
  s.pixel_width = 80 * 32;
  s.pixel_height = 25 * 64;
  const Outcome o = run_logo(s);
  ASSERT_TRUE(o.ended);
  EXPECT_NEAR(o.logo_seconds, DESIGNED_SECONDS, 0.2 * DESIGNED_SECONDS) << o.logo_bytes << " bytes";
  EXPECT_LE(o.frames / o.logo_seconds, 25.0);
  std::printf("[ figures  ] sixel 32 x 64 cells: %.2f s, %d frames, %zu bytes\n", o.logo_seconds, o.frames,
              o.logo_bytes);
}

// The image pixels of each frame: sixel images by their raster attributes
// (" Pan ; Pad ; Ph ; Pv), kitty images by their s= and v= keys.
std::vector<std::size_t> frame_pixels(const std::string& logo) {
  std::vector<std::size_t> frames;
  const auto number_after = [&](std::size_t at, std::string_view key, std::size_t end) -> std::size_t {
    const std::size_t k = logo.find(key, at);
    if (k == std::string::npos || k >= end) return 0;
    return std::stoul(logo.substr(k + key.size(), 12));
  };
  for (std::size_t at = logo.find(FRAME_BEGIN); at != std::string::npos;) {
    const std::size_t next = logo.find(FRAME_BEGIN, at + 1);
    const std::size_t end = next == std::string::npos ? logo.size() : next;
    std::size_t pixels = 0;
    for (std::size_t d = logo.find("\x1bP", at); d < end; d = logo.find("\x1bP", d + 1)) {
      const std::size_t raster = logo.find('"', d);
      if (raster == std::string::npos || raster >= end) break;
      unsigned long v[4] = {0, 0, 0, 0};
      std::size_t i = raster + 1;
      for (unsigned long& n : v) {
        while (i < end && logo[i] >= '0' && logo[i] <= '9') n = n * 10 + static_cast<unsigned long>(logo[i++] - '0');
        if (i < end && logo[i] == ';') ++i;
      }
      pixels += v[2] * v[3];
    }
    for (std::size_t k = logo.find("\x1b_Ga=T", at); k < end; k = logo.find("\x1b_Ga=T", k + 1))
      pixels += number_after(k, ",s=", end) * number_after(k, ",v=", end);
    frames.push_back(pixels);
    at = next;
  }
  return frames;
}

// What one paced frame may encode (the display's PACED_FRAME_PIXELS).
constexpr std::size_t FRAME_PIXEL_BUDGET = 300'000;
// The program's resident set may not grow with the window it is told of.
constexpr long RSS_LIMIT_KB = 8 * 1024;

struct WindowCase {
  const char* name;
  const char* presenter;
  int pixel_width, pixel_height;
};

void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class LogoWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(LogoWindow, AnAbsurdOrUnknownCellSizeKeepsTheTimeTheFramesAndTheMemory) {
  const WindowCase& c = GetParam();
  LogoRun s;
  s.graphics = c.presenter;
  s.pixel_width = c.pixel_width;
  s.pixel_height = c.pixel_height;
  const Outcome o = run_logo(s);
  ASSERT_TRUE(o.ended) << "the logo did not run to its end";
  // The sanitizers make each frame's encoding several times slower: at the
  // largest cell a sanitized build on two processors has taken 6.0 s.
  const double slack = GUESS_SANITIZED ? 0.4 : 0.2;
  EXPECT_NEAR(o.logo_seconds, DESIGNED_SECONDS, slack * DESIGNED_SECONDS) << o.logo_bytes << " bytes";
  const std::vector<std::size_t> pixels = frame_pixels(o.logo);
  ASSERT_FALSE(pixels.empty());
  const std::size_t largest = *std::max_element(pixels.begin(), pixels.end());
  EXPECT_LE(largest, FRAME_PIXEL_BUDGET) << "one frame's image pixels";
  if (std::string_view(c.presenter) != "blocks") {
    EXPECT_GT(largest, 0u) << "the picture was sent as images";
  }
  if (GUESS_SANITIZED) {
    std::printf("[ skipped  ] the resident set under the sanitizers says nothing of the program's\n");
  } else {
    EXPECT_GT(o.peak_rss_kb, 0) << "the program's VmHWM was read";
    EXPECT_LT(o.peak_rss_kb, RSS_LIMIT_KB);
  }
  std::printf("[ figures  ] %s: %.2f s, %d frames, %zu bytes, largest frame %zu pixels, peak RSS %ld kB\n", c.name,
              o.logo_seconds, o.frames, o.logo_bytes, largest, o.peak_rss_kb);
}

INSTANTIATE_TEST_SUITE_P(Cells, LogoWindow,
                         ::testing::Values(WindowCase{"Sixel65535Pixels", "sixel", 65535, 65535},
                                           WindowCase{"Sixel0Pixels", "sixel", 0, 0},
                                           WindowCase{"SixelLargestSensibleCell", "sixel", 80 * 128, 25 * 256},
                                           WindowCase{"Kitty65535Pixels", "kitty", 65535, 65535},
                                           WindowCase{"Kitty0Pixels", "kitty", 0, 0},
                                           WindowCase{"Blocks65535Pixels", "blocks", 65535, 65535},
                                           WindowCase{"Blocks0Pixels", "blocks", 0, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LogoKeys, KeysWhileThePictureIsDrawnAreDroppedAndAKeyEndsTheHold) {
  // Keys while the colours load and while the picture grows change nothing;
  // a key while the finished picture is held ends the hold. None of them is
  // left for the shell.
  LogoRun s;
  s.graphics = "blocks";
  s.keys = {{500ms, "ab"}, {2000ms, "\r\x1b[A"}, {3600ms, "x"}};
  const Outcome o = run_logo(s);
  ASSERT_TRUE(o.ended);
  EXPECT_GE(o.logo_seconds, 3.5) << "the picture was not cut short";
  EXPECT_LE(o.logo_seconds, 4.2) << "the key ended the hold";
  EXPECT_EQ(o.leftover, "");
  // Held whole when nobody types.
  LogoRun quiet;
  quiet.graphics = "blocks";
  const Outcome q = run_logo(quiet);
  ASSERT_TRUE(q.ended);
  EXPECT_GE(q.logo_seconds, 4.8);
}

struct AnswerCase {
  const char* name;
  std::optional<std::string> answer;
  std::chrono::milliseconds after;
  bool in_time;  // the answer comes before the query's deadline
};

void PrintTo(const AnswerCase& c, std::ostream* os) { *os << c.name; }

class QueryAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(QueryAnswers, AreReadAndDroppedWheneverTheyCome) {
  const AnswerCase& c = GetParam();
  LogoRun s;
  s.answer = c.answer;
  s.answer_after = c.after;
  const Outcome o = run_logo(s);
  ASSERT_TRUE(o.ended);
  EXPECT_TRUE(o.queried);
  EXPECT_EQ(o.leftover, "") << "nothing left for the shell";
  // No answer taken for a key: the finished picture is held its whole time.
  EXPECT_GE(o.logo_seconds, 0.8 * DESIGNED_SECONDS);
  if (c.in_time) {
    EXPECT_TRUE(has_sixel(o.logo)) << "the answer in time chose sixel";
  } else {
    // Past the deadline: the half blocks, and no picture of another kind.
    EXPECT_TRUE(has_half_blocks(o.logo));
    EXPECT_FALSE(has_sixel(o.logo));
    EXPECT_FALSE(has_kitty_image(o.logo));
  }
}

const std::string SIXEL_TERMINAL = "\x1b[?62;4;22c";

INSTANTIATE_TEST_SUITE_P(
    Terminals, QueryAnswers,
    ::testing::Values(AnswerCase{"After50ms", SIXEL_TERMINAL, 50ms, true},
                      AnswerCase{"After300ms", SIXEL_TERMINAL, 300ms, false},
                      AnswerCase{"After1s", SIXEL_TERMINAL, 1000ms, false},
                      AnswerCase{"After2500ms", SIXEL_TERMINAL, 2500ms, false},
                      AnswerCase{"Never", std::nullopt, 0ms, false},
                      AnswerCase{"Garbage", std::string("zq\x1b[?;;x\x1bOQ~~"), 50ms, false},
                      AnswerCase{"HalfAnAnswer", std::string("\x1b[?62;4"), 50ms, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace guess::e2e
