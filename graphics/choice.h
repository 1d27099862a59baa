// Which presenter and colour depth the graphics screen gets: from the
// setting, the terminal's name and the answers to one round of queries.
// Pure: the caller sends the queries and collects the answers.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/target.h"
#include "terminal_codec/graphics_display.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

// The presenter that the setting (GUESS_GRAPHICS) names, if it names one.
std::optional<Presenter> presenter_setting(std::string_view setting);

// The queries of the one round trip: each presenter's own (kitty's graphics
// query), the SGR in force after a 24-bit colour is set (whether the
// terminal keeps 24-bit colours), then the primary device attributes, which
// every terminal answers and which therefore end the round.
std::string graphics_queries();

// Whether the replies hold the answer to the device attributes query.
bool replies_complete(std::string_view replies);

// The bodies of the string replies that start with `intro`: what follows it,
// up to the string terminator (or the end of what came).
std::vector<std::string_view> string_replies(std::string_view replies, std::string_view intro);

// The parameters of the first complete primary device attributes answer:
// the terminal's class, then its attributes.
std::optional<std::vector<std::string_view>> device_attributes(std::string_view replies);

// The presenter for the replies: the first of the table (the order of
// preference) built in and answered for, else the fallback; inside a
// multiplexer the fallback.
Presenter choose_presenter(std::string_view replies, bool inside_multiplexer);

// Whether the replies show that the terminal keeps a 24-bit colour.
bool replies_show_truecolor(std::string_view replies);

// Whether a choice is to be made by asking the terminal: not when the setting
// names the presenter, inside a multiplexer, or with no terminal to answer.
bool needs_query(const GraphicsFacts& facts);

// The presenter and the colours (the cell size is left to the window's):
// 24-bit colour wherever the terminal takes it (COLORTERM, terminfo's RGB or
// Tc, its answer to the SGR query, kitty), else 256 colours where TERM names
// them, else 16.
GraphicsTarget choose_target(const GraphicsFacts& facts, std::string_view replies);

// The largest cell a terminal sensibly reports: a large font on the largest
// screens (80 x 25 cells filling 7680 x 4320 pixels are 96 x 172) with room
// to spare.
inline constexpr int MAX_CELL_WIDTH = 128, MAX_CELL_HEIGHT = 256;

// The target with the cell size of the window, where the terminal tells it
// and it is no larger than that; else the cell size is unknown (0 x 0).
GraphicsTarget with_cell_size(GraphicsTarget target, TerminalSize size);

}  // namespace guess
