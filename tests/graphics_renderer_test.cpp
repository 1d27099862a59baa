/*
 * Checks what the graphics renderer sends by replaying its bytes in a small model terminal and
 * comparing the cells and images there with the emulated screen. A typical test paints a
 * GraphicsScreen, has a GraphicsRenderer append the bytes for a target and a window size, and
 * feeds them to Terminal. Renderer and model both keep state between calls, so a test of
 * differences must keep the same pair and feed the outputs in order. Other tests ask place_picture
 * for the geometry alone, or drive the band encoders directly. The sixel drawing tests are skipped
 * where that presenter is not built in.
 */
#include "graphics/renderer.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "console/console.h"
#include "console/cp437.h"
#include "console/graphics_screen.h"
#include "editions/edition.h"
#include "graphics/bands.h"
#include "graphics/choice.h"
#include "graphics/kitty.h"
#include "graphics/presenter.h"
#include "headless/paced_frames.h"
#include "logo/byte_file.h"
#include "logo/logo.h"

namespace guess {
namespace {

// Turns four characters into three bytes: "TWFu" has the values 19, 22, 5 and 46, which make
// 0x4D616E, "Man". The input must be padded, since a tail of fewer than four characters is not
// decoded.
std::string decode_base64(std::string_view in) {
  auto val = [](char c) -> std::uint32_t {
    if (c >= 'A' && c <= 'Z') return static_cast<std::uint32_t>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<std::uint32_t>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<std::uint32_t>(c - '0' + 52);
    return c == '+' ? 62u : 63u;
  };
  std::string out;
  for (std::size_t i = 0; i + 4 <= in.size(); i += 4) {
    const std::uint32_t v = (val(in[i]) << 18) | (val(in[i + 1]) << 12) | (in[i + 2] == '=' ? 0 : val(in[i + 2]) << 6) |
                            (in[i + 3] == '=' ? 0 : val(in[i + 3]));
    out += static_cast<char>(v >> 16);
    // One '=' leaves two bytes of the group and two leave one, so padding adds no zero bytes to
    // the pixels.
    if (in[i + 2] != '=') out += static_cast<char>((v >> 8) & 0xFF);
    if (in[i + 3] != '=') out += static_cast<char>(v & 0xFF);
  }
  return out;
}

// A small terminal for what the graphics renderer sends: cursor moves,
// colours, erasing with the background set, UTF-8 characters, kitty images
// and sixel images by the cell they start at.
struct Terminal {
  // The colours are kept as text, such as "rgb 255,0,0", "256 196" or "ansi 45", so a test sees
  // which kind of sequence set them and not just the resulting colour.
  struct Cell {
    char32_t ch = 0;  // 0: never written
    std::string fg, bg;
  };
  struct Kitty {
    std::map<std::string, std::string> keys;
    std::string pixels;  // decompressed RGB
    // Counted from 1 like the cursor sequences, whereas the terminal's own row and col count from
    // 0.
    int row = 0, col = 0;
  };
  struct Sixel {
    int row = 0, col = 0;
    int width = 0, height = 0;  // from the raster attributes
    // The colour of each pixel (red, green and blue in percent, as 0xRRGGBB
    // of those numbers), row by row; -1 where nothing was painted.
    std::vector<int> pixels;
  };
  int rows, cols;
  std::vector<std::vector<Cell>> cells;
  // An image sent again under the same id replaces the earlier one, so the size of the map is the
  // number of bands on show, not the number sent.
  std::map<std::string, Kitty> kitty;  // by image id
  // Sixel images have no id and pile up in order of arrival until an erase, or until a test clears
  // them to look at one frame.
  std::vector<Sixel> sixels;
  // Counts characters put into cells. Erasing does not count, which lets a test tell a cell that
  // was sent from one that was merely cleared.
  int writes = 0;
  int row = 0, col = 0;
  std::string fg = "?", bg = "?";
  int max_parameters = 0;
  // Goes up with ?2026h and down with ?2026l, so 0 after a frame means each synchronized update
  // that was begun was also ended.
  int sync_depth = 0;
  std::string default_background;  // set by OSC 11; empty: the terminal's own

  explicit Terminal(int r = 25, int c = 80)
      : rows(r), cols(c), cells(static_cast<std::size_t>(r), std::vector<Cell>(static_cast<std::size_t>(c))) {}

  // Takes row and column from 1, as the cursor sequence does, and does not check them: they must
  // lie within the window.
  Cell& at(int r, int c) { return cells[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)]; }

