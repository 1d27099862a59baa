#include "terminal_codec/terminal_changes.h"
#include "terminal/terminfo.h"
#include "support/escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace guess {
namespace {

using test::printable;

constexpr std::string_view ASK = "\x1bP$q q\x1b\\";
constexpr std::string_view ASK_BACKGROUND = "\x1b]11;?\x1b\\\x1b]12;?\x1b\\";
constexpr std::string_view ASK_ATTRIBUTES = "\x1b[c";
constexpr std::string_view BACKGROUND = "\x1b]11;rgb:00/00/00\x1b\\";
constexpr std::string_view COLOURS_BACK = "\x1b]112\x1b\\\x1b]111\x1b\\";

// Each terminal type's start and give-back, from its real entry, before any
// answer: what the entry says alone.
TEST(TerminalChanges, FromTheEntryOfEachTerminal) {
  struct Case {
    const char* term;
    bool output_tty, input_tty;
    std::string start, give_back;
  };
  const std::string xterm_keypad_on = "\x1b[?1h\x1b=", xterm_keypad_off = "\x1b[?1l\x1b>";
  const std::string questions = std::string(ASK_BACKGROUND) + std::string(ASK) + std::string(ASK_ATTRIBUTES);
  const Case cases[] = {
      // The questions; the colours wait for the answers; until the terminal
      // says its style, the generic reset to its own default, not the
      // entry's Se (a steady block for xterm-256color).
      {"xterm-256color", true, true, xterm_keypad_on + questions, xterm_keypad_off + "\x1b[0 q"},
      {"st-256color", true, true, xterm_keypad_on + questions, xterm_keypad_off + "\x1b[0 q"},
      {"rxvt-unicode-256color", true, true, "\x1b=" + questions, "\x1b>\x1b[0 q"},
      // Keys from a pipe: nothing asked; the colours at once where the entry
      // names a cursor colour, given back by the resets.
      {"xterm-256color", true, false, xterm_keypad_on + std::string(BACKGROUND),
       xterm_keypad_off + std::string(COLOURS_BACK) + "\x1b[0 q"},
      {"st-256color", true, false, xterm_keypad_on, xterm_keypad_off + "\x1b[0 q"},
      // Terminals that would print what they do not know, and no terminal.
      {"linux", true, true, "", ""},
      {"dumb", true, true, "", ""},
      // No entry, no TERM: as an xterm that answers nothing.
      {"no-such-terminal-type", true, true, "", "\x1b[0 q"},
      {"", true, true, "", "\x1b[0 q"},
      // An entry without colours: its keypad mode, no questions.
      {"vt100", true, true, "\x1b[?1h\x1b=", "\x1b[?1l\x1b>\x1b[0 q"},
      {"xterm-256color", false, true, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.term) + (c.output_tty ? "" : ", output no terminal") + (c.input_tty ? "" : ", keys from a pipe"));
    TerminalChanges t(c.term[0] ? read_terminfo(c.term) : TerminfoFacts{}, c.term, c.output_tty, c.input_tty);
    EXPECT_EQ(printable(t.start()), printable(c.start));
    EXPECT_EQ(printable(t.give_back()), printable(c.give_back));
    EXPECT_EQ(t.answered(), c.start.find("\x1b[c") == std::string::npos);
    // Taken again after a stop: the same modes, no questions.
    std::string modes = c.start;
    for (std::string_view q : {ASK_BACKGROUND, ASK, ASK_ATTRIBUTES})
      if (const auto at = modes.find(q); at != std::string::npos) modes.erase(at, q.size());
    EXPECT_EQ(printable(t.resume()), printable(modes));
  }
}

