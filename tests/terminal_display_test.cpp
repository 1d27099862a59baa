// The terminal's display on a recording port: the start's questions, the
// way into the graphics screen and back, the hand-back for a stop, answers
// that arrive while a frame is shown or the presenter chosen, a terminal
// without colours and a display that stalls.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/recording_port.h"
#include "support/terminal_model.h"
#include "terminal/terminal_display.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {
namespace {

using test::RecordingGraphics;
using test::RecordingPort;
using test::TerminalModel;
using test::xterm_entry;

constexpr std::string_view KEYPAD_ON = test::XTERM_KEYPAD_ON;
constexpr std::string_view LEAVE = codes::LEAVE_ALTERNATE_SCREEN;
constexpr std::string_view ENTER = codes::ENTER_ALTERNATE_SCREEN;
const std::string BACKGROUND_ANSWER = std::string(codes::SET_DEFAULT_BACKGROUND) + "rgb:ffff/ffff/ffff\x1b\\";

TerminfoFacts entry_without_colours() {
  TerminfoFacts e = xterm_entry();
  e.colors = false;
  return e;
}

std::size_t count(std::string_view in, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = in.find(what); at != std::string_view::npos; at = in.find(what, at + 1)) ++n;
  return n;
}

struct Rig {
  test::XtermEnvironment environment;
  RecordingPort port;
  std::vector<std::string> calls;  // of the graphics display
  RecordingGraphics* graphics = nullptr;
  std::optional<TerminalDisplay> display;
  TextScreen text;
  GraphicsScreen picture;

  explicit Rig(const TerminfoFacts& entry = xterm_entry(), bool one_terminal = true) {
    port.one_terminal = one_terminal;
    auto g = std::make_unique<RecordingGraphics>(&calls);
    graphics = g.get();
    display.emplace(port, entry, std::move(g));
    text.print_text("HELLO");
  }
  Frame text_frame(CursorShape cursor = CursorShape::hidden) const { return {VideoMode::text, &text, nullptr, cursor}; }
  Frame picture_frame() const { return {VideoMode::graphics, &text, &picture, CursorShape::hidden}; }
  // Shows the frame; what it sent.
  std::string show(const Frame& frame, std::size_t budget = GraphicsDisplay::UNBOUNDED) {
    const std::size_t from = port.log.size();
    display->remember(frame);
    display->draw(frame, budget);
    return port.sent(from);
  }
};

// Questions go only to a terminal whose answers come back with the keys:
// with the keys on another terminal, its shell would read them.
TEST(TerminalDisplay, AsksOnlyWhereKeysAndDisplayAreOneTerminal) {
  for (const bool one_terminal : {true, false}) {
    SCOPED_TRACE(one_terminal ? "one terminal" : "keys on another");
    Rig rig(xterm_entry(), one_terminal);
    const std::string start = rig.port.sent();
    EXPECT_TRUE(start.starts_with(KEYPAD_ON));
    EXPECT_EQ(start.find(codes::ASK_DEVICE_ATTRIBUTES) != std::string::npos, one_terminal);
    EXPECT_EQ(rig.port.last("ask:").empty(), !one_terminal);
    // Unasked, the colours the entry takes are set at once.
    EXPECT_EQ(start.find(codes::SET_BLACK_DEFAULT_BACKGROUND) != std::string::npos, !one_terminal);
    EXPECT_EQ(rig.display->answered(), !one_terminal);

    rig.port.answers = "<this>";
    rig.show(rig.picture_frame());
    ASSERT_FALSE(rig.calls.empty());
    EXPECT_EQ(rig.calls.front(), one_terminal ? "choose:<this>" : "choose:");
    EXPECT_EQ(rig.port.last("ask:") == "<which?>", one_terminal);
  }
}

TEST(TerminalDisplay, GraphicsToTextAndBack) {
  Rig rig;
  rig.show(rig.text_frame());
  const std::string text_hand_back = rig.port.last("hand-back:");

  const std::string into = rig.show(rig.picture_frame());
  EXPECT_EQ(into, "<which?>" + std::string(ENTER) + std::string(codes::HIDE_CURSOR) + std::string(codes::CLEAR_ALL) + "<picture 1>");
  EXPECT_TRUE(rig.display->in_graphics());
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"choose:", "invalidate", "render"}));
  // An end now takes the picture off and clears in the terminal's own colours.
  EXPECT_EQ(rig.port.last("hand-back:"), "<removed>" + std::string(LEAVE) + std::string(codes::CLEAR_ALL));

  // Back to text: the picture off, the keypad mode again, the whole screen drawn.
  const std::string back = rig.show(rig.text_frame());
  const std::string leaving = "<removed>" + std::string(LEAVE) + std::string(KEYPAD_ON);
  ASSERT_TRUE(back.starts_with(leaving)) << back;
  TerminalModel model(rig.port.window, TextColors::ansi16, false);
  model.feed("garbage where the picture was");
  EXPECT_EQ(model.feed(back.substr(leaving.size())), "");
  EXPECT_EQ(model.differs(rig.text, CursorShape::hidden), "");
  EXPECT_FALSE(rig.display->in_graphics());
  EXPECT_EQ(rig.port.last("hand-back:"), text_hand_back);

  // And into the picture again: drawn in full, not chosen again.
  rig.calls.clear();
  EXPECT_EQ(rig.show(rig.picture_frame()),
            std::string(ENTER) + std::string(codes::HIDE_CURSOR) + std::string(codes::CLEAR_ALL) + "<picture 1>");
  EXPECT_EQ(rig.calls, (std::vector<std::string>{"invalidate", "render"}));
}

