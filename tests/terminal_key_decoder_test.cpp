#include "terminal_codec/key_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "console/pc_keyboard.h"
#include "terminal/terminfo.h"
#include "support/escapes.h"

namespace guess {
namespace {

using test::printable;
using test::eight_bit;

using Kind = KeyEvent::Kind;

struct Expected {
  Kind kind;
  Key key;
};

Expected ext(std::uint8_t s) { return {Kind::key, Key::extended(s)}; }
Expected chr(std::uint8_t c) { return {Kind::key, Key::character(c)}; }
Expected reply() { return {Kind::reply, Key{}}; }
Expected unmappable() { return {Kind::unmappable, Key{}}; }

std::string describe(const std::vector<KeyEvent>& events) {
  std::string s;
  for (const KeyEvent& e : events) {
    if (e.kind == Kind::reply) s += "reply ";
    else if (e.kind == Kind::unmappable) s += "unmappable ";
    else s += e.key.is_extended() ? "0," + std::to_string(e.key.scan) + " " : std::to_string(e.key.ch) + " ";
  }
  return s;
}

void expect_events(const std::vector<KeyEvent>& got, const std::vector<Expected>& want, const std::string& what) {
  ASSERT_EQ(got.size(), want.size()) << what << ": got " << describe(got);
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].kind, want[i].kind) << what << " event " << i;
    if (want[i].kind == Kind::key) {
      EXPECT_EQ(got[i].key, want[i].key) << what << ": got " << describe(got);
    }
  }
}

// Feeds the bytes whole, then split at every position; each way must give the
// same events as soon as the last byte is in, with nothing left waiting.
void check_sequence(std::string_view bytes, const std::vector<Expected>& want,
                    const std::vector<KeyString>& entry = {}) {
  const std::string what = printable(bytes);
  {
    KeyDecoder d(entry);
    std::vector<KeyEvent> out;
    d.feed(bytes, 0, out);
    expect_events(out, want, what + " whole");
    EXPECT_FALSE(d.pending()) << what;
  }
  for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
    KeyDecoder d(entry);
    std::vector<KeyEvent> out;
    d.feed(bytes.substr(0, cut), 0, out);
    d.idle(KeyDecoder::ESC_TIMEOUT_MS - 1, out);  // a sequence may take its time to arrive
    d.feed(bytes.substr(cut), KeyDecoder::ESC_TIMEOUT_MS - 1, out);
    expect_events(out, want, what + " cut at " + std::to_string(cut));
    EXPECT_FALSE(d.pending()) << what;
  }
}

struct Case {
  std::string bytes;
  std::vector<Expected> events;
};

std::vector<Case> built_in_cases() {
  return {
      // cursor block, xterm CSI and SS3 forms
      {"\x1b[A", {ext(72)}}, {"\x1bOA", {ext(72)}}, {"\x1b[B", {ext(80)}}, {"\x1bOB", {ext(80)}},
      {"\x1b[C", {ext(77)}}, {"\x1bOC", {ext(77)}}, {"\x1b[D", {ext(75)}}, {"\x1bOD", {ext(75)}},
      {"\x1b[E", {ext(76)}}, {"\x1b[H", {ext(71)}}, {"\x1bOH", {ext(71)}}, {"\x1b[F", {ext(79)}}, {"\x1bOF", {ext(79)}},
      {"\x1b[Z", {ext(15)}}, {"\x1bOM", {chr(13)}},
      // VT220 forms
      {"\x1b[1~", {ext(71)}}, {"\x1b[7~", {ext(71)}}, {"\x1b[4~", {ext(79)}}, {"\x1b[8~", {ext(79)}},
      {"\x1b[2~", {ext(82)}}, {"\x1b[3~", {ext(83)}}, {"\x1b[5~", {ext(73)}}, {"\x1b[6~", {ext(81)}},
      {"\x1b[11~", {ext(59)}}, {"\x1b[12~", {ext(60)}}, {"\x1b[13~", {ext(61)}}, {"\x1b[14~", {ext(62)}},
      {"\x1b[15~", {ext(63)}}, {"\x1b[17~", {ext(64)}}, {"\x1b[18~", {ext(65)}}, {"\x1b[19~", {ext(66)}},
      {"\x1b[20~", {ext(67)}}, {"\x1b[21~", {ext(68)}}, {"\x1b[23~", {ext(133)}}, {"\x1b[24~", {ext(134)}},
      // function keys: SS3 and the Linux console
      {"\x1bOP", {ext(59)}}, {"\x1bOQ", {ext(60)}}, {"\x1bOR", {ext(61)}}, {"\x1bOS", {ext(62)}},
      {"\x1b[[A", {ext(59)}}, {"\x1b[[B", {ext(60)}}, {"\x1b[[C", {ext(61)}}, {"\x1b[[D", {ext(62)}},
      {"\x1b[[E", {ext(63)}},
      // modifiers
      {"\x1b[1;5C", {ext(116)}}, {"\x1b[1;5D", {ext(115)}}, {"\x1b[1;5F", {ext(117)}}, {"\x1b[4;5~", {ext(117)}},
      {"\x1b[8;5~", {ext(117)}}, {"\x1b[1;5H", {ext(119)}}, {"\x1b[1;5~", {ext(119)}}, {"\x1b[5;5~", {ext(132)}},
      {"\x1b[6;5~", {ext(118)}}, {"\x1b[1;5A", {ext(141)}}, {"\x1b[3;5~", {ext(147)}}, {"\x1b[1;2A", {ext(72)}},
      {"\x1b[1;3D", {ext(155)}}, {"\x1b[1;2P", {ext(84)}}, {"\x1b[1;5Q", {ext(95)}}, {"\x1b[1;2R", {ext(86)}},
      {"\x1b[15;5~", {ext(98)}}, {"\x1b[21;3~", {ext(113)}}, {"\x1b[24;3~", {ext(140)}}, {"\x1b[23;2~", {ext(135)}},
      {"\x1b[1;7C", {ext(116)}}, {"\x1b[1;9C", {ext(157)}}, {"\x1b[1;5:1C", {ext(116)}}, {"\x1bO5C", {ext(116)}},
      // the keypad in application mode: what its keys type with Num Lock
      {"\x1bOp", {chr('0')}}, {"\x1bOq", {chr('1')}}, {"\x1bOr", {chr('2')}}, {"\x1bOs", {chr('3')}},
      {"\x1bOt", {chr('4')}}, {"\x1bOu", {chr('5')}}, {"\x1bOv", {chr('6')}}, {"\x1bOw", {chr('7')}},
      {"\x1bOx", {chr('8')}}, {"\x1bOy", {chr('9')}}, {"\x1bOj", {chr('*')}}, {"\x1bOk", {chr('+')}},
      {"\x1bOm", {chr('-')}}, {"\x1bOn", {chr('.')}}, {"\x1bOo", {chr('/')}}, {"\x1bOX", {chr('=')}},
      {"\x1bOl", {chr(',')}},
      // ... with Shift its cursor key, with Ctrl the PC's Ctrl code, with Alt the operators' Alt codes
      {"\x1bO2w", {ext(71)}}, {"\x1bO2p", {ext(82)}}, {"\x1bO2n", {ext(83)}}, {"\x1bO2k", {chr('+')}},
      {"\x1bO5w", {ext(119)}}, {"\x1bO5o", {ext(149)}}, {"\x1bO3j", {ext(55)}}, {"\x1bO3m", {ext(74)}},
      {"\x1bO3q", {}}, {"\x1b\x1bOk", {ext(78)}},
      // rxvt forms
      {"\x1bOd", {ext(115)}}, {"\x1bOc", {ext(116)}}, {"\x1b[7^", {ext(119)}}, {"\x1b[8^", {ext(117)}},
      {"\x1b[5^", {ext(132)}}, {"\x1b[6^", {ext(118)}}, {"\x1b[a", {ext(72)}}, {"\x1b[b", {ext(80)}},
      {"\x1b[c", {ext(77)}}, {"\x1b[d", {ext(75)}},
      // Alt+letter and Alt+digit
      {"\x1bq", {ext(16)}}, {"\x1bp", {ext(25)}}, {"\x1b" "a", {ext(30)}}, {"\x1bl", {ext(38)}},
      {"\x1bz", {ext(44)}}, {"\x1bm", {ext(50)}}, {"\x1bQ", {ext(16)}}, {"\x1bM", {ext(50)}},
      {"\x1b" "1", {ext(120)}}, {"\x1b" "0", {ext(129)}}, {"\x1b-", {ext(130)}},
      // single bytes
      {"\x7f", {chr(8)}}, {"\x08", {chr(8)}}, {"\r", {chr(13)}}, {"\n", {chr(10)}}, {"\x03", {chr(3)}},
      {"\x1a", {chr(26)}}, {"\t", {chr(9)}}, {std::string(1, '\0'), {ext(3)}}, {"a", {chr('a')}}, {"~", {chr('~')}},
      // typed UTF-8
      {"\xc3\xa4", {chr(0x84)}}, {"\xc3\x96", {chr(0x99)}}, {"\xc3\xb1", {chr(0xA4)}}, {"\xc3\xa9", {chr(0x82)}},
      {"\xc3\xa5", {chr(0x86)}}, {"\xc2\xa3", {chr(0x9C)}}, {"\xe2\x96\x88", {chr(0xDB)}},
      {"\xe2\x82\xac", {unmappable()}}, {"\xe4\xb8\xad", {unmappable()}}, {"\xf0\x9f\x98\x80", {unmappable()}},
      {"a\xc3\xa4" "b", {chr('a'), chr(0x84), chr('b')}},
  };
}