// The answers, whenever they come: the reported style is given back exactly;
// an answer about the background turns the colours on; the device
// attributes close the round; garbage changes nothing.
TEST(TerminalChanges, AnswersDecideTheStyleAndTheColours) {
  const TerminfoFacts urxvt = read_terminfo("rxvt-unicode-256color");
  ASSERT_FALSE(urxvt.key_strings.empty());
  {
    TerminalChanges t(urxvt, "rxvt-unicode-256color", true, true);
    t.start();
    EXPECT_FALSE(t.sets_colours());
    EXPECT_EQ(t.take_reply("\x1b]11;rgb:ffff/ffff/ffff\x1b\\"), BACKGROUND);
    EXPECT_TRUE(t.sets_colours());
    EXPECT_EQ(t.take_reply("\x1b]12;rgb:0000/0000/0000\x07"), "");
    EXPECT_EQ(t.take_reply("\x1b]11;rgb:0000/0000/0000\x07"), "") << "set once";
    EXPECT_FALSE(t.answered());
    EXPECT_EQ(t.take_reply("\x1b[?1;2c"), "");
    EXPECT_TRUE(t.answered());
    // Both colours set again to what the terminal reported: the resets are
    // not taken everywhere.
    const std::string back = "\x1b]12;rgb:0000/0000/0000\x07\x1b]11;rgb:ffff/ffff/ffff\x1b\\";
    EXPECT_EQ(printable(t.give_back()), printable("\x1b>" + back + "\x1b[0 q"));
    EXPECT_EQ(printable(t.colours_back()), printable(back));
  }
  {
    // An answer that is no plain colour is not sent back: the reset instead.
    TerminalChanges t(urxvt, "rxvt-unicode-256color", true, true);
    t.start();
    EXPECT_EQ(t.take_reply("\x1b]11;rgb:ff\x1b]0;x/ff/ff\x07"), BACKGROUND);
    EXPECT_EQ(t.take_reply("\x1b]12;\x07"), "");
    EXPECT_EQ(printable(t.colours_back()), printable(COLOURS_BACK));
  }
  struct StyleCase {
    std::string reply;
    std::string given_back;
  };
  const StyleCase styles[] = {
      {"\x1bP1$r2 q\x1b\\", "\x1b[2 q"},      // steady block
      {"\x1bP1$r1 q\x1b\\", "\x1b[1 q"},      // blinking block
      {"\x1bP1$r6 q\x07", "\x1b[6 q"},        // ended by BEL
      {"\x1bP1$r0 q\x1b\\", "\x1b[0 q"},
      {"\x1bP0$r\x1b\\", "\x1b[0 q"},         // not understood: the generic reset
      {"\x1bP1$r7 q\x1b\\", "\x1b[0 q"},      // no such style
      {"\x1bP1$r12 q\x1b\\", "\x1b[0 q"},
      {"\x1bP1$r q\x1b\\", "\x1b[0 q"},
      {"\x1bP1$r2;3 q\x1b\\", "\x1b[0 q"},
      {"\x1bP1$r2 q", "\x1b[0 q"},            // no terminator
      {"\x1bP1$r0m\x1b\\", "\x1b[0 q"},       // an answer about something else
  };
  const TerminfoFacts st = read_terminfo("st-256color");
  for (const StyleCase& c : styles) {
    SCOPED_TRACE(printable(c.reply));
    TerminalChanges t(st, "st-256color", true, true);
    t.start();
    EXPECT_EQ(t.take_reply(c.reply), "");
    EXPECT_TRUE(t.give_back().ends_with(c.given_back)) << printable(t.give_back());
  }
  // Answers after the device attributes belong to no question of ours.
  TerminalChanges t(st, "st-256color", true, true);
  t.start();
  t.take_reply("\x1b[?62;22c");
  t.take_reply("\x1bP1$r1 q\x1b\\");
  EXPECT_EQ(t.take_reply("\x1b]11;rgb:ffff/ffff/ffff\x1b\\"), "");
  EXPECT_TRUE(t.give_back().ends_with("\x1b[0 q"));
  EXPECT_FALSE(t.sets_colours());
}

