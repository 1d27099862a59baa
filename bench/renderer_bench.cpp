// The terminal renderer: bytes sent and time taken to bring the terminal from
// one screen to the next, sending only changed cells, beside a full repaint of
// the same screens in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "headless/headless_host.h"
#include "console/program_end.h"
#include "terminal/text_renderer.h"
#include "editions/edition.h"
#include "engine/engine.h"

using namespace guess;

namespace {

struct Shot {
  TextScreen screen;
  CursorShape cursor = CursorShape::hidden;
};

bool starts_with(std::string_view s, std::string_view prefix) {
  while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
  return s.substr(0, prefix.size()) == prefix;
}

// Plays the Finnish game by looking at the screen whenever the program waits:
// one game found by halving, a name, the farewell. Keeps every frame the
// program presents, as the terminal would get them.
class Player : public HeadlessHost {
 public:
  void attach(Console& console) { console_ = &console; }

  void present(const Frame& frame) override {
    HeadlessHost::present(frame);
    if (frame.text != nullptr) frames.push_back(Shot{*frame.text, frame.cursor});
  }

  WaitOutcome wait_for_input() override {
    if (keys_left() == 0 && answers_++ < 100) answer();
    return HeadlessHost::wait_for_input();
  }

  std::vector<Shot> frames;

 private:
  void answer() {
    const MessageTable& m = FINNISH_EDITION.messages;
    const TextScreen& s = console_->text();
    const std::string row = s.row_text(s.state().cursor_row);
    if (starts_with(row, m.guess_prompt)) {
      for (int r = 1; r <= WINDOW_LAST_ROW; ++r) {
        const std::string text = s.row_text(r);
        if (text.find(m.hint_lower) != std::string::npos) high_ = guess_ - 1;
        if (text.find(m.hint_higher) != std::string::npos) low_ = guess_ + 1;
      }
      guess_ = (low_ + high_) / 2;
      type(std::to_string(guess_) + "\r");
    } else if (starts_with(row, m.name_prompt)) {
      type("Pelaaja\r");
    } else if (row == m.menu_prompt) {
      type(played_ ? "3\r" : "1\r");
      played_ = true;
    } else {
      type(" ");
    }
  }

  Console* console_ = nullptr;
  int low_ = 1, high_ = 100, guess_ = 0, answers_ = 0;
  bool played_ = false;
};

const std::vector<Shot>& finnish_game() {
  static const std::vector<Shot> frames = [] {
    Player player;
    Console console(player, "GUESS_A ");
    player.attach(console);
    try {
      run_program(FINNISH_EDITION, console, nullptr);
    } catch (const ProgramEnd&) {
    }
    return player.frames;
  }();
  return frames;
}

// Whether some frame of the game shows the text: the scripted player must
// really have won and said farewell for the figures to mean a whole game.
bool game_shows(std::string_view text) {
  for (const Shot& s : finnish_game())
    for (int r = 1; r <= TEXT_ROWS; ++r)
      if (s.screen.row_text(r).find(text) != std::string::npos) return true;
  return false;
}

Shot blank_screen() {
  Shot s;
  s.screen.clear();
  return s;
}

const Shot& first_frame_where(std::string_view prompt) {
  for (const Shot& s : finnish_game())
    if (starts_with(s.screen.row_text(s.screen.state().cursor_row), prompt)) return s;
  return finnish_game().front();
}

// A sequence of screens: the first is on the terminal already, the others are
// rendered one after the other.
using Scenario = std::vector<Shot>;

Scenario echo_one_character() {
  Shot before = first_frame_where(FINNISH_EDITION.messages.guess_prompt);
  before.cursor = CursorShape::underline;
  Shot after = before;
  ConsoleState& st = after.screen.state();
  after.screen.put_cell(st.cursor_row, st.cursor_col, Cell{'5', st.attribute()});
  ++st.cursor_col;
  return {before, after};
}

Scenario intro_after_clear() { return {blank_screen(), finnish_game().front()}; }

Scenario scroll_24_rows() {
  Shot before = blank_screen();
  TextScreen& t = before.screen;
  t.state().foreground = 2;
  for (int r = 1; r <= WINDOW_LAST_ROW; ++r) {
    std::string line = "Rivi " + std::to_string(r) + ": ";
    while (line.size() < 70) line += static_cast<char>('a' + (line.size() * 7 + r) % 26);
    if (r < WINDOW_LAST_ROW) t.print_line(line); else t.print_text(line);
  }
  Shot after = before;
  after.screen.line_end();  // row 24: the window scrolls
  after.screen.print_text("Uusi rivi alimmaisena");
  return {before, after};
}

Scenario whole_game() {
  Scenario s{blank_screen()};
  s.insert(s.end(), finnish_game().begin(), finnish_game().end());
  return s;
}

void render_scenario(benchmark::State& state, Scenario (*make)()) {
  const MessageTable& m = FINNISH_EDITION.messages;
  if (!game_shows(m.win_prefix) || !game_shows(m.highlight_text)) {
    state.SkipWithError("the scripted game did not reach the win and the farewell");
    return;
  }
  const Scenario shots = make();
  const TextColors colors = state.range(0) ? TextColors::truecolor : TextColors::ansi16;
  const TerminalSize size{TEXT_ROWS, TEXT_COLUMNS};
  using clock = std::chrono::steady_clock;
  TextRenderer renderer(colors);
  std::string out;
  double changed_bytes = 0, full_bytes = 0, changed_ns = 0, full_ns = 0;
  for (auto _ : state) {
    renderer.invalidate();
    out.clear();
    renderer.render(shots.front().screen, shots.front().cursor, size, out);

    const auto t0 = clock::now();
    for (std::size_t i = 1; i < shots.size(); ++i) {
      out.clear();
      renderer.render(shots[i].screen, shots[i].cursor, size, out);
      changed_bytes += static_cast<double>(out.size());
    }
    const auto t1 = clock::now();
    for (std::size_t i = 1; i < shots.size(); ++i) {
      renderer.invalidate();
      out.clear();
      renderer.render(shots[i].screen, shots[i].cursor, size, out);
      full_bytes += static_cast<double>(out.size());
    }
    const auto t2 = clock::now();
    benchmark::DoNotOptimize(out.data());
    const double changed = std::chrono::duration<double>(t1 - t0).count();
    changed_ns += changed * 1e9;
    full_ns += std::chrono::duration<double, std::nano>(t2 - t1).count();
    state.SetIterationTime(changed);
  }
  using benchmark::Counter;
  state.counters["frames"] = static_cast<double>(shots.size() - 1);
  state.counters["bytes"] = Counter(changed_bytes, Counter::kAvgIterations);
  state.counters["full_bytes"] = Counter(full_bytes, Counter::kAvgIterations);
  state.counters["full_ns"] = Counter(full_ns, Counter::kAvgIterations);
  state.counters["bytes_ratio"] = changed_bytes > 0 ? full_bytes / changed_bytes : 0;
  state.counters["time_ratio"] = changed_ns > 0 ? full_ns / changed_ns : 0;
}

// Argument: 0 for the 16 ANSI colours, 1 for 24-bit colour.
BENCHMARK_CAPTURE(render_scenario, echo_one_character, echo_one_character)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK_CAPTURE(render_scenario, intro_after_clear, intro_after_clear)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK_CAPTURE(render_scenario, scroll_24_rows, scroll_24_rows)->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK_CAPTURE(render_scenario, whole_finnish_game, whole_game)->Arg(0)->Arg(1)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
