/*
 * Checks the code page 437 conversions in both directions, the UTF-8 encoder, and the literal that
 * converts text while the program is built. The tests share no state and can run in any order.
 */
#include "console/cp437.h"
#include "editions/cp437_literal.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace guess {
namespace {

TEST(Cp437, EveryByteRoundTripsThroughItsGlyph) {
  std::set<char32_t> seen;
  // Starts at 1: byte 0 shows as a space, the glyph of byte 0x20, so it could not map back to
  // itself.
  for (int b = 1; b < 256; ++b) {
    const char32_t u = cp437_to_unicode(static_cast<std::uint8_t>(b));
    EXPECT_TRUE(seen.insert(u).second) << "glyph of byte " << b << " used twice";
    EXPECT_EQ(unicode_to_cp437(u), b) << "byte " << b;
  }
  EXPECT_EQ(cp437_to_unicode(0), U' ');
}

TEST(Cp437, GlyphsOfControlCodesAndLetters) {
  const std::u32string low = U"☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼";
  // Index i stands for byte i + 1, so a missing glyph would shift every later comparison.
  ASSERT_EQ(low.size(), 31u);
  for (std::size_t i = 0; i < low.size(); ++i) EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(i + 1)), low[i]) << i + 1;
  struct Case { std::uint8_t byte; char32_t glyph; };
  for (Case c : {Case{0x7F, U'⌂'}, Case{0x84, U'ä'}, Case{0x94, U'ö'}, Case{0x8E, U'Ä'}, Case{0x99, U'Ö'},
                 Case{0x86, U'å'}, Case{0x8F, U'Å'}, Case{0xA4, U'ñ'}, Case{0xA5, U'Ñ'}, Case{0xB0, U'░'},
                 Case{0xC9, U'╔'}, Case{0xDB, U'█'}, Case{0xDC, U'▄'}, Case{0xDF, U'▀'}, Case{0xE1, U'ß'},
                 Case{0xE3, U'π'}, Case{0xFA, U'·'}, Case{0xFE, U'■'}, Case{0xFF, U'\u00A0'}, Case{'A', U'A'}}) {
    EXPECT_EQ(cp437_to_unicode(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437, MissingCharactersAndLookAlikes) {
  // U+0080 fits in a byte but is not byte 0x80, which is Ç.
  for (char32_t u : {U'€', U'œ', U'ł', U'中', U'😀', U'\u0080'}) EXPECT_EQ(unicode_to_cp437(u), -1) << std::hex << static_cast<unsigned>(u);
  // Look-alikes go one way: β gives 0xE1, which reads back as ß.
  EXPECT_EQ(unicode_to_cp437(U'β'), 0xE1);
  EXPECT_EQ(unicode_to_cp437(U'μ'), 0xE6);
  // Control codes keep their own number, so 13 is reached from both U+000D and ♪.
  EXPECT_EQ(unicode_to_cp437(U'\r'), 13);
  EXPECT_EQ(unicode_to_cp437(0x7F), 0x7F);
}

TEST(Cp437, Utf8Encoding) {
  struct Case { char32_t u; std::string bytes; };
  // One to four bytes; a surrogate or a value above 0x10FFFF becomes U+FFFD.
  for (const Case& c : {Case{U'A', "A"}, Case{U'ä', "\xC3\xA4"}, Case{U'☺', "\xE2\x98\xBA"},
                        Case{U'😀', "\xF0\x9F\x98\x80"}, Case{0xD800, "\xEF\xBF\xBD"}, Case{0x110000, "\xEF\xBF\xBD"}}) {
    std::string out;
    append_utf8(out, c.u);
    EXPECT_EQ(out, c.bytes);
  }
}

// Every character of the upper half of the code page, spelled in UTF-8 in the
// source, becomes its own byte when the program is built.
TEST(Cp437, EveryUpperCharacterPassesThroughTheTextLiteral) {
  constexpr std::string_view upper = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0"_cp437;
  static_assert(upper.size() == 128);
  // The cast matters where char is signed: 0x80 would otherwise compare as negative.
  for (std::size_t i = 0; i < upper.size(); ++i)
    EXPECT_EQ(static_cast<unsigned char>(upper[i]), 0x80 + i) << "byte " << std::hex << 0x80 + i;
  // The literal is split because a hex escape takes in every hex digit after it, here the e.
  static_assert("Grüße"_cp437 == std::string_view("Gr\x81\xE1" "e"));
  static_assert("Français"_cp437 == std::string_view("Fran\x87" "ais"));
  static_assert("☺♥\u2302"_cp437 == std::string_view("\x01\x03\x7F"));
}

}  // namespace
}  // namespace guess
