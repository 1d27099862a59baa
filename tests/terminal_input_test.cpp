// The terminal's input on pipes in place of the terminal, the self-pipe and
// the display: what a wait reports, the pipe's line-feed rule, the Esc
// timeout, the end of the input, the drop and the replies' round trip.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/terminal_input.h"

namespace guess {
namespace {

using namespace std::chrono_literals;

struct Pipe {
  std::array<int, 2> fd{-1, -1};
  Pipe() {
    if (pipe(fd.data()) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() { close_read(), close_write(); }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void write(std::string_view s) const { ASSERT_EQ(::write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  void close_read() { close_fd(fd[0]); }
  void close_write() { close_fd(fd[1]); }
  static void close_fd(int& f) {
    if (f >= 0) close(f);
    f = -1;
  }
};

// Keys, signals and display on three pipes; the input reads the first's read end.
struct Rig : InputListener {
  Pipe keys, signals, display;
  int beeps = 0;
  TerminalInput input;
  explicit Rig(bool from_terminal) : input({keys.fd[0], signals.fd[0], display.fd[1]}, from_terminal) {
    input.listen(this);
  }
  void unmappable() override { ++beeps; }
  void reply(std::string_view r) override { replies.emplace_back(r); }
  std::vector<std::string> replies;

  std::vector<Key> read_all() {
    input.read();
    std::vector<Key> out;
    while (const std::optional<Key> k = input.take_key()) out.push_back(*k);
    return out;
  }
};

constexpr Key ENTER = Key::character('\r');

TEST(TerminalInput, WaitReportsWhatItWatches) {
  struct Case {
    const char* name;
    bool key, signal, hang_up;  // what happens before the wait
    TerminalInput::Watch watch;
    bool input, woke_signal, woke_hang_up;  // what the wait reports
  };
  const std::vector<Case> cases = {
      {"nothing", false, false, false, {.signals = true, .input = true, .hang_up = true}, false, false, false},
      {"a key", true, false, false, {.signals = true, .input = true}, true, false, false},
      {"a key not watched", true, false, false, {.signals = true}, false, false, false},
      {"a signal", false, true, false, {.signals = true, .input = true}, false, true, false},
      {"a signal not watched", false, true, false, {.input = true}, false, false, false},
      {"both", true, true, false, {.signals = true, .input = true}, true, true, false},
      {"a hang-up", false, false, true, {.hang_up = true}, false, false, true},
      {"a hang-up not watched", false, false, true, {.input = true}, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(true);
    if (c.key) rig.keys.write("k");
    if (c.signal) rig.signals.write("s");
    if (c.hang_up) rig.display.close_read();
    const auto before = TerminalClock::now();
    const TerminalInput::Woken w = rig.input.wait(before + 30ms, c.watch);
    const bool woke = c.input || c.woke_signal || c.woke_hang_up;
    EXPECT_EQ(w.input, c.input);
    EXPECT_EQ(w.signal, c.woke_signal);
    EXPECT_EQ(w.hang_up, c.woke_hang_up);
    EXPECT_EQ(w.timed_out, !woke);
    EXPECT_FALSE(w.failed);
    // A wait that times out never ends before its deadline.
    if (!woke) {
      EXPECT_GE(TerminalClock::now() - before, 30ms);
    }
  }
}

TEST(TerminalInput, HangUpWaitsAMomentForItsSignal) {
  Rig rig(true);
  rig.display.close_read();
  // The signal comes after the hang-up: the wait gives it its moment.
  const auto before = TerminalClock::now();
  TerminalInput::Woken w = rig.input.wait(TerminalTime::max(), {.signals = true, .hang_up = true});
  EXPECT_TRUE(w.hang_up);
  EXPECT_FALSE(w.signal);
  EXPECT_GE(TerminalClock::now() - before, TerminalInput::HANG_UP_SIGNAL_WAIT);
  rig.signals.write("s");
  w = rig.input.wait(TerminalTime::max(), {.signals = true, .hang_up = true});
  EXPECT_TRUE(w.hang_up);
  EXPECT_TRUE(w.signal);
}

TEST(TerminalInput, LineFeedIsEnterFromAPipeOnly) {
  struct Case {
    const char* bytes;
    bool from_terminal;
    std::vector<Key> keys;
  };
  const Key lf = Key::character('\n');
  const std::vector<Case> cases = {
      {"5\n", false, {Key::character('5'), ENTER}},
      {"5\r\n", false, {Key::character('5'), ENTER}},
      {"\r\r\n\n", false, {ENTER, ENTER, ENTER}},
      {"5\n", true, {Key::character('5'), lf}},
      {"\r\n", true, {ENTER, lf}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    Rig rig(c.from_terminal);
    rig.keys.write(c.bytes);
    EXPECT_EQ(rig.read_all(), c.keys);
  }
  // A CR LF pair split between two reads is still one Enter.
  Rig rig(false);
  rig.keys.write("\r");
  EXPECT_EQ(rig.read_all(), std::vector<Key>{ENTER});
  rig.keys.write("\n");
  EXPECT_EQ(rig.read_all(), std::vector<Key>{});
}

TEST(TerminalInput, LoneEscWaitsForItsTimeout) {
  Rig rig(true);
  rig.keys.write("\x1b");
  EXPECT_EQ(rig.read_all(), std::vector<Key>{});
  const std::optional<TerminalTime> due = rig.input.timeout();
  ASSERT_TRUE(due.has_value());
  rig.input.resolve_timeout();  // too early: still waiting
  EXPECT_FALSE(rig.input.has_keys());
  EXPECT_TRUE(rig.input.wait(*due, {.signals = true, .input = true}).timed_out);
  rig.input.resolve_timeout();
  EXPECT_EQ(rig.input.take_key(), Key::character(27));
  EXPECT_FALSE(rig.input.timeout().has_value());
}

TEST(TerminalInput, EndOfInputResolvesWhatWaits) {
  Rig rig(true);
  rig.keys.write("a\x1b");
  rig.keys.close_write();
  EXPECT_EQ(rig.read_all(), std::vector<Key>{Key::character('a')});
  EXPECT_FALSE(rig.input.ended());
  // The end is readable too; reading it gives the lone Esc at once.
  EXPECT_TRUE(rig.input.wait(TerminalTime::max(), {.input = true}).input);
  EXPECT_EQ(rig.read_all(), std::vector<Key>{Key::character(27)});
  EXPECT_TRUE(rig.input.ended());
}

TEST(TerminalInput, UnmappableCharacterBeeps) {
  Rig rig(true);
  rig.keys.write("a\xe2\x82\xac" "b");
  EXPECT_EQ(rig.read_all(), (std::vector<Key>{Key::character('a'), Key::character('b')}));
  EXPECT_EQ(rig.beeps, 1);
}

TEST(TerminalInput, DropTypeAheadOnTheTerminalOnly) {
  {
    Rig rig(true);
    rig.keys.write("ab");
    rig.input.read();
    rig.keys.write("cd\x1b");
    rig.input.drop_type_ahead([] { return false; });
    EXPECT_FALSE(rig.input.has_keys());
    // What was waiting unread has gone too.
    EXPECT_FALSE(rig.input.wait(TerminalTime::min(), {.input = true}).input);
  }
  {
    // A signal stops the reads; the keys decoded so far go all the same.
    Rig rig(true);
    rig.keys.write("ab");
    rig.input.read();
    rig.keys.write("cd");
    rig.input.drop_type_ahead([] { return true; });
    EXPECT_FALSE(rig.input.has_keys());
    EXPECT_EQ(rig.read_all(), (std::vector<Key>{Key::character('c'), Key::character('d')}));
  }
  {
    // From a pipe the keys are a script: nothing is dropped.
    Rig rig(false);
    rig.keys.write("ab");
    rig.input.read();
    rig.input.drop_type_ahead([] { return false; });
    EXPECT_EQ(rig.read_all(), (std::vector<Key>{Key::character('a'), Key::character('b')}));
  }
}

// The bytes waiting when raw mode is taken went through cooked input: a
// line feed there was a carriage return under ICRNL, Enter. Bytes that come
// after them are raw: a line feed is Ctrl+J.
TEST(TerminalInput, TypedAheadIsReadAsCookedInputHadIt) {
  struct Case {
    const char* name;
    unsigned long flags;
    Key typed_ahead_line_end;
  };
  const Case cases[] = {
      {"ICRNL", ICRNL | IXON, ENTER},
      {"no ICRNL", IXON, Key::character(10)},
      {"IGNCR drops carriage returns: a line feed was one", ICRNL | IGNCR, Key::character(10)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig(true);
    rig.keys.write("1\n");
    rig.input.read_waiting_as_cooked(c.flags);
    rig.keys.write("\n2\r");
    std::vector<Key> keys = rig.read_all();
    for (std::vector<Key> more = rig.read_all(); !more.empty(); more = rig.read_all())
      keys.insert(keys.end(), more.begin(), more.end());
    EXPECT_EQ(keys, (std::vector<Key>{Key::character('1'), c.typed_ahead_line_end, Key::character(10),
                                      Key::character('2'), ENTER}));
  }
}

// While answers are due, a drop of type-ahead drops the keys and keeps the
// start of an answer, whose rest is no key; the reply is taken.
TEST(TerminalInput, ADropWhileAnswersAreDueKeepsTheAnswer) {
  const std::string answer = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  for (std::size_t cut = 1; cut < answer.size(); ++cut) {
    Rig rig(true);
    rig.input.expect_answers(TerminalClock::now() + 10s);
    rig.keys.write("12");
    rig.input.read();
    rig.keys.write("34" + answer.substr(0, cut));
    rig.input.drop_type_ahead([] { return false; });
    EXPECT_FALSE(rig.input.has_keys());
    rig.keys.write(answer.substr(cut) + "k");
    EXPECT_EQ(rig.read_all(), std::vector<Key>{Key::character('k')}) << "cut at " << cut;
    EXPECT_EQ(rig.replies, std::vector<std::string>{answer}) << "cut at " << cut;
  }
}

// Answers are due until all have come: then a cut string ends at the Esc
// timeout again.
TEST(TerminalInput, AnswersAreDueUntilAllHaveCome) {
  Rig rig(true);
  const auto all = [&] { return !rig.replies.empty() && rig.replies.back().ends_with("c"); };
  rig.input.expect_answers(TerminalClock::now() + 10s, all);
  rig.keys.write("\x1b]11;rgb:00");
  rig.input.read();
  ASSERT_TRUE(rig.input.timeout());
  EXPECT_GT(*rig.input.timeout(), TerminalClock::now() + 5s) << "a cut answer waits while due";
  rig.keys.write("00/0000/0000\x1b\\\x1b[?62;4c");
  rig.input.read();
  EXPECT_TRUE(all());
  rig.keys.write("\x1b]11;rgb:00");
  rig.input.read();
  ASSERT_TRUE(rig.input.timeout());
  EXPECT_LT(*rig.input.timeout(), TerminalClock::now() + 1s) << "none due once all have come";
  // Already all come: none due from the start.
  Rig done(true);
  done.input.expect_answers(TerminalClock::now() + 10s, [] { return true; });
  done.keys.write("\x1b");
  done.input.read();
  ASSERT_TRUE(done.input.timeout());
  EXPECT_LT(*done.input.timeout(), TerminalClock::now() + 1s);
}

TEST(TerminalInput, RepliesRoundTrip) {
  const std::string reply = "\x1b[?62;4c";
  auto complete = [](std::string_view r) { return r.find('c') != std::string_view::npos; };
  {
    // Complete: returns at once with the replies; the key between them is no key.
    Rig rig(true);
    rig.keys.write("x" + reply + "y");
    const auto before = TerminalClock::now();
    EXPECT_EQ(rig.input.read_replies(complete, [] { return false; }), reply);
    EXPECT_LT(TerminalClock::now() - before, TerminalInput::REPLY_DEADLINE);
    EXPECT_FALSE(rig.input.has_keys());
    // Replies that come later are no keys either, and not kept.
    rig.keys.write(reply + "z");
    EXPECT_EQ(rig.read_all(), std::vector<Key>{Key::character('z')});
  }
  {
    // No answer: the deadline ends the round.
    Rig rig(true);
    const auto before = TerminalClock::now();
    EXPECT_EQ(rig.input.read_replies(complete, [] { return false; }), "");
    EXPECT_GE(TerminalClock::now() - before, TerminalInput::REPLY_DEADLINE);
  }
  {
    // An end signal cuts it short.
    Rig rig(true);
    const auto before = TerminalClock::now();
    int looks = 0;
    EXPECT_EQ(rig.input.read_replies(complete, [&] { return ++looks > 2; }), "");
    EXPECT_LT(TerminalClock::now() - before, TerminalInput::REPLY_DEADLINE);
  }
}

}  // namespace
}  // namespace guess