TEST(TerminalDisplay, HandBackForAStop) {
  Rig rig;
  rig.show(rig.text_frame());
  const std::size_t before = rig.port.log.size();
  rig.display->hand_back_for_stop();
  EXPECT_EQ(rig.port.log.size(), before) << "on the normal screen the hand-back stays as it was";

  const std::string text_hand_back = rig.port.last("hand-back:");
  rig.show(rig.picture_frame());
  rig.display->hand_back_for_stop();
  // Stopped, the shell gets the normal screen, with its prompt below the
  // last text screen, not a cleared one.
  EXPECT_EQ(rig.port.last("hand-back:"), "<removed>" + std::string(LEAVE) + text_hand_back);
  EXPECT_TRUE(rig.port.last("give-back:").ends_with(codes::ERASE_ROW_AND_BELOW));
  EXPECT_FALSE(rig.display->in_graphics());

  // Continued: the picture once more, in full.
  rig.display->taken_again();
  rig.port.log.clear();
  rig.display->redraw();
  const std::string again = rig.port.sent();
  EXPECT_TRUE(again.starts_with(ENTER)) << again;
  EXPECT_TRUE(again.ends_with("<picture 1>")) << again;
  EXPECT_TRUE(rig.port.last("hand-back:").starts_with("<removed>" + std::string(LEAVE)));
}

// The background's answer shows that the terminal takes colours: they are
// set, and the line being edited gets its cursor colour at once.
TEST(TerminalDisplay, AnswerWhileALineIsEdited) {
  Rig rig;
  rig.show(rig.text_frame(CursorShape::underline));
  rig.port.log.clear();
  rig.display->take_reply(BACKGROUND_ANSWER);
  const std::string sent = rig.port.sent();
  EXPECT_TRUE(sent.starts_with(codes::SET_BLACK_DEFAULT_BACKGROUND)) << sent;
  EXPECT_NE(sent.find(codes::SET_CURSOR_COLOUR), std::string::npos) << sent;
  // And the end gives the reported background back.
  EXPECT_NE(rig.port.last("give-back:").find(codes::background_to("rgb:ffff/ffff/ffff")), std::string::npos);
}

// An answer to the start's questions read during the presenter's round
// trip: the picture is not drawn before the presenter is chosen.
TEST(TerminalDisplay, AnswerWhileThePresenterIsChosen) {
  Rig rig;
  rig.show(rig.text_frame());
  rig.port.while_asked = [&] { rig.display->take_reply(BACKGROUND_ANSWER); };
  const std::string sent = rig.show(rig.picture_frame());
  ASSERT_FALSE(rig.calls.empty());
  EXPECT_EQ(rig.calls.front().substr(0, 7), "choose:");
  EXPECT_EQ(count(sent, "<picture"), 1u) << sent;
  EXPECT_EQ(count(sent, ENTER), 1u) << sent;
}

TEST(TerminalDisplay, TerminalWithoutColours) {
  Rig rig(entry_without_colours());
  EXPECT_EQ(rig.port.last("ask:"), "") << "no questions";
  EXPECT_TRUE(rig.display->answered());

  rig.text.state().foreground = 14;  // yellow on blue
  rig.text.state().background = 1;
  rig.text.print_text(" WORLD");
  TerminalModel model(rig.port.window, TextColors::none, false);
  EXPECT_EQ(model.feed(rig.show(rig.text_frame())), "");
  EXPECT_EQ(model.differs(rig.text, CursorShape::hidden), "");

  // No picture: the graphics mode's text alone, in the terminal's own colours.
  for (const char c : std::string_view("PLEASE WAIT")) rig.picture.print_char(static_cast<std::uint8_t>(c));
  const std::string wait = rig.show(rig.picture_frame());
  EXPECT_TRUE(wait.starts_with(ENTER)) << wait;
  EXPECT_NE(wait.find("PLEASE WAIT"), std::string::npos) << wait;
  EXPECT_TRUE(rig.calls.empty()) << "no presenter chosen or drawn";
  EXPECT_EQ(rig.show(rig.picture_frame()), "") << "the same text is not drawn again";
  rig.display->invalidate();
  EXPECT_NE(rig.show(rig.picture_frame()).find("PLEASE WAIT"), std::string::npos);
}

// A write that a stop or an end cut short: what the terminal shows is
// unknown, so no more pieces go into the stalled display, and the next draw
// draws it all.
TEST(TerminalDisplay, WriteCutShortByAStalledDisplay) {
  {
    Rig rig;
    rig.graphics->pieces_left = 6;
    rig.port.writes = 0;
    rig.port.stall_from = 1;  // the picture's second piece stalls
    rig.show(rig.picture_frame());
    EXPECT_EQ(std::count(rig.calls.begin(), rig.calls.end(), "render"), 2) << "no pieces after the cut";
    EXPECT_EQ(rig.port.last("cut:"), "<picture 2>");
    rig.port.stall_from.reset();
    EXPECT_TRUE(rig.show(rig.picture_frame()).starts_with("<picture 1>")) << "drawn again in full";
  }
  {
    Rig rig;
    rig.port.writes = 0;
    rig.port.stall_from = 0;
    rig.show(rig.text_frame());
    rig.port.stall_from.reset();
    TerminalModel model(rig.port.window, TextColors::ansi16, false);
    EXPECT_EQ(model.feed(rig.show(rig.text_frame())), "");
    EXPECT_EQ(model.differs(rig.text, CursorShape::hidden), "") << "the cut frame is drawn again";
  }
}

}  // namespace
}  // namespace guess
