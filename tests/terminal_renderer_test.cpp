#include "terminal_codec/text_renderer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "editions/edition.h"
#include "engine/engine.h"
#include "headless/headless_host.h"
#include "support/terminal_model.h"
#include "support/vterm_reader.h"

namespace guess {
namespace {

using test::TerminalModel;

constexpr std::string_view BEGIN = "\x1b[?2026h", END = "\x1b[?2026l";

// What the update drew, checked for its wrapper: a large update, or one that
// clears the screen first, in synchronized output; a small one alone.
std::string body(const std::string& out) {
  if (out.empty()) return out;
  if (!out.starts_with(BEGIN)) {
    EXPECT_LE(out.size(), TextRenderer::UNWRAPPED_UPDATE_MAX) << "a large update without its wrapper";
    EXPECT_EQ(out.find(END), std::string::npos) << out;
    return out;
  }
  EXPECT_TRUE(out.ends_with(END)) << out;
  std::string inner = out.substr(BEGIN.size(), out.size() - BEGIN.size() - END.size());
  EXPECT_TRUE(inner.size() > TextRenderer::UNWRAPPED_UPDATE_MAX || inner.find("\x1b[2J") != std::string::npos)
      << "a small update wrapped: " << inner;
  return inner;
}

// A renderer and the terminal it draws on, checked after every frame.
struct Rig {
  TerminalSize size;
  TextColors colors;
  bool bce;
  TextRenderer renderer{colors, bce};
  TerminalModel term{size, colors, bce};
  test::VtermReader vterm{size, colors != TextColors::none};
  std::string last;

  Rig(TerminalSize s, TextColors c, bool b) : size(s), colors(c), bce(b) {}

