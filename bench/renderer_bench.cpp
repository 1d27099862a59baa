// The text renderer against ncurses: whole scripted games (Finnish and
// Swedish: menu 1, guesses by halving, a name, menu 2, a key, menu 3, a key),
// recorded one key at a time as the program presents its screens, then
// replayed through this renderer and through ncurses drawing the same screens.
// Both outputs are read back by the tests' terminal model and by libvterm and
// checked cell by cell against every screen. Prints the bytes of both for each kind of change, then
// times the replays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "console/program_end.h"
#include "curses_screen.h"
#include "editions/edition.h"
#include "engine/engine.h"
#include "headless/headless_host.h"
#include "support/terminal_model.h"
#include "support/vterm_reader.h"
#include "terminal_codec/terminal_codes.h"
#include "terminal_codec/text_renderer.h"

using namespace guess;

namespace {

// Rows come first, then columns. The renderer and both screen readers are given this one size, so
// the replays and their checks agree on the grid.
constexpr TerminalSize SIZE{TEXT_ROWS, TEXT_COLUMNS};

// One presented screen, held as a copy: the console goes on drawing into its own screen, while the
// replays need each screen as it stood when it was presented.
struct Shot {
  TextScreen screen;
  CursorShape cursor = CursorShape::hidden;
  std::string kind;  // what brought this screen about
};

// Blanks at the end of the prefix do not count, so a prompt "Name? " also matches a row that holds
// only "Name?". A prefix of nothing but blanks shrinks to an empty one, which matches every row.
bool starts_with(std::string_view s, std::string_view prefix) {
  while (!prefix.empty() && prefix.back() == ' ') prefix.remove_suffix(1);
  return s.substr(0, prefix.size()) == prefix;
}

// These two texts are also looked up by value: present() compares against FIRST, and the echo goal
// in print_comparison() finds its row under ECHO.
const char* const FIRST = "first screen";
const char* const ECHO = "echo of a typed character";

// Plays by looking at the screen whenever the program waits, and types one key
// per wait, as a person would. Keeps every screen the program presents, with
// the kind of change that the last key made.
class Player : public HeadlessHost {
 public:
  // bad_answers: so many guesses are first answered with a line that is no number.
  Player(const Edition& edition, int bad_answers) : m_(edition.messages), bad_answers_(bad_answers) {}
  // The console needs its host when it is built, so the player exists first and learns of the
  // console here. This has to happen before the first wait that calls answer(), which uses
  // console_ without a check.
  void attach(Console& console) { console_ = &console; }

  // Frames without text are passed on but not recorded. Every screen presented between two keys
  // carries the kind of the earlier key, so one key may account for several shots.
  void present(const Frame& frame) override {
    HeadlessHost::present(frame);
    if (frame.text == nullptr) return;
    std::string kind = kind_;
    // A scroll shows as a changed counter against the shot before, and the change then gets a
    // table row of its own. Screens from before the first key keep the plain FIRST kind.
    if (!shots.empty() && frame.text->window_scrolls() != shots.back().screen.window_scrolls() && kind != FIRST)
      kind += ", window scrolls";
    shots.push_back(Shot{*frame.text, frame.cursor, kind});
  }

  // Hands the host at most one key per wait, so that each typed character can bring about its own
  // screen. A new answer is worked out only when both the host and keys_ have run dry; the limit
  // of 200 counts those answers, not keys, and stops a script that makes no headway.
  WaitOutcome wait_for_input() override {
    if (keys_left() == 0 && keys_.empty() && answers_++ < 200) answer();
    if (keys_left() == 0 && !keys_.empty()) {
      type(std::string(1, keys_.front().first));
      // Set before the base class takes the key, so the screens that follow are filed under it.
      kind_ = keys_.front().second;
      keys_.erase(keys_.begin());
    }
    return HeadlessHost::wait_for_input();
  }

  std::vector<Shot> shots;
  bool won = false, said_farewell = false;

