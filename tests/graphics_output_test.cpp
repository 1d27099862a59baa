/*
 * Tests that turn a graphics screen into terminal output and check what a terminal would show. The
 * half-block tests draw a few pixels, call the encoder with a previous screen or with null, and
 * feed the string to a small model terminal whose cells are then compared. The kitty test instead
 * rebuilds the image from its base64 chunks, and the sixel test looks at the framing of the
 * sequence. The last tests cover how terminal replies, a multiplexer and a setting lead to one
 * protocol, and the queries that ask for those replies.
 */
#include <gtest/gtest.h>

#include "console/cp437.h"
#include "console/graphics_screen.h"
#include "terminal/graphics_output.h"

namespace guess {
namespace {

// A small terminal for what the half-block encoder sends: cursor placement,
// colours and UTF-8 characters on an 80 x 25 grid.
struct Screen {
  // Colours are kept as text that tells how they were sent: "rgb 255,0,0", "256 196" or "ansi 31".
  // A "?" means no colour was set since the feed began or since the last reset.
  struct Cell {
    char32_t ch = 0;  // 0: never written
    std::string fg, bg;
  };
  std::array<std::array<Cell, 80>, 25> cells{};
  // Counts characters, not distinct cells: a cell written twice adds two.
  int writes = 0;

  // Escape sequences move the cursor or change the colours; other bytes are characters for the
  // current cell. Cursor and colours are locals, so every call starts at the top left with unknown
  // colours while the cells stay: each string fed must place and colour its own output. A failed
  // ASSERT leaves this function only, not the calling test.
  void feed(std::string_view s) {
    int row = 0, col = 0;
    std::string fg = "?", bg = "?";
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        ASSERT_LT(i + 1, s.size());
        ASSERT_EQ(s[i + 1], '[') << "unexpected escape at " << i;
        std::size_t j = i + 2;
        while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) ++j;
        ASSERT_LT(j, s.size());
        std::vector<int> p;
        std::string_view params = s.substr(i + 2, j - i - 2);
        // The <= keeps empty parameters as 0: an empty list gives {0}, and "5;" gives {5, 0}.
        for (std::size_t a = 0; a <= params.size();) {
          std::size_t b = params.find(';', a);
          if (b == std::string_view::npos) b = params.size();
          p.push_back(b > a ? std::stoi(std::string(params.substr(a, b - a))) : 0);
          a = b + 1;
        }
        if (s[j] == 'H') {
          row = p.at(0) - 1;
          col = p.size() > 1 ? p[1] - 1 : 0;
        } else if (s[j] == 'm') {
          for (std::size_t k = 0; k < p.size(); ++k) {
            const int v = p[k];
            if (v == 0) {
              fg = bg = "?";
            } else if (v == 38 || v == 48) {
              std::string& target = v == 38 ? fg : bg;
              // 38;2;r;g;b takes four more parameters and 38;5;n takes two. They are skipped here,
              // or the loop would read a colour component as a code of its own. A sequence cut
              // short makes at() throw.
              if (p.at(k + 1) == 2) {
                target = "rgb " + std::to_string(p.at(k + 2)) + "," + std::to_string(p.at(k + 3)) + "," +
                         std::to_string(p.at(k + 4));
                k += 4;
              } else {
                target = "256 " + std::to_string(p.at(k + 2));
                k += 2;
              }
            } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
              fg = "ansi " + std::to_string(v);
            } else if ((v >= 40 && v <= 47) || (v >= 100 && v <= 107)) {
              bg = "ansi " + std::to_string(v);
            } else {
              ADD_FAILURE() << "SGR " << v;
            }
          }
        } else {
          ADD_FAILURE() << "final byte " << s[j];
        }
        i = j + 1;
        continue;
      }
      // One UTF-8 character.
      const auto b0 = static_cast<unsigned char>(s[i]);
      // The lead byte gives the length and keeps its low bits: for E2 96 80 the length is 3 and
      // the mask 0x0F, so 2, 0x16 and 0 join to U+2580, the upper half block.
      const int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
      char32_t ch = len == 1 ? b0 : b0 & (0xFF >> (len + 1));
      for (int k = 1; k < len; ++k) ch = (ch << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      i += len;
      ASSERT_TRUE(row >= 0 && row < 25 && col >= 0 && col < 80) << row << "," << col;
      // A space shows no foreground, so it is stored as empty; otherwise two screens that look the
      // same could compare as different.
      cells[row][col] = Cell{ch, ch == U' ' ? std::string() : fg, bg};
      ++writes;
      // There is no wrapping: after column 80 the next character fails the range check unless a
      // cursor move comes first.
      ++col;
    }
  }
  // Takes 1-based rows and columns, as the cursor sequences do.
  const Cell& at(int row, int col) const { return cells[row - 1][col - 1]; }
};