  // Renders and feeds both readers; returns the fault or the difference, empty when none.
  std::string show(const TextScreen& screen, CursorShape cursor) {
    last.clear();
    renderer.render(screen, cursor, size, last);
    vterm.feed(last);
    if (std::string e = term.feed(last); !e.empty()) return e;
    if (std::string e = term.differs(screen, cursor); !e.empty()) return e;
    return vterm.differs(screen, cursor);
  }
};

struct Terminal {
  TerminalSize size;
  TextColors colors;
  bool bce;
};
const Terminal SETUPS[] = {
    {{25, 80}, TextColors::ansi16, true},     {{25, 80}, TextColors::ansi16, false},
    {{25, 80}, TextColors::truecolor, true},  {{25, 80}, TextColors::truecolor, false},
    {{24, 80}, TextColors::ansi16, true},     {{24, 80}, TextColors::truecolor, false},
    {{50, 132}, TextColors::truecolor, true}, {{30, 100}, TextColors::ansi16, false},
    // A terminal without colours, whose entry may still say bce (erases are plain there all the same).
    {{25, 80}, TextColors::none, false},      {{24, 80}, TextColors::none, true},
};

std::string describe(const Terminal& s) {
  return std::to_string(s.size.cols) + "x" + std::to_string(s.size.rows) +
         (s.colors == TextColors::truecolor ? " 24-bit" : s.colors == TextColors::none ? " no colours" : " 16 colours") +
         (s.bce ? " bce" : " no bce");
}

TEST(TextRenderer, TerminalShowsRandomCellsAfterEveryFrame) {
  for (const Terminal& s : SETUPS) {
    SCOPED_TRACE(describe(s));
    std::mt19937 rng(7);
    TextScreen screen;
    Rig rig(s.size, s.colors, s.bce);
    for (int frame = 0; frame < 60; ++frame) {
      const int changes = frame == 0 ? 2000 : static_cast<int>(rng() % 40);
      for (int k = 0; k < changes; ++k)
        screen.put_cell(static_cast<int>(rng() % 25) + 1, static_cast<int>(rng() % 80) + 1,
                        Cell{static_cast<std::uint8_t>(rng() % 256), static_cast<std::uint8_t>(rng() % 256)});
      screen.state().cursor_row = static_cast<int>(rng() % 25) + 1;
      screen.state().cursor_col = static_cast<int>(rng() % 81) + 1;
      const std::string fault = rig.show(screen, static_cast<CursorShape>(rng() % 3));
      ASSERT_EQ(fault, "") << "frame " << frame;
    }
  }
}

// Screens as the game makes them: text in a few colours, blank areas,
// clearing, window scrolls, typing with a visible cursor, now and then a
// resize that redraws everything.
TEST(TextRenderer, TerminalShowsRandomGameLikeScreensAfterEveryFrame) {
  for (const Terminal& s : SETUPS) {
    SCOPED_TRACE(describe(s));
    std::mt19937 rng(11);
    TextScreen screen;
    screen.clear();
    Rig rig(s.size, s.colors, s.bce);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int frame = 0; frame < 400; ++frame) {
      ConsoleState& st = screen.state();
      CursorShape cursor = CursorShape::hidden;
      switch (pick(10)) {
        case 0:
          st.background = pick(8);
          screen.clear();
          break;
        case 1:
        case 2: {
          const int lines = 1 + pick(frame % 50 == 0 ? 30 : 4);
          for (int l = 0; l < lines; ++l) {
            st.foreground = pick(32);
            screen.print_line(std::string(static_cast<std::size_t>(pick(70)), static_cast<char>('A' + pick(26))));
          }
          break;
        }
        case 3:
          st.cursor_row = 1 + pick(25);
          st.cursor_col = 1 + pick(80);
          st.foreground = pick(32);
          st.background = pick(3) == 0 ? pick(8) : 0;
          screen.print_text(std::string(static_cast<std::size_t>(1 + pick(20)), static_cast<char>(pick(256))));
          break;
        case 4:
          st.key_line_shown = !st.key_line_shown;
          screen.draw_row_25();
          break;
        case 5:
          rig.renderer.invalidate();
          rig.term.feed("\x1b[2J");  // a resize leaves anything behind
          rig.vterm.feed("\x1b[2J");
          break;
        default:
          // Typing into a line: one character, the cursor after it.
          cursor = pick(2) ? CursorShape::underline : CursorShape::block;
          if (st.cursor_col <= TEXT_COLUMNS && pick(4)) screen.print_char(static_cast<std::uint8_t>('0' + pick(10)));
          break;
      }
      const std::string fault = rig.show(screen, cursor);
      ASSERT_EQ(fault, "") << "frame " << frame;
    }
  }
}

TEST(TextRenderer, FirstFrameClearsThenOnlyChangesAreSent) {
  TextScreen screen;
  TextRenderer renderer(TextColors::ansi16);
  std::string first;
  renderer.render(screen, CursorShape::hidden, {25, 80}, first);
  EXPECT_NE(body(first).find("\x1b[H\x1b[2J"), std::string::npos);
  // One attribute for the whole blank screen: the SGR is sent once.
  EXPECT_EQ(first.find("\x1b[0;"), first.rfind("\x1b[0;"));

  std::string same;
  renderer.render(screen, CursorShape::hidden, {25, 80}, same);
  EXPECT_EQ(same, "");

  // Only what differs from the attribute in use: the foreground.
  screen.put_cell(10, 40, Cell{0x84, 0x02});
  screen.state().cursor_row = 10;
  screen.state().cursor_col = 41;  // after what was printed, as the console leaves it
  std::string one;
  renderer.render(screen, CursorShape::hidden, {25, 80}, one);
  EXPECT_EQ(body(one), "\x1b[10;40H\x1b[32m\xc3\xa4");

  // Neighbouring changes in one attribute: one move, no SGR.
  for (int c = 1; c <= 5; ++c) screen.put_cell(3, c, Cell{static_cast<std::uint8_t>('a' + c), 0x02});
  screen.state().cursor_row = 3;
  screen.state().cursor_col = 6;
  std::string run;
  renderer.render(screen, CursorShape::hidden, {25, 80}, run);
  EXPECT_EQ(body(run), "\x1b[3Hbcdef");
}

TEST(TextRenderer, AttributesFromAnyStateInAtMostTenParameters) {
  struct Case {
    std::uint8_t attr;
    std::string ansi16, truecolor;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m", "\x1b[0;38;2;170;170;170m\x1b[48;2;0;0;0m"},
      {0x02, "\x1b[0;32;40m", "\x1b[0;38;2;0;170;0m\x1b[48;2;0;0;0m"},
      {0x01, "\x1b[0;34;40m", "\x1b[0;38;2;0;0;170m\x1b[48;2;0;0;0m"},
      {0x04, "\x1b[0;31;40m", "\x1b[0;38;2;170;0;0m\x1b[48;2;0;0;0m"},
      {0x06, "\x1b[0;33;40m", "\x1b[0;38;2;170;85;0m\x1b[48;2;0;0;0m"},
      {0x09, "\x1b[0;94;40m", "\x1b[0;38;2;85;85;255m\x1b[48;2;0;0;0m"},
      {0x0C, "\x1b[0;91;40m", "\x1b[0;38;2;255;85;85m\x1b[48;2;0;0;0m"},
      {0x0E, "\x1b[0;93;40m", "\x1b[0;38;2;255;255;85m\x1b[48;2;0;0;0m"},
      {0x08, "\x1b[0;90;40m", "\x1b[0;38;2;85;85;85m\x1b[48;2;0;0;0m"},
      {0x84, "\x1b[0;5;31;40m", "\x1b[0;5;38;2;170;0;0m\x1b[48;2;0;0;0m"},  // red, blinking (colour 20)
      {0x1F, "\x1b[0;97;44m", "\x1b[0;38;2;255;255;255m\x1b[48;2;0;0;170m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgr_for_attribute(c.attr, TextColors::ansi16), c.ansi16) << int(c.attr);
    EXPECT_EQ(sgr_for_attribute(c.attr, TextColors::truecolor), c.truecolor) << int(c.attr);
  }
}

// Without colours an attribute is the reset, then blink and reverse video
// where the terminal's entry names them; nothing of its colours goes out.
TEST(TextRenderer, AttributesWithoutColours) {
  struct Case {
    std::uint8_t attr;
    MonoLooks mono;
    std::string sgr;
  };
  const Case cases[] = {
      {0x02, {}, "\x1b[0m"},            {0x0F, {}, "\x1b[0m"},
      {0x84, {}, "\x1b[0;5m"},          {0x84, {false, true}, "\x1b[0m"},
      {0x20, {}, "\x1b[0;7m"},          {0x20, {true, false}, "\x1b[0m"},
      {0xF0, {}, "\x1b[0;5;7m"},        {0xF0, {false, false}, "\x1b[0m"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sgr_for_attribute(c.attr, TextColors::none, c.mono), c.sgr) << int(c.attr);
  }
  // Attributes that look alike there are not told apart: green and grey text need no change.
  TextScreen screen;
  screen.clear();
  screen.state().foreground = 2;
  screen.print_text("ab");
  screen.state().foreground = 7;
  screen.print_text("cd");
  TextRenderer renderer(TextColors::none, false, MonoLooks{false, false});
  std::string out;
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  EXPECT_NE(out.find("abcd"), std::string::npos) << testing::PrintToString(out);
}

TEST(TextRenderer, ChangesOfAttributeSendOnlyWhatDiffers) {
  struct Case {
    std::uint8_t from, to;
    std::string ansi16, truecolor;
  };
  const Case cases[] = {
      {0x07, 0x02, "\x1b[32m", "\x1b[38;2;0;170;0m"},
      {0x02, 0x84, "\x1b[5;31m", "\x1b[5;38;2;170;0;0m"},
      {0x84, 0x04, "\x1b[25m", "\x1b[25m"},
      {0x07, 0x17, "\x1b[44m", "\x1b[48;2;0;0;170m"},
      {0x07, 0x9E, "\x1b[5;93;44m", "\x1b[5;38;2;255;255;85m\x1b[48;2;0;0;170m"},
  };
  for (const Case& c : cases) {
    for (TextColors colors : {TextColors::ansi16, TextColors::truecolor}) {
      TextScreen screen;
      for (int col = 1; col <= TEXT_COLUMNS; ++col) screen.put_cell(1, col, Cell{'x', c.from});
      TextRenderer renderer(colors, true);
      std::string out;
      renderer.render(screen, CursorShape::hidden, {25, 80}, out);
      screen.put_cell(1, 1, Cell{'y', c.to});
      screen.put_cell(1, 2, Cell{'y', c.to});
      screen.state().cursor_col = 3;
      out.clear();
      renderer.render(screen, CursorShape::hidden, {25, 80}, out);
      const std::string want = colors == TextColors::ansi16 ? c.ansi16 : c.truecolor;
      EXPECT_EQ(body(out), want + "yy") << int(c.from) << " to " << int(c.to);
    }
  }
}

TEST(TextRenderer, CursorMovesByTheirCost) {
  struct Case {
    int from_row, from_col, row, col;
    std::string bytes;
  };
  const Case cases[] = {
      {5, 10, 5, 10, ""},
      {0, 0, 1, 1, "\x1b[H"},
      {0, 0, 7, 1, "\x1b[7H"},
      {0, 0, 7, 30, "\x1b[7;30H"},
      {5, 10, 5, 1, "\r"},
      {5, 10, 6, 1, "\n\r"},
      {5, 10, 7, 10, "\n\n"},
      {5, 10, 9, 10, "\x1b[4B"},
      {5, 10, 4, 10, "\x1b[A"},
      {5, 10, 5, 8, "\b\b"},
      {5, 10, 5, 12, "\x1b[2C"},
      {5, 70, 5, 20, "\x1b[20G"},
      {5, 10, 20, 60, "\x1b[20;60H"},
      {20, 40, 5, 40, "\x1b[5d"},
  };
  for (const Case& c : cases) {
    std::string out;
    append_cursor_move(out, c.from_row, c.from_col, c.row, c.col);
    EXPECT_EQ(out, c.bytes) << c.from_row << "," << c.from_col << " to " << c.row << "," << c.col;
  }
}

// A screen with a line being edited: the prompt on row 3, the cursor after it.
TextScreen prompt_screen() {
  TextScreen screen;
  screen.clear();
  screen.state().foreground = 14;
  screen.state().cursor_row = 3;
  screen.print_text("Guess: ");
  return screen;
}

TEST(TextRenderer, TypedCharacterIsSentAsItself) {
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    TextScreen screen = prompt_screen();
    Rig rig({25, 80}, TextColors::truecolor, bce);
    ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
    // The prompt's update leaves the colour of the typed text set: every
    // echo, the first too, is the character alone.
    EXPECT_TRUE(body(rig.last).ends_with("\x1b[38;2;255;255;85m")) << rig.last;
    for (char key : std::string("427")) {
      screen.print_char(static_cast<std::uint8_t>(key));
      ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
      EXPECT_EQ(body(rig.last), std::string(1, key));
    }
    // Rubbing one out: back, a blank in the line's colour, back again.
    screen.state().cursor_col -= 1;
    screen.put_cell(3, screen.state().cursor_col, Cell{' ', screen.state().attribute()});
    ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
    EXPECT_EQ(body(rig.last), "\b \b");
    // A blank in another colour: its colour, and the line's again for the next echo.
    screen.state().cursor_col -= 1;
    screen.put_cell(3, screen.state().cursor_col, Cell{' ', 0x07});
    ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
    EXPECT_EQ(body(rig.last), "\b\x1b[38;2;170;170;170m \b\x1b[38;2;255;255;85m");
    screen.print_char('9');
    ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
    EXPECT_EQ(body(rig.last), "9");
  }
}

// Where the terminal takes a cursor colour, the visible cursor has the colour
// of the text under it, sent when that changes: not with each echo of a line.
TEST(TextRenderer, CursorTakesTheColourOfTheTextUnderIt) {
  for (bool on : {false, true}) {
    SCOPED_TRACE(on ? "cursor colour" : "no cursor colour");
    std::mt19937 rng(5);
    TextScreen screen = prompt_screen();
    Rig rig({25, 80}, TextColors::ansi16, true);
    rig.renderer.set_cursor_colour(on);
    int sent = 0, last_under = -1;
    for (int frame = 0; frame < 200; ++frame) {
      ConsoleState& st = screen.state();
      const int pick = static_cast<int>(rng() % 10);
      if (pick == 0) {
        st.foreground = static_cast<int>(rng() % 16);  // a new prompt in another colour
        st.cursor_row = 1 + static_cast<int>(rng() % 24);
        st.cursor_col = 1;
        screen.print_text("Prompt: ");
      } else if (pick == 1) {
        rig.renderer.invalidate();
        rig.term.feed("\x1b[2J");
        rig.vterm.feed("\x1b[2J");
      } else if (st.cursor_col < TEXT_COLUMNS) {
        screen.print_char(static_cast<std::uint8_t>('0' + rng() % 10));
      }
      const CursorShape cursor = rng() % 5 == 0 ? CursorShape::hidden : CursorShape::underline;
      ASSERT_EQ(rig.show(screen, cursor), "") << "frame " << frame;
      sent += rig.last.find("\x1b]12;") != std::string::npos;
      if (!on) {
        EXPECT_EQ(rig.term.cursor_colour(), -1) << "frame " << frame;
      } else if (cursor != CursorShape::hidden) {
        const int col = std::min(st.cursor_col, TEXT_COLUMNS);
        EXPECT_EQ(rig.term.cursor_colour(), screen.cell(st.cursor_row, col).attr & 0x0F) << "frame " << frame;
      }
      // Sent only when the colour under the cursor changes.
      const int under = cursor == CursorShape::hidden ? -1 : screen.cell(st.cursor_row, std::min(st.cursor_col, TEXT_COLUMNS)).attr & 0x0F;
      if (pick > 1 && under >= 0 && under == last_under) {
        EXPECT_EQ(rig.last.find("\x1b]12;"), std::string::npos) << "the same colour again, frame " << frame;
      }
      if (under >= 0) last_under = pick == 1 ? -1 : under;
    }
    if (on) {
      EXPECT_GT(sent, 5);
    }
  }
}

// Small updates go alone in their one write; large ones, and every one
// that clears the screen first, in synchronized output.
TEST(TextRenderer, OnlyLargeUpdatesAreWrapped) {
  TextScreen screen;
  screen.clear();
  Rig rig({25, 80}, TextColors::ansi16, true);
  ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
  EXPECT_TRUE(rig.last.starts_with(BEGIN) && rig.last.ends_with(END)) << "the first draw clears";
  struct Step {
    int rows;  // rows of text written
    bool wrapped;
  };
  for (const Step& step : {Step{1, false}, Step{3, false}, Step{8, true}, Step{1, false}}) {
    for (int r = 1; r <= step.rows; ++r) {
      screen.state().cursor_row = r;
      screen.state().cursor_col = 1;
      screen.state().foreground = (screen.state().foreground + 1) % 16;
      screen.print_text(std::string(40, static_cast<char>('a' + r)));
    }
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "") << step.rows << " rows";
    EXPECT_EQ(rig.last.starts_with(BEGIN), step.wrapped) << step.rows << " rows, " << rig.last.size() << " bytes";
    EXPECT_EQ(rig.last.size() > TextRenderer::UNWRAPPED_UPDATE_MAX + BEGIN.size() + END.size(), step.wrapped);
    body(rig.last);
  }
  rig.renderer.invalidate();
  ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
  EXPECT_TRUE(rig.last.starts_with(BEGIN)) << "a redraw clears first";
}

TEST(TextRenderer, BlankWhoseForegroundAloneChangedIsNotSent) {
  TextScreen screen;
  screen.clear();
  Rig rig({25, 80}, TextColors::ansi16, false);
  ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
  screen.state().foreground = 2;
  screen.clear();  // every blank now green, still on black
  ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
  EXPECT_EQ(rig.last, "");
  // Under a visible cursor the foreground may show: that cell is sent.
  screen.state().cursor_row = 4;
  screen.state().cursor_col = 9;
  ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
  EXPECT_NE(body(rig.last).find("\x1b[32m "), std::string::npos) << rig.last;
  // A changed background is always sent.
  screen.put_cell(10, 10, Cell{' ', 0x12});
  ASSERT_EQ(rig.show(screen, CursorShape::underline), "");
  EXPECT_NE(body(rig.last).find("\x1b[44m "), std::string::npos) << rig.last;
}

// A screen of text on every row of the window and the key line.
TextScreen full_screen() {
  TextScreen screen;
  screen.clear();
  screen.state().foreground = 2;
  screen.state().key_line_shown = true;
  screen.draw_row_25();
  for (int r = 1; r <= WINDOW_LAST_ROW; ++r) {
    std::string line = "Line " + std::to_string(r) + " ";
    while (line.size() < 60) line += static_cast<char>('a' + (line.size() * 7 + static_cast<std::size_t>(r)) % 26);
    screen.print_text(line);
    if (r < WINDOW_LAST_ROW) screen.line_end();
  }
  return screen;
}

TEST(TextRenderer, BlankAreasAreErasedWhereTheTerminalErasesInTheBackground) {
  std::size_t first[2] = {};
  for (bool bce : {false, true}) {
    SCOPED_TRACE(bce ? "bce" : "no bce");
    TextScreen screen = full_screen();
    Rig rig({25, 80}, TextColors::truecolor, bce);
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
    first[bce] = rig.last.size();
    screen.state().cursor_row = 1;
    screen.clear();  // the key line stays
    screen.print_text("Cleared");
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
    const std::string b = body(rig.last);
    if (bce) {
      EXPECT_LT(b.size(), 40u) << b;
      EXPECT_EQ(b.find("Line"), std::string::npos);
    } else {
      EXPECT_EQ(b.find_first_of("JK"), std::string::npos) << "an erase would show the terminal's own colours";
      EXPECT_GT(b.size(), 24u * 60u);
    }
  }
  // The first screen: blanks erased with bce, written out without.
  EXPECT_LT(first[1] + 400, first[0]);
}

TEST(TextRenderer, WindowScrollIsTheTerminalsScroll) {
  for (const Terminal& s : {Terminal{{25, 80}, TextColors::truecolor, true}, Terminal{{25, 80}, TextColors::ansi16, false},
                         Terminal{{24, 80}, TextColors::ansi16, true}, Terminal{{40, 80}, TextColors::ansi16, true}}) {
    SCOPED_TRACE(describe(s));
    TextScreen screen = full_screen();
    Rig rig(s.size, s.colors, s.bce);
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
    screen.line_end();  // from row 24: the window scrolls by one
    screen.print_text("New");
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
    const std::string b = body(rig.last);
    EXPECT_EQ(b.find("Line"), std::string::npos) << "rows moved, not sent again: " << b;
    EXPECT_NE(b.find('\n'), std::string::npos);
    if (s.size.rows > WINDOW_LAST_ROW) {
      EXPECT_NE(b.find("\x1b[1;24r"), std::string::npos) << "row 25 stays";
    }
    if (s.bce) {
      EXPECT_LT(b.size(), 40u) << b;
    }
    // Two rows at once.
    screen.line_end();
    screen.print_line("Two");
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
    EXPECT_EQ(body(rig.last).find("Line"), std::string::npos) << rig.last;
  }
}

TEST(TextRenderer, CursorOnlyWhileALineIsEdited) {
  TextScreen screen;
  TextRenderer renderer(TextColors::ansi16);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  EXPECT_NE(out.find("\x1b[?25l"), std::string::npos);

  screen.state().cursor_row = 5;
  screen.state().cursor_col = 81;  // a full row shows the cursor on its last column
  out.clear();
  renderer.render(screen, CursorShape::underline, {25, 80}, out);
  EXPECT_EQ(body(out), "\x1b[5;80H\x1b[4 q\x1b[?25h");

  out.clear();
  renderer.render(screen, CursorShape::block, {25, 80}, out);
  EXPECT_EQ(body(out), "\x1b[2 q");

  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  EXPECT_EQ(body(out), "\x1b[?25l");
}

TEST(TextRenderer, Row25OnlyOnATallEnoughTerminal) {
  TextScreen screen;
  screen.put_cell(25, 1, Cell{'K', 0x07});
  screen.put_cell(24, 1, Cell{'L', 0x07});
  TextRenderer renderer(TextColors::ansi16);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {24, 80}, out);
  EXPECT_EQ(out.find("\x1b[25"), std::string::npos);
  EXPECT_EQ(out.find('K'), std::string::npos);
  EXPECT_NE(out.find('L'), std::string::npos);
}

TEST(TextRenderer, SmallTerminalShowsANoticeThenTheGameWhenLargeEnough) {
  TextScreen screen;
  screen.put_cell(1, 1, Cell{'G', 0x02});
  TextRenderer renderer(TextColors::ansi16);
  std::string out;
  renderer.render(screen, CursorShape::hidden, {25, 79}, out);
  EXPECT_NE(out.find("Please make the window at least 80 x 24 (now 79 x 25)."), std::string::npos);
  EXPECT_EQ(out.find('G'), std::string::npos);

  // The game goes on underneath; nothing more is sent while the size stays.
  screen.put_cell(2, 1, Cell{'H', 0x02});
  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 79}, out);
  EXPECT_EQ(out, "");

  out.clear();
  renderer.render(screen, CursorShape::hidden, {10, 30}, out);
  EXPECT_NE(out.find("Please make the window at leas\x1b[?2026l"), std::string::npos) << "clipped to 30 columns";

  TerminalModel term({25, 80}, TextColors::ansi16, false);
  test::VtermReader vterm({25, 80});
  term.feed("\x1b[2J");
  out.clear();
  renderer.render(screen, CursorShape::hidden, {25, 80}, out);
  EXPECT_EQ(term.feed(out), "");
  vterm.feed(out);
  EXPECT_EQ(term.differs(screen, CursorShape::hidden), "") << "after growing";
  EXPECT_EQ(vterm.differs(screen, CursorShape::hidden), "") << "after growing";
  EXPECT_EQ(size_notice({3, 12}), "Please make ");
}