TEST(KeyDecoder, KeySequencesOfEveryTerminalKind) {
  for (const Case& c : built_in_cases()) check_sequence(c.bytes, c.events);
}

// Esc and then a key within the Esc timeout is Alt with that key: the PC's
// Alt code of the key, which poll_key drops for most keys that are no letters
// or digits, so that nothing of it reaches the program. With the timeout
// between them they are the Esc key and then the key.
TEST(KeyDecoder, EscBeforeAKeyIsAltWithThatKey) {
  struct AltCase {
    std::string bytes;
    std::vector<Expected> alt;  // nothing: no key the PC has
    Expected plain;             // the key without the Esc
    bool reported;              // poll_key passes the Alt form on
  };
  const std::vector<AltCase> cases = {
      {"\x1b\r", {ext(28)}, chr(13), false},       // Alt+Enter
      {"\x1b\x7f", {ext(14)}, chr(8), false},      // Alt+Backspace, both forms
      {"\x1b\x08", {ext(14)}, chr(8), false},
      {"\x1b\t", {ext(165)}, chr(9), false},       // Alt+Tab
      {"\x1b" "1", {ext(120)}, chr('1'), true},    // the top row of digits
      {"\x1b" "5", {ext(124)}, chr('5'), true},
      {"\x1b" "0", {ext(129)}, chr('0'), true},
      {"\x1b!", {ext(120)}, chr('!'), true},       // Shift makes no difference with Alt
      {"\x1b-", {ext(130)}, chr('-'), true},
      {"\x1b+", {ext(131)}, chr('+'), true},
      {"\x1b,", {ext(51)}, chr(','), false},       // punctuation
      {"\x1b.", {ext(52)}, chr('.'), false},
      {"\x1b?", {ext(53)}, chr('?'), false},
      {"\x1b;", {ext(39)}, chr(';'), false},
      {"\x1b'", {ext(40)}, chr('\''), false},
      {"\x1b~", {ext(41)}, chr('~'), false},
      {"\x1b|", {ext(43)}, chr('|'), false},
      {"\x1b{", {ext(26)}, chr('{'), false},
      {"\x1b ", {chr(' ')}, chr(' '), true},       // Alt+Space is a blank
      {"\x1b\x01", {ext(30)}, chr(1), true},       // Ctrl+Alt+A: the PC gives Alt+A
      {"\x1b\x1d", {ext(27)}, chr(0x1d), false},   // Ctrl+Alt+]
      {"\x1b\x1b[A", {ext(152)}, ext(72), false},  // Alt with the cursor keys
      {"\x1b\x1bOB", {ext(160)}, ext(80), false},
      {"\x1b\x1b[D", {ext(155)}, ext(75), false},
      {"\x1b\x1b[C", {ext(157)}, ext(77), false},
      {"\x1b\x1b[H", {ext(151)}, ext(71), false},
      {"\x1b\x1b[3~", {ext(163)}, ext(83), false},
      {"\x1b\x1b[6~", {ext(161)}, ext(81), false},
      {"\x1b\x1bOM", {ext(166)}, chr(13), false},  // the keypad's Enter
      {"\x1b\x1bOP", {ext(104)}, ext(59), true},   // Alt+F1
      {"\x1b\x1b[24~", {ext(140)}, ext(134), true},  // Alt+F12
      {"\x1b\xc3\xa4", {}, chr(0x84), false},       // Alt+ä
      {"\x1b\xe2\x82\xac", {}, unmappable(), false},  // nor a beep for a character not in the code page
  };
  for (const AltCase& c : cases) {
    const std::string what = printable(c.bytes);
    check_sequence(c.bytes, c.alt);
    for (const Expected& e : c.alt) {
      if (e.key.is_extended()) {
        EXPECT_EQ(is_reported_scan_code(e.key.scan), c.reported) << what;
      }
    }

    KeyDecoder d;
    std::vector<KeyEvent> out;
    d.feed(c.bytes.substr(0, 1), 100, out);
    d.idle(100 + KeyDecoder::ESC_TIMEOUT_MS, out);
    d.feed(c.bytes.substr(1), 100 + KeyDecoder::ESC_TIMEOUT_MS, out);
    expect_events(out, {chr(27), c.plain}, what + " with the timeout after Esc");
    EXPECT_FALSE(d.pending()) << what;
  }
  // The same forms from the modifier parameter.
  check_sequence("\x1bO3M", {ext(166)});
  check_sequence("\x1b[1;3B", {ext(160)});
}

