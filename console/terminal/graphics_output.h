// Encoders that show the graphics screen on a terminal. Pure: the screen in,
// the bytes to send out.
#pragma once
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
void encode_graphics(const GraphicsScreen& screen, const GraphicsScreen* previous, GraphicsProtocol protocol,
                     ColorDepth depth, std::string& out);

}  // namespace guess