// The notice is drawn while the run's background is set: in its own colours,
// the PC's light grey on black, never the terminal's own foreground (black
// in a light theme, on the black the run set); without colours in the
// terminal's own, which are then the only ones.
TEST(TextRenderer, TheNoticeCarriesItsOwnColours) {
  struct Case {
    TextColors colors;
    int fg, bg;
  };
  constexpr int OWN = TerminalModel::DEFAULT;
  for (const Case& c : {Case{TextColors::ansi16, 7, 0}, Case{TextColors::truecolor, 7, 0}, Case{TextColors::none, OWN, OWN}}) {
    SCOPED_TRACE(static_cast<int>(c.colors));
    const TerminalSize small{25, 79};
    TextRenderer renderer(c.colors, true);
    TerminalModel term(small, c.colors, true);
    term.feed("\x1b[31;47m");  // whatever the terminal drew with last
    std::string out;
    renderer.render(TextScreen{}, CursorShape::underline, small, out);
    ASSERT_EQ(term.feed(out), "");
    const std::string text = size_notice(small);
    for (int col = 1; col <= static_cast<int>(text.size()); ++col) {
      EXPECT_EQ(term.at(1, col).ch, static_cast<std::uint8_t>(text[static_cast<std::size_t>(col - 1)])) << col;
      EXPECT_EQ(term.at(1, col).fg, c.fg) << col;
      EXPECT_EQ(term.at(1, col).bg, c.bg) << col;
    }
    EXPECT_FALSE(term.cursor_visible());
  }
}