// A terminal that answers no colour question (rxvt-unicode as it comes)
// but names its foreground's palette entry in COLORFGBG: asked for that
// entry after the device attributes; its answer turns the cursor colour on
// for the run, given back as that colour, the background left alone.
TEST(TerminalChanges, TheForegroundsEntryGivesTheCursorColourBack) {
  const TerminfoFacts urxvt = read_terminfo("rxvt-unicode-256color");
  struct Case {
    const char* colorfgbg;
    std::string second_round;  // asked after the first device attributes
    std::string answer;        // the terminal's answer to it
    bool cursor_colour;        // the run sets the cursor colour
    std::string colours_back;
  };
  const std::string palette_0 = "\x1b]4;0;?\x07\x1b[c", palette_12 = "\x1b]4;12;?\x07\x1b[c";
  const Case cases[] = {
      {"0;default;15", palette_0, "\x1b]4;0;rgb:0000/0000/0000\x07", true, "\x1b]12;rgb:0000/0000/0000\x07"},
      {"12;0", palette_12, "\x1b]4;12;rgb:5555/5555/ffff\x1b\\", true, "\x1b]12;rgb:5555/5555/ffff\x07"},
      // An answer about another entry, or none that is a plain colour: nothing set.
      {"0;default;15", palette_0, "\x1b]4;1;rgb:cdcd/0000/0000\x07", false, ""},
      {"0;default;15", palette_0, "\x1b]4;0;rgb:00\x1b]0;x\x07", false, ""},
      // The foreground named by no entry, or no COLORFGBG: no second round.
      {"default;default", "", "", false, ""},
      {"", "", "", false, ""},
      {"300;0", "", "", false, ""},
      {"0", "", "", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.colorfgbg) + " " + printable(c.answer));
    TerminalChanges t(urxvt, "rxvt-unicode-256color", true, true, c.colorfgbg);
    t.start();
    EXPECT_EQ(printable(t.take_reply("\x1b[?1;2c")), printable(c.second_round));
    EXPECT_EQ(t.answered(), c.second_round.empty());
    if (!c.answer.empty()) {
      EXPECT_EQ(t.take_reply(c.answer), "");
    }
    EXPECT_EQ(t.take_reply("\x1b[?1;2c"), "") << "asked once";
    EXPECT_TRUE(t.answered());
    EXPECT_EQ(t.sets_colours(), c.cursor_colour);
    EXPECT_EQ(printable(t.colours_back()), printable(c.colours_back));
    EXPECT_EQ(printable(t.give_back()), printable("\x1b>" + c.colours_back + "\x1b[0 q"));
    EXPECT_EQ(printable(t.resume()), "ESC=") << "the background is not set";
  }
  // A terminal that answered about its background has its colours: no second round.
  TerminalChanges t(urxvt, "rxvt-unicode-256color", true, true, "0;default;15");
  t.start();
  t.take_reply("\x1b]11;rgb:ffff/ffff/ffff\x1b\\");
  EXPECT_EQ(t.take_reply("\x1b[?1;2c"), "");
  EXPECT_TRUE(t.answered());
}

// The terminals that would print what they do not know get nothing, told by
// their exact names or by an entry without cursor addressing; names that
// only begin like theirs are other terminals.
TEST(TerminalChanges, OnlyTerminalsThatPrintUnknownSequencesAreSpared) {
  struct Case {
    std::string_view term;
    bool speaks;
  };
  const Case cases[] = {
      {"linux", false},     {"linux-16color", false}, {"linux2.6.26", false}, {"cons25", false},
      {"sun", false},       {"sun-color", false},     {"vt52", false},        {"pcansi-m", false},
      {"ansi", false},      {"ansi.sys", false},      {"dumb", false},
      {"contour", true},    {"sunterm", true},        {"ansiterm", true},     {"console-ng", true},
      {"vt520", true},      {"linuxish", true},       {"xterm-256color", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    EXPECT_EQ(TerminalChanges(read_terminfo(std::string(c.term).c_str()), c.term, true, true).speaks(), c.speaks);
  }
  // An entry without cursor addressing, whatever its name.
  TerminfoFacts printer;
  printer.found = true;
  printer.cursor_addressing = false;
  EXPECT_FALSE(TerminalChanges(printer, "printing-terminal", true, true).speaks());
}

}  // namespace
}  // namespace guess
