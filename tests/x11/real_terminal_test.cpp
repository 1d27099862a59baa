// The three programs in real terminal emulators (xterm in its default mode
// and as a VT340 with 256 colour registers, mlterm, kitty, st, rxvt-unicode,
// xfce4-terminal, Konsole, Alacritty, zutty) on a virtual X display, judged
// by screenshots of the window: the intro in green on black, the menu's line
// edited with the editing keys and its cursor, the farewell's name blinking
// red, the Finnish logo's wait screen in one colour and the picture against
// its file (scale, place, every pixel or block, the border in colour
// register 0, the finished picture held), and after the end the window and
// the shell's prompt in the terminal's own colours with a visible, steady
// cursor (a user's bar where the profile has one) and nothing stray; in one
// light-themed xterm the window made too small at the menu, the notice
// legible. A terminal that does not start fails its test; the session bus's
// own lines in an emulator's log are no complaint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <tuple>
#include <optional>
#include <sstream>
#include <thread>

#include "editions/edition.h"
#include "terminal_codec/terminal_size.h"
#include "x11/screen_check.h"
#include "x11/x_terminal.h"

namespace guess::x11 {
namespace {

using Clock = std::chrono::steady_clock;

enum class Presenter { half_blocks, sixel, kitty };

// The checks that a terminal's limits can make meaningless, or that a known
// fault of the programs still fails.
enum class Check {
  blinking_text,     // the farewell's name blinks
  picture,           // the logo whole and right
  wait_screen,       // the logo's wait screen in one solid colour
  cursor_after_end,  // the shell's cursor visible after the end
  steady_cursor,     // ... and as steady as it was before
  window_after_end,  // the whole window in the terminal's own colours after the end
  line_editing,      // Insert, Delete, Home and the arrows edit the menu's line
  cursor_in_line,    // the cursor visible while a line is edited
  bar_cursor,        // a user's bar cursor back after the end
};

struct TerminalCase {
  std::string name;
  TerminalSetup setup;
  Presenter logo;      // how this terminal must get the picture
  bool exact_colours;  // text in 24-bit colour: the PC's own values; else the terminal's ANSI colours
  // The picture drawn from the 256-colour palette: its colours matched to
  // the nearest entries, judged with the tolerance of the palette's steps.
  bool picture_256 = false;
  // Checks this emulator cannot pass whatever a program does, with the
  // reason: skipped, the reason printed.
  std::map<Check, std::string> limits = {};
  // Faults of the programs here that are known and being fixed: a failing
  // check of these skips the test with the reason instead of failing
  // (GUESS_X11_STRICT=1 fails as on any other fault).
  std::map<Check, std::string> known_faults = {};
  // What the emulator writes on its standard error about sequences it does
  // not know but is meant to ignore (lines holding one of these): not a
  // complaint about the program.
  std::vector<std::string> ignorable_log = {};
  // Where the emulator shows blinking text on a background of its own
  // instead of blinking it.
  std::optional<Rgb> blink_background = std::nullopt;
  // The window made one column too narrow at the menu: the notice legible,
  // then the game again once it is wide enough.
  bool shrink_at_menu = false;
  // Run with this program alone (a variant about one behaviour).
  std::string program_only = {};
};

const std::string TERMINUS_16 = "-xos4-terminus-medium-r-normal--16-160-72-72-c-80-iso10646-1";
const std::string FIXED_13 = "-misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1";
const std::vector<std::string> VT340 = {"-ti", "vt340", "-xrm", "XTerm*numColorRegisters: 256"};
const std::vector<std::pair<std::string, std::string>> TRUECOLOR = {{"COLORTERM", "truecolor"}};

// Debian's st has its colours built in: light grey on black.
constexpr Rgb ST_BACKGROUND{0x00, 0x00, 0x00}, ST_FOREGROUND{0xe5, 0xe5, 0xe5};
// rxvt-unicode as it comes: black on white.
constexpr Rgb URXVT_BACKGROUND{0xff, 0xff, 0xff}, URXVT_FOREGROUND{0x00, 0x00, 0x00};
// A light theme that is not plain white, so that the terminal's own colours
// cannot pass for a guess.
constexpr Rgb CREAM{0xfd, 0xf6, 0xe3}, SLATE{0x58, 0x6e, 0x75};

const std::string NO_BLINKING_TEXT = "the emulator draws no blinking text";
// Seen with printf alone: the underline set in a later write shows.
const std::string OVERWRITE_CURSOR_UNSEEN =
    "mlterm 3.9 shows no underline cursor asked for (CSI 4 SP q) in the same write as the screen's text";
const std::string URXVT_STYLE_UNKNOWN =
    "rxvt-unicode neither reports its cursor style (DECRQSS) nor names it in its entry (no Se), and takes the "
    "generic reset for a blinking block: no program can give its steady cursor back";

const std::vector<TerminalCase>& terminals() {
  static const std::vector<TerminalCase> all = {
      // Debian's xterm as it comes: TERM=xterm, no COLORTERM, no sixel.
      {.name = "xterm",
       .setup = {Emulator::xterm, {}, TERMINUS_16, 80, 25, {}},
       .logo = Presenter::half_blocks,
       .exact_colours = false},
      {.name = "xterm_24rows",
       .setup = {Emulator::xterm, {}, TERMINUS_16, 80, 24, {}},
       .logo = Presenter::half_blocks,
       .exact_colours = false},
      // A light theme (not plain white) and the window made too small: the
      // notice in its own colours on the run's black.
      {.name = "xterm_small",
       .setup = {Emulator::xterm, {}, TERMINUS_16, 80, 25, {}, CREAM, SLATE},
       .logo = Presenter::half_blocks,
       .exact_colours = false,
       .shrink_at_menu = true,
       .program_only = "guess_b"},
      {.name = "xterm_vt340",
       .setup = {Emulator::xterm, VT340, TERMINUS_16, 80, 25, TRUECOLOR},
       .logo = Presenter::sixel,
       .exact_colours = true},
      {.name = "xterm_vt340_24rows",
       .setup = {Emulator::xterm, VT340, TERMINUS_16, 80, 24, TRUECOLOR},
       .logo = Presenter::sixel,
       .exact_colours = true},
      {.name = "xterm_vt340_13px",
       .setup = {Emulator::xterm, VT340, FIXED_13, 80, 25, TRUECOLOR},
       .logo = Presenter::sixel,
       .exact_colours = true},
      // mlterm's entry names no cursor style of its own (no Se); it reports
      // its style when asked.
      {.name = "mlterm",
       .setup = {Emulator::mlterm, {}, "16", 80, 25, TRUECOLOR},
       .logo = Presenter::sixel,
       .exact_colours = true,
       .limits = {{Check::cursor_in_line, OVERWRITE_CURSOR_UNSEEN}}},
      // kitty says COLORTERM=truecolor itself.
      {.name = "kitty",
       .setup = {Emulator::kitty, {}, "12", 80, 25, {}},
       .logo = Presenter::kitty,
       .exact_colours = true,
       .limits = {{Check::blinking_text, NO_BLINKING_TEXT}}},
      // st: TERM=st-256color, no COLORTERM; its own colours are dark, so
      // PC black and the terminal's background cannot be told apart.
      {.name = "st",
       .setup = {Emulator::st, {}, "16", 80, 25, {}, ST_BACKGROUND, ST_FOREGROUND, false},
       .logo = Presenter::half_blocks,
       .exact_colours = false,
       .picture_256 = true,
       .ignorable_log = {"unknown private set/reset mode 2026"}},
      // rxvt-unicode: TERM=rxvt-unicode-256color; blinking text shown on a
      // bright background, not blinking. As it comes, and in a light theme.
      // As it comes it answers no colour question, draws its cursor in its
      // black foreground and says so in COLORFGBG ("0;default;15"): its
      // cursor gets the PC's colour while a line is typed and palette
      // entry 0's colour back at the end.
      {.name = "urxvt",
       .setup = {Emulator::urxvt, {}, "16", 80, 25, {}, URXVT_BACKGROUND, URXVT_FOREGROUND, false},
       .logo = Presenter::half_blocks,
       .exact_colours = false,
       .picture_256 = true,
       .limits = {{Check::blinking_text, NO_BLINKING_TEXT},
                  {Check::steady_cursor, URXVT_STYLE_UNKNOWN}},
       .blink_background = Rgb{0x4d, 0x4d, 0x4d}},
      // Its cursor in the theme's slate shows on PC black.
      {.name = "urxvt_light",
       .setup = {Emulator::urxvt, {}, "16", 80, 25, {}, CREAM, SLATE},
       .logo = Presenter::half_blocks,
       .exact_colours = false,
       .picture_256 = true,
       .limits = {{Check::blinking_text, NO_BLINKING_TEXT}, {Check::steady_cursor, URXVT_STYLE_UNKNOWN}},
       .blink_background = Rgb{0x4d, 0x4d, 0x4d}},
      // A VTE terminal: COLORTERM=truecolor, no graphics.
      {.name = "xfce4_terminal",
       .setup = {Emulator::xfce4_terminal, {}, "12", 80, 25, {}},
       .logo = Presenter::half_blocks,
       .exact_colours = true},
      // Konsole says COLORTERM=truecolor and answers the kitty query.
      {.name = "konsole",
       .setup = {Emulator::konsole, {}, "12", 80, 25, {}},
       .logo = Presenter::kitty,
       .exact_colours = true},
      // A user's bar cursor (Konsole answers no DECRQSS): the generic reset
      // gives the profile's bar back, where the entry's Se would force a block.
      {.name = "konsole_bar",
       .setup = {Emulator::konsole, {}, "12", 80, 25, {}, LIGHT_BACKGROUND, LIGHT_FOREGROUND, true, true},
       .logo = Presenter::kitty,
       .exact_colours = true,
       .program_only = "guess_b"},
      // Konsole with sixel chosen, in a window wider than the picture's area:
      // it sets the cell right of each sixel image to its own colours, which
      // the program paints again in the border's.
      {.name = "konsole_sixel",
       .setup = {Emulator::konsole, {}, "11", 90, 30, {{"GUESS_GRAPHICS", "sixel"}}},
       .logo = Presenter::sixel,
       .exact_colours = true},
      {.name = "alacritty",
       .setup = {Emulator::alacritty, {}, "12", 80, 25, {}},
       .logo = Presenter::half_blocks,
       .exact_colours = true,
       .limits = {{Check::blinking_text, NO_BLINKING_TEXT}}},
      // zutty: TERM=xterm-256color; it knows neither synchronized output nor
      // cursor shapes (DECSCUSR) nor the kitty query (an APC string), and
      // logs each.
      {.name = "zutty",
       .setup = {Emulator::zutty, {}, "16", 80, 25, {}},
       .logo = Presenter::half_blocks,
       .exact_colours = false,
       .picture_256 = true,
       .limits = {{Check::blinking_text, NO_BLINKING_TEXT},
                  {Check::steady_cursor, "the emulator has one cursor shape, a steady block, whatever is asked"}},
       .ignorable_log = {"priv mode 2026", "in state CSI_SPC", "in state Escape. Escape sequence so far: '\\e_'",
                         "Failed to load double-width font"}},
  };
  return all;
}

struct Program {
  std::string name;
  const Edition* edition;
};

// Every program of the editions' list.
const std::vector<Program>& programs() {
  static const std::vector<Program> all = [] {
    std::vector<Program> v;
    for (const ListedEdition& e : LISTED_EDITIONS) v.push_back({std::string(e.program), e.edition});
    return v;
  }();
  return all;
}

struct Case {
  const TerminalCase* terminal;
  const Program* program;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.program->name << " in " << c.terminal->name; }

std::vector<Case> cases() {
  std::vector<Case> v;
  for (const TerminalCase& t : terminals())
    for (const Program& p : programs())
      if (!t.program_only.empty()) {
        if (p.name == t.program_only) v.push_back({&t, &p});
      } else if (t.name.find("xterm_") != 0 || t.name == "xterm_vt340" || p.name == "guess_a") {
        // The size and font variants are about the picture: the Finnish program alone.
        v.push_back({&t, &p});
      }
  return v;
}

constexpr Rgb PC_GREEN{0x00, 0xAA, 0x00};
constexpr Rgb PC_RED{0xAA, 0x00, 0x00};
constexpr Rgb BLACK{0, 0, 0};

// One string per character cell of a row of UTF-8 text.
std::vector<std::string> cells_of(const std::string& row) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < row.size();) {
    const auto b = static_cast<unsigned char>(row[i]);
    const std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    cells.push_back(row.substr(i, n));
    i += n;
  }
  return cells;
}