// Fills the pixels x0..x0+w-1, y0..y0+h-1 with a colour index.
void fill(GraphicsScreen& s, int x0, int y0, int w, int h, std::uint8_t c) {
  // The address is row times width plus column, without clipping, so the caller keeps the
  // rectangle inside the picture.
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s.write_byte(y * GRAPHICS_WIDTH + x, c);
}

struct Pattern {
  GraphicsScreen s;
  // A cell covers 4 x 8 pixels and each half of it 4 x 4. The three cells give the cases of two
  // plain halves, one colour throughout, and a half that needs averaging.
  Pattern() {
    s.reset();
    s.set_register(1, Rgb6{63, 0, 0});
    s.set_register(2, Rgb6{0, 63, 0});
    fill(s, 0, 0, 4, 4, 1);  // cell 1,1: red over green
    fill(s, 0, 4, 4, 4, 2);
    fill(s, 4, 0, 4, 8, 2);  // cell 1,2: green all over
    fill(s, 8, 0, 2, 4, 1);  // cell 1,3: the upper half half red
  }
};

TEST(HalfBlocks, FullDrawOfATinyPattern) {
  Pattern p;
  std::string out;
  // Null as the previous screen asks for a full draw, hence the 2000 writes below.
  encode_graphics(p.s, nullptr, GraphicsProtocol::blocks, ColorDepth::truecolor, out);
  Screen t;
  t.feed(out);
  EXPECT_EQ(t.writes, 80 * 25);
  EXPECT_EQ(t.at(1, 1).ch, U'\u2580');
  EXPECT_EQ(t.at(1, 1).fg, "rgb 255,0,0");
  EXPECT_EQ(t.at(1, 1).bg, "rgb 0,255,0");
  EXPECT_EQ(t.at(1, 2).ch, U' ');
  EXPECT_EQ(t.at(1, 2).bg, "rgb 0,255,0");
  EXPECT_EQ(t.at(1, 3).ch, U'\u2580');
  // Eight of the sixteen pixels are red: 255 * 8 / 16 = 127.5, rounded up to 128.
  EXPECT_EQ(t.at(1, 3).fg, "rgb 128,0,0");  // the average of its 16 pixels
  EXPECT_EQ(t.at(1, 3).bg, "rgb 0,0,0");
  EXPECT_EQ(t.at(25, 80).ch, U' ');
  EXPECT_EQ(t.at(25, 80).bg, "rgb 0,0,0");
}