  // Reads s from the start as whole sequences: one split over two calls fails here. Kitty
  // commands, OSC, sixel and CSI go to their own handlers, and an unknown escape fails the test. A
  // fatal assertion leaves just this function, so the calling test goes on with the screen as read
  // so far.
  void feed(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
      if (s[i] == '\x1b') {
        ASSERT_LT(i + 1, s.size());
        if (s[i + 1] == '_') {
          const std::size_t end = s.find("\x1b\\", i);
          ASSERT_NE(end, std::string_view::npos);
          // The body begins three bytes in, after ESC, _ and G, and ends before the terminator.
          kitty_command(s.substr(i + 3, end - i - 3));
          i = end + 2;
          continue;
        }
        if (s[i + 1] == ']') {
          const std::size_t end = s.find("\x1b\\", i);
          ASSERT_NE(end, std::string_view::npos);
          const std::string_view osc = s.substr(i + 2, end - i - 2);
          // 11 sets the default background and 111 gives it back. Comparing with the semicolon
          // keeps 111 from being taken for 11.
          if (osc.substr(0, 3) == "11;") {
            default_background = std::string(osc.substr(3));
          } else if (osc == "111") {
            default_background.clear();
          } else {
            ADD_FAILURE() << "OSC " << osc.substr(0, 16);
          }
          i = end + 2;
          continue;
        }
        if (s[i + 1] == 'P') {
          const std::size_t end = s.find("\x1b\\", i);
          ASSERT_NE(end, std::string_view::npos);
          sixel(s.substr(i + 2, end - i - 2));
          i = end + 2;
          continue;
        }
        ASSERT_EQ(s[i + 1], '[') << "unexpected escape at " << i;
        std::size_t j = i + 2;
        const bool priv = j < s.size() && s[j] == '?';
        if (priv) ++j;
        const std::size_t pstart = j;
        while (j < s.size() && (std::isdigit(static_cast<unsigned char>(s[j])) || s[j] == ';')) ++j;
        ASSERT_LT(j, s.size());
        std::vector<int> p;
        const std::string_view params = s.substr(pstart, j - pstart);
        // The loop runs while a <= size so that p always has an element: no parameters give {0},
        // and "1;" gives {1, 0}. csi relies on this when it reads p.at(0).
        for (std::size_t a = 0; a <= params.size();) {
          std::size_t b = params.find(';', a);
          if (b == std::string_view::npos) b = params.size();
          p.push_back(b > a ? std::stoi(std::string(params.substr(a, b - a))) : 0);
          a = b + 1;
        }
        max_parameters = std::max(max_parameters, static_cast<int>(p.size()));
        csi(priv, s[j], p);
        i = j + 1;
        continue;
      }
      // One UTF-8 character.
      const auto b0 = static_cast<unsigned char>(s[i]);
      // For the upper half block, E2 96 80, the lead byte is below 0xF0, so the length is 3. The
      // mask 0xFF >> 4 keeps 2, and the two following bytes bring it to 0x2580.
      const int len = b0 < 0x80 ? 1 : b0 < 0xE0 ? 2 : b0 < 0xF0 ? 3 : 4;
      char32_t ch = len == 1 ? b0 : b0 & (0xFF >> (len + 1));
      for (int k = 1; k < len; ++k) ch = (ch << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
      i += static_cast<std::size_t>(len);
      ASSERT_TRUE(row >= 0 && row < rows && col >= 0 && col < cols) << row << "," << col;
      // A space shows no foreground, so none is stored. Two spaces that differ in that invisible
      // colour then compare equal, and a renderer may leave it unset.
      cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)] = Cell{ch, ch == U' ' ? std::string() : fg, bg};
      ++writes;
      // In the last column the cursor stays where it is. The model neither wraps nor scrolls, so
      // each row needs its own cursor move.
      if (col < cols - 1) ++col;
    }
  }

  // Carries out one control sequence; p holds at least one number. Of the private modes just 2026
  // has an effect here, the others are accepted and ignored. An unknown final byte fails the test,
  // so a new sequence in the renderer needs a case here.
  void csi(bool priv, char final, const std::vector<int>& p) {
    if (priv) {
      ASSERT_TRUE(final == 'h' || final == 'l');
      if (p.at(0) == 2026) sync_depth += final == 'h' ? 1 : -1;
      return;
    }
    switch (final) {
      case 'H':
        // A missing or zero number means 1, and the model counts from 0: "3;5H" gives row 2 and
        // column 4.
        row = std::max(1, p.at(0)) - 1;
        col = p.size() > 1 ? std::max(1, p[1]) - 1 : 0;
        return;
      case 'C':
        // Moving right writes nothing, so the cells passed over keep what they show. This is how a
        // frame can skip unchanged cells.
        col = std::min(cols - 1, col + std::max(1, p.at(0)));
        return;
      case 'J':
        ASSERT_EQ(p.at(0), 2);
        // The cells take the current background, as in a terminal with bce, whatever the target
        // says of it. Images go with the text, and the cursor stays.
        for (auto& r : cells)
          for (Cell& c : r) c = Cell{U' ', "", bg};
        kitty.clear();
        sixels.clear();
        return;
      case 'm':
        for (std::size_t k = 0; k < p.size(); ++k) {
          const int v = p[k];
          if (v == 0) {
            // "?" equals none of the colours the tests expect, so a cell drawn after a reset
            // without a new colour shows up in a comparison.
            fg = bg = "?";
          } else if (v == 38 || v == 48) {
            std::string& target = v == 38 ? fg : bg;
            // A colour takes several parameters, and k is moved past them: 38;2;r;g;b uses five
            // and 38;5;n three. Otherwise the channel values would be read as SGR codes of their
            // own. A list that breaks off makes at() throw.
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
        return;
      default:
        ADD_FAILURE() << "final byte " << final;
    }
  }

  // Kept between commands, because one image may arrive in several chunks. Both are emptied when
  // its last chunk has been taken in, ready for the next image.
  std::string kitty_chunks_keys, kitty_chunks_data;
  // Handles one command. A deletion empties the map; otherwise data is gathered while chunks say
  // m=1, and the chunk without it completes the image. The image is then placed at the cursor,
  // which does not move.
  void kitty_command(std::string_view body) {
    const std::size_t semi = body.find(';');
    const std::string_view keys = body.substr(0, semi);
    const std::string_view data = semi == std::string_view::npos ? std::string_view() : body.substr(semi + 1);
    // The protocol allows at most 4096 bytes of data in a chunk.
    EXPECT_LE(data.size(), 4096u);
    if (keys.find("a=d") != std::string_view::npos) {
      kitty.clear();
      return;
    }
    // The first chunk describes the image. The keys of later chunks are looked at just for m, so
    // they cannot overwrite the description.
    if (kitty_chunks_keys.empty()) kitty_chunks_keys = std::string(keys);
    kitty_chunks_data += data;
    if (keys.find("m=1") != std::string_view::npos) return;
    Kitty k;
    std::string_view all = kitty_chunks_keys;
    for (std::size_t a = 0; a < all.size();) {
      std::size_t b = all.find(',', a);
      if (b == std::string_view::npos) b = all.size();
      const std::string_view kv = all.substr(a, b - a);
      const std::size_t eq = kv.find('=');
      k.keys[std::string(kv.substr(0, eq))] = std::string(kv.substr(eq + 1));
      a = b + 1;
    }
    // The chunks are pieces of one base64 text, so they are joined before decoding.
    const std::string payload = decode_base64(kitty_chunks_data);
    if (k.keys.count("o") == 0) {
      k.pixels = payload;
    } else {
      EXPECT_EQ(k.keys["o"], "z");
      // 192,000 bytes hold the RGB pixels of the whole picture, enough room for a band. uncompress
      // puts the real length into n, and the second resize cuts the buffer to it.
      uLongf n = 320u * 200u * 3u;
      k.pixels.resize(n);
      EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(k.pixels.data()), &n, reinterpret_cast<const Bytef*>(payload.data()),
                           static_cast<uLong>(payload.size())),
                Z_OK);
      k.pixels.resize(n);
    }
    k.row = row + 1;
    k.col = col + 1;
    kitty[k.keys["i"]] = k;
    kitty_chunks_keys.clear();
    kitty_chunks_data.clear();
  }

  // Reads one sixel image. The four numbers after the quotation mark are the raster attributes, of
  // which the third and fourth are width and height: "1;1;800;60 is 800 x 60. An image without
  // them fails, since the tests need its size.
  void sixel(std::string_view body) {
    Sixel x;
    x.row = row + 1;
    x.col = col + 1;
    const std::size_t raster = body.find('"');
    ASSERT_NE(raster, std::string_view::npos);
    int v[4] = {0, 0, 0, 0};
    std::size_t at = raster + 1;
    for (int& n : v) {
      while (at < body.size() && std::isdigit(static_cast<unsigned char>(body[at])))
        n = n * 10 + (body[at++] - '0');
      if (at < body.size() && body[at] == ';') ++at;
    }
    x.width = v[2];
    x.height = v[3];
    decode_sixel(body.substr(at), x);
    sixels.push_back(x);
  }

  // The sixel data after the raster attributes: colour definitions (#n;2;r;g;b
  // in percent), colour selection (#n), six-pixel columns (? to ~), repeats
  // (!count), carriage return ($) and the next six rows (-).
  static void decode_sixel(std::string_view d, Sixel& x) {
    // Starting from -1, which is no colour, lets a comparison find holes in an image as well as
    // wrong colours.
    x.pixels.assign(static_cast<std::size_t>(x.width) * static_cast<std::size_t>(x.height), -1);
    std::map<int, int> colors;
    int color = 0, px = 0, py = 0;
    // Reads digits and leaves at on the first character after them; no digits give 0.
    auto number = [&](std::size_t& at) {
      int n = 0;
      while (at < d.size() && std::isdigit(static_cast<unsigned char>(d[at]))) n = n * 10 + (d[at++] - '0');
      return n;
    };
    // Paints one column of six pixels count times, bit 0 at the top: '~' gives 63, all six, and
    // '@' gives 1, the top one. px also advances over columns with no bit set, which stay as they
    // were.
    auto paint = [&](int bits, int count) {
      for (int k = 0; k < count; ++k, ++px)
        for (int b = 0; b < 6; ++b)
          if ((bits >> b) & 1) {
            ASSERT_TRUE(px < x.width && py + b < x.height) << "a sixel paints outside its raster";
            x.pixels[static_cast<std::size_t>(py + b) * static_cast<std::size_t>(x.width) + static_cast<std::size_t>(px)] =
                colors[color];
          }
    };
    for (std::size_t at = 0; at < d.size();) {
      const char c = d[at];
      if (c == '#') {
        ++at;
        color = number(at);
        // A semicolon after the number makes this a definition, and without one it just selects
        // the colour. The definition selects it too, since color is set already.
        if (at < d.size() && d[at] == ';') {
          int v[4] = {0, 0, 0, 0};
          for (int& n : v) {
            if (at < d.size() && d[at] == ';') ++at;
            n = number(at);
          }
          EXPECT_EQ(v[0], 2) << "colours in RGB";
          // The channels are packed in percent, so pure red is 0x640000 and not 0xFF0000.
          colors[color] = (v[1] << 16) | (v[2] << 8) | v[3];
        }
      } else if (c == '!') {
        ++at;
        const int count = number(at);
        ASSERT_LT(at, d.size());
        // at stands on the repeated character here: "!12~" paints twelve full columns and then
        // moves past the '~'.
        paint(d[at++] - '?', count);
      } else if (c == '$') {
        // Back to the left edge of the same six rows, so that the next colour can be laid beside
        // the pixels already painted there.
        px = 0;
        ++at;
      } else if (c == '-') {
        px = 0;
        py += 6;
        ++at;
      } else if (c >= '?' && c <= '~') {
        paint(c - '?', 1);
        ++at;
      } else {
        ++at;
      }
    }
  }
};

// Fills the pixels x0..x0+w-1, y0..y0+h-1 with a colour index.
void fill(GraphicsScreen& s, int x0, int y0, int w, int h, std::uint8_t c) {
  // Nothing is clipped: with x0 + w beyond GRAPHICS_WIDTH the offsets would run on into the next
  // pixel row.
  for (int y = y0; y < y0 + h; ++y)
    for (int x = x0; x < x0 + w; ++x) s.write_byte(y * GRAPHICS_WIDTH + x, c);
}