TEST(TextRenderer, InvalidateRedrawsEverything) {
  for (bool bce : {false, true}) {
    TextScreen screen;
    screen.put_cell(7, 7, Cell{'x', 0x0A});
    Rig rig({25, 80}, TextColors::truecolor, bce);
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "");
    rig.renderer.invalidate();
    rig.term.feed("\x1b[0m\x1b[2J");  // whatever was there is gone after a resize
    rig.vterm.feed("\x1b[0m\x1b[2J");
    ASSERT_EQ(rig.show(screen, CursorShape::hidden), "") << "after invalidate";
  }
}

}  // namespace
}  // namespace guess

namespace guess {
namespace {

// A whole Swedish game as the program presents it, one key per wait: menu 1,
// a dozen lines that are no number (the window scrolls), the guesses by
// halving to 56 (the first number drawn at noon), a name, menu 2, a key,
// menu 3, a key. Each screen with the key that led to it.
class Recorder : public HeadlessHost {
 public:
  struct Shot {
    TextScreen screen;
    CursorShape cursor;
    char key;  // 0 before the first key
  };
  explicit Recorder(std::string script) : script_(std::move(script)) {}
  void present(const Frame& frame) override {
    HeadlessHost::present(frame);
    if (frame.text != nullptr) shots.push_back(Shot{*frame.text, frame.cursor, last_});
  }
  WaitOutcome wait_for_input() override {
    if (keys_left() == 0 && next_ < script_.size()) {
      last_ = script_[next_++];
      type(std::string(1, last_));
    }
    return HeadlessHost::wait_for_input();
  }
  std::vector<Shot> shots;