struct NameCells {
  int row = 0, first = 0, last = 0;  // columns, inclusive
  bool contains(int r, int c) const { return r == row && c >= first && c <= last; }
};

// The logo's wait screen: the whole screen in colour register 0, the wait
// text aside. A shot is taken for it when the farewell's green is gone and
// almost nothing stands far from register 0 (a palette's stand-in for it is
// near, a dithered one included). It is solid when every cell shows the
// screen's commonest colour, bar the strokes of the text: a cell of another
// colour, or with a whole pixel row of another (half a cell's block, as a
// dither draws it), is not.
struct WaitScreen {
  bool is_wait_screen = false;
  bool solid = true;
  std::string fault;
};

WaitScreen wait_screen(const Image& s, const CellGrid& g, Rgb register0) {
  // A palette's stand-in for register 0 may be this far from it; a dither
  // mixes in an entry up to a cube's step away. One pass over the pixels:
  // a sanitized build must keep up with the shots.
  constexpr int STAND_IN = 80, STEP = 100;
  WaitScreen w;
  if (s.pixels.empty()) return w;
  const Rgb fill = s.at(0, 0);  // the first cell's corner: no glyph reaches it
  if (channel_distance(fill, register0) > STAND_IN) return w;
  long far = 0, green = 0;
  for (const Rgb& c : s.pixels) {
    if (channel_distance(c, fill) > STEP) ++far;
    if (is_green(c)) ++green;
  }
  // The farewell's green gone; the wait text takes a few cells, a picture far more.
  if (green * 1000 > static_cast<long>(s.pixels.size()) || far * 50 > static_cast<long>(s.pixels.size())) return w;
  w.is_wait_screen = true;
  for (int r = 1; r <= g.rows && w.solid; ++r)
    for (int c = 1; c <= g.columns && w.solid; ++c) {
      std::string fault;
      long filled = 0;
      // A block: a third of the cell's rows, one after the other, each
      // mostly of other colours; a letter's strokes are thinner.
      int run_of_rows = 0;
      for (int y = (r - 1) * g.cell_height; y < r * g.cell_height; ++y) {
        int other = 0;
        Rgb seen = fill;
        for (int x = (c - 1) * g.cell_width; x < c * g.cell_width; ++x)
          if (s.at(x, y) != fill) {
            ++other;
            seen = s.at(x, y);
          }
        filled += g.cell_width - other;
        run_of_rows = other * 10 >= g.cell_width * 6 ? run_of_rows + 1 : 0;
        if (fault.empty() && run_of_rows * 3 >= g.cell_height) fault = "has a block of " + to_string(seen);
      }
      if (fault.empty() && filled * 2 < static_cast<long>(g.cell_width) * g.cell_height) fault = "shows another colour";
      if (!fault.empty()) {
        w.solid = false;
        w.fault = "row " + std::to_string(r) + " column " + std::to_string(c) + " " + fault + " on the screen's " +
                  to_string(fill);
      }
    }
  return w;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += "\n  " + l;
  return s;
}

