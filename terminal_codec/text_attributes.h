// A PC attribute byte as the terminal's SGR sequences: the colour modes a
// terminal has, and the sequences that change what the terminal draws with
// from one attribute to another.
#pragma once
#include <cstdint>
#include <string>

namespace guess {

// none: a terminal whose entry names no colours (a VT100): the text in the
// terminal's own colours, with blink and reverse video standing in for them.
enum class TextColors { ansi16, truecolor, none };

// What a terminal without colours takes of the looks that stand in for them
// (terminfo's blink and rev); a look it lacks is left out.
struct MonoLooks {
  bool blink = true;
  bool reverse = true;  // for cells on a background other than the PC's black
};

// The parts of an attribute byte.
constexpr int foreground_of(int attr) { return attr & 0x0F; }
constexpr int background_of(int attr) { return (attr >> 4) & 0x07; }
constexpr bool blinks(int attr) { return (attr & 0x80) != 0; }

// The attribute the terminal draws with ("the pen"): a PC attribute byte, or
// UNKNOWN_PEN where the terminal's state is not known.
inline constexpr int UNKNOWN_PEN = -1;

// Appends what changes the terminal's pen from `from` (a known attribute:
// only what differs; UNKNOWN_PEN: everything) to `to`.
void append_pen_change(std::string& out, int from, std::uint8_t to, TextColors colors, MonoLooks mono);

// The SGR sequences that set an attribute byte from any state: reset, blink,
// foreground, the explicit background; never more than 10 parameters in one.
// Without colours: reset, then blink and reverse where they show.
std::string sgr_for_attribute(std::uint8_t attr, TextColors colors, MonoLooks mono = {});

}  // namespace guess