 private:
  // For "50" this queues '5' and '0' as echoes and then the carriage return under enter_kind, so
  // the cost of Enter is kept apart from that of typing.
  void line(const std::string& text, const char* enter_kind) {
    for (char c : text) keys_.emplace_back(c, ECHO);
    keys_.emplace_back('\r', enter_kind);
  }

  // Tells what the program is waiting for by the text on the cursor's row alone. Lines that are no
  // number are used up first and leave the search range as it was.
  void answer() {
    const TextScreen& s = console_->text();
    const std::string row = s.row_text(s.state().cursor_row);
    if (starts_with(row, m_.guess_prompt) && bad_answers_ > 0) {
      --bad_answers_;
      line("x", "Redo from start Enter");
    } else if (starts_with(row, m_.guess_prompt)) {
      // The newest hint is the nearest one above the prompt.
      for (int r = s.state().cursor_row - 1; r >= 1; --r) {
        // A hint moves one bound past the last guess: from 1 to 100 the first guess is 50, "lower"
        // makes the range 1 to 49 and the next guess 25, and "higher" then makes it 26 to 49 and
        // the guess 37.
        const std::string text = s.row_text(r);
        if (text.find(m_.hint_lower) != std::string::npos) { high_ = guess_ - 1; break; }
        if (text.find(m_.hint_higher) != std::string::npos) { low_ = guess_ + 1; break; }
        // An earlier prompt ends the search, so hints from before it are not read. The hints are
        // tested first, so one on the same row as that prompt still counts.
        if (starts_with(text, m_.guess_prompt)) break;
      }
      guess_ = (low_ + high_) / 2;
      line(std::to_string(guess_), "guess Enter");
    } else if (starts_with(row, m_.name_prompt)) {
      // Reaching the name prompt is what counts as the win.
      won = true;
      line("Pelaaja", "name Enter");
    } else if (row == m_.menu_prompt) {
      // The visits are counted because the same prompt needs a different answer each time; from
      // the third visit on, the answer is 3.
      ++menu_visits_;
      if (menu_visits_ == 1) line("1", "menu 1 -> cleared game prompt");
      else if (menu_visits_ == 2) line("2", "menu 2 -> best result");
      else { line("3", "menu 3 -> farewell"); said_farewell = true; }
    } else {
      keys_.emplace_back(' ', "a key -> next screen");
    }
  }