class RealTerminal : public ::testing::TestWithParam<Case> {
 protected:
  std::string known_failures_;

  const TerminalCase& terminal() const { return *GetParam().terminal; }
  const Program& program() const { return *GetParam().program; }
  std::string path() const { return std::string(GUESS_BIN_DIR) + "/" + program().name; }

  void save(const Image& image, const std::string& label) {
    const std::filesystem::path dir =
        std::filesystem::path(GUESS_X11_SHOTS_DIR) / (terminal().name + "_" + program().name);
    std::filesystem::create_directories(dir);
    write_png((dir / (label + ".png")).string(), image);
  }
  std::string saved_as(const std::string& label) const {
    return std::string(GUESS_X11_SHOTS_DIR) + "/" + terminal().name + "_" + program().name + "/" + label + ".png";
  }

  // A check that this emulator's limits make meaningless: skipped, saying why.
  bool limited(Check c) const {
    const auto it = terminal().limits.find(c);
    if (it == terminal().limits.end()) return false;
    std::printf("check skipped in %s: %s\n", terminal().name.c_str(), it->second.c_str());
    return true;
  }
  // A check's result: a failure that is a known fault here is kept for the
  // test's skip at its end, any other fails the test.
  void judge(Check c, bool ok, const std::string& what) {
    const auto it = terminal().known_faults.find(c);
    const bool known = it != terminal().known_faults.end() && ::getenv("GUESS_X11_STRICT") == nullptr;
    if (ok) {
      if (known) std::printf("passes although named a known fault here: %s\n", it->second.c_str());
      return;
    }
    if (known)
      known_failures_ += "\n  " + it->second + ": " + what;
    else
      ADD_FAILURE() << what;
  }
  // Called last: the known faults seen skip the test.
  void skip_for_known_faults() {
    if (!known_failures_.empty()) GTEST_SKIP() << "known faults, their fixes not landed yet:" << known_failures_;
  }