// An Esc that waits past the timeout for what follows it: a lone Esc before
// Esc, or Esc with a byte that could start a sequence.
TEST(KeyDecoder, AltWithTheBytesThatStartSequences) {
  const std::vector<Case> cases = {
      {"\x1b\x1b", {ext(1)}},  // Alt+Esc, which poll_key drops
      {"\x1bO", {ext(24)}},    {"\x1bP", {ext(25)}},    {"\x1b_", {ext(130)}},
      {"\x1b^", {ext(125)}},   {"\x1b]", {ext(27)}},    {"\x1bX", {ext(45)}},
      {"\x1b[", {}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<KeyEvent> out;
    d.feed(c.bytes, 0, out);
    EXPECT_TRUE(out.empty()) << printable(c.bytes);
    d.idle(KeyDecoder::ESC_TIMEOUT_MS, out);
    expect_events(out, c.events, printable(c.bytes));
    EXPECT_FALSE(d.pending());
  }
  EXPECT_FALSE(is_reported_scan_code(1));
}

TEST(KeyDecoder, UnknownSequencesAreDroppedWhole) {
  const std::vector<Case> cases = {
      {"\x1b[99~k", {chr('k')}},       {"\x1b[1;5Xk", {chr('k')}},      {"\x1b[2Ak", {chr('k')}},
      {"\x1bOzk", {chr('k')}},         {"\x1b[[Zk", {chr('k')}},        {"\x1b[1;2;3;4Hk", {chr('k')}},
      {"\x1b[Ik", {chr('k')}},         {"\x1b[200~k", {chr('k')}},
      {"\x1b[1;99Ck", {chr('k')}},
  };
  for (const Case& c : cases) check_sequence(c.bytes, c.events);
}

TEST(KeyDecoder, TerminalRepliesNeverBecomeKeys) {
  const std::vector<std::string> replies = {
      "\x1b[?62;4;22c",                      // device attributes
      "\x1b[?1;2c",
      "\x1b_Gi=31;OK\x1b\\",                 // graphics answer
      "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\",
      "\x1b]11;rgb:0000/0000/0000\x07",      // OSC ended by BEL
      "\x1b]10;rgb:ffff/ffff/ffff\x1b\\",    // OSC ended by ST
      "\x1bP1$r0m\x1b\\",                    // DCS
      "\x1b[12;40R",                         // cursor position
      "\x1b[?2026;2$y",                      // mode report
      "\x1b[8;25;80t",                       // window size
      "\x1b[0n",
  };
  for (const std::string& r : replies) {
    check_sequence(r + "k", {reply(), chr('k')});
    // Right behind an Esc key a reply is no key that Alt was held with.
    check_sequence("\x1b" + r + "k", {chr(27), reply(), chr('k')});
    KeyDecoder d;
    std::vector<KeyEvent> out;
    d.feed(r, 0, out);
    ASSERT_EQ(out.size(), 1u) << printable(r);
    EXPECT_EQ(out[0].reply, r);
  }
}

// The answers to the start's questions and to the graphics query, as the
// terminals send them.
const std::vector<std::string>& answers() {
  static const std::vector<std::string> all = {
      "\x1b]11;rgb:0000/0000/0000\x1b\\",  // default background, ended by ST
      "\x1b]12;rgb:ffff/ffff/ffff\x07",    // cursor colour, ended by BEL
      "\x1bP1$r2 q\x1b\\",                 // cursor style (DECRQSS)
      "\x1b_Gi=31;OK\x1b\\",               // graphics
      "\x1b[?62;4;22c",                    // device attributes
      "\x1b[>85;95;0c",                    // secondary device attributes
  };
  return all;
}

// While answers are due an answer stays an answer however a slow link cuts
// it: in two pieces with a pause far beyond the Esc timeout between them,
// byte by byte 80 ms apart, and in its 8-bit form; the key behind it is a key.
TEST(KeyDecoder, AnswersCutByPausesStayAnswersWhileDue) {
  constexpr std::uint64_t DUE = 1000;
  for (const std::string& a : answers()) {
    for (const std::string& form : {a, eight_bit(a)}) {
      const std::string what = printable(form);
      for (std::size_t cut = 1; cut < form.size(); ++cut) {
        KeyDecoder d;
        d.expect_answers(DUE);
        std::vector<KeyEvent> out;
        d.feed(form.substr(0, cut), 0, out);
        d.idle(d.deadline_ms() < DUE ? 300 : d.deadline_ms() - 1, out);
        EXPECT_TRUE(out.empty()) << what << " cut at " << cut << ": " << describe(out);
        d.feed(form.substr(cut) + "k", 400, out);
        expect_events(out, {reply(), chr('k')}, what + " cut at " + std::to_string(cut));
        ASSERT_EQ(out.size(), 2u);
        EXPECT_EQ(out[0].reply, a) << what << ": the reply in its 7-bit form";
      }
      KeyDecoder d;
      d.expect_answers(DUE);  // begun in time, the answer goes on as long as its bytes do
      std::vector<KeyEvent> out;
      for (std::size_t i = 0; i < form.size(); ++i) {
        d.feed(form.substr(i, 1), 80 * i, out);
        d.idle(80 * i + 79, out);
      }
      d.feed("k", 80 * form.size(), out);
      expect_events(out, {reply(), chr('k')}, what + " byte by byte");
    }
  }
}

// Answers are due until a deadline: then what is unfinished ends as ever,
// and so does what cannot be the rest of an answer.
TEST(KeyDecoder, AnswersDueEndAtTheirDeadlineAndAtWhatNoAnswerHas) {
  {
    KeyDecoder d;
    d.expect_answers(1000);
    std::vector<KeyEvent> out;
    d.feed("\x1b]11;rgb:00", 0, out);
    d.feed("5\r", 500, out);  // inside the string: swallowed, and its wait goes on
    EXPECT_EQ(d.deadline_ms(), 500 + KeyDecoder::ANSWER_PAUSE_MS);
    d.idle(1499, out);
    EXPECT_TRUE(out.empty()) << describe(out);
    d.idle(1500, out);
    EXPECT_FALSE(d.pending());
    d.feed("6", 1600, out);
    expect_events(out, {chr('6')}, "after the deadline");
    // None due any more: a string ends at the Esc timeout.
    out.clear();
    d.feed("\x1b]11;rgb:00", 2000, out);
    d.idle(2000 + KeyDecoder::ESC_TIMEOUT_MS, out);
    d.feed("7", 2100, out);
    expect_events(out, {chr('7')}, "no answers due");
  }
  {
    // An Esc that waited: then a key that no answer goes on with.
    KeyDecoder d;
    d.expect_answers(1000);
    std::vector<KeyEvent> out;
    d.feed("\x1b", 0, out);
    d.idle(300, out);
    EXPECT_TRUE(out.empty());
    d.feed("5", 300, out);
    expect_events(out, {chr(27), chr('5')}, "Esc, pause, 5");
    out.clear();
    d.feed("\x1b", 400, out);
    d.idle(1000, out);
    expect_events(out, {chr(27)}, "a lone Esc at the deadline");
    out.clear();
    d.feed("\x1bx", 500, out);  // a quick key after Esc is Alt with it still
    expect_events(out, {ext(45)}, "Alt+X");
  }
  {
    // Once the answers have come (none due), the Esc timeout alone again.
    KeyDecoder d;
    d.expect_answers(1000);
    std::vector<KeyEvent> out;
    d.feed("\x1b]11;rgb:00", 0, out);
    d.expect_answers(0);
    EXPECT_EQ(d.deadline_ms(), KeyDecoder::ESC_TIMEOUT_MS);
    d.idle(KeyDecoder::ESC_TIMEOUT_MS, out);
    d.feed("5", 100, out);
    expect_events(out, {chr('5')}, "no answers due");
  }
  {
    // A string longer than any answer is no answer: it ends at the Esc timeout.
    KeyDecoder d;
    d.expect_answers(1000);
    std::vector<KeyEvent> out;
    d.feed("\x1b]" + std::string(KeyDecoder::MAX_ANSWER, 'x'), 0, out);
    d.idle(KeyDecoder::ESC_TIMEOUT_MS, out);
    d.feed("5", 100, out);
    expect_events(out, {chr('5')}, "a long string");
  }
}

// A drop of type-ahead while answers are due keeps the start of an answer
// (the rest is still an answer) and drops only keys.
TEST(KeyDecoder, ADropKeepsTheStartOfAnAnswer) {
  for (const std::string& a : answers()) {
    for (std::size_t cut = 1; cut < a.size(); ++cut) {
      KeyDecoder d;
      d.expect_answers(1000);
      std::vector<KeyEvent> out;
      d.feed("12" + a.substr(0, cut), 0, out);
      out.clear();  // the keys, which the drop takes
      d.clear();
      d.feed(a.substr(cut) + "k", 300, out);
      expect_events(out, {reply(), chr('k')}, printable(a) + " cut at " + std::to_string(cut));
    }
  }
  // A lone Esc kept at a drop that turns out to be the Esc key is dropped too.
  KeyDecoder d;
  d.expect_answers(1000);
  std::vector<KeyEvent> out;
  d.feed("\x1b", 0, out);
  d.clear();
  d.idle(1000, out);
  d.feed("k", 1100, out);
  expect_events(out, {chr('k')}, "Esc at a drop");
  // Without answers due a drop forgets everything.
  KeyDecoder plain;
  plain.feed("\x1b]11;rgb:00", 0, out);
  plain.clear();
  EXPECT_FALSE(plain.pending());
}

// 8-bit introducers and ST wherever they are no byte of a UTF-8 character.
TEST(KeyDecoder, EightBitIntroducersAreTheirSevenBitForms) {
  check_sequence("\x9b" "A", {ext(72)});              // CSI A: Up
  check_sequence("\x8fq", {chr('1')});                 // SS3 q: the keypad's 1
  check_sequence("\x9b?62;4ck", {reply(), chr('k')});
  check_sequence("\x9d" "11;rgb:0/0/0\x9c" "k", {reply(), chr('k')});
  check_sequence("\x90" "1$r0m\x9ck", {reply(), chr('k')});
  check_sequence("\x9ck", {chr('k')});                 // a stray ST
  check_sequence("\xc4\x9b" "A", {unmappable(), chr('A')});  // U+011B: a character, no CSI
  // U+011C inside a string's payload ends nothing; the ST behind it does.
  check_sequence("\x1b]2;\xc4\x9c\x9ck", {reply(), chr('k')});
  check_sequence("\xf4\x90\x80\x80" "a", {chr('a')});  // a broken character's bytes are no DCS
}

TEST(KeyDecoder, InvalidUtf8IsDropped) {
  const std::vector<Case> cases = {
      {"\xff" "a", {chr('a')}},
      {"\x80" "a", {chr('a')}},
      {"\xc3(", {chr('(')}},              // a lead byte without its continuation
      {"\xe2\x82" "a", {chr('a')}},
      {"\xc0\xaf" "a", {chr('a')}},       // overlong
      {"\xe0\x80\xaf" "a", {chr('a')}},   // overlong
      {"\xed\xa0\x80" "a", {chr('a')}},   // surrogate
      {"\xf4\x90\x80\x80" "a", {chr('a')}},  // above U+10FFFF
      {"\xc3\x1b[A", {ext(72)}},          // a sequence right behind a broken character
  };
  for (const Case& c : cases) check_sequence(c.bytes, c.events);

  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\xe2\x82", 0, out);  // unfinished when the input ends
  d.flush(out);
  EXPECT_TRUE(out.empty()) << describe(out);
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, LoneEscOnlyAfterTheTimeout) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b", 1000, out);
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(d.pending());
  EXPECT_EQ(d.deadline_ms(), 1000 + KeyDecoder::ESC_TIMEOUT_MS);
  d.idle(1000 + KeyDecoder::ESC_TIMEOUT_MS - 1, out);
  EXPECT_TRUE(out.empty());
  d.idle(1000 + KeyDecoder::ESC_TIMEOUT_MS, out);
  expect_events(out, {chr(27)}, "lone Esc");
  EXPECT_FALSE(d.pending());

  // Two Esc presses far apart are two Esc keys; a quick letter after Esc is Alt.
  out.clear();
  d.feed("\x1b", 2000, out);
  d.idle(2100, out);
  d.feed("\x1b", 2200, out);
  d.idle(2260, out);
  d.feed("\x1bx", 2300, out);
  expect_events(out, {chr(27), chr(27), ext(45)}, "Esc, Esc, Alt+X");

  // Esc O with nothing behind it is Alt+O; Esc [ alone is dropped.
  out.clear();
  d.feed("\x1bO", 3000, out);
  d.idle(3100, out);
  d.feed("\x1b[", 3200, out);
  d.idle(3300, out);
  expect_events(out, {ext(24)}, "Esc O, Esc [");
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, OverlongSequencesAreSkippedWithBoundedMemory) {
  struct Long {
    std::string start, filler, end;
  };
  for (const Long& l : {Long{"\x1b[", "1", "~"}, Long{"\x1b]", "a", "\x07"}, Long{"\x1b_G", "A", "\x1b\\"},
                        Long{"\x1bP", "q", "\x1b\\"}}) {
    KeyDecoder d;
    std::vector<KeyEvent> out;
    d.feed(l.start, 0, out);
    for (int i = 0; i < 3000; ++i) {
      d.feed(std::string(7, l.filler[0]), 1, out);
      ASSERT_LT(d.pending_size(), KeyDecoder::MAX_STRING) << printable(l.start);
    }
    d.feed(l.end + "k", 2, out);
    expect_events(out, {chr('k')}, printable(l.start) + " long");
    EXPECT_FALSE(d.pending());
  }
  // A control sequence never needs more than MAX_SEQUENCE bytes of memory.
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b[" + std::string(KeyDecoder::MAX_SEQUENCE * 2, ';'), 0, out);
  EXPECT_LT(d.pending_size(), KeyDecoder::MAX_SEQUENCE);
  d.feed("Cz", 1, out);
  expect_events(out, {chr('z')}, "long CSI");
}

// A string that never ends (a garbled reply, a paste of binary) ends when no
// byte has come for the Esc timeout, at CAN or SUB as in a terminal, and at
// Ctrl+C, which is still the break it is; the keys after it are decoded.
// Long strings are fed cut at sampled places: the decoder treats every byte
// inside a string alike, so the places where it could differ are the bytes
// around the introducer, around the length at which a string is no longer
// kept, and around the end; between them a cut every 997 bytes (a prime, so
// the cuts meet every phase of the filler's pattern). Strings of up to 5,000
// bytes are cut at every byte.
TEST(KeyDecoder, StringsWithoutAnEndEndAtTheTimeoutCtrlCCanAndSub) {
  // Bytes a garbled reply or a paste may hold, Enter and other controls
  // included, but none that ends a string.
  const std::string pattern = "ab;12\r\n\x01\x7f \xc3\xa4\x08q[O~\x1f";
  const auto filler = [&](std::size_t n) {
    std::string f;
    f.reserve(n);
    while (f.size() < n) f += pattern[f.size() % pattern.size()];
    return f;
  };
  const auto cuts_of = [](std::size_t size) {
    std::vector<std::size_t> cuts;
    constexpr std::size_t NEAR = 40, STRIDE = 997;
    for (std::size_t c = 1; c < size; ++c) {
      const bool near = c <= NEAR || size - c <= NEAR ||
                        (c + NEAR >= KeyDecoder::MAX_STRING && c <= KeyDecoder::MAX_STRING + NEAR);
      if (size <= 5000 || near || c % STRIDE == 0) cuts.push_back(c);
    }
    return cuts;
  };
  struct Ending {
    const char* name;
    std::string bytes;  // after the string; empty: the timeout ends it
    std::vector<Expected> events;
  };
  const std::vector<Ending> endings = {
      {"the timeout", "", {chr('k'), chr('\r')}},
      {"Ctrl+C", "\x03k\r", {chr(3), chr('k'), chr('\r')}},
      {"CAN", "\x18k\r", {chr('k'), chr('\r')}},
      {"SUB", "\x1ak\r", {chr('k'), chr('\r')}},
  };
  constexpr std::uint64_t T = KeyDecoder::ESC_TIMEOUT_MS;
  for (const char* introducer : {"\x1b]", "\x1bP", "\x1b_", "\x1b^", "\x1bX"}) {
    for (const std::size_t length : {std::size_t{5000}, std::size_t{100000}}) {
      const std::string string = introducer + filler(length);
      for (const Ending& e : endings) {
        const std::string bytes = string + e.bytes;
        const std::string what = printable(introducer) + " of " + std::to_string(length) + " bytes, then " + e.name;
        std::vector<std::size_t> cuts = cuts_of(bytes.size());
        cuts.push_back(0);  // whole
        for (const std::size_t cut : cuts) {
          KeyDecoder d;
          std::vector<KeyEvent> out;
          std::uint64_t now = 0;
          if (cut > 0) {
            d.feed(std::string_view(bytes).substr(0, cut), now, out);
            ASSERT_LT(d.pending_size(), KeyDecoder::MAX_STRING) << what;
            now += T - 1;  // within the timeout: still the same string
            d.idle(now, out);
          }
          d.feed(std::string_view(bytes).substr(cut), now, out);
          ASSERT_LT(d.pending_size(), KeyDecoder::MAX_STRING) << what;
          if (e.bytes.empty()) {
            ASSERT_TRUE(out.empty()) << what << " cut at " << cut << ": " << describe(out);
            ASSERT_TRUE(d.pending()) << what << ": a string waits for its end";
            ASSERT_EQ(d.deadline_ms(), now + T) << what;
            d.idle(now + T - 1, out);
            ASSERT_TRUE(out.empty() && d.pending()) << what;
            d.idle(now + T, out);
            ASSERT_FALSE(d.pending()) << what << " cut at " << cut;
            d.feed("k\r", now + T, out);
          }
          expect_events(out, e.events, what + " cut at " + std::to_string(cut));
          ASSERT_FALSE(d.pending()) << what << " cut at " << cut;
          if (HasFailure()) return;
        }
      }
    }
  }
}

// A short string is cancelled by CAN and ended by Ctrl+C in the same way,
// and what follows it is decoded afresh.
TEST(KeyDecoder, ShortStringsEndAtCanAndCtrlC) {
  // A short string cancelled, with a reply behind it kept as a reply.
  check_sequence("\x1b]11;rgb:00\x18\x1b]11;rgb:0000/0000/0000\x07k", {reply(), chr('k')});
  check_sequence("\x1bP1$r0\x03\x1b[A", {chr(3), ext(72)});
}

// Bytes read late may have arrived in time (a busy reader, keys from a pipe):
// without idle() between them the pieces of a sequence are one sequence.
TEST(KeyDecoder, OnlyIdleEndsWhatIsUnfinished) {
  KeyDecoder d;
  std::vector<KeyEvent> out;
  d.feed("\x1b[", 0, out);
  d.feed("A", 10 * KeyDecoder::ESC_TIMEOUT_MS, out);
  expect_events(out, {ext(72)}, "Esc [ A read late");
  EXPECT_FALSE(d.pending());
}

TEST(KeyDecoder, RandomBytesNeverGiveMoreEventsThanBytes) {
  std::mt19937 rng(20261223);
  const std::string alphabet = "\x1b\x1b\x1b[[O;;0123456789~ABCDPR?_]\\\x07\xc3\xa4\xe2\x82\xf0\x9f\x80\xff\r\x7f" "aq";
  for (int run = 0; run < 3000; ++run) {
    const std::size_t n = rng() % 48 + 1;
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i)
      bytes += (rng() % 4 == 0) ? static_cast<char>(rng() % 256) : alphabet[rng() % alphabet.size()];
    KeyDecoder d;
    std::vector<KeyEvent> out;
    std::uint64_t now = 0;
    for (std::size_t pos = 0; pos < bytes.size();) {
      const std::size_t len = std::min<std::size_t>(rng() % 5 + 1, bytes.size() - pos);
      d.feed(std::string_view(bytes).substr(pos, len), now, out);
      pos += len;
      now += rng() % 80;
      d.idle(now, out);
    }
    d.flush(out);
    EXPECT_LE(out.size(), bytes.size() + 1) << printable(bytes);
    EXPECT_FALSE(d.pending()) << printable(bytes);
  }
}

