// Encoders that show the graphics screen on a terminal. Pure: the screen in,
// the bytes to send out.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "console/graphics_screen.h"

namespace guess {

enum class GraphicsProtocol { kitty, sixel, blocks };
enum class ColorDepth { truecolor, ansi256, ansi16 };

// What the answers to the start-up queries say about graphics support.
// replies: every reply seen (device attributes, kitty graphics answer).
GraphicsProtocol choose_graphics_protocol(std::string_view replies, bool inside_multiplexer,
                                          std::string_view override_setting);

// The queries to send at start-up; their replies go to choose_graphics_protocol.
std::string graphics_queries();

// Appends the bytes that draw the screen into the 80 x 25 cell area at the top
// left of the alternate screen. `previous` is what the last call drew (null
// for a full draw), so encoders may send only what changed.
//
// Half blocks: each character cell shows 4 x 8 pixels, the upper 4 x 4 as the
// foreground of an upper-half block and the lower 4 x 4 as its background,
// each the average colour of its 16 pixels. Text drawn in the graphics mode
// shows as real characters in the text colour. Kitty and sixel send the
// pixels themselves, text included.
void encode_graphics(const GraphicsScreen& screen, const GraphicsScreen* previous, GraphicsProtocol protocol,
                     ColorDepth depth, std::string& out);

// Whether this build can send sixel graphics; without it the sixel choice is
// drawn with half blocks.
bool sixel_available();

// How the terminal host shows the graphics screen. Only a program that enters
// the graphics mode links one in (make_graphics_display), so that the
// text-only programs carry neither the encoders nor their libraries.
class GraphicsDisplay {
 public:
  virtual ~GraphicsDisplay() = default;
  // Sent before the first picture; the replies go to choose().
  virtual std::string queries() const = 0;
  virtual void choose(std::string_view replies, bool inside_multiplexer, std::string_view override_setting) = 0;
  // As encode_graphics, with the chosen protocol.
  virtual void draw(const GraphicsScreen& screen, const GraphicsScreen* previous, ColorDepth depth,
                    std::string& out) = 0;
};

// The display on the encoders above.
std::unique_ptr<GraphicsDisplay> make_graphics_display();

}  // namespace guess