  bool ink_is(Rgb ink, Rgb pc) const {
    if (terminal().exact_colours) return channel_distance(ink, pc) <= 24;
    return pc == PC_GREEN ? is_green(ink) : is_red(ink);
  }

  // Every cell of the shown rows against the program's own text: text in
  // green, the name (where given) red or, while it blinks off, blank, and
  // everything on black. `skip`: the line editor's cursor cell.
  std::vector<std::string> check_text(const Image& shot, const std::vector<std::string>& text, const NameCells& name,
                                      std::pair<int, int> skip = {0, 0}) const {
    std::vector<std::string> problems;
    const CellGrid g = grid_of(shot, terminal().setup.columns, terminal().setup.rows);
    for (int r = 1; r <= terminal().setup.rows && r <= 25; ++r) {
      const std::vector<std::string> cells =
          r <= static_cast<int>(text.size()) ? cells_of(text[r - 1]) : std::vector<std::string>{};
      for (int c = 1; c <= 80; ++c) {
        if (std::make_pair(r, c) == skip) continue;
        const std::string ch = c <= static_cast<int>(cells.size()) ? cells[c - 1] : " ";
        const CellLook look = look_at(shot, g, r, c);
        std::string fault;
        const bool on_blink_background = terminal().blink_background && name.contains(r, c) &&
                                         channel_distance(look.background, *terminal().blink_background) <= 8;
        if (channel_distance(look.background, BLACK) > 8 && !on_blink_background)
          fault = "background not black";
        else if (ch == " " && !look_inside(shot, g, r, c, 1).blank())
          fault = "ink in a blank cell";
        else if (ch != " " && name.contains(r, c)) {
          if (!look.blank() && !ink_is(look.ink, PC_RED)) fault = "name not red";
        } else if (ch != " " && (look.blank() || !ink_is(look.ink, PC_GREEN)))
          fault = "text not green";
        if (!fault.empty() && problems.size() < 8)
          problems.push_back("row " + std::to_string(r) + " column " + std::to_string(c) + " '" + ch + "': " + fault +
                             " (ink " + to_string(look.ink) + " on " + to_string(look.background) + ")");
      }
    }
    return problems;
  }

  // Whether two cells show the same character: their ink pixels, told from
  // each cell's background, differ in at most a tenth of the cell.
  bool same_glyph(const Image& shot, int row, int col, int ref_row, int ref_col) const {
    const CellGrid g = grid_of(shot, terminal().setup.columns, terminal().setup.rows);
    const CellLook a = look_at(shot, g, row, col), b = look_at(shot, g, ref_row, ref_col);
    int differ = 0;
    for (int y = 0; y < g.cell_height; ++y)
      for (int x = 0; x < g.cell_width; ++x) {
        const bool ink_a =
            channel_distance(shot.at((col - 1) * g.cell_width + x, (row - 1) * g.cell_height + y), a.background) > 40;
        const bool ink_b = channel_distance(
                               shot.at((ref_col - 1) * g.cell_width + x, (ref_row - 1) * g.cell_height + y),
                               b.background) > 40;
        if (ink_a != ink_b) ++differ;
      }
    return differ * 10 <= g.cell_width * g.cell_height;
  }

  // Whether the line editor's cursor shows in a cell on PC black: an
  // underline or a lower half block reaches the cell's bottom rows, which
  // no digit and no blank has ink in.
  bool cursor_in(const Image& shot, int row, int col) const {
    const CellGrid g = grid_of(shot, terminal().setup.columns, terminal().setup.rows);
    int lit = 0;
    for (int y = row * g.cell_height - 2; y < row * g.cell_height; ++y)
      for (int x = (col - 1) * g.cell_width; x < col * g.cell_width; ++x)
        if (channel_distance(shot.at(x, y), BLACK) > 40) ++lit;
    return lit >= g.cell_width / 2;
  }

  // The cursor in a cell is a bar: its ink in a narrow band of the cell's
  // columns, over most of its height (a block fills the cell, an underline
  // its bottom rows).
  bool bar_in(const Image& shot, const CellGrid& g, int row, int col) const {
    const Rgb background = look_at(shot, g, row, col).background;
    int lit_columns = 0, lit_rows = 0;
    for (int x = (col - 1) * g.cell_width; x < col * g.cell_width; ++x)
      for (int y = (row - 1) * g.cell_height; y < row * g.cell_height; ++y)
        if (channel_distance(shot.at(x, y), background) > 40) {
          ++lit_columns;
          break;
        }
    for (int y = (row - 1) * g.cell_height; y < row * g.cell_height; ++y)
      for (int x = (col - 1) * g.cell_width; x < col * g.cell_width; ++x)
        if (channel_distance(shot.at(x, y), background) > 40) {
          ++lit_rows;
          break;
        }
    return lit_columns >= 1 && lit_columns <= std::max(2, g.cell_width / 4) && lit_rows * 2 >= g.cell_height;
  }

