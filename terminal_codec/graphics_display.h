// How the terminal host shows the graphics screen: the one thing of the
// graphics layer (graphics/) that the terminal layer sees, and the one
// terminal header besides the window size and the terminal codes that the
// graphics layer sees. Only a program that enters
// the graphics mode links one in (make_graphics_display, in the graphics
// library), so that the text-only programs carry neither the encoders nor
// their libraries. The host keeps the session, the waits and the pacing; the
// display chooses the presenter from what the host tells it and turns screens
// into bytes.
#pragma once
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "console/graphics_screen.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

// What the host knows when the graphics screen is first shown.
struct GraphicsFacts {
  std::string_view setting;          // GUESS_GRAPHICS
  bool inside_multiplexer = false;   // tmux or screen
  bool can_ask = false;              // input and output are the terminal
  bool colorterm_truecolor = false;  // COLORTERM says 24-bit
  bool term_256 = false;             // TERM names 256 colours
  bool terminfo_truecolor = false;      // the terminfo entry names RGB or Tc
  bool erase_fills_background = false;  // the terminfo entry names bce
};

class GraphicsDisplay {
 public:
  static constexpr std::size_t UNBOUNDED = std::numeric_limits<std::size_t>::max();
  // The sixel pixels of one paced frame: a few milliseconds of encoding, a
  // small part of the frame interval, at any cell size.
  static constexpr std::size_t PACED_FRAME_PIXELS = 300'000;

  virtual ~GraphicsDisplay() = default;
  // The queries of the one round trip, or nothing when the facts leave no
  // choice to be made.
  virtual std::string queries(const GraphicsFacts& facts) const = 0;
  // Whether the replies so far hold the answer that ends the round.
  virtual bool replies_complete(std::string_view replies) const = 0;
  // Chooses the presenter and the colours; replies: what the queries got
  // before their deadline (maybe nothing).
  virtual void choose(const GraphicsFacts& facts, std::string_view replies) = 0;
  // Appends what brings the terminal from what it shows to this screen,
  // wrapped in synchronized output; nothing when they agree. `pixel_budget`
  // bounds the picture's pixels encoded by this call: what is left waits for
  // the next call.
  virtual void render(const GraphicsScreen& screen, TerminalSize size, std::string& out,
                      std::size_t pixel_budget = UNBOUNDED) = 0;
  // Parts that changed are still unsent (the budget ran out).
  virtual bool behind() const = 0;
  virtual void invalidate() = 0;
  // What takes the picture off the terminal before the alternate screen is left.
  virtual std::string_view removal() const = 0;
};

// The display on the renderer of this library.
std::unique_ptr<GraphicsDisplay> make_graphics_display();

// The presenters GUESS_GRAPHICS can name in this build, in lower case.
std::span<const std::string_view> graphics_setting_names();

}  // namespace guess