TEST(HalfBlocks, OnlyChangedCellsAreSent) {
  Pattern p;
  std::string full;
  encode_graphics(p.s, nullptr, GraphicsProtocol::blocks, ColorDepth::truecolor, full);
  GraphicsScreen next = p.s;
  // Row 77 / 8 + 1 = 10 and column 158 / 4 + 1 = 40.
  next.write_byte(77 * GRAPHICS_WIDTH + 158, 1);  // one pixel in cell 10,40
  std::string diff;
  encode_graphics(next, &p.s, GraphicsProtocol::blocks, ColorDepth::truecolor, diff);
  Screen t;
  t.feed(full);
  // From here the count covers the difference alone.
  t.writes = 0;
  t.feed(diff);
  EXPECT_EQ(t.writes, 1);
  Screen fresh;
  std::string redraw;
  encode_graphics(next, nullptr, GraphicsProtocol::blocks, ColorDepth::truecolor, redraw);
  fresh.feed(redraw);
  // The old screen with the difference applied must equal a fresh full draw, so no changed cell
  // may be left out.
  for (int r = 1; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(t.at(r, c).ch, fresh.at(r, c).ch) << r << "," << c;
      EXPECT_EQ(t.at(r, c).bg, fresh.at(r, c).bg) << r << "," << c;
      EXPECT_EQ(t.at(r, c).fg, fresh.at(r, c).fg) << r << "," << c;
    }
  std::string nothing;
  // Equal screens must give no bytes at all, not even a cursor move or a colour reset.
  encode_graphics(next, &next, GraphicsProtocol::blocks, ColorDepth::truecolor, nothing);
  EXPECT_EQ(nothing, "");
}

TEST(HalfBlocks, GraphicsTextShowsAsCharacters) {
  GraphicsScreen s;
  s.reset();
  s.set_register(0, Rgb6{0, 0, 42});
  // A text column is 8 pixels, or two cells, wide: column 3 starts at cell (3 - 1) * 2 + 1 = 5,
  // and the next character at cell 7.
  s.locate(2, 3);
  s.print_char('A');
  s.print_char(0x84);  // ä
  std::string out;
  encode_graphics(s, nullptr, GraphicsProtocol::blocks, ColorDepth::truecolor, out);
  Screen t;
  t.feed(out);
  EXPECT_EQ(t.at(2, 5).ch, U'A');
  EXPECT_EQ(t.at(2, 5).fg, "rgb 255,255,255");
  EXPECT_EQ(t.at(2, 5).bg, "rgb 0,0,170");
  EXPECT_EQ(t.at(2, 6).ch, U' ');
  EXPECT_EQ(t.at(2, 6).bg, "rgb 0,0,170");
  EXPECT_EQ(t.at(2, 7).ch, cp437_to_unicode(0x84));

  // Pixels drawn over a character turn its cells back into picture.
  s.write_byte(8 * GRAPHICS_WIDTH + 16, 0);
  // Pixel rows 8 and 9 lie in cell row 2, and pixels 16 to 19 in cell column 5. The character at
  // cell 7 must survive.
  s.write_byte(8 * GRAPHICS_WIDTH + 17, 0);
  s.write_byte(8 * GRAPHICS_WIDTH + 18, 0);
  s.write_byte(8 * GRAPHICS_WIDTH + 19, 0);
  s.write_byte(9 * GRAPHICS_WIDTH + 17, 7);
  std::string again;
  encode_graphics(s, nullptr, GraphicsProtocol::blocks, ColorDepth::truecolor, again);
  Screen u;
  u.feed(again);
  EXPECT_NE(u.at(2, 5).ch, U'A');
  EXPECT_EQ(u.at(2, 7).ch, cp437_to_unicode(0x84));
}

TEST(HalfBlocks, ColourDepths) {
  GraphicsScreen s;
  s.reset();
  s.set_register(1, Rgb6{63, 0, 0});
  // 32 * 255 / 63 is 129.5, so truecolor shows 130; the palettes take a near entry, such as grey
  // 244, which is 128.
  s.set_register(2, Rgb6{32, 32, 32});
  s.set_register(3, Rgb6{63, 63, 21});
  fill(s, 0, 0, 4, 4, 1);
  fill(s, 0, 4, 4, 4, 2);
  fill(s, 4, 0, 4, 4, 3);
  struct Case {
    ColorDepth depth;
    const char* red_fg;
    const char* grey_bg;
    const char* yellow_fg;
  } cases[] = {
      {ColorDepth::truecolor, "rgb 255,0,0", "rgb 130,130,130", "rgb 255,255,85"},
      {ColorDepth::ansi256, "256 196", "256 244", "256 227"},
      {ColorDepth::ansi16, "ansi 31", "ansi 47", "ansi 93"},
  };
  for (const Case& c : cases) {
    std::string out;
    encode_graphics(s, nullptr, GraphicsProtocol::blocks, c.depth, out);
    Screen t;
    t.feed(out);
    EXPECT_EQ(t.at(1, 1).fg, c.red_fg);
    EXPECT_EQ(t.at(1, 1).bg, c.grey_bg);
    EXPECT_EQ(t.at(1, 2).fg, c.yellow_fg);
  }
}

