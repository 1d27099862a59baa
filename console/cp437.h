// Code page 437, the character set of the PC text screen, both ways.
#pragma once
#include <cstdint>
#include <string>

namespace guess {

// The glyph of a code page 437 byte, including the symbols of 1-31 and 127
// (a control character on the screen shows as its glyph, as on the PC).
// Byte 0 shows as a blank.
char32_t cp437_to_unicode(std::uint8_t byte);

// The code page 437 byte of a character, or -1 when the code page lacks it.
// ASCII (control characters included) maps to itself; the glyphs of 1-31 and
// 127 map to their bytes; a few look-alikes (Greek beta, micro sign, ohm sign)
// are taken for the letters of the code page they resemble.
int unicode_to_cp437(char32_t ch);

// Appends the UTF-8 form of a character (a value that is no Unicode scalar
// value is appended as U+FFFD).
void append_utf8(std::string& out, char32_t ch);

// Appends the glyph of a code page 437 byte as UTF-8.
inline void append_cp437_glyph(std::string& out, std::uint8_t byte) { append_utf8(out, cp437_to_unicode(byte)); }

}  // namespace guess
