// What a run changes in the user's terminal besides the screen, and how each
// change is given back: the keypad mode of the terminal's entry, the window's
// default background (the PC's black, colour register 0) and the cursor's
// colour, and the cursor style, which goes back to the one the terminal
// reported at the start. Pure: the terminal's facts and answers in, bytes out.
#pragma once
#include <string>
#include <string_view>

#include "terminal_codec/terminal_facts.h"

namespace guess {

class TerminalChanges {
 public:
  TerminalChanges() = default;
  // term: $TERM. A terminal that could print what it does not know (an
  // entry without cursor addressing; by name the Linux console and its kin,
  // dumb), or an output that is no terminal, gets
  // none of it. Questions are asked only where the answers can be read
  // (keys from the terminal) and the entry is one of a terminal with
  // colours; a terminal type without an entry is taken as an xterm that
  // answers nothing.
  // colorfgbg: $COLORFGBG ("fg;bg" or "fg;xpm;bg", palette entries or
  // "default"), which rxvt and its kin set: where the terminal answers no
  // colour question, its foreground's entry is asked for, the colour its
  // cursor has (below).
  TerminalChanges(const TerminfoFacts& entry, std::string_view term, bool output_is_terminal, bool input_is_terminal,
                  std::string_view colorfgbg = {});

  // What goes out first: the keypad mode, and the questions, unanswered as
  // yet: the default background (its answer shows that the terminal takes
  // colours: they are set then) and the cursor colour, both given back as
  // answered; the cursor style (DECRQSS); then the device attributes, which
  // every such terminal answers last. Where no question can be asked (keys
  // from a pipe), the colours are set at once if the entry names a cursor
  // colour (Cs), and given back by the resets.
  // A terminal that answers none of the colour questions but whose
  // COLORFGBG names its foreground's palette entry (rxvt-unicode as it
  // comes) is asked once more, after the device attributes: that entry's
  // colour (OSC 4), then the device attributes again. Such a terminal draws
  // its cursor in its foreground, which on the PC's black may not show, and
  // takes neither OSC 112 nor an empty OSC 12: its cursor colour is set for
  // the run and given back as the colour of that entry, the foreground's.
  // The background is left alone there: it could not be given back.
  std::string start();
  // A terminal's reply, as the key decoder sets it apart; what to send now:
  // the colours, once an answer has shown that the terminal takes them, or
  // the second round of questions.
  std::string take_reply(std::string_view reply);
  // What takes the terminal again after a stop, whose hand-back gave it all
  // back: the keypad mode and the colours, no questions.
  std::string resume() const;
  // Whether every question of start() has its answer (true when none was asked).
  bool answered() const { return !asked_ || answered_; }

  // Whether the terminal takes escape strings and sequences it may not know
  // without printing them: cursor shapes, questions, colours.
  bool speaks() const { return speaks_; }
  // Whether the run sets the cursor colour (the renderer does, OSC 12); the
  // background as well unless only the foreground's entry was answered.
  bool sets_colours() const { return colours_ || cursor_colour_only_; }
  // The colours given back (set to what the terminal reported, else reset
  // to its own): before the clear after the graphics mode and before the
  // prompt row is erased, so that both take the terminal's own.
  std::string colours_back() const;
  // All of it given back, for every end: the keypad mode, the colours and
  // the cursor style (the one the terminal reported, else the generic
  // reset to the terminal's own default); empty for a terminal that would
  // print it.
  std::string give_back() const;

 private:
  std::string colours_on();

  bool speaks_ = false;  // takes escape strings it does not know without printing them
  bool asked_ = false, answered_ = false;
  bool entry_colours_ = false;  // Cs
  bool colours_ = false;        // the background and the cursor colour set for the run
  bool cursor_colour_only_ = false;  // the cursor colour alone, given back as the foreground's entry
  int foreground_entry_ = -1;        // COLORFGBG's foreground palette entry; -1 not named
  bool asked_palette_ = false;
  std::string keypad_on_, keypad_off_;
  std::string reported_style_;  // from the DECRQSS answer: CSI Ps SP q
  std::string user_background_;    // the terminal's answers about its colours, such as rgb:ffff/ffff/ffff
  std::string user_cursor_colour_;
};

// The cursor style in a DECRQSS answer for "SP q" (DCS 1 $ r Ps SP q ST),
// as the sequence that sets it; empty for any other reply or an invalid one.
std::string cursor_style_from_reply(std::string_view reply);

}  // namespace guess