// On 80 x 25 cells each cell covers 4 x 8 pixels and each half of it 4 x 4. The rectangles are
// chosen to give a cell of two colours, one of a single colour and one whose upper half must be
// averaged.
struct Pattern {
  GraphicsScreen s;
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

std::string codes_erase() { return "\x1b[2J"; }

// The two zeros leave the cell size unknown: half blocks are characters and need no pixel size.
GraphicsTarget blocks(ColorDepth depth, bool bce = true) { return GraphicsTarget{Presenter::blocks, depth, 0, 0, bce}; }

// Renders with a new renderer, which knows of no earlier frame, so the result is a full draw.
// Tests use it as the reference for frames made of differences.
std::string render_once(const GraphicsScreen& s, GraphicsTarget t, TerminalSize size = {}) {
  GraphicsRenderer r(t);
  std::string out;
  r.render(s, size, out);
  return out;
}

TEST(HalfBlocks, FullDrawOfATinyPattern) {
  Pattern p;
  Terminal t;
  t.feed(render_once(p.s, blocks(ColorDepth::truecolor)));
  EXPECT_EQ(t.writes, 80 * 25);
  // U+2580 paints the upper half in the foreground and leaves the lower half to the background, so
  // fg is the top colour and bg the bottom one.
  EXPECT_EQ(t.at(1, 1).ch, U'\u2580');
  EXPECT_EQ(t.at(1, 1).fg, "rgb 255,0,0");
  EXPECT_EQ(t.at(1, 1).bg, "rgb 0,255,0");
  // Where both halves have the same colour a space is enough, and its background is all that
  // shows.
  EXPECT_EQ(t.at(1, 2).ch, U' ');
  EXPECT_EQ(t.at(1, 2).bg, "rgb 0,255,0");
  EXPECT_EQ(t.at(1, 3).ch, U'\u2580');
  // Eight of the pixels are 255 and eight are 0: 2040 / 16 = 127.5, rounded to 128.
  EXPECT_EQ(t.at(1, 3).fg, "rgb 128,0,0");  // the average of its 16 pixels
  EXPECT_EQ(t.at(1, 3).bg, "rgb 0,0,0");
  EXPECT_EQ(t.at(25, 80).ch, U' ');
  EXPECT_EQ(t.at(25, 80).bg, "rgb 0,0,0");
  EXPECT_EQ(t.sync_depth, 0);
}

TEST(HalfBlocks, OnlyChangedCellsAreSentAndTheResultEqualsAFullDraw) {
  Pattern p;
  GraphicsRenderer r(blocks(ColorDepth::truecolor));
  std::string full;
  r.render(p.s, {}, full);
  GraphicsScreen next = p.s;
  // Counted from 0, 77 / 8 = 9 and 158 / 4 = 39, hence cell 10,40; 166 / 4 = 41 gives column 42.
  next.write_byte(77 * GRAPHICS_WIDTH + 158, 1);  // one pixel in cell 10,40
  next.write_byte(77 * GRAPHICS_WIDTH + 166, 1);  // and one in cell 10,42, past an unchanged cell
  std::string diff;
  r.render(next, {}, diff);
  Terminal t;
  t.feed(full);
  // The count starts again after the full draw, so that it holds the characters of the second
  // frame alone.
  t.writes = 0;
  t.feed(diff);
  EXPECT_EQ(t.writes, 2);
  Terminal fresh;
  fresh.feed(render_once(next, blocks(ColorDepth::truecolor)));
  for (int row = 1; row <= 25; ++row)
    for (int c = 1; c <= 80; ++c) {
      EXPECT_EQ(t.at(row, c).ch, fresh.at(row, c).ch) << row << "," << c;
      EXPECT_EQ(t.at(row, c).bg, fresh.at(row, c).bg) << row << "," << c;
      EXPECT_EQ(t.at(row, c).fg, fresh.at(row, c).fg) << row << "," << c;
    }
  std::string nothing;
  // The renderer compares with what it sent last, so an unchanged screen must give no bytes at
  // all, not even the marks of a synchronized update.
  r.render(next, {}, nothing);
  EXPECT_EQ(nothing, "");
}

TEST(HalfBlocks, GraphicsTextShowsAsCharacters) {
  GraphicsScreen s;
  s.reset();
  s.set_register(0, Rgb6{0, 0, 42});
  s.locate(2, 3);
  s.print_char('A');
  s.print_char(0x84);  // ä
  Terminal t;
  t.feed(render_once(s, blocks(ColorDepth::truecolor)));
  // A character is 8 pixels wide, two cells here. Text column 3 therefore starts at cell (3 - 1) *
  // 2 + 1 = 5, and cell 6 beside it stays blank in the same background.
  EXPECT_EQ(t.at(2, 5).ch, U'A');
  EXPECT_EQ(t.at(2, 5).fg, "rgb 255,255,255");
  EXPECT_EQ(t.at(2, 5).bg, "rgb 0,0,170");
  EXPECT_EQ(t.at(2, 6).ch, U' ');
  EXPECT_EQ(t.at(2, 6).bg, "rgb 0,0,170");
  EXPECT_EQ(t.at(2, 7).ch, cp437_to_unicode(0x84));

  // Pixels drawn over a character turn its cells back into picture.
  for (int x = 16; x < 20; ++x) s.write_byte(8 * GRAPHICS_WIDTH + x, 0);
  // Pixel 17 of row 9 is in cell 2,5, where the A was shown: 9 / 8 = 1 and 17 / 4 = 4, counted
  // from 0.
  s.write_byte(9 * GRAPHICS_WIDTH + 17, 7);
  Terminal u;
  u.feed(render_once(s, blocks(ColorDepth::truecolor)));
  EXPECT_NE(u.at(2, 5).ch, U'A');
  // The second character's own pixels were not touched, so it stays a character.
  EXPECT_EQ(u.at(2, 7).ch, cp437_to_unicode(0x84));
}

// A window of 24 rows shows the whole picture in taller halves, and the text
// of the last text row on its last row.
TEST(HalfBlocks, TwentyFourRowsShowTheWholePicture) {
  GraphicsScreen s;
  s.reset();
  s.set_register(1, Rgb6{63, 0, 0});
  s.set_register(2, Rgb6{0, 63, 0});
  fill(s, 0, 0, GRAPHICS_WIDTH, 4, 1);                     // the first pixel rows red
  fill(s, 0, GRAPHICS_HEIGHT - 8, GRAPHICS_WIDTH, 8, 2);  // the last ones green
  s.locate(25, 1);
  s.print_char('Z');
  Terminal t;
  // The 200 pixel rows are shared by 48 halves, a little more than four each. If the halves kept
  // their height of four, the last eight pixel rows, the green ones, would be cut off.
  t.feed(render_once(s, blocks(ColorDepth::truecolor), TerminalSize{24, 80}));
  EXPECT_EQ(t.at(1, 40).fg, "rgb 255,0,0");
  EXPECT_EQ(t.at(24, 40).ch, U'\u2580');
  EXPECT_EQ(t.at(24, 40).bg, "rgb 0,255,0") << "the picture's last pixel rows are on the last row";
  // Text row 25 has no row of its own here and appears on row 24.
  EXPECT_EQ(t.at(24, 1).ch, U'Z');
}

// Oklab of an sRGB colour, for judging what the eye sees.
struct Lab {
  double l, a, b;
};
// Takes channels from 0 to 255. They are made linear first, because the first matrix works on
// amounts of light; doubles let a mean of many cells pass through without rounding.
Lab lab(double r8, double g8, double b8) {
  auto lin = [](double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double r = lin(r8), g = lin(g8), b = lin(b8);
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s, 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
// The straight distance in Oklab, in the same unit as ColorSet::SOLID_DISTANCE; black and white
// are 1 apart.
double delta(Lab x, Lab y) { return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b)); }

// The colour a terminal shows for what the model terminal recorded.
std::array<double, 3> shown_rgb(const std::string& c) {
  static constexpr std::array<int, 6> LEVELS{0, 95, 135, 175, 215, 255};
  if (c.rfind("rgb ", 0) == 0) {
    int r = 0, g = 0, b = 0;
    std::sscanf(c.c_str(), "rgb %d,%d,%d", &r, &g, &b);
    return {double(r), double(g), double(b)};
  }
  if (c.rfind("256 ", 0) == 0) {
    const int i = std::stoi(c.substr(4));
    // Entries from 232 are greys in steps of 10. Below them comes the 6 x 6 x 6 cube: 196 - 16 =
    // 180 gives levels 5, 0 and 0, which is 255,0,0. Entries under 16 must not come here, as k
    // would be negative.
    if (i >= 232) return {8.0 + 10 * (i - 232), 8.0 + 10 * (i - 232), 8.0 + 10 * (i - 232)};
    const int k = i - 16;
    return {double(LEVELS[k / 36]), double(LEVELS[k / 6 % 6]), double(LEVELS[k % 6])};
  }
  // What is left must be of the form "ansi N". "ansi 101" has the last digit 1 and is bright: 4 +
  // 8 = 12, the PC's light red.
  const int v = std::stoi(c.substr(5));
  const int ansi = v % 10, bright = v >= 90 ? 8 : 0;
  // ANSI counts red as 1 and blue as 4, the PC the other way round, so the lowest and highest of
  // the three bits change places.
  static constexpr std::array<int, 8> ANSI_TO_PC{0, 4, 2, 6, 1, 5, 3, 7};
  static constexpr std::array<std::array<int, 3>, 16> PC{{{0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                                         {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                                         {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                                         {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}}};
  const auto& p = PC[static_cast<std::size_t>(ANSI_TO_PC[static_cast<std::size_t>(ansi)] + bright)];
  return {double(p[0]), double(p[1]), double(p[2])};
}

TEST(HalfBlocks, AnAreaIsSolidWhereAnEntryIsCloseAndMixedBetweenFarApartEntries) {
  // Flat areas of colours that neither palette has. Where an entry is within
  // ColorSet::SOLID_DISTANCE the area is that entry alone; a mixture whose
  // second colour would be one dot in sixteen is its main colour alone; else
  // it is mixed, and seen from a distance (the mean over 8 x 4 cells in
  // linear light) it is close to the colour, closer than any one entry.
  enum class Shown { close, lone_dot, mixed };
  struct Case {
    Rgb6 reg;
    ColorDepth depth;
    Shown shown;
  } cases[] = {
      // The distance to the nearest entry, in Oklab.
      {Rgb6{1, 1, 4}, ColorDepth::ansi256, Shown::close},      // the logo's wait screen, (4, 4, 16): 0.035
      {Rgb6{40, 40, 40}, ColorDepth::ansi256, Shown::close},   // 0.013
      {Rgb6{63, 40, 10}, ColorDepth::ansi256, Shown::close},   // 0.035
      {Rgb6{10, 20, 50}, ColorDepth::ansi256, Shown::close},   // 0.039
      {Rgb6{30, 10, 40}, ColorDepth::ansi256, Shown::mixed},   // 0.044
      {Rgb6{12, 0, 18}, ColorDepth::ansi256, Shown::mixed},    // 0.113: between far-apart dark entries
      {Rgb6{0, 15, 0}, ColorDepth::ansi256, Shown::mixed},     // 0.106
      {Rgb6{1, 1, 4}, ColorDepth::ansi16, Shown::lone_dot},    // 0.12: black and one blue dot in sixteen
      {Rgb6{40, 40, 40}, ColorDepth::ansi16, Shown::close},    // 0.026 from the PC's light grey
      {Rgb6{30, 10, 40}, ColorDepth::ansi16, Shown::mixed},    // 0.099
      {Rgb6{63, 40, 10}, ColorDepth::ansi16, Shown::mixed},    // 0.172
      {Rgb6{10, 20, 50}, ColorDepth::ansi16, Shown::mixed},    // 0.098
  };
  auto lin = [](double v) {
    v /= 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  // The inverse of lin: it brings a mean of linear light back to the 0 to 255 scale that lab
  // takes.
  auto srgb = [](double v) { return 255.0 * (v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055); };
  for (const Case& c : cases) {
    // Scales 6 bits to 8 with rounding: 1 gives 286 / 63 = 4, and 4 gives 1051 / 63 = 16.
    const int r8 = (c.reg.r * 255 + 31) / 63, g8 = (c.reg.g * 255 + 31) / 63, b8 = (c.reg.b * 255 + 31) / 63;
    SCOPED_TRACE("depth " + std::to_string(static_cast<int>(c.depth)) + " colour " + std::to_string(r8) + "," +
                 std::to_string(g8) + "," + std::to_string(b8));
    GraphicsScreen s;
    s.reset();
    s.set_register(1, c.reg);
    fill(s, 0, 0, 320, 200, 1);
    Terminal t;
    t.feed(render_once(s, blocks(c.depth)));
    std::set<std::string> seen_colours;
    for (int row = 1; row <= 25; ++row)
      for (int col = 1; col <= 80; ++col) {
        const Terminal::Cell& cell = t.at(row, col);
        seen_colours.insert(cell.bg);
        if (cell.ch != U' ') seen_colours.insert(cell.fg);
      }
    double sum[3] = {0, 0, 0};
    int n = 0;
    // Four rows of eight cells, two halves each, give 64 samples. The block lies away from the
    // picture's edges.
    for (int row = 5; row < 9; ++row)
      for (int col = 9; col < 17; ++col) {
        const Terminal::Cell& cell = t.at(row, col);
        // A space counts its background twice, so each half of a cell has the same weight in the
        // mean.
        for (const std::string* half : {&cell.bg, cell.ch == U' ' ? &cell.bg : &cell.fg}) {
          const auto rgb = shown_rgb(*half);
          for (int k = 0; k < 3; ++k) sum[k] += lin(rgb[static_cast<std::size_t>(k)]);
          ++n;
        }
      }
    // The mean must be taken in linear light, as dots blend in the eye, and is turned into Oklab
    // only afterwards. Averaging the sRGB numbers would give too dark a colour.
    const double error = delta(lab(srgb(sum[0] / n), srgb(sum[1] / n), srgb(sum[2] / n)), lab(r8, g8, b8));
    switch (c.shown) {
      case Shown::close:
        EXPECT_EQ(seen_colours.size(), 1u) << "drawn solid";
        EXPECT_LE(error, ColorSet::SOLID_DISTANCE + 1e-3);
        break;
      case Shown::lone_dot:
        // There is no bound on the error here: the area is black alone, which is farther from the
        // colour than a close entry would be.
        EXPECT_EQ(seen_colours.size(), 1u) << "drawn solid";
        break;
      case Shown::mixed:
        EXPECT_GE(seen_colours.size(), 2u) << "mixed";
        // The 16 colours lie farther apart than the 256, so their mixtures are allowed to miss by
        // more.
        EXPECT_LT(error, c.depth == ColorDepth::ansi256 ? 0.05 : 0.08);
        break;
    }
  }
}

TEST(HalfBlocks, TheLogosWaitScreenIsOneColourWithItsBorder) {
  // Colour register 0 of the logo's wait screen, (4, 4, 16) in 8 bits,
  // fills the picture's area and the border beyond it: in 256 and in 16
  // colours every cell of the window shows the same one colour, no dots.
  GraphicsScreen s;
  s.reset();
  s.set_register(0, Rgb6{1, 1, 4});
  for (ColorDepth depth : {ColorDepth::ansi256, ColorDepth::ansi16}) {
    for (bool bce : {true, false}) {
      SCOPED_TRACE("depth " + std::to_string(static_cast<int>(depth)) + (bce ? ", bce" : ", no bce"));
      // The window is larger than the 80 x 25 cells of the picture, which leaves a border to the
      // right and below.
      Terminal t(30, 100);
      t.feed(render_once(s, blocks(depth, bce), TerminalSize{30, 100, 0, 0}));
      std::set<std::string> colours;
      for (int row = 1; row <= 30; ++row)
        for (int col = 1; col <= 100; ++col) {
          if (!bce && row == 30 && col == 100) continue;  // the last cell is never written: it would scroll
          const Terminal::Cell& cell = t.at(row, col);
          // A cell neither erased nor written has an empty bg. That would count as a second
          // colour, so gaps in the border fail as well.
          colours.insert(cell.bg);
          if (cell.ch != U' ' && cell.ch != 0) colours.insert(cell.fg);
        }
      EXPECT_EQ(colours.size(), 1u) << *colours.begin();
    }
  }
}

TEST(HalfBlocks, ExactColoursNeedNoMixing) {
  // Colours that a palette holds come out whole, in every cell.
  GraphicsScreen s;
  s.reset();
  s.set_register(1, Rgb6{63, 0, 0});
  s.set_register(2, Rgb6{42, 0, 42});  // the PC's magenta
  fill(s, 0, 0, 320, 100, 1);
  fill(s, 0, 100, 320, 100, 2);
  struct Case {
    ColorDepth depth;
    // Null where the palette has no such colour, and the check is then left out: 170 is no level
    // of the 256-colour cube, and 255,0,0 is not among the PC's 16.
    const char* red;
    const char* magenta;
  } cases[] = {
      {ColorDepth::truecolor, "rgb 255,0,0", "rgb 170,0,170"},
      {ColorDepth::ansi256, "256 196", nullptr},
      {ColorDepth::ansi16, nullptr, "ansi 45"},
  };
  for (const Case& c : cases) {
    Terminal t;
    t.feed(render_once(s, blocks(c.depth)));
    // Row 3 lies in the red upper half of the picture and row 20 in the magenta lower half.
    for (int col = 1; col <= 80; ++col) {
      if (c.red) {
        EXPECT_EQ(t.at(3, col).bg, c.red) << col;
      }
      if (c.magenta) {
        EXPECT_EQ(t.at(20, col).bg, c.magenta) << col;
      }
    }
  }
}

TEST(GraphicsRenderer, NoSequenceHasMoreThanTenParameters) {
  GraphicsScreen s;
  s.reset();
  for (int i = 0; i < 256; ++i)
    s.set_register(i, Rgb6{static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>((i * 7) % 64),
                           static_cast<std::uint8_t>((i * 13) % 64)});
  // The index moves on by 31 from pixel to pixel, so neighbouring halves keep changing colour and
  // the renderer has to set both colours again and again.
  for (int p = 0; p < GRAPHICS_WIDTH * GRAPHICS_HEIGHT; ++p) s.write_byte(p, static_cast<std::uint8_t>(p * 31 % 251));
  s.locate(3, 3);
  s.print_char('X');
  for (ColorDepth depth : {ColorDepth::truecolor, ColorDepth::ansi256, ColorDepth::ansi16})
    for (bool bce : {true, false}) {
      Terminal t(30, 100);
      t.feed(render_once(s, blocks(depth, bce), TerminalSize{30, 100}));
      // A foreground and a background in true colour take five parameters each, exactly ten
      // together. A reset in the same sequence would make eleven.
      EXPECT_LE(t.max_parameters, 10) << static_cast<int>(depth);
      EXPECT_GT(t.max_parameters, 0);
    }
}

TEST(GraphicsRenderer, TheAreaAroundThePictureShowsColourRegisterZero) {
  GraphicsScreen s;
  s.reset();
  s.set_register(0, Rgb6{20, 0, 30});
  s.set_register(1, Rgb6{63, 63, 0});
  fill(s, 0, 0, 320, 200, 1);
  for (bool bce : {true, false}) {
    Terminal t(40, 120);
    GraphicsRenderer r(blocks(ColorDepth::truecolor, bce));
    std::string out;
    r.render(s, TerminalSize{40, 120}, out);
    t.feed(out);
    // Register 0 in 8 bits: (20 * 255 + 31) / 63 = 81 and (30 * 255 + 31) / 63 = 121.
    const std::string border = "rgb 81,0,121";
    EXPECT_EQ(t.at(1, 81).bg, border);
    EXPECT_EQ(t.at(25, 120).bg, border);
    EXPECT_EQ(t.at(26, 1).bg, border);
    // Cell 40,120 is left out, because without bce the last cell of the window is not written.
    EXPECT_EQ(t.at(39, 119).bg, border);
    EXPECT_EQ(t.at(1, 80).bg, "rgb 255,255,0");
    // A new colour in register 0 repaints the border.
    s.set_register(0, Rgb6{0, 63, 0});
    std::string again;
    r.render(s, TerminalSize{40, 120}, again);
    t.feed(again);
    EXPECT_EQ(t.at(30, 100).bg, "rgb 0,255,0") << bce;
    // The screen is shared by both rounds, so the second must start from the first border colour
    // again.
    s.set_register(0, Rgb6{20, 0, 30});
  }
}

TEST(GraphicsRenderer, AWindowTooSmallGetsTheNoticeOnce) {
  Pattern p;
  GraphicsRenderer r(GraphicsTarget{Presenter::kitty, ColorDepth::truecolor, 10, 20, true});
  std::string out;
  r.render(p.s, TerminalSize{20, 70}, out);
  EXPECT_NE(out.find(size_notice(TerminalSize{20, 70})), std::string::npos);
  // Kitty images lie apart from the text and must be deleted explicitly.
  EXPECT_NE(out.find("a=d"), std::string::npos) << "no picture left under the notice";
  std::string again;
  r.render(p.s, TerminalSize{20, 70}, again);
  EXPECT_EQ(again, "");
  std::string back;
  r.render(p.s, TerminalSize{25, 80}, back);
  // The screen has not changed since, yet the picture must be sent anew, because the notice had
  // taken its place.
  EXPECT_NE(back.find("\x1b_G"), std::string::npos);
}

TEST(Placement, SixelNeverReachesTheLastLineAndFitsTheWidth) {
  struct Case {
    TerminalSize size;
    int cell_w, cell_h;
    // The largest whole factor that fits. With 25 rows of 16 pixels the lines above the last give
    // 384, less than 2 * 200, so the scale is 1 although the width would allow 2. With 26 rows
    // they give 400, and it is 2.
    int scale;
  } cases[] = {
      {{25, 80}, 8, 16, 1},   {{24, 80}, 8, 16, 1},  {{25, 80}, 6, 13, 1},  {{24, 80}, 6, 13, 1},
      {{26, 80}, 8, 16, 2},   {{40, 100}, 10, 20, 2}, {{25, 80}, 32, 64, 7}, {{25, 80}, 0, 0, 1},
      {{50, 160}, 9, 18, 2},  {{25, 80}, 16, 32, 3},
  };
  for (const Case& c : cases) {
    const GraphicsTarget t{Presenter::sixel, ColorDepth::truecolor, c.cell_w, c.cell_h, true};
    const PicturePlacement p = place_picture(t, c.size);
    if (!presenter_kind(Presenter::sixel).built_in()) {
      EXPECT_EQ(p.scale, 0);
      continue;
    }
    // For an unknown cell size the limits are worked out with cells of 8 x 16 pixels.
    const int ch = c.cell_h ? c.cell_h : 16, cw = c.cell_w ? c.cell_w : 8;
    EXPECT_EQ(p.scale, c.scale) << c.size.rows << "x" << c.size.cols << " cells " << c.cell_w << "x" << c.cell_h;
    // The picture and the bands that carry it end above the last line.
    EXPECT_LE((p.row - 1) * ch + p.y + GRAPHICS_HEIGHT * p.scale, (c.size.rows - 1) * ch);
    EXPECT_LE(p.row - 1 + p.rows, c.size.rows - 1);
    // The width is that of 80 columns, even in a wider window.
    EXPECT_LE(p.x + GRAPHICS_WIDTH * p.scale, 80 * cw);
    // A sixel row is six pixels high and a band must also end on a cell's edge: cells 20 pixels
    // high need three rows, 60 pixels.
    EXPECT_EQ(p.band_rows * ch % 6, 0) << "bands of whole sixel rows";
  }
}

TEST(Placement, KittyAndHalfBlocksFillTheCellArea) {
  struct Case {
    Presenter presenter;
    TerminalSize size;
    // Kitty keeps the picture's shape in a lower window: 24 rows of 20 pixels are 480 high, so the
    // width is 768, or 77 columns of 10, and centring starts it at column 2. Half blocks stretch
    // over the full 80 columns instead.
    int row, col, rows, cols;
  } cases[] = {
      {Presenter::kitty, {25, 80}, 1, 1, 25, 80},   {Presenter::kitty, {24, 80}, 1, 2, 24, 77},
      {Presenter::kitty, {60, 200}, 1, 1, 25, 80},  {Presenter::blocks, {25, 80}, 1, 1, 25, 80},
      {Presenter::blocks, {24, 80}, 1, 1, 24, 80},  {Presenter::blocks, {50, 132}, 1, 1, 25, 80},
  };
  for (const Case& c : cases) {
    const PicturePlacement p = place_picture(GraphicsTarget{c.presenter, ColorDepth::truecolor, 10, 20, true}, c.size);
    EXPECT_EQ((std::array<int, 4>{p.row, p.col, p.rows, p.cols}), (std::array<int, 4>{c.row, c.col, c.rows, c.cols}))
        << static_cast<int>(c.presenter) << " " << c.size.rows << "x" << c.size.cols;
  }
}

// Draws the rows of a picture one after the other, as the logo does.
struct GrowingPicture {
  GraphicsScreen s;
  GrowingPicture() {
    s.reset();
    // Register 0 is left as reset made it, because it is the colour of the border and of the rows
    // not yet drawn.
    for (int i = 1; i < 256; ++i)
      s.set_register(i, Rgb6{static_cast<std::uint8_t>(i % 64), static_cast<std::uint8_t>(63 - i % 64),
                             static_cast<std::uint8_t>(i / 4)});
  }
  // Draws the rows from up to but not including to, in squares of 10 x 10 pixels. The + 1 keeps
  // the index off 0, so a drawn pixel is always told from an empty one.
  void draw_rows(int from, int to) {
    for (int y = from; y < to; ++y)
      for (int x = 0; x < GRAPHICS_WIDTH; ++x) s.write_byte(y * GRAPHICS_WIDTH + x, static_cast<std::uint8_t>((x / 10 + y / 10) % 255 + 1));
  }
};

TEST(KittyGraphics, CompressedBandsEachSentOnlyWhenItChanged) {
  GrowingPicture g;
  GraphicsRenderer r(GraphicsTarget{Presenter::kitty, ColorDepth::truecolor, 10, 20, true});
  Terminal t;
  std::string out;
  r.render(g.s, {}, out);
  t.feed(out);
  EXPECT_TRUE(t.kitty.empty()) << "an empty picture is all border, painted by the erase";
  EXPECT_EQ(t.at(10, 10).bg, "rgb 0,0,0");
  // Rows 0-11 fill band 0 and half of band 1.
  g.draw_rows(0, 12);
  out.clear();
  r.render(g.s, {}, out);
  t.feed(out);
  ASSERT_EQ(t.kitty.size(), 2u);
  // Rows 12-15 complete band 1; band 0 is not sent again.
  g.draw_rows(12, 16);
  out.clear();
  r.render(g.s, {}, out);
  std::size_t images = 0;
  // a=T, transmit and show, is counted in the bytes themselves: in the model a band sent again
  // would just replace its earlier image and go unnoticed.
  for (std::size_t at = out.find("a=T"); at != std::string::npos; at = out.find("a=T", at + 1)) ++images;
  EXPECT_EQ(images, 1u);
  t.feed(out);
  g.draw_rows(16, 200);
  out.clear();
  r.render(g.s, {}, out);
  t.feed(out);
  ASSERT_EQ(t.kitty.size(), 25u);
  // Each band is its own image on its own row, covering the 80 columns, with the pixels of its eight rows.
  for (int band = 0; band < 25; ++band) {
    // The ids run with the bands from 7301 to 7325. A fixed id per band is what lets a new version
    // replace the old one.
    const Terminal::Kitty& k = t.kitty.at(std::to_string(7301 + band));
    EXPECT_EQ(k.row, band + 1);
    EXPECT_EQ(k.col, 1);
    EXPECT_EQ(k.keys.at("c"), "80");
    EXPECT_EQ(k.keys.at("r"), "1");
    EXPECT_EQ(k.keys.at("s"), "320");
    EXPECT_EQ(k.keys.at("v"), "8");
    EXPECT_EQ(k.keys.at("C"), "1") << "the cursor stays: no scrolling";
    EXPECT_EQ(k.keys.at("o"), "z") << "compressed";
    ASSERT_EQ(k.pixels.size(), 320u * 8u * 3u);
    // The first and last row and both edges are sampled, so a band shifted by one row or column
    // would not match.
    for (int y : {0, 7})
      for (int x : {0, 123, 319}) {
        const Rgb6 reg = g.s.palette()[g.s.pixel(x, band * 8 + y)];
        const std::size_t i = 3u * static_cast<std::size_t>(y * 320 + x);
        EXPECT_EQ(static_cast<unsigned char>(k.pixels[i]), (reg.r * 255 + 31) / 63);
        EXPECT_EQ(static_cast<unsigned char>(k.pixels[i + 2]), (reg.b * 255 + 31) / 63);
      }
  }
  std::string same;
  r.render(g.s, {}, same);
  EXPECT_EQ(same, "");
  // Deletes the images together with their data, without asking for a reply, and gives the
  // terminal its own default background back.
  EXPECT_EQ(r.removal(), "\x1b_Ga=d,d=A,q=2\x1b\\\x1b]111\x1b\\");
  EXPECT_EQ(t.default_background, "rgb:00/00/00") << "the pixels beyond the cells in the border's colour";
}

TEST(KittyGraphics, ABandThatCannotBeCompressedGoesUncompressed) {
  GrowingPicture g;
  g.draw_rows(0, 200);
  std::vector<Rgb8> picture(static_cast<std::size_t>(GRAPHICS_WIDTH) * GRAPHICS_HEIGHT);
  const RgbPalette rgb = rgb_palette(g.s);
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = rgb[g.s.pixels()[i]];
  const PicturePlacement p = place_picture(GraphicsTarget{Presenter::kitty, ColorDepth::truecolor, 10, 20, true}, {});
  std::string out;
  // Pixel rows 16 to 23 are band 2, shown at cell row 3. The last argument takes the place of the
  // compressor and reports failure, so the key o must be missing and the payload be plain RGB.
  append_kitty_band(picture, 16, 24, 2, p, out,
                    [](std::span<const std::uint8_t>, std::vector<std::uint8_t>&) { return false; });
  Terminal t;
  t.feed(out);
  ASSERT_EQ(t.kitty.size(), 1u) << "the band is drawn all the same";
  const Terminal::Kitty& k = t.kitty.begin()->second;
  EXPECT_EQ(k.keys.count("o"), 0u);
  EXPECT_EQ(k.row, 3);
  ASSERT_EQ(k.pixels.size(), 320u * 8u * 3u);
  for (std::size_t i = 0; i < 320u * 8u; ++i) {
    const Rgb8 c = picture[16u * 320u + i];
    ASSERT_EQ(k.pixels.substr(3 * i, 3), std::string({static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)}))
        << "pixel " << i;
  }
}

// Kitty's bands with an encoder that fails the first `failures` times.
class FailingKitty final : public BandPresenter {
 public:
  explicit FailingKitty(int failures) : failures_(failures) {}
  std::string_view name() const override { return kitty_.name(); }
  std::string_view query() const override { return kitty_.query(); }
  bool answered_in(std::string_view replies) const override { return kitty_.answered_in(replies); }
  PicturePlacement place(const GraphicsTarget& t, TerminalSize size) const override { return kitty_.place(t, size); }
  std::string_view removal() const override { return kitty_.removal(); }
  std::vector<BandPiece> band_pieces(const PicturePlacement& p, std::size_t max_pixels) const override {
    return kitty_.band_pieces(p, max_pixels);
  }
  // Returns false and leaves out untouched while failures remain, then encodes as kitty does. The
  // other methods pass straight through, so placement and pieces are the real ones.
  bool encode_piece(const PictureFrame& frame, const std::vector<Rgb8>& pixels, const BandPiece& piece,
                    std::string& out) const override {
    if (failures_ > 0) {
      --failures_;
      return false;
    }
    return kitty_.encode_piece(frame, pixels, piece, out);
  }
  bool image_spoils_cell_right() const override { return false; }

 private:
  KittyPresenter kitty_;
  // Mutable because encode_piece is const and still has to count down.
  mutable int failures_;
};

TEST(PictureBands, APieceThatCouldNotBeEncodedStaysDue) {
  GrowingPicture g;
  g.draw_rows(0, 200);
  const RgbPalette rgb = rgb_palette(g.s);
  ColorSet colors(ColorDepth::truecolor);
  const FailingKitty presenter(1);
  const PicturePlacement p = presenter.place(GraphicsTarget{Presenter::kitty, ColorDepth::truecolor, 10, 20, true}, {});
  PictureBands bands(presenter);
  Terminal t;
  // The first frame is a full draw in which the first band fails. The second is not full and the
  // screen is the same, so a band can be sent there just because it is still due.
  for (const bool full : {true, false}) {
    std::string out;
    bands.draw({g.s, rgb, colors, p, full, true, GraphicsDisplay::UNBOUNDED, "", 80}, out);
    t.feed(out);
    // A piece that failed does not count as being behind, so a loop that draws while behind()
    // holds would not spin on a failing encoder.
    EXPECT_FALSE(bands.behind());
  }
  EXPECT_EQ(t.kitty.size(), 25u) << "the first band, whose encoding failed, was sent on the next frame";
  EXPECT_EQ(t.kitty.count("7301"), 1u);
  std::string same;
  bands.draw({g.s, rgb, colors, p, false, true, GraphicsDisplay::UNBOUNDED, "", 80}, same);
  EXPECT_EQ(same, "");
}

TEST(SixelGraphics, BandsOfWholeCellRowsSentWhenChangedWithinTheBudget) {
  if (!presenter_kind(Presenter::sixel).built_in()) GTEST_SKIP() << "built without libsixel: the sixel choice is drawn with half blocks";
  GrowingPicture g;
  const GraphicsTarget target{Presenter::sixel, ColorDepth::truecolor, 10, 20, true};
  const TerminalSize size{30, 80, 800, 600};
  const PicturePlacement p = place_picture(target, size);
  ASSERT_EQ(p.scale, 2);  // 640 x 400 in 800 x 500
  // Two rows of 20 pixels make 40, which is not a multiple of six; three make 60.
  ASSERT_EQ(p.band_rows, 3);
  GraphicsRenderer r(target);
  Terminal t(30, 80);
  std::string out;
  g.draw_rows(0, 200);
  r.render(g.s, size, out);
  t.feed(out);
  // The picture covers pixel rows 50 to 449 of the 500: bands 1 to 8 of 9
  // hold it; the last is border only, painted by the erase.
  ASSERT_EQ(t.sixels.size(), 8u);
  for (std::size_t b = 0; b < t.sixels.size(); ++b) {
    const Terminal::Sixel& x = t.sixels[b];
    EXPECT_EQ(x.row, 1 + static_cast<int>(b) * p.band_rows);
    EXPECT_EQ(x.col, 1);
    EXPECT_EQ(x.width, 800);
    EXPECT_EQ(x.height % 6, 0);
    EXPECT_LE((x.row - 1) * 20 + x.height, 29 * 20) << "above the last line";
  }
  // One changed pixel sends the band that holds it, nothing else.
  g.s.write_byte(100 * GRAPHICS_WIDTH + 5, 0);
  out.clear();
  r.render(g.s, size, out);
  t.sixels.clear();
  t.feed(out);
  ASSERT_EQ(t.sixels.size(), 1u);
  // Picture row 100 is at pixel 50 + 200 = 250 of the area, in cell row 12 counted from 0. That is
  // the first row of its band, so the image starts at row 13.
  EXPECT_EQ(t.sixels[0].row, 1 + (50 + 100 * 2) / 20 / 3 * 3);
  // A small budget sends one band per call, the rest on the calls after.
  g.draw_rows(0, 200);
  // One pixel in each row gives every band that holds the picture something to send.
  for (int y = 0; y < 200; ++y) g.s.write_byte(y * GRAPHICS_WIDTH + 7, 3);
  int calls = 0;
  do {
    out.clear();
    // A budget of 1 is smaller than any band, yet one must still go out per call, or the picture
    // would never be finished.
    r.render(g.s, size, out, 1);
    t.sixels.clear();
    t.feed(out);
    EXPECT_LE(t.sixels.size(), 1u);
    ++calls;
  } while (r.behind() && calls < 100);
  // Eight bands hold the picture, and a call sends at most one.
  EXPECT_GE(calls, 8);
  out.clear();
  r.render(g.s, size, out, 1);
  EXPECT_EQ(out, "");
}

TEST(SixelGraphics, NoFrameOverItsBudgetAtAnyCellSizeAndThePiecesMakeThePicture) {
  if (!presenter_kind(Presenter::sixel).built_in()) GTEST_SKIP() << "built without libsixel: the sixel choice is drawn with half blocks";
  // Eight colours whose channels are 0 or 100 % exactly, in stripes that
  // cross every piece's edges.
  GraphicsScreen screen;
  screen.reset();
  // The bits of the index switch the channels, 4 for red, 2 for green and 1 for blue: index 5 is
  // magenta.
  for (int i = 1; i < 8; ++i)
    screen.set_register(i, Rgb6{static_cast<std::uint8_t>(i & 4 ? 63 : 0), static_cast<std::uint8_t>(i & 2 ? 63 : 0),
                                static_cast<std::uint8_t>(i & 1 ? 63 : 0)});
  for (int y = 0; y < GRAPHICS_HEIGHT; ++y)
    for (int x = 0; x < GRAPHICS_WIDTH; ++x)
      screen.write_byte(y * GRAPHICS_WIDTH + x, static_cast<std::uint8_t>((x / 7 + y / 5) % 8));
  // Packs a register as decode_sixel packs its colours. The integer division gives 1 for 63 and 0
  // for less, so this works just for channels that are 0 or 63.
  const auto percent = [&](std::uint8_t index) {
    const Rgb6 c = screen.palette()[index];
    return (c.r / 63 * 100 << 16) | (c.g / 63 * 100 << 8) | (c.b / 63 * 100);
  };
  const std::size_t budget = GraphicsDisplay::PACED_FRAME_PIXELS;
  struct Case {
    int cell_width, cell_height;
  } cases[] = {{10, 20}, {7, 13}, {64, 128}, {MAX_CELL_WIDTH, MAX_CELL_HEIGHT}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cell_width) + " x " + std::to_string(c.cell_height) + " cells");
    const TerminalSize size{25, 80, 80 * c.cell_width, 25 * c.cell_height};
    // In 256 colours the erase's border is not exact: every piece beside the
    // picture's rows is sent, the border with it.
    const GraphicsTarget target = with_cell_size({Presenter::sixel, ColorDepth::ansi256, 0, 0, true}, size);
    ASSERT_EQ(target.cell_width, c.cell_width);
    const PicturePlacement p = place_picture(target, size);
    GraphicsRenderer r(target);
    std::map<int, std::map<int, int>> widths;  // cell row, cell column: image width
    int frames = 0;
    do {
      std::string out;
      r.render(screen, size, out, budget);
      // A new terminal for each frame, so that it holds that frame's images alone and their pixels
      // can be held against the budget.
      Terminal t(25, 80);
      t.feed(out);
      std::size_t pixels = 0;
      for (const Terminal::Sixel& x : t.sixels) {
        pixels += static_cast<std::size_t>(x.width) * static_cast<std::size_t>(x.height);
        widths[x.row][x.col] = x.width;
        // Each pixel of the image is the picture's there, or the border's.
        const int top = (x.row - 1) * c.cell_height - p.y, left = (x.col - 1) * c.cell_width - p.x;
        // Wrong pixels are counted and reported once per image, as an assertion for each would
        // flood the output.
        int wrong = 0;
        for (int y = 0; y < x.height; ++y)
          for (int xx = 0; xx < x.width; ++xx) {
            const int dy = top + y, dx = left + xx;
            // An image may start above or left of the picture, where dy or dx is negative; there
            // and beyond the far edges register 0 is expected. Inside, dividing by the scale leads
            // back to the picture's pixel.
            const bool inside = dy >= 0 && dx >= 0 && dy < GRAPHICS_HEIGHT * p.scale && dx < GRAPHICS_WIDTH * p.scale;
            const int want = percent(inside ? screen.pixel(dx / p.scale, dy / p.scale) : 0);
            wrong += x.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(x.width) +
                              static_cast<std::size_t>(xx)] != want;
          }
        EXPECT_EQ(wrong, 0) << "the image at row " << x.row << ", column " << x.col;
      }
      EXPECT_LE(pixels, budget) << "frame " << frames;
      ++frames;
    } while (r.behind() && frames < 2000);
    // Shows that the loop ended because the picture was complete and not at its limit of frames.
    EXPECT_FALSE(r.behind());
    // The pieces of each band lie side by side across the whole area.
    for (const auto& [row, pieces] : widths) {
      // The column where the next piece has to begin. The map goes through the columns in order,
      // so a gap or an overlap shows at once, and 81 at the end means that 80 columns are covered.
      int next = 1;
      for (const auto& [col, width] : pieces) {
        EXPECT_EQ(col, next) << "row " << row;
        EXPECT_EQ(width % c.cell_width, 0);
        next = col + width / c.cell_width;
      }
      EXPECT_EQ(next, 81) << "row " << row;
    }
  }
}

TEST(SixelGraphics, TheCellRightOfEachImageIsPaintedAgainWhereNoImageCoversIt) {
  // Konsole sets the cell right of a sixel image, on each row the image
  // covers, to its own colours: in a window wider than the picture's area
  // that cell is written again in the border's colour; inside the area the
  // next image covers it, and past the window's edge there is no cell.
  if (!presenter_kind(Presenter::sixel).built_in()) GTEST_SKIP() << "built without libsixel: the sixel choice is drawn with half blocks";
  GrowingPicture g;
  g.draw_rows(0, 200);
  struct Case {
    TerminalSize size;
    int cell_width, cell_height;
    // False for the window of exactly 80 columns, as there is no column 81 to write.
    bool repaired;
  } cases[] = {
      {{30, 90, 900, 600}, 10, 20, true},
      {{25, 80, 800, 500}, 10, 20, false},
      {{25, 81, 81 * 64, 25 * 128}, 64, 128, true},  // bands in pieces: only the last is followed
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.size.cols) + " columns");
    const GraphicsTarget target{Presenter::sixel, ColorDepth::truecolor, c.cell_width, c.cell_height, true};
    const PicturePlacement p = place_picture(target, c.size);
    GraphicsRenderer r(target);
    // Not cleared between the calls: render appends, and the order of the bytes over several
    // frames is what is checked below.
    std::string out;
    do {
      r.render(g.s, c.size, out, GraphicsDisplay::PACED_FRAME_PIXELS);
    } while (r.behind());
    Terminal t(c.size.rows, c.size.cols);
    t.feed(out);
    // The rows that an image touches, the last one counted even when it is covered in part: 60
    // pixels in cells of 20 give (60 + 19) / 20 = 3 rows.
    std::set<int> image_rows;
    for (const Terminal::Sixel& x : t.sixels)
      for (int row = x.row; row < x.row + (x.height + c.cell_height - 1) / c.cell_height; ++row) image_rows.insert(row);
    ASSERT_FALSE(image_rows.empty());
    for (int row = 1; row <= c.size.rows; ++row) {
      // Looks for a move to the first column after the area with a space right behind it, the
      // repair itself, which the final state of the cells alone would not show.
      const bool written = out.find("\x1b[" + std::to_string(row) + ";" + std::to_string(p.cols + 1) + "H ") !=
                           std::string::npos;
      EXPECT_EQ(written, c.repaired && image_rows.count(row) > 0) << "row " << row;
      if (written) {
        EXPECT_EQ(t.at(row, p.cols + 1).bg, "rgb 0,0,0") << "row " << row << ": the border's colour";
      }
    }
    // A cell inside the picture's area is written only before an image
    // comes to cover it (a band in pieces sent over several frames).
    for (int row = 1; row <= c.size.rows; ++row)
      for (int col = 2; col <= p.cols; ++col) {
        const std::string cell = "\x1b[" + std::to_string(row) + ";" + std::to_string(col) + "H";
        // The last time the cell was written is the one that matters: an image has to come after
        // it.
        const std::size_t written = out.rfind(cell + " ");
        if (written == std::string::npos) continue;
        // The top row of the band that holds this row, where its image starts: with p.row 1 and
        // bands of three, row 5 gives 1 + 4 / 3 * 3 = 4.
        const int band_row = p.row + (row - p.row) / p.band_rows * p.band_rows;
        const std::string image = "\x1b[" + std::to_string(band_row) + ";" + std::to_string(col) + "H\x1bP";
        EXPECT_NE(out.find(image, written), std::string::npos) << "row " << row << ", column " << col;
      }
  }
}

