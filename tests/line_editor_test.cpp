/*
 * Feeds key sequences to a line editor and checks the text, cursor position, insert mode and the
 * result reported for the keys. Small helpers build the sequences as vectors that are joined with
 * +. feed() then runs one sequence through a fresh editor, so each case is a complete session
 * starting from an empty line. Keys act on the state left by earlier ones, which makes their order
 * within a sequence matter.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/line_editor.h"

namespace guess {
namespace {

using Keys = std::vector<Key>;

Keys chars(std::string_view s) {
  Keys k;
  // The cast keeps codes above 127, such as 0x84, from turning negative where char is signed.
  for (char c : s) k.push_back(Key::character(static_cast<std::uint8_t>(c)));
  return k;
}
// Takes the left side by value and appends to that copy, so shared constants such as HOME stay
// unchanged in longer chains.
Keys operator+(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Keys ext(std::uint8_t s) { return {Key::extended(s)}; }
// The low five bits of a letter are its control code: 'C' (0x43) gives 3 and ']' (0x5D) gives 29.
Keys ctrl(char letter) { return {Key::character(static_cast<std::uint8_t>(letter & 0x1F))}; }

// Cursor and editing keys are told apart by scan code, while Backspace, Tab and Esc are the plain
// characters 8, 9 and 27.
const Keys LEFT = ext(scan::LEFT), RIGHT = ext(scan::RIGHT), HOME = ext(scan::HOME), END = ext(scan::END),
           DEL = ext(scan::DELETE), INS = ext(scan::INSERT), BS = chars("\b"), TAB = chars("\t"),
           ESC = chars("\x1b");

// What is left after a sequence. The editor is kept whole so that a test can ask it for the line,
// position and mode.
struct Fed {
  LineEditor editor;
  int beeps = 0;
  int key_line_toggles = 0;
  EditAction last = EditAction::more;
};

Fed feed(const Keys& keys) {
  Fed f;
  for (Key k : keys) {
    const EditResult r = f.editor.feed(k);
    // Sums over the whole sequence, so a beep from a key that only prepares the case is counted
    // too.
    f.beeps += r.beep;
    f.key_line_toggles += r.toggle_key_line;
    // Only the action of the final key survives, and feeding does not stop at Enter or a break. A
    // test for those has to put them last.
    f.last = r.action;
  }
  return f;
}

// The state expected after the keys. The position is an index from 0 and equals the length of the
// line when the cursor stands behind the last character.
struct EditCase {
  const char* what;
  Keys keys;
  std::string line;
  int position;
  bool insert;
};

TEST(LineEditor, EditingKeys) {
  // The editor starts in overwrite mode. In the second case "abc" leaves the cursor at 3, two
  // Lefts bring it to 1, and X replaces b, giving "aXc" at 2. Tab works like typed blanks up to
  // the next multiple of 8: from 2 it writes six, and in overwrite mode at the start of
  // "abcdefghij" it wipes the first eight letters.
  const std::vector<EditCase> cases = {
      {"typing appends", chars("abc"), "abc", 3, false},
      {"overwrite replaces under the cursor", chars("abc") + LEFT + LEFT + chars("X"), "aXc", 2, false},
      {"overwrite past the end appends", chars("ab") + LEFT + chars("XYZ"), "aXYZ", 4, false},
      {"insert puts before the cursor", chars("abc") + HOME + INS + chars("XY"), "XYabc", 2, true},
      {"Ctrl+R is Insert", chars("abc") + HOME + ctrl('R') + chars("X"), "Xabc", 1, true},
      {"Insert twice is overwrite again", chars("abc") + HOME + INS + INS + chars("X"), "Xbc", 1, false},
      {"Backspace removes left of the cursor", chars("abc") + LEFT + BS, "ac", 1, false},
      {"Backspace at the start removes under the cursor", chars("abc") + HOME + BS, "bc", 0, false},
      {"Backspace on an empty line", BS, "", 0, false},
      {"Delete under the cursor", chars("abc") + HOME + DEL, "bc", 0, false},
      {"Delete at the end does nothing", chars("abc") + DEL, "abc", 3, false},
      {"Left at the start does nothing", chars("a") + LEFT + LEFT, "a", 0, false},
      {"Right inside the line moves", chars("ab") + HOME + RIGHT, "ab", 1, false},
      {"Right at the end adds a blank", chars("1") + RIGHT, "1 ", 2, false},
      {"Ctrl+] and Ctrl+\\ are Left and Right", chars("ab") + ctrl(']') + ctrl(']') + ctrl('\\') + ctrl('\\') +
                                                     ctrl('\\'),
       "ab ", 3, false},
      {"Home and End", chars("abc") + HOME + chars("X") + END + chars("Y"), "XbcY", 4, false},
      {"Ctrl+K and Ctrl+N", chars("abc") + ctrl('K') + chars("X") + ctrl('N') + chars("Y"), "XbcY", 4, false},
      {"Ctrl+End erases to the end", chars("abcdef") + HOME + RIGHT + RIGHT + ext(scan::CTRL_END), "ab", 2, false},
      {"Ctrl+E erases to the end", chars("abcdef") + LEFT + LEFT + ctrl('E'), "abcd", 4, false},
      {"Esc erases the line", chars("abc") + LEFT + ESC, "", 0, false},
      {"Ctrl+U erases the line", chars("abc") + ctrl('U') + chars("d"), "d", 1, false},
      {"Tab to the next multiple of 8", chars("ab") + TAB, "ab      ", 8, false},
      {"Tab from a multiple of 8 adds 8", chars("ab") + TAB + TAB, std::string("ab") + std::string(14, ' '), 16, false},
      {"Tab overwrites in overwrite mode", chars("abcdefghij") + HOME + TAB, "        ij", 8, false},
      {"Tab inserts in insert mode", chars("ab") + HOME + INS + TAB, "        ab", 8, true},
      {"Ctrl+J does nothing", chars("ab") + ctrl('J'), "ab", 2, false},
      {"function keys do nothing",
       chars("ab") + ext(scan::F1) + ext(scan::F10) + ext(scan::F11) + ext(scan::F12) + chars("c"), "abc", 3, false},
      {"typed control characters are characters",
       {Key::character(1), Key::character(4), Key::character(15), Key::character(16), Key::character(17),
        Key::character(19), Key::character(22), Key::character(26)},
       "\x01\x04\x0f\x10\x11\x13\x16\x1a", 8, false},
      {"code page 437 characters", chars("Jyv\x84skyl\x84"), "Jyv\x84skyl\x84", 9, false},
  };
  for (const EditCase& c : cases) {
    const Fed f = feed(c.keys);
    EXPECT_EQ(f.editor.line(), c.line) << c.what;
    EXPECT_EQ(f.editor.position(), c.position) << c.what;
    EXPECT_EQ(f.editor.insert_mode(), c.insert) << c.what;
    // No key in the table may beep or end the line, even those that find nothing to do, such as
    // Delete at the end.
    EXPECT_EQ(f.beeps, 0) << c.what;
    EXPECT_EQ(f.last, EditAction::more) << c.what;
  }
}

TEST(LineEditor, WordMovesStopAtRunsOfLettersAndDigits) {
  const std::string text = "one two3 -- four";  // words start at 0, 4, 12
  struct Case {
    int from;
    Keys key;
    int to;
  };
  const Keys CL = ext(scan::CTRL_LEFT), CR = ext(scan::CTRL_RIGHT);
  // A move right with no later word goes to the end of the line: from 12, the start of "four", to
  // 16.
  for (Case c : {
           Case{16, CL, 12}, Case{12, CL, 4}, Case{6, CL, 4},  // inside a word: its own start
           Case{10, CL, 4},                                    // between words: the word before
           Case{4, CL, 0}, Case{0, CL, 0},                    // nothing before: the start
           Case{0, CR, 4}, Case{5, CR, 12}, Case{8, CR, 12}, Case{12, CR, 16}, Case{16, CR, 16},
           Case{16, ctrl('B'), 12}, Case{0, ctrl('F'), 4},
       }) {
    // Home and then one Right per step puts the cursor at the wanted index. The index must not
    // exceed the length of 16, because Right at the end adds a blank and would change the line.
    Keys keys = chars(text) + HOME;
    for (int i = 0; i < c.from; ++i) keys = keys + RIGHT;
    const Fed f = feed(keys + c.key);
    EXPECT_EQ(f.editor.position(), c.to) << "from " << c.from;
    EXPECT_EQ(f.editor.line(), text);
  }
  // Punctuation, blanks and code page 437 letters are no word characters.
  EXPECT_EQ(feed(chars("ab \x84\x94 cd") + CL + CL).editor.position(), 0);
}

TEST(LineEditor, WhichKeysSwitchInsertModeOff) {
  struct Case {
    const char* what;
    Keys key;
    bool stays;
  };
  // Moving, erasing to the end or the whole line, and ending it switch insert mode off, while
  // typing, Tab, Backspace and Delete keep it. Ctrl+J switches it off too, although it leaves the
  // text alone.
  for (const Case& c : {
           Case{"Enter", chars("\r"), false}, Case{"Left", LEFT, false}, Case{"Right", RIGHT, false},
           Case{"Home", HOME, false}, Case{"End", END, false}, Case{"Ctrl+Left", ext(scan::CTRL_LEFT), false},
           Case{"Ctrl+Right", ext(scan::CTRL_RIGHT), false}, Case{"Ctrl+End", ext(scan::CTRL_END), false},
           Case{"Esc", ESC, false}, Case{"Ctrl+J", ctrl('J'), false}, Case{"Ctrl+C", ctrl('C'), false},
           Case{"Ctrl+Break", ext(scan::CTRL_BREAK), false}, Case{"Ctrl+K", ctrl('K'), false},
           Case{"Ctrl+B", ctrl('B'), false}, Case{"Ctrl+U", ctrl('U'), false},
           Case{"Backspace", BS, true}, Case{"Delete", DEL, true}, Case{"Tab", TAB, true},
           Case{"Ctrl+T", ctrl('T'), true}, Case{"a character", chars("x"), true},
       }) {
    // Left has to come before Insert, since Left itself would switch the mode off again.
    const Fed f = feed(chars("abc") + LEFT + INS + c.key);
    EXPECT_EQ(f.editor.insert_mode(), c.stays) << c.what;
  }
}

TEST(LineEditor, EnterAndBreakEndTheLine) {
  Fed f = feed(chars("12") + HOME + chars("\r"));
  EXPECT_EQ(f.last, EditAction::enter);
  EXPECT_EQ(f.editor.line(), "12");  // the whole line, wherever the cursor is
  // The two break keys arrive differently, one as character 3 and one as a scan code, but must
  // report the same action.
  EXPECT_EQ(feed(chars("12") + ctrl('C')).last, EditAction::break_key);
  EXPECT_EQ(feed(chars("12") + ext(scan::CTRL_BREAK)).last, EditAction::break_key);
}

TEST(LineEditor, OtherKeysBeepAndChangeNothing) {
  for (const Keys& key : {ext(scan::UP), ext(scan::DOWN), ext(scan::PAGE_UP), ext(scan::PAGE_DOWN),
                          ext(scan::CTRL_HOME), ext(scan::CTRL_PAGE_UP), ext(45) /* Alt+X */, ext(84) /* Shift+F1 */,
                          ext(scan::SHIFT_TAB), ctrl('G'), ctrl('L'), Keys{Key::character(30)},
                          Keys{Key::character(31)}}) {
    // Leaves the cursor inside the text with insert mode on, so a refused key that moves, edits or
    // drops the mode is noticed.
    const Fed f = feed(chars("abc") + LEFT + INS + key);
    // The message shows both character and scan code, because the list mixes plain and extended
    // keys.
    EXPECT_EQ(f.beeps, 1) << int(key[0].ch) << "/" << int(key[0].scan);
    EXPECT_EQ(f.editor.line(), "abc");
    EXPECT_EQ(f.editor.position(), 2);
    EXPECT_TRUE(f.editor.insert_mode());
  }
}

