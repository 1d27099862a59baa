// The terminal codes that several parts of the terminal layer send, and the
// PC's colours, in one place.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace guess::codes {

// The control characters that begin and end the sequences.
inline constexpr char ESC = '\x1b';
inline constexpr char BEL = '\a';

// Synchronized output: the terminal shows what comes between the two at once.
inline constexpr std::string_view SYNC_BEGIN = "\x1b[?2026h";
inline constexpr std::string_view SYNC_END = "\x1b[?2026l";

inline constexpr std::string_view RESET_ATTRIBUTES = "\x1b[0m";
inline constexpr std::string_view CURSOR_HOME = "\x1b[H";
inline constexpr std::string_view ERASE_SCREEN = "\x1b[2J";
// The cursor's row, and the rest of the screen below it.
inline constexpr std::string_view ERASE_ROW_AND_BELOW = "\x1b[2K\x1b[J";
// Attributes reset, cursor home, screen erased.
inline constexpr std::string_view CLEAR_ALL = "\x1b[0m\x1b[H\x1b[2J";

inline constexpr std::string_view BELL{&BEL, 1};
// Cancels whatever sequence or string the terminal is in the middle of: a
// write cut short leaves it there.
inline constexpr char CAN = '\x18';
inline constexpr std::string_view CANCEL{&CAN, 1};

inline constexpr std::string_view HIDE_CURSOR = "\x1b[?25l";
inline constexpr std::string_view SHOW_CURSOR = "\x1b[?25h";
// Cursor shapes: the terminal's own (the generic reset), block, underline.
inline constexpr std::string_view RESET_CURSOR_STYLE = "\x1b[0 q";
inline constexpr std::string_view BLOCK_CURSOR = "\x1b[2 q";
inline constexpr std::string_view UNDERLINE_CURSOR = "\x1b[4 q";

// Erase to the end of the line, below the cursor, above it.
inline constexpr std::string_view ERASE_LINE_END = "\x1b[K";
inline constexpr std::string_view ERASE_BELOW = "\x1b[J";
inline constexpr std::string_view ERASE_ABOVE = "\x1b[1J";

// The whole window as the scroll region again.
inline constexpr std::string_view RESET_SCROLL_REGION = "\x1b[r";

inline constexpr std::string_view ENTER_ALTERNATE_SCREEN = "\x1b[?1049h";
inline constexpr std::string_view LEAVE_ALTERNATE_SCREEN = "\x1b[?1049l";

// Some terminals ignore a control sequence with more parameters than this.
inline constexpr int MAX_PARAMETERS = 10;

struct Rgb8 {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(Rgb8, Rgb8) = default;
};


// The PC's sixteen text colours, in the PC's order.
inline constexpr std::array<Rgb8, 16> PC_RGB{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// The PC's order (blue first) in the ANSI order (red first): PC colour c is
// ANSI colour PC_TO_ANSI[c % 8], bright when c >= 8.
inline constexpr std::array<int, 8> PC_TO_ANSI{0, 4, 2, 6, 1, 5, 3, 7};

// SGR numbers of a PC colour among the sixteen ANSI colours.
constexpr int ansi_foreground(int pc) { return (pc < 8 ? 30 : 90) + PC_TO_ANSI[pc % 8]; }
constexpr int ansi_background(int pc) { return (pc < 8 ? 40 : 100) + PC_TO_ANSI[pc % 8]; }

static_assert(ansi_foreground(4) == 31 && ansi_foreground(1) == 34 && ansi_background(14) == 103);

// The introducer of control sequences and the terminator of strings, for
// the sequences built with parameters (the graphics presenters', the queries
// and the replies they look for).
inline constexpr std::string_view CSI = "\x1b[";
inline constexpr std::string_view ST = "\x1b\\";
// CSI ? ...: the private replies (device attributes).
inline constexpr std::string_view CSI_PRIVATE = "\x1b[?";

// The scroll region: rows top to bottom.
inline std::string scroll_region(int top, int bottom) {
  return std::string(CSI) + std::to_string(top) + ';' + std::to_string(bottom) + 'r';
}

// Primary device attributes: every terminal answers it.
inline constexpr std::string_view ASK_DEVICE_ATTRIBUTES = "\x1b[c";
// The start of a valid answer to a DECRQSS request (DCS 1 $ r).
inline constexpr std::string_view STATUS_REPLY = "\x1bP1$r";
// DECRQSS for the SGR in force (DCS $ q m ST).
inline constexpr std::string_view ASK_SGR_STATE = "\x1bP$qm\x1b\\";
inline constexpr std::string_view SGR_STATE_REPLY = STATUS_REPLY;
// DECRQSS for the cursor style (DCS $ q SP q ST).
inline constexpr std::string_view ASK_CURSOR_STYLE = "\x1bP$q q\x1b\\";

// The kitty graphics protocol's command and reply (APC G ... ST).
inline constexpr std::string_view KITTY_GRAPHICS = "\x1b_G";
// The window's default background: set (OSC 11 ; colour ST) and given back.
inline constexpr std::string_view SET_DEFAULT_BACKGROUND = "\x1b]11;";
inline constexpr std::string_view RESET_DEFAULT_BACKGROUND = "\x1b]111\x1b\\";
// Asked for (OSC 11 ; ? ST; the answer starts as the setting does), and set
// to the PC's black.
inline constexpr std::string_view ASK_DEFAULT_BACKGROUND = "\x1b]11;?\x1b\\";
inline constexpr std::string_view SET_BLACK_DEFAULT_BACKGROUND = "\x1b]11;rgb:00/00/00\x1b\\";
// The cursor's colour: set (OSC 12 ; colour, then BEL or ST) and given back.
inline constexpr std::string_view SET_CURSOR_COLOUR = "\x1b]12;";
inline constexpr std::string_view RESET_CURSOR_COLOUR = "\x1b]112\x1b\\";

// The cursor's colour asked for (the answer starts as the setting does).
inline constexpr std::string_view ASK_CURSOR_COLOUR = "\x1b]12;?\x1b\\";
// A colour of the terminal's palette asked for (OSC 4 ; n ; ? BEL: one
// terminal that answers it ends its answer to ST badly), and the start of
// its answer.
inline std::string palette_entry_head(int entry) { return "\x1b]4;" + std::to_string(entry) + ';'; }
inline std::string ask_palette_entry(int entry) { return palette_entry_head(entry) + "?" + BEL; }

// The default background and the cursor's colour set again to a colour the
// terminal reported ("rgb:..."); the cursor's colour as one of the PC's
// (OSC 12 ended by BEL).
inline std::string background_to(std::string_view colour) {
  return std::string(SET_DEFAULT_BACKGROUND) + std::string(colour) + std::string(ST);
}
inline std::string cursor_colour_to(std::string_view colour) {
  return std::string(SET_CURSOR_COLOUR) + std::string(colour) + BEL;
}
inline std::string cursor_colour_to(Rgb8 c) {
  constexpr char HEX[] = "0123456789abcdef";
  std::string rgb = "rgb:";
  for (std::uint8_t v : {c.r, c.g, c.b}) {
    if (rgb.back() != ':') rgb += '/';
    rgb += HEX[v >> 4];
    rgb += HEX[v & 15];
  }
  return cursor_colour_to(rgb);
}

}  // namespace guess::codes