TEST(GraphicsRenderer, ResizedAtAnyMomentNothingReachesTheLastLine) {
  // The window changes between frames while the picture grows: every frame
  // after a change starts from a cleared screen, and no image nor cell of the
  // picture reaches the last line (that would scroll) or leaves the window.
  const TerminalSize sizes[] = {{25, 80, 800, 500}, {24, 80, 640, 384}, {20, 70, 560, 320},
                                {40, 120, 1200, 800}, {25, 80, 2560, 1600}, {24, 80, 480, 312}};
  for (const Presenter presenter : all_presenters()) {
    SCOPED_TRACE(presenter_kind(presenter).name());
    GrowingPicture g;
    GraphicsRenderer r(GraphicsTarget{presenter, ColorDepth::truecolor, 0, 0, true});
    std::optional<Terminal> t;
    TerminalSize last{};
    for (int step = 0; step < 24; ++step) {
      // 7 leaves 1 when divided by 6, so the index runs 0, 1, 2 and on, and the window changes at
      // each step while eight more pixel rows are drawn.
      const TerminalSize size = sizes[static_cast<std::size_t>(step * 7 % 6)];
      g.draw_rows(step * 8, step * 8 + 8);
      // The host hands the cell size over with the window's.
      if (size != last) {
        // A new renderer and a new terminal go together: the one must not count on cells that the
        // other does not have.
        r = GraphicsRenderer(GraphicsTarget{presenter, ColorDepth::truecolor, size.pixel_width / size.cols,
                                                   size.pixel_height / size.rows, true});
        t.emplace(size.rows, size.cols);
        last = size;
      }
      std::string out;
      r.render(g.s, size, out);
      // The window of 20 x 70 is too small and gets the notice in place of a picture, so there are
      // no images to check.
      if (!fits(size)) {
        EXPECT_NE(out.find("Please make the window"), std::string::npos);
        continue;
      }
      EXPECT_NE(out.find(codes_erase()), std::string::npos) << "a new window size begins from a cleared screen";
      t->feed(out);
      const int ch = size.pixel_height / size.rows;
      for (const Terminal::Sixel& x : t->sixels)
        EXPECT_LE((x.row - 1) * ch + x.height, (size.rows - 1) * ch) << size.rows << "x" << size.cols;
      for (const auto& [id, k] : t->kitty) {
        // Kitty's images may cover the last line, since they leave the cursor where it is; they
        // just have to stay within the window.
        EXPECT_LE(k.row - 1 + std::stoi(k.keys.at("r")), size.rows);
        EXPECT_LE(k.col - 1 + std::stoi(k.keys.at("c")), size.cols);
      }
      EXPECT_EQ(t->sync_depth, 0);
    }
  }
}