TEST(LineEditor, CtrlTAsksForTheKeyLine) {
  // Each press is reported as a request of its own, so three presses count three and the text
  // stays as it was.
  const Fed f = feed(chars("ab") + ctrl('T') + ctrl('T') + ctrl('T'));
  EXPECT_EQ(f.key_line_toggles, 3);
  EXPECT_EQ(f.editor.line(), "ab");
}

TEST(LineEditor, TheLineHoldsAtMost255Characters) {
  const std::string full(INPUT_MAX_LENGTH, 'x');
  struct Case {
    const char* what;
    Keys after_full;
    int beeps;
    std::string line;
  };
  // Keys that would lengthen a full line are refused with a beep, but overwriting keeps the length
  // and still works. In the last case Tab at 252 needs four blanks up to 256 and none fits, yet it
  // beeps once, not four times.
  for (const Case& c : {
           Case{"the 256th character", chars("y"), 1, full},
           Case{"Right at the end", RIGHT, 1, full},
           Case{"insert in the middle", HOME + INS + chars("y"), 1, full},
           Case{"overwrite in the middle still works", HOME + chars("y"), 0, "y" + full.substr(1)},
           Case{"Tab near the end", LEFT + LEFT + LEFT + INS + TAB, 1, full},
       }) {
    // The beep count includes the filling, so it also shows that the first 255 characters are
    // accepted silently.
    const Fed f = feed(chars(full) + c.after_full);
    EXPECT_EQ(f.beeps, c.beeps) << c.what;
    EXPECT_EQ(f.editor.line(), c.line) << c.what;
  }
  // Tab blanks up to the limit, then refuses the rest with one beep.
  const Fed f = feed(chars(std::string(250, 'x')) + TAB);
  // From 250 the next multiple of 8 is 256, which takes six blanks. Five fit, and the sixth causes
  // the beep.
  EXPECT_EQ(f.beeps, 1);
  EXPECT_EQ(f.editor.line(), std::string(250, 'x') + "     ");
}

}  // namespace
}  // namespace guess
