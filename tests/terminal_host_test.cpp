// The terminal host on a recording port, its keys on pipes: a stop while the
// display stalls, signals before keys, replies and beeps among the keys, a
// screen drawn over after the shell had the terminal, and the answers still
// due at an end.
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/recording_port.h"
#include "support/terminal_model.h"
#include "terminal/terminal_host.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {
namespace {

using test::RecordingGraphics;
using test::RecordingPort;
using test::TerminalModel;

struct Pipe {
  std::array<int, 2> fd{-1, -1};
  Pipe() {
    if (pipe(fd.data()) != 0) ADD_FAILURE() << "pipe";
  }
  ~Pipe() {
    for (int f : fd)
      if (f >= 0) close(f);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void write(std::string_view s) const { ASSERT_EQ(::write(fd[1], s.data(), s.size()), static_cast<ssize_t>(s.size())); }
  bool readable() const {
    pollfd p{fd[0], POLLIN, 0};
    return poll(&p, 1, 0) == 1;
  }
};

const std::string ANSWERS = "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?62;4c";

struct Rig {
  test::XtermEnvironment environment;
  RecordingPort port;
  Pipe keys, signals, display;
  std::vector<std::string> calls;  // of the graphics display
  RecordingGraphics* graphics = nullptr;
  TerminalInput input{{keys.fd[0], signals.fd[0], display.fd[1]}, true};
  std::optional<TerminalHost> host;
  std::size_t started = 0;  // the log's entries of the start
  TextScreen text;
  GraphicsScreen picture;

