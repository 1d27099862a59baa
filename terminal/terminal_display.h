// The display side of the terminal: the text renderer, the graphics display
// on the alternate screen, what the terminal gets when it is handed back, and
// the last frame (drawn again after a resize or a stop, or written as plain
// text when the output is no terminal). Knows nothing of job control: the
// host says when it may draw.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "console/graphics_screen.h"
#include "console/host.h"
#include "console/text_screen.h"
#include "terminal_codec/graphics_display.h"
#include "terminal_codec/terminal_changes.h"
#include "terminal/display_port.h"
#include "terminal_codec/terminal_facts.h"
#include "terminal_codec/text_renderer.h"

namespace guess {

class TerminalDisplay {
 public:
  // entry: the terminal's terminfo entry (nothing found where the output is
  // no terminal). Without a graphics display the graphics screen is never drawn.
  TerminalDisplay(DisplayPort& port, const TerminfoFacts& entry, std::unique_ptr<GraphicsDisplay> graphics);
  // On an output that is no terminal, writes the last screen there as plain UTF-8.
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  bool on_terminal() const { return port_.output_is_terminal(); }
  // Whether the graphics screen is shown (on the alternate screen).
  bool in_graphics() const { return in_alternate_; }

  // Keeps the frame as the last one shown (and for the hand-back).
  void remember(const Frame& frame);
  // Draws the frame on the terminal: only what changed since the last draw.
  void draw(const Frame& frame, std::size_t pixel_budget = GraphicsDisplay::UNBOUNDED);
  // The terminal's contents are unknown: the next draw draws everything.
  void invalidate();
  // Draws the last frame in full.
  void redraw();
  void beep();
  // The window has a new size.
  void resize(TerminalSize size) { size_ = size; }

  // For a stop: the terminal is handed back on the normal screen, with the
  // cursor below the last text screen.
  void hand_back_for_stop();
  // Taken again after a stop: the keypad mode and the colours once more.
  void taken_again();

  // The key strings of the terminal's entry, for the keys.
  const std::vector<KeyString>& key_strings() const { return terminfo_.key_strings; }
  // A reply of the terminal, read wherever input is read: the answers to
  // the questions of the start.
  void take_reply(std::string_view reply);
  // Whether the answers to the start's questions have all come.
  bool answered() const { return changes_.answered(); }

 private:
  // What removes the picture, then leaves the alternate screen.
  std::string leave_graphics() const;
  void draw_graphics(const GraphicsScreen& screen, std::string& out, std::size_t pixel_budget);
  // A terminal without colours cannot show the picture: the graphics mode's
  // text alone (the wait text, a report), in the terminal's own colours.
  void draw_graphics_text(const GraphicsScreen& screen, std::string& out);
  void choose_graphics();
  // Writes out and empties it; a write cut short leaves the terminal's
  // contents unknown. Whether all of it went out.
  bool send(std::string& out);
  void update_hand_back(bool force = false);
  void write_last_screen();

  DisplayPort& port_;
  std::unique_ptr<GraphicsDisplay> graphics_;
  TerminfoFacts terminfo_;
  TerminalChanges changes_;
  TextRenderer renderer_;
  TerminalSize size_{};
  bool in_alternate_ = false;
  bool chosen_ = false;
  std::optional<std::string> graphics_text_;  // what draw_graphics_text shows; none: unknown

  std::optional<Frame> last_frame_;
  // Kept only when the output is no terminal.
  std::optional<TextScreen> last_text_;
  std::optional<GraphicsScreen> last_graphics_;
  std::string text_hand_back_;  // where the shell goes below the last text screen shown
  std::string hand_back_;
};

}  // namespace guess