  // The notice on a window of so many cells: its letters on black in ink
  // far from black (the PC's light grey, or the palette's white), so that
  // neither the terminal's own foreground nor its background stands in.
  std::vector<std::string> notice_problems(const Image& shot, int columns, int rows) const {
    std::vector<std::string> problems;
    const CellGrid g = grid_of(shot, columns, rows);
    const std::string notice = size_notice(TerminalSize{rows, columns});
    for (int c = 1; c <= static_cast<int>(notice.size()) && problems.size() < 8; ++c) {
      const CellLook look = look_at(shot, g, 1, c);
      const char ch = notice[static_cast<std::size_t>(c - 1)];
      std::string fault;
      if (channel_distance(look.background, BLACK) > 8)
        fault = "not on black";
      else if (ch != ' ' && (look.blank() || channel_distance(look.ink, BLACK) < 150))
        fault = "no legible letter";
      else if (ch == ' ' && !look_inside(shot, g, 1, c, 1).blank())
        fault = "ink in a blank";
      if (!fault.empty())
        problems.push_back("row 1 column " + std::to_string(c) + " '" + std::string(1, ch) + "': " + fault + " (ink " +
                           to_string(look.ink) + " on " + to_string(look.background) + ")");
    }
    return problems;
  }

  // The window made a column too narrow while the menu waits: the notice,
  // then, wide again, the intro as it was.
  void window_too_small(TerminalRun& run, const std::vector<std::string>& intro, std::pair<int, int> cursor_cell) {
    const int columns = terminal().setup.columns - 1, rows = terminal().setup.rows;
    run.resize(columns, rows);
    Image shot;
    std::vector<std::string> problems = wait_for(
        run, [&](const Image& s) { return notice_problems(s, columns, rows); }, 5s, shot, true);
    save(shot, "1a_notice");
    EXPECT_TRUE(problems.empty()) << "the notice in a window of " << columns << " x " << rows << ", seen in "
                                  << saved_as("1a_notice") << ":" << joined(problems);
    run.resize(terminal().setup.columns, rows);
    problems = wait_for(
        run, [&](const Image& s) { return check_text(s, intro, {}, cursor_cell); }, 5s, shot);
    save(shot, "1a_notice_gone");
    EXPECT_TRUE(problems.empty()) << "the intro again, seen in " << saved_as("1a_notice_gone") << ":"
                                  << joined(problems);
  }

  // Takes shots (of the whole window: whole_window) until `check` finds
  // nothing wrong; the problems of the last shot when the time runs out.
  template <class Check>
  std::vector<std::string> wait_for(TerminalRun& run, Check check, std::chrono::seconds timeout, Image& shot,
                                    bool whole_window = false) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
      shot = whole_window ? run.window_shot() : run.shot();
      std::vector<std::string> problems = check(shot);
      if (problems.empty() || Clock::now() > deadline) return problems;
      std::this_thread::sleep_for(100ms);
    }
  }
};