// What each capability's key is on the PC: the key and which of its codes
// (terminfo's suffixes 3 and 4 hold Alt, 5 to 7 Ctrl, which the PC reports
// over Alt; the unsuffixed capital forms and kri/kind are Shift).
struct CapabilityKey {
  std::string name;
  PcKey key;
  char form;  // 'p'lain, 's'hift, 'c'trl, 'a'lt
};

std::vector<CapabilityKey> capability_keys() {
  std::vector<CapabilityKey> c = {
      {"kcuu1", PcKey::up, 'p'},    {"kcud1", PcKey::down, 'p'},     {"kcub1", PcKey::left, 'p'},
      {"kcuf1", PcKey::right, 'p'}, {"khome", PcKey::home, 'p'},     {"kend", PcKey::end, 'p'},
      {"kpp", PcKey::page_up, 'p'}, {"knp", PcKey::page_down, 'p'},  {"kich1", PcKey::insert, 'p'},
      {"kdch1", PcKey::del, 'p'},   {"kcbt", PcKey::back_tab, 'p'},
      {"kent", PcKey::keypad_enter, 'p'}, {"kri", PcKey::up, 's'}, {"kind", PcKey::down, 's'},
      {"ka1", PcKey::keypad_7, 'p'},    {"ka3", PcKey::keypad_9, 'p'},    {"kb2", PcKey::keypad_5, 'p'},
      {"kc1", PcKey::keypad_1, 'p'},    {"kc3", PcKey::keypad_3, 'p'},    {"kpZRO", PcKey::keypad_0, 'p'},
      {"kpADD", PcKey::keypad_plus, 'p'}, {"kpSUB", PcKey::keypad_minus, 'p'}, {"kpMUL", PcKey::keypad_star, 'p'},
      {"kpDIV", PcKey::keypad_slash, 'p'}, {"kpDOT", PcKey::keypad_point, 'p'}, {"kpCMA", PcKey::keypad_comma, 'p'},
  };
  const PcKey f[] = {PcKey::f1, PcKey::f2, PcKey::f3, PcKey::f4, PcKey::f5,  PcKey::f6,
                     PcKey::f7, PcKey::f8, PcKey::f9, PcKey::f10, PcKey::f11, PcKey::f12};
  for (int i = 0; i < 12; ++i) c.push_back({"kf" + std::to_string(i + 1), f[i], 'p'});
  const std::pair<const char*, PcKey> modified[] = {
      {"kUP", PcKey::up},       {"kDN", PcKey::down},       {"kLFT", PcKey::left}, {"kRIT", PcKey::right},
      {"kHOM", PcKey::home},    {"kEND", PcKey::end},       {"kPRV", PcKey::page_up},
      {"kNXT", PcKey::page_down}, {"kIC", PcKey::insert},   {"kDC", PcKey::del}};
  for (const auto& [name, key] : modified) {
    c.push_back({name, key, 's'});
    for (int suffix = 3; suffix <= 7; ++suffix) c.push_back({name + std::to_string(suffix), key, suffix <= 4 ? 'a' : 'c'});
  }
  return c;
}