 private:
  std::string script_;
  std::size_t next_ = 0;
  char last_ = 0;
};

std::vector<Recorder::Shot> swedish_game() {
  std::string keys = "1\r";
  for (int i = 0; i < 12; ++i) keys += "x\r";
  keys += "50\r75\r62\r56\rAda\r2\r 3\r ";
  Recorder recorder(keys);
  Console console(recorder, std::string(SWEDISH_EDITION.module_name));
  try {
    run_program(SWEDISH_EDITION, console, nullptr);
  } catch (const ProgramEnd&) {
  }
  return recorder.shots;
}

TEST(TextRenderer, WholeGameShowsOnEveryTerminal) {
  const std::vector<Recorder::Shot> shots = swedish_game();
  ASSERT_GT(shots.size(), 40u);
  bool farewell = false;
  for (int r = 1; r <= TEXT_ROWS; ++r) farewell = farewell || shots.back().screen.row_text(r).find("Tack:") != std::string::npos;
  EXPECT_TRUE(farewell) << "the script played to the farewell";
  for (const Terminal& s : SETUPS) {
    SCOPED_TRACE(describe(s));
    Rig rig(s.size, s.colors, s.bce);
    for (std::size_t i = 0; i < shots.size(); ++i) ASSERT_EQ(rig.show(shots[i].screen, shots[i].cursor), "") << "screen " << i;
  }
}

TEST(TextRenderer, WholeGameChangesAreSmall) {
  const std::vector<Recorder::Shot> shots = swedish_game();
  Rig rig({25, 80}, TextColors::ansi16, true);
  int echoes = 0, scrolls = 0;
  for (std::size_t i = 0; i < shots.size(); ++i) {
    ASSERT_EQ(rig.show(shots[i].screen, shots[i].cursor), "") << "screen " << i;
    if (i == 0) continue;
    const std::string b = body(rig.last);
    const char key = shots[i].key;
    if (key >= '0' && key <= 'z' && shots[i].cursor != CursorShape::hidden) {
      ++echoes;
      EXPECT_LE(b.size(), 8u) << "echo of " << key << " at screen " << i << ": " << b;
    }
    if (shots[i].screen.window_scrolls() != shots[i - 1].screen.window_scrolls()) {
      ++scrolls;
      EXPECT_LE(rig.last.size(), 100u) << "a scroll of the window at screen " << i << ": " << b;
    }
    if (i == 2) {
      EXPECT_LE(rig.last.size(), 100u) << "menu 1 to the game: " << b;
    }
  }
  EXPECT_GT(echoes, 15);
  EXPECT_GT(scrolls, 3);
}

}  // namespace
}  // namespace guess