// Each group of four characters makes 24 bits, and each "=" drops one byte from the end. A last
// group of fewer than four is ignored, and characters are not checked.
std::string decode_base64(std::string_view in) {
  auto val = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    return c == '+' ? 62 : 63;
  };
  std::string out;
  for (std::size_t i = 0; i + 4 <= in.size(); i += 4) {
    const std::uint32_t v = (val(in[i]) << 18) | (val(in[i + 1]) << 12) | (in[i + 2] == '=' ? 0 : val(in[i + 2]) << 6) |
                            (in[i + 3] == '=' ? 0 : val(in[i + 3]));
    out += static_cast<char>(v >> 16);
    if (in[i + 2] != '=') out += static_cast<char>((v >> 8) & 0xFF);
    if (in[i + 3] != '=') out += static_cast<char>(v & 0xFF);
  }
  return out;
}

TEST(KittyGraphics, ChunkedRgbCoveringTheCellArea) {
  Pattern p;
  p.s.set_register(5, Rgb6{10, 20, 30});
  // The last pixel: 199 * 320 + 319 = 63999.
  p.s.write_byte(63999, 5);
  std::string out;
  encode_graphics(p.s, nullptr, GraphicsProtocol::kitty, ColorDepth::truecolor, out);
  ASSERT_EQ(out.substr(0, 3), "\x1b[H");
  std::string payload;
  std::size_t chunks = 0;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos; at = out.find("\x1b_G", at + 1)) {
    const std::size_t semi = out.find(';', at);
    const std::size_t end = out.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    const std::string keys = out.substr(at + 3, semi - at - 3);
    const std::string data = out.substr(semi + 1, end - semi - 1);
    EXPECT_LE(data.size(), 4096u);
    // The first chunk carries the keys that describe the image, so only there are they looked for.
    if (chunks == 0) {
      for (const char* k : {"a=T", "f=24", "s=320", "v=200", "c=80", "r=25"})
        EXPECT_NE(keys.find(k), std::string::npos) << k;
    }
    // m=1 announces another chunk and m=0 ends the image.
    const bool last = out.find("\x1b_G", end) == std::string::npos;
    EXPECT_NE(keys.find(last ? "m=0" : "m=1"), std::string::npos) << keys;
    payload += data;
    ++chunks;
  }
  EXPECT_GT(chunks, 1u);
  const std::string rgb = decode_base64(payload);
  // 192000 bytes of RGB become 256000 base64 characters, so chunks of at most 4096 must number 63
  // or more.
  ASSERT_EQ(rgb.size(), 320u * 200u * 3u);
  auto px = [&](int x, int y) {
    const std::size_t i = 3u * static_cast<std::size_t>(y * 320 + x);
    return std::array<int, 3>{static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
                              static_cast<unsigned char>(rgb[i + 2])};
  };
  EXPECT_EQ(px(0, 0), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(px(0, 4), (std::array<int, 3>{0, 255, 0}));
  // Six bits go to eight with rounding: 10, 20 and 30 of 63 become 40, 81 and 121.
  EXPECT_EQ(px(319, 199), (std::array<int, 3>{40, 81, 121}));
  EXPECT_EQ(px(100, 100), (std::array<int, 3>{0, 0, 0}));

  std::string same;
  encode_graphics(p.s, &p.s, GraphicsProtocol::kitty, ColorDepth::truecolor, same);
  EXPECT_EQ(same, "");
}