  explicit Rig(bool one_terminal = true) {
    port.one_terminal = one_terminal;
    auto g = std::make_unique<RecordingGraphics>(&calls);
    graphics = g.get();
    host.emplace(port, input, test::xterm_entry(), std::move(g));
    started = port.log.size();
  }
  // The terminal answers the start's questions at last: the end need not wait for them.
  ~Rig() {
    if (host && port.one_terminal) keys.write(ANSWERS);
  }
  Frame text_frame() const { return {VideoMode::text, &text, nullptr, CursorShape::hidden}; }
  Frame picture_frame() const { return {VideoMode::graphics, &text, &picture, CursorShape::hidden}; }
  std::size_t find(std::string_view entry) const {
    for (std::size_t i = 0; i < port.log.size(); ++i)
      if (port.log[i].starts_with(entry)) return i;
    return port.log.size();
  }
};

// A stop that comes while a write waits on a stalled display: the picture's
// other pieces are not sent, the terminal is handed back on the normal
// screen, and once continued the picture is drawn again in full.
TEST(TerminalHost, StopDuringAStalledWrite) {
  Rig rig;
  rig.graphics->pieces_left = 5;
  rig.port.stall_from = rig.port.writes;
  rig.port.while_stalled = [&] {
    rig.port.signals.stop = true;
    rig.port.stall_from.reset();  // the display drains while the program is stopped
  };
  rig.host->present(rig.picture_frame());
  EXPECT_EQ(std::count(rig.calls.begin(), rig.calls.end(), "render"), 1) << "no pieces after the cut";

  rig.keys.write("1");
  EXPECT_EQ(rig.host->wait_for_input(), WaitOutcome::ready);
  const std::size_t cut = rig.find("cut:"), stop = rig.find("suspend");
  ASSERT_LT(cut, stop);
  // What the stop hands back: the last hand-back set before it.
  std::size_t hand_back = stop;
  while (hand_back > cut && !rig.port.log[hand_back].starts_with("hand-back:")) --hand_back;
  ASSERT_GT(hand_back, cut) << "handed back after the cut, before the stop";
  EXPECT_NE(rig.port.log[hand_back].find(codes::LEAVE_ALTERNATE_SCREEN), std::string::npos);
  EXPECT_EQ(rig.port.log[hand_back].find(codes::CLEAR_ALL), std::string::npos) << "the normal screen kept";
  const std::string again = rig.port.sent(stop);
  EXPECT_TRUE(again.starts_with(test::XTERM_KEYPAD_ON)) << again;
  EXPECT_NE(again.find(codes::ENTER_ALTERNATE_SCREEN), std::string::npos) << again;
  EXPECT_NE(again.find("<picture 1>"), std::string::npos) << again;
  EXPECT_FALSE(rig.graphics->behind()) << "all of it";
  EXPECT_EQ(rig.host->poll_key(), Key::character('1'));
}

// However many keys wait, a signal is acted on first.
TEST(TerminalHost, SignalsGoBeforeKeys) {
  {
    Rig rig;
    rig.keys.write("12");
    rig.port.signals.terminate = SIGTERM;
    ASSERT_EQ(rig.host->poll_key(), std::nullopt);
    EXPECT_EQ(rig.host->wait_for_input(), WaitOutcome::terminated);
    EXPECT_EQ(rig.host->termination_signal(), SIGTERM);
  }
  {
    // A resize draws the screen in full at the new size: here the notice.
    Rig rig;
    rig.host->present(rig.text_frame());
    rig.keys.write("1");
    rig.port.window = {.rows = 10, .cols = 40};
    rig.port.signals.resize = true;
    const std::size_t from = rig.port.log.size();
    ASSERT_EQ(rig.host->poll_key(), std::nullopt);
    EXPECT_EQ(rig.host->wait_for_input(), WaitOutcome::ready);
    EXPECT_NE(rig.port.sent(from).find("Please make the window"), std::string::npos) << rig.port.sent(from);
    EXPECT_EQ(rig.host->poll_key(), Key::character('1'));
  }
}

// Among the keys: the terminal's answer goes to the display (which sets
// the colours it showed the terminal takes), a character that code page 437
// lacks beeps; neither is a key.
TEST(TerminalHost, RepliesAndBeepsAmongTheKeys) {
  Rig rig;
  rig.keys.write("1\x1b]11;rgb:ffff/ffff/ffff\x1b\\2\xe2\x82\xac" "3");
  std::vector<Key> keys;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(rig.host->wait_for_input(), WaitOutcome::ready);
    while (const std::optional<Key> k = rig.host->poll_key()) keys.push_back(*k);
    if (keys.size() == 3) break;
  }
  EXPECT_EQ(keys, (std::vector<Key>{Key::character('1'), Key::character('2'), Key::character('3')}));
  const std::string sent = rig.port.sent();
  EXPECT_NE(sent.find(codes::SET_BLACK_DEFAULT_BACKGROUND), std::string::npos);
  EXPECT_NE(sent.find(codes::BELL), std::string::npos);
}

// Drawn while the shell has the terminal, nothing goes out; back in the
// foreground, the screen is drawn in full over what the shell left.
TEST(TerminalHost, DrawnOverWhatTheShellLeft) {
  Rig rig;
  TerminalModel terminal(rig.port.window, TextColors::ansi16, false);
  rig.text.print_text("FIRST");
  rig.host->present(rig.text_frame());
  EXPECT_EQ(terminal.feed(rig.port.sent(rig.started)), "");

  rig.port.foreground = false;
  rig.text.print_text(" SECOND");
  std::size_t from = rig.port.log.size();
  rig.host->present(rig.text_frame());
  EXPECT_EQ(rig.port.sent(from), "") << "nothing drawn in the background";

  terminal.feed("\x1b[H$ ls");
  rig.port.foreground = true;
  from = rig.port.log.size();
  rig.host->present(rig.text_frame());
  EXPECT_EQ(terminal.feed(rig.port.sent(from)), "");
  EXPECT_EQ(terminal.differs(rig.text, CursorShape::hidden), "");
}

// Answers to the start's questions still on their way at an end are read
// then, not left for the shell; where nothing was asked nothing is read.
TEST(TerminalHost, EndReadsTheAnswersStillDue) {
  for (const bool one_terminal : {true, false}) {
    SCOPED_TRACE(one_terminal ? "one terminal" : "keys on another");
    Rig rig(one_terminal);
    rig.keys.write(ANSWERS);
    rig.host.reset();
    EXPECT_EQ(rig.keys.readable(), !one_terminal);
  }
}

}  // namespace
}  // namespace guess