  const MessageTable& m_;
  Console* console_ = nullptr;
  // The kinds are kept as bare pointers, so whatever is queued here must outlive the queue; string
  // literals do.
  std::vector<std::pair<char, const char*>> keys_;
  const char* kind_ = FIRST;
  int bad_answers_;
  int low_ = 1, high_ = 100, guess_ = 0, answers_ = 0, menu_visits_ = 0;
};

struct Game {
  const char* name;
  std::vector<Shot> shots;
  bool complete = false;
};

// Plays one whole game. ProgramEnd is an expected way for the program to finish, so it is
// swallowed, and whether the script got through is judged by the two flags instead.
Game record(const char* name, const Edition& edition, int bad_answers = 0) {
  Player player(edition, bad_answers);
  Console console(player, std::string(edition.module_name));
  player.attach(console);
  try {
    run_program(edition, console, nullptr);
  } catch (const ProgramEnd&) {
  }
  return Game{name, std::move(player.shots), player.won && player.said_farewell};
}

// Recorded once, on the first call. main() prints the comparison before it runs the benchmarks, so
// recording is never part of a timing. The order is the meaning of the benchmarks' argument: 0, 1,
// 2.
const std::vector<Game>& games() {
  static const std::vector<Game> all = {record("Finnish", FINNISH_EDITION), record("Swedish", SWEDISH_EDITION),
                                        record("Finnish, 12 lines that are no number first", FINNISH_EDITION, 12)};
  return all;
}

std::vector<bench::CursesCell> curses_cells(const TextScreen& screen) {
  std::vector<bench::CursesCell> cells;
  for (int r = 1; r <= TEXT_ROWS; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      const Cell cell = screen.cell(r, c);
      // The attribute byte holds the foreground in its low four bits, the background in the next
      // three and blink in the top one: 0x9E is foreground 14 on background 1, blinking.
      cells.push_back({cp437_to_unicode(cell.ch), cell.attr & 0x0F, (cell.attr >> 4) & 0x07, (cell.attr & 0x80) != 0});
    }
  return cells;
}

// The stored column may lie beyond the last one; it is then taken as the last, which is a place
// ncurses can put the cursor.
int cursor_col(const TextScreen& s) { return std::min(s.state().cursor_col, TEXT_COLUMNS); }

// Bytes for each screen of the game, through this renderer; empty on a fault
// (then *fault says which).
// wrapped: whether each update went in synchronized output.
std::vector<std::size_t> renderer_bytes(const Game& g, TextColors colors, bool bce, std::string* fault,
                                        std::vector<bool>* wrapped = nullptr) {
  // The renderer and both readers live for the whole game. Each update is checked on top of all
  // the earlier ones, so an error left behind by one screen can still show at a later one.
  TextRenderer renderer(colors, bce);
  test::TerminalModel term(SIZE, colors, bce);
  test::VtermReader vterm(SIZE);
  std::vector<std::size_t> bytes;
  for (std::size_t i = 0; i < g.shots.size(); ++i) {
    std::string out;
    renderer.render(g.shots[i].screen, g.shots[i].cursor, SIZE, out);
    vterm.feed(out);
    std::string e = term.feed(out);
    if (e.empty()) e = term.differs(g.shots[i].screen, g.shots[i].cursor);
    if (e.empty()) e = vterm.differs(g.shots[i].screen, g.shots[i].cursor);
    // The empty result is the only sign of failure to the caller, so the sizes gathered so far are
    // dropped.
    if (!e.empty()) {
      *fault = std::string(g.name) + " screen " + std::to_string(i) + ": " + e;
      return {};
    }
    bytes.push_back(out.size());
    if (wrapped) wrapped->push_back(out.starts_with(codes::SYNC_BEGIN));
  }
  return bytes;
}

std::vector<std::size_t> curses_bytes(const Game& g, std::string* fault) {
  bench::CursesScreen curses(TEXT_ROWS, TEXT_COLUMNS);
  test::TerminalModel term(SIZE, TextColors::ansi16, true, test::TerminalModel::Reading::xterm);
  test::VtermReader vterm(SIZE);
  std::vector<std::size_t> bytes;
  const std::string setup = curses.setup();
  // Both readers must see the setup before the first screen, but its bytes stay out of the result.
  vterm.feed(setup);
  if (std::string e = term.feed(setup); !e.empty()) {
    *fault = "ncurses' setup: " + e;
    return {};
  }
  for (std::size_t i = 0; i < g.shots.size(); ++i) {
    const Shot& s = g.shots[i];
    const std::string out = curses.draw(curses_cells(s.screen), std::min(s.screen.state().cursor_row, TEXT_ROWS),
                                        cursor_col(s.screen), s.cursor != CursorShape::hidden);
    vterm.feed(out);
    std::string e = term.feed(out);
    // draw() is told only whether the cursor is visible, never its shape, so the shape cannot be
    // compared.
    if (e.empty()) e = term.differs(s.screen, s.cursor, {.any_shape = true, .any_foreground_under_cursor = true});
    if (e.empty()) e = vterm.differs(s.screen, s.cursor, {.any_shape = true, .any_foreground_under_cursor = true});
    if (!e.empty()) {
      *fault = std::string("ncurses, ") + g.name + " screen " + std::to_string(i) + ": " + e;
      return {};
    }
    bytes.push_back(out.size());
  }
  return bytes;
}

// The table: for each kind of change, the bytes of both per change and in all.
bool print_comparison() {
  constexpr std::size_t SYNC_BYTES = codes::SYNC_BEGIN.size() + codes::SYNC_END.size();
  struct Row {
    int changes = 0;
    std::size_t ours = 0, drawing = 0, curses = 0, max_ours = 0, max_drawing = 0, max_curses = 0;
  };
  std::map<std::string, Row> rows;
  std::vector<std::pair<std::string, Row>> per_game;
  std::printf("Text renderer against ncurses %s (%s, 16 colours, both checked cell by cell by the model and libvterm)\n", bench::curses_library_version(),
              bench::CURSES_TERM);
  for (const Game& g : games()) {
    if (!g.complete) {
      std::printf("the scripted %s game did not reach the win and the farewell\n", g.name);
      return false;
    }
    std::string fault;
    std::vector<bool> wrapped;
    const std::vector<std::size_t> ours = renderer_bytes(g, TextColors::ansi16, true, &fault, &wrapped);
    const std::vector<std::size_t> theirs = curses_bytes(g, &fault);
    if (ours.empty() || theirs.empty()) {
      std::printf("screens differ: %s\n", fault.c_str());
      return false;
    }
    // This reference holds only until the next emplace_back, which may move the vector's elements;
    // it is not used beyond this game's loop.
    Row& total = per_game.emplace_back(std::string("whole game after the first screen: ") + g.name, Row{}).second;
    for (std::size_t i = 0; i < g.shots.size(); ++i) {
      // A screen that needs nothing sent is no change.
      if (i > 0 && ours[i] == 0 && theirs[i] == 0) continue;
      const std::size_t drawing = ours[i] - (wrapped[i] ? SYNC_BYTES : 0);
      // The first screen counts under its kind but not in the game's total, hence the null pointer
      // for it.
      for (Row* row : {&rows[g.shots[i].kind], i > 0 ? &total : nullptr}) {
        if (row == nullptr) continue;
        ++row->changes;
        row->ours += ours[i];
        row->drawing += drawing;
        row->curses += theirs[i];
        row->max_ours = std::max(row->max_ours, ours[i]);
        row->max_drawing = std::max(row->max_drawing, drawing);
        row->max_curses = std::max(row->max_curses, theirs[i]);
      }
    }
  }
  std::printf("%-60s %7s | %9s %9s %9s | %9s %9s %9s\n", "kind of change (all games)", "changes", "ours", "drawing",
              "ncurses", "max ours", "max draw", "max ncur");
  auto print = [](const std::string& name, const Row& r) {
    std::printf("%-60s %7d | %9zu %9zu %9zu | %9zu %9zu %9zu\n", name.c_str(), r.changes, r.ours, r.drawing, r.curses,
                r.max_ours, r.max_drawing, r.max_curses);
  };
  for (const auto& [name, row] : rows) print(name, row);
  std::printf("%s\n", std::string(112, '-').c_str());
  for (const auto& [name, row] : per_game) print(name, row);
  std::printf("ours: bytes sent; drawing: the same without the %zu bytes of synchronized output around the larger updates\n",
              SYNC_BYTES);
  for (const auto& [name, row] : per_game)
    std::printf("%s: ours / ncurses %.2f, drawing / ncurses %.2f\n", name.c_str(),
                static_cast<double>(row.ours) / static_cast<double>(row.curses),
                static_cast<double>(row.drawing) / static_cast<double>(row.curses));
  // The goals: the whole game at most 0.6 x ncurses' bytes, every echo at most 2 bytes.
  bool met = true;
  // With 10000 bytes from ncurses, 6000 still meets the goal and 6001 misses it.
  for (const auto& [name, row] : per_game)
    if (static_cast<double>(row.ours) > 0.6 * static_cast<double>(row.curses)) {
      std::printf("goal missed: %s above 0.6 x ncurses\n", name.c_str());
      met = false;
    }
  // Only plain echoes are held to this; an echo that scrolls the window is filed under another
  // key. If there were no echo at all, the lookup would add a row of zeros and the goal would
  // count as met.
  if (rows[ECHO].max_ours > 2) {
    std::printf("goal missed: an echo of %zu bytes\n", rows[ECHO].max_ours);
    met = false;
  }
  std::printf("\n");
  return met;
}

// A digest of every byte this renderer sends for all games in each set of
// the terminal's looks: a change to how the renderer is built that must not
// change its output shows here at once.
void print_digests() {
  struct Looks {
    const char* name;
    TextColors colors;
    bool bce;
  };
  for (const Looks& l : {Looks{"ansi16, bce", TextColors::ansi16, true}, Looks{"ansi16", TextColors::ansi16, false},
                         Looks{"truecolor, bce", TextColors::truecolor, true},
                         Looks{"truecolor", TextColors::truecolor, false}, Looks{"no colours", TextColors::none, false}}) {
    std::uint64_t digest = 0xcbf29ce484222325u;  // FNV-1a
    std::size_t total = 0;
    for (const Game& g : games()) {
      // Each game starts with a fresh renderer, while the digest runs on through all games, so
      // their order is part of the result.
      TextRenderer renderer(l.colors, l.bce);
      for (const Shot& s : g.shots) {
        std::string out;
        renderer.render(s.screen, s.cursor, SIZE, out);
        total += out.size();
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // would change the upper bits of the digest too.
        for (const char c : out) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
      }
    }
    std::printf("renderer output, %-15s %9zu bytes, FNV-1a %016llx\n", l.name, total,
                static_cast<unsigned long long>(digest));
  }
  std::printf("\n");
}

// Argument: the game (0 Finnish, 1 Swedish, 2 Finnish with lines that are no number).
void replay_renderer(benchmark::State& state, TextColors colors, bool bce) {
  const Game& g = games()[static_cast<std::size_t>(state.range(0))];
  std::size_t bytes = 0;
  for (auto _ : state) {
    // A new renderer for each pass, so every pass starts from the same state; resetting bytes
    // makes the counter show one replay, not the sum of them.
    TextRenderer renderer(colors, bce);
    bytes = 0;
    for (const Shot& s : g.shots) {
      std::string out;
      renderer.render(s.screen, s.cursor, SIZE, out);
      bytes += out.size();
      benchmark::DoNotOptimize(out.data());
    }
  }
  state.counters["screens"] = static_cast<double>(g.shots.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(g.name);
}

void replay_curses(benchmark::State& state) {
  const Game& g = games()[static_cast<std::size_t>(state.range(0))];
  std::vector<std::vector<bench::CursesCell>> cells;
  // The cells are converted before the loop, so the timing covers ncurses' drawing and not the
  // conversion.
  for (const Shot& s : g.shots) cells.push_back(curses_cells(s.screen));
  std::size_t bytes = 0;
  for (auto _ : state) {
    // Setting up and closing ncurses is left out of the time. The inner block makes the destructor
    // run while the clock is stopped, and the clock must run again before the loop goes round.
    state.PauseTiming();
    {
      bench::CursesScreen curses(TEXT_ROWS, TEXT_COLUMNS);
      state.ResumeTiming();
      bytes = 0;
      for (std::size_t i = 0; i < g.shots.size(); ++i) {
        const TextScreen& s = g.shots[i].screen;
        bytes += curses.draw(cells[i], std::min(s.state().cursor_row, TEXT_ROWS), cursor_col(s),
                             g.shots[i].cursor != CursorShape::hidden)
                     .size();
      }
      state.PauseTiming();
    }
    state.ResumeTiming();
  }
  state.counters["screens"] = static_cast<double>(g.shots.size());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.SetLabel(g.name);
}

BENCHMARK_CAPTURE(replay_renderer, ansi16_bce, TextColors::ansi16, true)->DenseRange(0, 2);
BENCHMARK_CAPTURE(replay_renderer, ansi16_no_bce, TextColors::ansi16, false)->DenseRange(0, 2);
BENCHMARK_CAPTURE(replay_renderer, truecolor_bce, TextColors::truecolor, true)->DenseRange(0, 2);
BENCHMARK_CAPTURE(replay_renderer, truecolor_no_bce, TextColors::truecolor, false)->DenseRange(0, 2);
BENCHMARK(replay_curses)->DenseRange(0, 2);

}  // namespace

// A game that did not finish, a differing screen or a missed goal ends the run with status 1
// before anything is timed.
int main(int argc, char** argv) {
  if (!print_comparison()) return 1;
  print_digests();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