// The whole logo phase with the shipped LOGO.BMP: every frame a real display
// would be sent, through one renderer, and the bytes they make.
std::size_t logo_phase_bytes(GraphicsTarget target, TerminalSize size) {
  // One renderer for the whole phase, so that later frames cost just their differences, as on a
  // real display.
  GraphicsRenderer renderer(target);
  std::size_t bytes = 0;
  // Called with each frame of the phase. It follows f.graphics without a check, so the frames must
  // be graphics ones.
  PacedFrameHost host([&](const Frame& f) {
    std::string out;
    renderer.render(*f.graphics, size, out);
    bytes += out.size();
  });
  Console console(host, "GUESS_A ");
  ByteFiles files(console, GUESS_DRIVE_A_DIR);
  show_logo(FINNISH_EDITION, console, files);
  EXPECT_EQ(console.mode(), VideoMode::graphics);
  return bytes;
}

TEST(GraphicsRenderer, TheShippedLogoPhaseInKittyStaysSmall) {
  const std::size_t kitty = logo_phase_bytes(GraphicsTarget{Presenter::kitty, ColorDepth::truecolor, 10, 20, true},
                                             TerminalSize{25, 80, 800, 500});
  // One whole picture is 192,000 bytes of RGB and 256,000 in base64, so the phase fits only if
  // bands are compressed and unchanged ones left out. The lower bound catches a phase that drew
  // next to nothing.
  EXPECT_LE(kitty, 300'000u);
  EXPECT_GT(kitty, 10'000u);
}

}  // namespace
}  // namespace guess