TEST(SixelGraphics, ExactRegistersOrHalfBlocksWithoutTheLibrary) {
  Pattern p;
  std::string out;
  encode_graphics(p.s, nullptr, GraphicsProtocol::sixel, ColorDepth::truecolor, out);
  // Without the library, a request for sixel must give the same bytes as half blocks.
  if (!sixel_available()) {
    std::string blocks;
    encode_graphics(p.s, nullptr, GraphicsProtocol::blocks, ColorDepth::truecolor, blocks);
    EXPECT_EQ(out, blocks);
    return;
  }
  ASSERT_EQ(out.substr(0, 3), "\x1b[H");
  const std::size_t dcs = out.find("\x1bP");
  ASSERT_NE(dcs, std::string::npos);
  EXPECT_NE(out.find('q', dcs), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - 2), "\x1b\\");
  // Register 1, 63 red, is sent as 100 % red.
  EXPECT_NE(out.find(";2;100;0;0"), std::string::npos);
  std::string same;
  encode_graphics(p.s, &p.s, GraphicsProtocol::sixel, ColorDepth::truecolor, same);
  EXPECT_EQ(same, "");
}

// A good kitty reply wins over sixel, which is read from attribute 4 of the device attributes. A
// multiplexer rules out both unless a setting names the protocol. The setting ignores case, and an
// unknown word falls back to the replies.
TEST(GraphicsProtocolChoice, Table) {
  const GraphicsProtocol sixel_or_blocks = sixel_available() ? GraphicsProtocol::sixel : GraphicsProtocol::blocks;
  const std::string kitty_ok = "\x1b_Gi=31;OK\x1b\\";
  const std::string kitty_err = "\x1b_Gi=31;ENOTSUPPORTED:no\x1b\\";
  const std::string da_sixel = "\x1b[?62;4;6;22c";
  const std::string da_plain = "\x1b[?62;1;6;22c";
  const std::string da_vt100 = "\x1b[?1;2c";
  struct Case {
    std::string replies;
    bool multiplexer;
    std::string setting;
    GraphicsProtocol want;
  } cases[] = {
      {kitty_ok + da_plain, false, "", GraphicsProtocol::kitty},
      {kitty_ok + da_sixel, false, "", GraphicsProtocol::kitty},
      {kitty_err + da_sixel, false, "", sixel_or_blocks},
      {da_sixel, false, "", sixel_or_blocks},
      {da_plain, false, "", GraphicsProtocol::blocks},
      {da_vt100, false, "", GraphicsProtocol::blocks},
      {"\x1b[?4;1c", false, "", GraphicsProtocol::blocks},  // 4 as the class is no attribute
      {"", false, "", GraphicsProtocol::blocks},
      {kitty_ok + da_sixel, true, "", GraphicsProtocol::blocks},
      {da_plain, true, "kitty", GraphicsProtocol::kitty},
      {da_plain, false, "sixel", sixel_or_blocks},
      {kitty_ok, false, "blocks", GraphicsProtocol::blocks},
      {kitty_ok, false, "KITTY", GraphicsProtocol::kitty},
      {da_plain, false, "nonsense", GraphicsProtocol::blocks},
      {kitty_ok, false, "nonsense", GraphicsProtocol::kitty},
  };
  for (const Case& c : cases)
    EXPECT_EQ(choose_graphics_protocol(c.replies, c.multiplexer, c.setting), c.want)
        << "replies " << c.replies.size() << " bytes, multiplexer " << c.multiplexer << ", setting " << c.setting;
}

TEST(GraphicsProtocolChoice, QueriesAskKittyThenTheDeviceAttributes) {
  // AAAA is base64 for three zero bytes, the one RGB pixel of a 1 x 1 image that is only queried.
  // The device attributes come last because terminals commonly answer them even when they ignore
  // the kitty query.
  EXPECT_EQ(graphics_queries(), "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c");
}

}  // namespace
}  // namespace guess