TEST_P(RealTerminal, ScreensPictureAndHandBack) {
  const Edition& ed = *program().edition;
  const std::vector<std::string> intro = plain_screen(path(), "");
  const std::vector<std::string> farewell = plain_screen(path(), "3\n");
  const std::vector<std::string> last = plain_screen(path(), "3\nk");
  ASSERT_GE(intro.size(), 3u) << "the program's plain-text intro";
  ASSERT_GE(farewell.size(), 4u) << "the program's plain-text farewell";

  std::filesystem::remove_all(std::filesystem::path(saved_as("x")).parent_path());
  TerminalRun run(terminal().setup, path());
  Image shot;

  // The intro and menu; the line editor's cursor stands after the prompt.
  // Something on the first row first (the emulator may take its time to
  // start), then a short wait for the whole screen to be right.
  const std::pair<int, int> cursor_cell{static_cast<int>(intro.size()),
                                        static_cast<int>(cells_of(intro.back()).size()) + 1};
  wait_for(
      run,
      [&](const Image& s) {
        const CellLook first = look_at(s, grid_of(s, terminal().setup.columns, terminal().setup.rows), 1, 1);
        return first.blank() ? std::vector<std::string>{"nothing shown yet"} : std::vector<std::string>{};
      },
      30s, shot);
  if (run.cells_unknown()) {
    // The intro paints every cell PC black.
    std::this_thread::sleep_for(300ms);
    run.find_cells(BLACK);
  }
  std::vector<std::string> problems = wait_for(
      run, [&](const Image& s) { return check_text(s, intro, {}, cursor_cell); }, 3s, shot);
  save(shot, "1_intro");
  EXPECT_TRUE(problems.empty()) << "the intro, seen in " + saved_as("1_intro") + ":" + joined(problems) +
                                       "\nemulator log:\n" + run.emulator_log();
  const std::size_t log_at_start = run.emulator_log().size();
  if (terminal().shrink_at_menu) window_too_small(run, intro, cursor_cell);

  // The menu's line edited with the keys of the editing block: each state
  // on the screen, the cursor where the line editor has it.
  {
    struct Step {
      std::vector<std::string> keys;
      std::string line;  // the line after the keys
      int cursor;        // the edit position after them
      std::string label;
    };
    // Digits of the menu's own rows only, so that each typed one can be
    // told from the others by its shape there.
    const std::vector<Step> steps = {
        {{"1", "2", "Left", "Insert", "3", "End"}, "132", 3, "1b_line_inserted"},  // inserted before the '2'
        {{"Home", "Delete", "Right", "1"}, "31", 2, "1c_line_edited"},             // overwritten after the Delete
        {{"Home", "Delete", "Delete", "3"}, "3", 1, "1d_line_done"},
    };
    // Where the menu shows each digit: the first cell of its row.
    std::map<char, int> digit_row;
    for (int r = 1; r <= static_cast<int>(intro.size()); ++r)
      if (intro[r - 1].size() >= 2 && intro[r - 1][1] == '.' && std::isdigit(static_cast<unsigned char>(intro[r - 1][0])))
        digit_row.emplace(intro[r - 1][0], r);
    bool line_right = true;
    const int row = static_cast<int>(intro.size());
    const int prompt_cells = static_cast<int>(cells_of(intro.back()).size());
    for (const Step& step : steps) {
      for (const std::string& k : step.keys) run.key(k);
      std::vector<std::string> text = intro;
      text.back() += step.line;
      const std::pair<int, int> at{row, prompt_cells + step.cursor + 1};
      problems = wait_for(
          run,
          [&](const Image& s) {
            std::vector<std::string> p = check_text(s, text, {}, at);
            for (int i = 0; i < static_cast<int>(step.line.size()); ++i) {
              const int col = prompt_cells + i + 1;
              const auto ref = digit_row.find(step.line[i]);
              if (col == at.second || ref == digit_row.end()) continue;
              if (!same_glyph(s, row, col, ref->second, 1))
                p.push_back("row " + std::to_string(row) + " column " + std::to_string(col) + ": not the '" +
                            std::string(1, step.line[i]) + "' of row " + std::to_string(ref->second));
            }
            return p;
          },
          3s, shot);
      save(shot, step.label);
      std::string keys;
      for (const std::string& k : step.keys) keys += " " + k;
      judge(Check::line_editing, problems.empty(),
            "the line after" + keys + " not \"" + step.line + "\", seen in " + saved_as(step.label) + ":" +
                joined(problems));
      // Where the line went wrong, the cursor stands elsewhere.
      if (problems.empty() && !limited(Check::cursor_in_line)) {
        Image cursor_shot;
        const bool seen =
            wait_for(
                run,
                [&](const Image& s) {
                  return cursor_in(s, at.first, at.second) ? std::vector<std::string>{}
                                                           : std::vector<std::string>{"no cursor"};
                },
                2s, cursor_shot)
                .empty();
        save(cursor_shot, step.label + "_cursor");
        judge(Check::cursor_in_line, seen,
              "no cursor at row " + std::to_string(at.first) + " column " + std::to_string(at.second) + " after" +
                  keys + ", seen in " + saved_as(step.label + "_cursor"));
      }
      line_right = line_right && problems.empty();
    }
    // A line gone wrong: erased with Backspace, which at the line's start
    // takes the character under the cursor, and the menu's choice typed
    // again, so that the rest is still seen.
    if (!line_right) {
      for (int i = 0; i < 8; ++i) run.key("BackSpace");
      run.key("3");
    }
  }

  // The farewell, watched for a while: the name red, blinking where the
  // emulator blinks, the rest steady.
  run.key("Return");
  const NameCells name{ed.highlight_row, ed.highlight_col,
                       ed.highlight_col + static_cast<int>(ed.messages.highlight_text.size()) - 1};
  problems = wait_for(
      run, [&](const Image& s) { return check_text(s, farewell, name); }, 5s, shot);
  save(shot, "2_farewell");
  const bool farewell_right = problems.empty();
  EXPECT_TRUE(farewell_right) << "the farewell, seen in " + saved_as("2_farewell") + ":" + joined(problems);
  const CellGrid g = grid_of(shot, terminal().setup.columns, terminal().setup.rows);
  bool saw_red = false, saw_off = false;
  problems.clear();
  for (const auto until = Clock::now() + 2500ms; Clock::now() < until; std::this_thread::sleep_for(80ms)) {
    const Image s = run.shot();
    if (farewell_right && problems.empty() && !(problems = check_text(s, farewell, name)).empty())
      save(s, "2_farewell_changed");
    bool red = true, off = true;
    for (int c = name.first; c <= name.last; ++c) {
      const CellLook look = look_at(s, g, name.row, c);
      const bool letter = cells_of(farewell[name.row - 1]).at(c - 1) != " ";
      if (letter && (look.blank() || !ink_is(look.ink, PC_RED))) red = false;
      if (!look.blank()) off = false;
    }
    saw_red = saw_red || red;
    saw_off = saw_off || off;
  }
  EXPECT_TRUE(problems.empty()) << "the farewell changed while watched, seen in " + saved_as("2_farewell_changed") +
                                       ":" + joined(problems);
  EXPECT_TRUE(saw_red) << "the name was never seen whole in red";
  if (!limited(Check::blinking_text)) judge(Check::blinking_text, saw_off, "the name never blinked off");

  // The logo: every shot until the program ends, against the file.
  run.key("k");
  const auto logo_start = Clock::now();
  if (ed.shows_logo) {
    const IndexedPicture logo = read_bmp8(std::string(GUESS_DRIVE_A_DIR) + "/LOGO.BMP");
    PictureExpectation e;
    e.footprint = terminal().logo == Presenter::half_blocks ? 4 : 1;
    e.terminal_background = terminal().setup.background;
    if (terminal().picture_256) {
      // A colour is a palette entry near it (drawn solid) or, dithered, a
      // mix of entries about it; the cube's steps are up to 95 apart: judged
      // by its average over 4 x 2 cells, within two thirds of a step, bar
      // one block in a hundred.
      e.average_block = 16;
      e.tolerance = 64;
      e.allowed_off = 0.01;
      e.border_tolerance = 64;
      e.content_threshold = 64;
    }
    // The shots on either side of the whole picture's run bound how long it
    // really stood: a slow shot (a busy machine, a sanitized build) can
    // begin or end the run late.
    std::optional<Clock::time_point> before_whole, first_whole, last_whole, after_whole;
    PictureFinding whole, best;
    bool typed = false;
    Image best_shot;
    int shots = 0;
    int wait_shots = 0, wait_faults = 0;
    std::optional<Clock::time_point> first_wait;
    std::string wait_fault;
    // GUESS_X11_EVERY_SHOT=1 keeps every shot of the logo for a look.
    const bool keep_every_shot = ::getenv("GUESS_X11_EVERY_SHOT") != nullptr;
    for (const auto until = Clock::now() + 30s; !run.exit_status() && Clock::now() < until;) {
      // The character cells only: an emulator may add a pixel or two at the
      // window's edge that no program can draw on.
      const Image s = crop(run.shot(), g.columns * g.cell_width, g.rows * g.cell_height);
      const auto at = Clock::now();
      ++shots;
      const PictureFinding f = find_picture(s, logo, e);
      if (keep_every_shot) save(s, "3_logo_shot" + std::to_string(shots));
      if (terminal().logo == Presenter::half_blocks && !first_whole) {
        // The wait text stands for about a second before the picture
        // grows: the shots of its first 600 ms, so that the picture's first
        // dark rows are not taken for it.
        const WaitScreen w = wait_screen(s, g, logo.shown(0));
        if (w.is_wait_screen && !first_wait) first_wait = at;
        if (w.is_wait_screen && at - *first_wait <= 600ms) {
          ++wait_shots;
          if (!w.solid && wait_faults++ == 0) {
            save(s, "3_wait_screen");
            wait_fault = w.fault;
          }
        }
      }
      if (f.whole_and_exact()) {
        if (!first_whole) {
          first_whole = at;
          whole = f;
        }
        last_whole = at;
      } else if (!first_whole) {
        before_whole = at;
      } else if (!after_whole) {
        after_whole = at;
      }
      // A key while the colours load: dropped, it neither cuts the picture
      // short nor reaches the shell.
      if (!typed && at - logo_start > 300ms) {
        run.key("z");
        typed = true;
      }
      if (f.found && (!best.found || f.score() > best.score())) {
        best = f;
        best_shot = s;
      }
      std::this_thread::sleep_for(40ms);  // leave the processor to the program and the emulator
    }
    if (best.found) {
      save(best_shot, "3_logo");
      save(mark_mismatches(best_shot, logo, e, best), "3_logo_faults");
    }
    const std::string never_whole = "the finished picture was never seen whole and right in " + std::to_string(shots) +
                                    " shots; the closest, " + saved_as("3_logo") +
                                    " (faults in magenta: " + saved_as("3_logo_faults") + "): " + best.describe();
    judge(Check::picture, first_whole.has_value(), never_whole);
    if (terminal().logo == Presenter::half_blocks)
      judge(Check::wait_screen, wait_shots > 0 && wait_faults == 0,
            wait_shots == 0 ? "the wait screen was never seen in " + std::to_string(shots) + " shots"
                            : "the wait screen not solid in " + std::to_string(wait_faults) + " of " +
                                  std::to_string(wait_shots) + " shots, the first seen in " +
                                  saved_as("3_wait_screen") + ": " + wait_fault);
    if (first_whole) {
      using std::chrono::duration_cast, std::chrono::milliseconds;
      const long long seen_ms = duration_cast<milliseconds>(*last_whole - *first_whole).count();
      // Until the shot that no longer showed it, or the end of the program.
      const long long held_ms =
          duration_cast<milliseconds>(after_whole.value_or(Clock::now()) - before_whole.value_or(logo_start)).count();
      std::printf("the finished picture: %s, seen whole for %lld ms, between shots %lld ms apart\n",
                  whole.describe().c_str(), seen_ms, held_ms);
      EXPECT_GE(held_ms, 1500) << "the finished picture is held for 2 seconds";
      if (terminal().logo == Presenter::sixel) {
        EXPECT_TRUE(whole.scale_x == whole.scale_y && whole.scale_x == std::floor(whole.scale_x))
            << "sixel at a whole-number scale, the same both ways: " << whole.describe();
      }
    }
  }

  // After the end: the shell's prompt where the program's output ends, in the
  // terminal's own colours, its cursor visible, nothing else.
  for (const auto until = Clock::now() + 30s; !run.exit_status() && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(run.exit_status().has_value()) << "the program did not end";
  EXPECT_EQ(*run.exit_status(), 0);
  for (const auto until = Clock::now() + 5s; !run.unread_after_end() && Clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(run.unread_after_end().value_or(-1) == 0)
      << "bytes left unread for the shell: " + std::to_string(run.unread_after_end().value_or(-1));

  int used_rows = 0;
  if (!ed.shows_logo)
    for (int r = 1; r <= static_cast<int>(last.size()); ++r)
      if (!last[r - 1].empty()) used_rows = r;
  const int prompt_row = std::min(used_rows + 1, terminal().setup.rows);
  const int prompt_len = static_cast<int>(SHELL_PROMPT.size());
  auto prompt_shown = [&](const Image& s) {
    std::vector<std::string> p;
    for (int c = 1; c < prompt_len; ++c) {
      const CellLook look = look_at(s, g, prompt_row, c);
      if (look.blank() || channel_distance(look.background, terminal().setup.background) > 8 ||
          channel_distance(look.ink, terminal().setup.foreground) > 96)
        p.push_back("prompt cell " + std::to_string(c) + " of row " + std::to_string(prompt_row) + ": ink " +
                    to_string(look.ink) + " on " + to_string(look.background));
    }
    return p;
  };
  wait_for(run, prompt_shown, 5s, shot);
  std::this_thread::sleep_for(500ms);  // time for anything late to show
  run.focus();
  shot = run.shot();
  save(shot, "4_after_end");
  problems = prompt_shown(shot);
  EXPECT_TRUE(problems.empty()) << "the prompt in the terminal's own colours at row " + std::to_string(prompt_row) +
                                       ", seen in " + saved_as("4_after_end") + ":" + joined(problems);
  // A blinking cursor shows within a blink period.
  auto cursor_shown = [&](const Image& s) {
    return !same_look(look_at(s, g, prompt_row, prompt_len + 1), look_at(s, g, prompt_row, prompt_len + 2))
               ? std::vector<std::string>{}
               : std::vector<std::string>{"no cursor"};
  };
  Image cursor_shot;
  const bool cursor_seen = wait_for(run, cursor_shown, 2s, cursor_shot).empty();
  if (!limited(Check::cursor_after_end))
    judge(Check::cursor_after_end, cursor_seen, "no visible cursor after the prompt, seen in " + saved_as("4_after_end"));
  if (terminal().setup.bar_cursor && cursor_seen) {
    save(cursor_shot, "4_cursor_after_end");
    judge(Check::bar_cursor, bar_in(cursor_shot, g, prompt_row, prompt_len + 1),
          "the user's bar cursor not back after the end, seen in " + saved_as("4_cursor_after_end"));
  }
  // Each emulator here is set up with a steady cursor; handed back in the
  // terminal's own style, it shows in the shots of more than two blink
  // periods (xterm's is 0.9 s, a third of it off). A few shots without it
  // are let pass: an emulator may hide the cursor for a moment while it draws.
  int shots = 0, off = 0;
  // Whether an unseen cursor blinks cannot be told.
  if (cursor_seen && !limited(Check::steady_cursor)) {
    for (const auto until = Clock::now() + 2500ms; Clock::now() < until;) {
      cursor_shot = run.shot();
      ++shots;
      if (!cursor_shown(cursor_shot).empty() && ++off == 1) save(cursor_shot, "5_cursor_off");
    }
    judge(Check::steady_cursor, off <= 1 || off * 10 < shots,
          "the cursor blinks after the end: off in " + std::to_string(off) + " of " + std::to_string(shots) +
              " shots, seen in " + saved_as("5_cursor_off"));
  }
  // The window in the terminal's own colours: where the program's screen was
  // cleared (after the logo) all of it, else the prompt's row and below;
  // the emulator's margins as well where they are the terminal's.
  {
    const Image w = run.cells_unknown() ? run.shot() : run.window_shot();
    const int ox = run.cells_unknown() ? 0 : run.cells_left(), oy = run.cells_unknown() ? 0 : run.cells_top();
    const int first_row = ed.shows_logo ? 1 : prompt_row;
    long off = 0;
    std::string first;
    for (int y = 0; y < w.height; ++y)
      for (int x = 0; x < w.width; ++x) {
        const int col = (x - ox) / g.cell_width + 1, row = (y - oy) / g.cell_height + 1;
        const bool in_cells = x >= ox && y >= oy && col <= g.columns && row <= g.rows;
        if (in_cells && (row < first_row || (row == prompt_row && col <= prompt_len + 1))) continue;
        if (channel_distance(w.at(x, y), terminal().setup.background) > 8 && off++ == 0)
          first = "(" + std::to_string(x) + "," + std::to_string(y) + ") " + to_string(w.at(x, y));
      }
    if (off > 0) save(w, "4_after_end_window");
    judge(Check::window_after_end, off == 0,
          std::to_string(off) + " pixels of the window not in the terminal's background " +
              to_string(terminal().setup.background) + " after the end, the first " + first + ", seen in " +
              saved_as("4_after_end_window"));
  }
  std::vector<std::string> stray;
  for (int r = prompt_row; r <= terminal().setup.rows; ++r)
    for (int c = r == prompt_row ? prompt_len + 2 : 1; c <= terminal().setup.columns; ++c)
      if (!look_at(shot, g, r, c).blank() && stray.size() < 8)
        stray.push_back("row " + std::to_string(r) + " column " + std::to_string(c));
  EXPECT_TRUE(stray.empty()) << "something shows after the prompt, seen in " + saved_as("4_after_end") + ":" +
                                    joined(stray);
  std::string complaints;
  std::istringstream log(run.emulator_log().substr(std::min(log_at_start, run.emulator_log().size())));
  for (std::string line; std::getline(log, line);)
    if (!from_session_bus(line) &&
        std::none_of(terminal().ignorable_log.begin(), terminal().ignorable_log.end(),
                     [&](const std::string& known) { return line.find(known) != std::string::npos; }))
      complaints += line + "\n";
  EXPECT_TRUE(complaints.empty()) << "the emulator complained about what the program sent:\n" + complaints;
  skip_for_known_faults();
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealTerminal, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return i.param.terminal->name + "_" + i.param.program->name;
                         });

}  // namespace
}  // namespace guess::x11