// A keypad key's string that is no SS3 form is sent with Num Lock off: the
// key's cursor form, which Shift gives on the PC.
std::vector<Expected> expected_key(CapabilityKey c, std::string_view bytes) {
  const PcKeyCodes& k = codes_of(c.key);
  if (k.ch != 0 && c.form == 'p' && !bytes.starts_with("\x1bO")) c.form = 's';
  if (k.ch != 0 && (c.form == 'p' || (c.form == 's' && k.shift == 0))) return {chr(k.ch)};
  const std::uint8_t s = c.form == 'p' ? k.plain : c.form == 's' ? k.shift : c.form == 'c' ? k.ctrl : k.alt;
  if (s == 0) return {};
  return {ext(s)};
}

// The real entries of the terminals people use, as Debian ships them
// (ncurses-base, ncurses-term): every key string they name decodes to its
// key, also split at every byte and with Esc before it for Alt, and every
// one of them is taken. The keypad mode strings are the ones these
// terminals' keys are sent in.
TEST(KeyDecoder, KeyStringsOfRealTerminfoEntries) {
  struct Entry {
    const char* term;
    std::string keypad_on, keypad_off;
    std::vector<std::pair<std::string, std::string>> some;  // capabilities and their strings, as a check of the reading
  };
  const std::vector<Entry> entries = {
      {"st-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"kdch1", "\x1b[3~"}, {"kich1", "\x1b[2~"}, {"khome", "\x1b[1~"}}},
      {"rxvt-unicode-256color", "\x1b=", "\x1b>", {{"kDC", "\x1b[3$"}, {"kLFT5", "\x1bOd"}, {"khome", "\x1b[7~"}}},
      {"linux", "", "", {{"kf1", "\x1b[[A"}, {"kf5", "\x1b[[E"}, {"kend", "\x1b[4~"}}},
      {"screen", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"kf1", "\x1bOP"}, {"kcuu1", "\x1bOA"}}},
      {"tmux-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"kDC5", "\x1b[3;5~"}, {"kend", "\x1b[4~"}}},
      {"xterm-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"khome", "\x1bOH"}, {"kLFT5", "\x1b[1;5D"}}},
      {"vte-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"kend", "\x1bOF"}, {"kRIT5", "\x1b[1;5C"}}},
      {"konsole-256color", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"khome", "\x1bOH"}, {"kIC", "\x1b[2;2~"}}},
      {"alacritty", "\x1b[?1h\x1b=", "\x1b[?1l\x1b>", {{"kf12", "\x1b[24~"}, {"kHOM", "\x1b[1;2H"}}},
  };
  const std::vector<std::string> every_entry_has = {"kcuu1", "kcud1", "kcub1", "kcuf1", "khome", "kend", "kpp",
                                                    "knp",   "kich1", "kdch1", "kf1",   "kf12"};
  const std::vector<CapabilityKey> keys = capability_keys();
  for (const Entry& e : entries) {
    const TerminfoFacts facts = read_terminfo(e.term);
    ASSERT_FALSE(facts.key_strings.empty()) << e.term << ": no entry (ncurses-term installed?)";
    EXPECT_EQ(facts.keypad_on, e.keypad_on) << e.term;
    EXPECT_EQ(facts.keypad_off, e.keypad_off) << e.term;
    auto bytes_of = [&](const std::string& cap) {
      for (const KeyString& k : facts.key_strings)
        if (k.capability == cap) return k.bytes;
      return std::string();
    };
    for (const auto& [cap, bytes] : e.some) EXPECT_EQ(printable(bytes_of(cap)), printable(bytes)) << e.term << " " << cap;
    for (const std::string& cap : every_entry_has) EXPECT_FALSE(bytes_of(cap).empty()) << e.term << " " << cap;

    std::set<std::string> distinct;
    for (const KeyString& k : facts.key_strings) {
      const std::string what = std::string(e.term) + " " + k.capability;
      auto c = std::find_if(keys.begin(), keys.end(), [&](const CapabilityKey& x) { return x.name == k.capability; });
      ASSERT_NE(c, keys.end()) << what << " is read but has no key here";
      // A string two capabilities share is the first one's (the plainer).
      if (!distinct.insert(k.bytes).second) continue;
      SCOPED_TRACE(what);
      check_sequence(k.bytes, expected_key(*c, k.bytes), facts.key_strings);
      check_sequence(k.bytes + "k", [&] {
        auto v = expected_key(*c, k.bytes);
        v.push_back(chr('k'));
        return v;
      }(), facts.key_strings);
      CapabilityKey alt = *c;
      if (alt.form != 'c') alt.form = 'a';  // with Ctrl, the PC reports Ctrl's code
      check_sequence("\x1b" + k.bytes, expected_key(alt, k.bytes), facts.key_strings);
    }
    EXPECT_EQ(KeyDecoder(facts.key_strings).entry_size(), distinct.size()) << e.term << ": a real string left out";
  }
  // A terminal type without an entry: nothing, and the built-in table alone.
  const TerminfoFacts none = read_terminfo("no-such-terminal-type");
  EXPECT_TRUE(none.key_strings.empty());
  EXPECT_TRUE(none.keypad_on.empty());
}

// Where the entry and the built-in table disagree, the entry is right for
// its terminal; the rest of the built-in table still holds.
TEST(KeyDecoder, TheEntryWinsOverTheBuiltInTable) {
  const std::vector<KeyString> entry = {
      {"kdch1", "\x1b[P"},  // the built-in F1
      {"kich1", "\x1b[4h"}, // no key at all in the built-in table
      {"kDC", "\x1b[3$"},   // ends in an intermediate byte: a reply to the built-in table
      {"kf1", "\x1b[11~"},
  };
  EXPECT_EQ(KeyDecoder(entry).entry_size(), 4u);
  check_sequence("\x1b[P", {ext(83)}, entry);
  check_sequence("\x1b[4h", {ext(82)}, entry);
  check_sequence("\x1b[3$k", {ext(83), chr('k')}, entry);
  check_sequence("\x1b\x1b[P", {ext(163)}, entry);  // Alt+Delete
  check_sequence("\x1b[1;2P", {ext(84)}, entry);     // the built-in Shift+F1 is no string of the entry
  for (const Case& c : built_in_cases())
    if (c.bytes != "\x1b[P") check_sequence(c.bytes, c.events, entry);
  // A lone Esc still waits for the timeout, also before the entry's strings.
  KeyDecoder d(entry);
  std::vector<KeyEvent> out;
  d.feed("\x1b", 0, out);
  d.idle(KeyDecoder::ESC_TIMEOUT_MS, out);
  d.feed("\x1b[4", 100, out);
  d.idle(100 + KeyDecoder::ESC_TIMEOUT_MS, out);  // cut off: dropped, as the built-in table does
  d.feed("\x1b[4h", 200, out);
  expect_events(out, {chr(27), ext(82)}, "Esc, a broken string, Insert");
}

// Strings that cannot be told from other input are left to the built-in
// table: nothing of the entry is decoded, and every key, reply and lone Esc
// comes out as without the entry.
TEST(KeyDecoder, OddKeyStringsLeaveTheBuiltInTable) {
  const std::vector<KeyString> odd = {
      {"kf1", ""},                // empty
      {"kf2", "\x1b"},            // a lone Esc
      {"kf3", "\x1b["},           // the start of every CSI
      {"kf4", "\x1bO"},           // the start of every SS3
      {"kf5", "\x1b[1"},          // ends in a parameter: the start of longer ones
      {"kf6", "\x1b[[" },         // the start of the Linux console's function keys
      {"kf7", "\x1bP"},           // a DCS reply starts so
      {"kf8", "\x1b]11"},         // an OSC reply starts so
      {"kf9", "\x1b[?1;2c"},      // a reply itself
      {"kf10", "\x1b[A\x1b[B"},   // two sequences
      {"kf11", "\x1b[Ax"},        // a whole sequence before its end
      {"kf12", "q"},              // a typed letter
      {"kich1", "\x1b[9$"},       // these two start one another
      {"kdch1", "\x1b[9$$"},
      {"khome", "\x1b[1\x07~"},   // a control character
      {"kend", "\x1bO5"},         // an SS3 modifier digit
      {"kpp", std::string(40, 'x')},
  };
  EXPECT_EQ(KeyDecoder(odd).entry_size(), 0u);
  for (const Case& c : built_in_cases()) check_sequence(c.bytes, c.events, odd);
  check_sequence("\x1b[?1;2ck", {reply(), chr('k')}, odd);
  check_sequence("\x1bP1$r2 q\x1b\\k", {reply(), chr('k')}, odd);
  KeyDecoder d(odd);
  std::vector<KeyEvent> out;
  d.feed("\x1b", 0, out);
  EXPECT_TRUE(out.empty());
  d.idle(KeyDecoder::ESC_TIMEOUT_MS, out);
  expect_events(out, {chr(27)}, "lone Esc");
}

// Without pauses between them, the reads a terminal's bytes come in must not
// change the keys: whole, byte by byte and in random pieces give the same.
TEST(KeyDecoder, KeysDoNotDependOnWhereReadsEnd) {
  std::mt19937 rng(1223);
  const std::string alphabet = "\x1b\x1b[[O;;:0123456789~ABCDPR?_]\\ \x07\xc3\xa4\xe2\xff\r" "aqh$";
  // The built-in table alone, and with an entry of strings that differ from it.
  const std::vector<KeyString> entry = {{"kdch1", "\x1b[P"}, {"kDC", "\x1b[3$"}, {"kich1", "\x1b[4h"}, {"kf1", "\x1bOP"}};
  bool with_entry = false;
  auto decode = [&](const std::string& bytes, const std::vector<std::size_t>& cuts) {
    KeyDecoder d = with_entry ? KeyDecoder(entry) : KeyDecoder();
    std::vector<KeyEvent> out;
    std::size_t pos = 0;
    for (std::size_t cut : cuts) {
      d.feed(std::string_view(bytes).substr(pos, cut - pos), 0, out);
      pos = cut;
    }
    d.feed(std::string_view(bytes).substr(pos), 0, out);
    d.flush(out);
    return describe(out);
  };
  const std::string sequence_bytes = "0123456789;: !$";
  for (int run = 0; run < 2000; ++run) {
    with_entry = run % 2 == 1;
    std::string bytes;
    const std::size_t n = rng() % 40 + 1;
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned pick = rng() % 16;
      if (pick == 0) {
        // a run around the length limit of a kept sequence
        bytes += "\x1b[";
        const std::size_t len = KeyDecoder::MAX_SEQUENCE - 8 + rng() % 16;
        for (std::size_t k = 0; k < len; ++k) bytes += sequence_bytes[rng() % sequence_bytes.size()];
      } else if (pick == 1 && run % 50 == 0) {
        // a string reply around its length limit
        bytes += "\x1b]";
        bytes += std::string(KeyDecoder::MAX_STRING - 8 + rng() % 16, 'x');
      } else {
        bytes += alphabet[rng() % alphabet.size()];
      }
    }
    const std::string whole = decode(bytes, {});
    std::vector<std::size_t> every, some;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
      every.push_back(i);
      if (rng() % 7 == 0) some.push_back(i);
    }
    EXPECT_EQ(decode(bytes, every), whole) << printable(bytes);
    EXPECT_EQ(decode(bytes, some), whole) << printable(bytes);
  }
}

}  // namespace
}  // namespace guess
