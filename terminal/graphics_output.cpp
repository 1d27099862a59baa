/*
 * Turns a graphics screen into terminal bytes as kitty graphics, sixel graphics or coloured half
 * blocks. choose_graphics_protocol picks the form from the setting, the multiplexer flag and the
 * replies to graphics_queries, and encode_graphics hands the screen to the matching encoder, which
 * appends to the caller's string. The two pixel encoders send the whole picture when anything in
 * it changed, while the block encoder compares cell by cell and sends the difference. The display
 * class at the end keeps nothing but the chosen protocol between calls, so the caller has to hold
 * on to the previous screen.
 */
#include "terminal/graphics_output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "console/cp437.h"

#ifdef GUESS_HAVE_SIXEL
#include <sixel.h>
#endif

namespace guess {

namespace {

constexpr int CELL_COLUMNS = 80;
constexpr int CELL_ROWS = 25;
constexpr int CELL_W = GRAPHICS_WIDTH / CELL_COLUMNS;     // 4 pixels
constexpr int HALF_H = GRAPHICS_HEIGHT / CELL_ROWS / 2;   // 4 pixels
constexpr int GLYPH = 8;

struct Rgb8 {
  int r = 0, g = 0, b = 0;
};

// A 6-bit register value as 8 bits, 63 giving 255.
int to8(int v6) { return (v6 * 255 + 31) / 63; }
Rgb8 to8(Rgb6 c) { return {to8(c.r), to8(c.g), to8(c.b)}; }

// The whole value has to equal the word, so a setting of "kitty,sixel" matches neither. Only
// `list` is folded to lower case; `word` must be passed in lower case already.
bool contains_word(std::string_view list, std::string_view word) {
  // Case-insensitive compare of a setting value.
  if (list.size() != word.size()) return false;
  for (std::size_t i = 0; i < list.size(); ++i) {
    char c = list[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != word[i]) return false;
  }
  return true;
}

// Whether a kitty graphics answer to the query with id 31 reports success.
bool kitty_answered_ok(std::string_view replies) {
  for (std::size_t p = replies.find("\x1b_G"); p != std::string_view::npos; p = replies.find("\x1b_G", p + 1)) {
    const std::size_t end = replies.find("\x1b\\", p);
    const std::string_view reply = replies.substr(p + 3, end == std::string_view::npos ? end : end - p - 3);
    const std::size_t semi = reply.find(';');
    if (semi == std::string_view::npos) continue;
    const std::string_view keys = reply.substr(0, semi);
    if (keys.find("i=31") == std::string_view::npos) continue;
    if (reply.substr(semi + 1).substr(0, 2) == "OK") return true;
  }
  return false;
}

// Whether a primary device attributes answer lists attribute 4 (sixel).
bool device_attributes_have_sixel(std::string_view replies) {
  // Example: ESC [?62;4;6c gives the parameters 62, 4 and 6, and the second of them reports sixel.
  for (std::size_t p = replies.find("\x1b[?"); p != std::string_view::npos; p = replies.find("\x1b[?", p + 1)) {
    std::size_t i = p + 3;
    std::vector<std::string_view> params;
    std::size_t start = i;
    while (i < replies.size() && ((replies[i] >= '0' && replies[i] <= '9') || replies[i] == ';')) {
      if (replies[i] == ';') {
        params.push_back(replies.substr(start, i - start));
        start = i + 1;
      }
      ++i;
    }
    // Other private replies, and one cut off before its final byte, do not end in 'c' here and are
    // passed over.
    if (i >= replies.size() || replies[i] != 'c') continue;
    // The loop stores a parameter only when it meets a semicolon, so the last one is added here.
    params.push_back(replies.substr(start, i - start));
    // The first value is the terminal's class; the attributes follow it.
    for (std::size_t k = 1; k < params.size(); ++k)
      if (params[k] == "4") return true;
  }
  return false;
}

// ---- colours of the character-cell encoders ----

// The sixteen PC colours and where each sits in the ANSI order.
constexpr std::array<Rgb8, 16> PC_RGB{{{0, 0, 0},      {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                                       {170, 0, 0},    {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                                       {85, 85, 85},   {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                                       {255, 85, 85},  {255, 85, 255}, {255, 255, 85}, {255, 255, 255}}};
// The PC numbers have blue in bit 0 and red in bit 2, ANSI the other way round: PC blue 1 becomes
// 4, PC cyan 3 becomes 6.
constexpr std::array<int, 8> PC_TO_ANSI{0, 4, 2, 6, 1, 5, 3, 7};

// The square is enough for comparing distances, and its largest value, 3 * 255 * 255, fits an int.
int distance2(Rgb8 a, Rgb8 b) {
  const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
  return dr * dr + dg * dg + db * db;
}

// A colour as the terminal gets it: 0xRRGGBB, a 256-colour index or a PC colour.
using ColorKey = int;

// Keys can be compared only when they were made at the same depth, because the same number means
// different colours at different depths.
ColorKey quantize(Rgb8 c, ColorDepth depth) {
  switch (depth) {
    case ColorDepth::truecolor:
      return (c.r << 16) | (c.g << 8) | c.b;
    // Tries the nearest colour of the 6 x 6 x 6 cube and the nearest step of the grey ramp and
    // keeps the closer. For (100, 100, 100) the cube gives 95 at distance 75, the ramp gives step
    // 9, value 98, at distance 12, so the result is 232 + 9 = 241.
    case ColorDepth::ansi256: {
      static constexpr std::array<int, 6> LEVELS{0, 95, 135, 175, 215, 255};
      auto nearest_level = [](int v) {
        int best = 0;
        for (int i = 1; i < 6; ++i)
          if (std::abs(LEVELS[i] - v) < std::abs(LEVELS[best] - v)) best = i;
        return best;
      };
      const int ri = nearest_level(c.r), gi = nearest_level(c.g), bi = nearest_level(c.b);
      const Rgb8 cube{LEVELS[ri], LEVELS[gi], LEVELS[bi]};
      // The + 5 rounds to the nearest step; the clamp matters at the bright end, where white would
      // give step 25 of a ramp that ends at 23. A tie goes to the cube, so pure black and white
      // stay exact.
      const int grey_i = std::clamp((((c.r + c.g + c.b) / 3) - 8 + 5) / 10, 0, 23);
      const int grey_v = 8 + 10 * grey_i;
      const Rgb8 grey{grey_v, grey_v, grey_v};
      return distance2(c, grey) < distance2(c, cube) ? 232 + grey_i : 16 + 36 * ri + 6 * gi + bi;
    }
    case ColorDepth::ansi16: {
      int best = 0;
      for (int i = 1; i < 16; ++i)
        if (distance2(c, PC_RGB[i]) < distance2(c, PC_RGB[best])) best = i;
      return best;
    }
  }
  return 0;
}

// Writes only the parameters, without the introducer and the final 'm', so that encode_blocks can
// join both colours in one sequence.
void append_color(std::string& out, ColorKey k, ColorDepth depth, bool foreground) {
  switch (depth) {
    case ColorDepth::truecolor:
      out += foreground ? "38;2;" : "48;2;";
      out += std::to_string((k >> 16) & 0xFF) + ";" + std::to_string((k >> 8) & 0xFF) + ";" + std::to_string(k & 0xFF);
      return;
    case ColorDepth::ansi256:
      out += foreground ? "38;5;" : "48;5;";
      out += std::to_string(k);
      return;
    case ColorDepth::ansi16: {
      const int ansi = PC_TO_ANSI[k % 8];
      // The bright half of the PC colours uses the 90 and 100 ranges: PC colour 9 has ANSI hue 4
      // and becomes 94 as foreground, 104 as background.
      const int base = foreground ? (k >= 8 ? 90 : 30) : (k >= 8 ? 100 : 40);
      out += std::to_string(base + ansi);
      return;
    }
  }
}

// What one character cell shows.
struct CellView {
  char32_t glyph = ' ';  // ' ': only the background counts
  ColorKey fg = 0, bg = 0;
  // Equal means looking the same: a blank shows no foreground, so a difference there must not
  // cause the cell to be sent again.
  bool operator==(const CellView& o) const {
    return glyph == o.glyph && bg == o.bg && (glyph == ' ' || fg == o.fg);
  }
};

using CellGrid = std::array<std::array<CellView, CELL_COLUMNS>, CELL_ROWS>;

// Averages real colours, since palette indices have no order to average. Adding n / 2 rounds to
// nearest: a sum of 104 over 16 pixels gives 7, a sum of 103 gives 6.
Rgb8 average(const GraphicsScreen& s, const std::array<Rgb8, 256>& rgb, int x0, int y0) {
  int r = 0, g = 0, b = 0;
  for (int y = y0; y < y0 + HALF_H; ++y)
    for (int x = x0; x < x0 + CELL_W; ++x) {
      const Rgb8 c = rgb[s.pixel(x, y)];
      r += c.r;
      g += c.g;
      b += c.b;
    }
  constexpr int n = CELL_W * HALF_H;
  return {(r + n / 2) / n, (g + n / 2) / n, (b + n / 2) / n};
}

// Whether the pixels of a text cell still show the character that was printed there.
bool glyph_intact(const GraphicsScreen& s, int row, int col, const GraphicsTextCell& t) {
  const auto& glyph = font8x8()[t.ch];
  for (int gy = 0; gy < GLYPH; ++gy)
    for (int gx = 0; gx < GLYPH; ++gx) {
      // The leftmost pixel is the top bit of the glyph row. Unset bits must be index 0, so text
      // printed over or later covered by a drawing fails here and stays half blocks.
      const std::uint8_t want = (glyph[gy] & (0x80 >> gx)) ? t.color : 0;
      if (s.pixel((col - 1) * GLYPH + gx, (row - 1) * GLYPH + gy) != want) return false;
    }
  return true;
}

// Works in two passes: every cell is first made from its pixels, then intact text replaces the
// pairs of cells it covers.
CellGrid cell_views(const GraphicsScreen& s, ColorDepth depth) {
  std::array<Rgb8, 256> rgb{};
  for (int i = 0; i < 256; ++i) rgb[i] = to8(s.palette()[i]);
  CellGrid grid{};
  for (int r = 0; r < CELL_ROWS; ++r)
    for (int c = 0; c < CELL_COLUMNS; ++c) {
      const Rgb8 upper = average(s, rgb, c * CELL_W, r * 2 * HALF_H);
      const Rgb8 lower = average(s, rgb, c * CELL_W, r * 2 * HALF_H + HALF_H);
      CellView& v = grid[r][c];
      v.fg = quantize(upper, depth);
      v.bg = quantize(lower, depth);
      // When both halves reduce to one colour a blank is enough, and the encoder then need not
      // send a foreground.
      v.glyph = v.fg == v.bg ? U' ' : U'\u2580';
    }
  // Text of the graphics mode: each 8 x 8 character covers two cells of one row.
  for (int row = 1; row <= GRAPHICS_TEXT_ROWS; ++row)
    for (int col = 1; col <= GRAPHICS_TEXT_COLUMNS; ++col) {
      const GraphicsTextCell& t = s.text_cell(row, col);
      if (t.ch == 0 || !glyph_intact(s, row, col, t)) continue;
      // glyph_intact has just required index 0 around the strokes, so palette entry 0 is the true
      // background.
      const ColorKey bg = quantize(rgb[0], depth);
      // Text columns count from 1 and cells from 0: column 1 fills cells 0 and 1, column 2 fills
      // cells 2 and 3.
      CellView& left = grid[row - 1][2 * col - 2];
      CellView& right = grid[row - 1][2 * col - 1];
      left = CellView{t.ch == ' ' ? U' ' : cp437_to_unicode(t.ch), quantize(rgb[t.color], depth), bg};
      right = CellView{U' ', left.fg, bg};
    }
  return grid;
}

// Compares finished cells, not pixels, so a palette change is sent where it alters the reduced
// colour, and a pixel change that averages out is not. With a null `previous` every cell is sent.
void encode_blocks(const GraphicsScreen& screen, const GraphicsScreen* previous, ColorDepth depth, std::string& out) {
  const CellGrid now = cell_views(screen, depth);
  CellGrid before{};
  if (previous) before = cell_views(*previous, depth);
  std::string s;
  bool attrs_known = false;
  // No key is negative, so the first colour needed is always sent.
  ColorKey cur_fg = -1, cur_bg = -1;
  for (int r = 0; r < CELL_ROWS; ++r) {
    int cursor_col = -1;  // where the terminal's cursor stands on this row, -1: unknown
    for (int c = 0; c < CELL_COLUMNS; ++c) {
      const CellView& v = now[r][c];
      if (previous && v == before[r][c]) continue;
      if (!attrs_known) {
        s += "\x1b[0m";
        attrs_known = true;
      }
      // A run of changed neighbours needs one cursor move, since printing advances the cursor.
      // Each row starts as unknown, so nothing depends on how the terminal wraps after the last
      // column.
      if (cursor_col != c) s += "\x1b[" + std::to_string(r + 1) + ";" + std::to_string(c + 1) + "H";
      std::string sgr;
      if (v.glyph != ' ' && v.fg != cur_fg) {
        append_color(sgr, v.fg, depth, true);
        cur_fg = v.fg;
      }
      if (v.bg != cur_bg) {
        if (!sgr.empty()) sgr += ';';
        append_color(sgr, v.bg, depth, false);
        cur_bg = v.bg;
      }
      if (!sgr.empty()) s += "\x1b[" + sgr + "m";
      append_utf8(s, v.glyph);
      cursor_col = c + 1;
    }
  }
  // Nothing changed means not even a reset is sent.
  if (s.empty()) return;
  s += "\x1b[0m";
  out += s;
}

// The palette counts too: a colour change alters the picture while the pixel indices stay the
// same.
bool same_picture(const GraphicsScreen& a, const GraphicsScreen& b) {
  return a.pixels() == b.pixels() && a.palette() == b.palette();
}

// ---- kitty graphics protocol ----

void append_base64(std::string& out, const std::uint8_t* data, std::size_t n) {
  static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += A[(v >> 6) & 63];
    out += A[v & 63];
  }
  // One byte left over gives two characters and "==", two give three and "=". The single byte 0x4D
  // becomes "TQ==".
  if (i < n) {
    const std::uint32_t v = (data[i] << 16) | (i + 1 < n ? data[i + 1] << 8 : 0);
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += i + 1 < n ? A[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// The protocol's limit for one chunk; being a multiple of 4, it never splits a base64 group.
constexpr std::size_t KITTY_CHUNK = 4096;

// Sends full RGB: 320 x 200 x 3 = 192000 bytes become 256000 base64 characters, which is 63 chunks
// with the last half full.
void encode_kitty(const GraphicsScreen& screen, std::string& out) {
  std::vector<std::uint8_t> rgb(GRAPHICS_WIDTH * GRAPHICS_HEIGHT * 3);
  std::array<Rgb8, 256> pal{};
  for (int i = 0; i < 256; ++i) pal[i] = to8(screen.palette()[i]);
  for (std::size_t p = 0; p < screen.pixels().size(); ++p) {
    const Rgb8 c = pal[screen.pixels()[p]];
    rgb[3 * p] = static_cast<std::uint8_t>(c.r);
    rgb[3 * p + 1] = static_cast<std::uint8_t>(c.g);
    rgb[3 * p + 2] = static_cast<std::uint8_t>(c.b);
  }
  std::string payload;
  payload.reserve(rgb.size() / 3 * 4 + 4);
  append_base64(payload, rgb.data(), rgb.size());
  // One image, one placement, both replaced by every frame; quiet, and the
  // cursor stays where it is.
  out += "\x1b[H";
  for (std::size_t at = 0; at < payload.size(); at += KITTY_CHUNK) {
    const bool last = at + KITTY_CHUNK >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      // Only the first chunk describes the image; the others carry just the m flag, 1 while more
      // follow. c and r scale the picture to the cell area at any font size, and q=2 keeps the
      // terminal's answers out of the input.
      out += "a=T,f=24,s=" + std::to_string(GRAPHICS_WIDTH) + ",v=" + std::to_string(GRAPHICS_HEIGHT) +
             ",c=" + std::to_string(CELL_COLUMNS) + ",r=" + std::to_string(CELL_ROWS) + ",i=1,p=1,q=2,C=1,";
    }
    out += last ? "m=0;" : "m=1;";
    out.append(payload, at, KITTY_CHUNK);
    out += "\x1b\\";
  }
}

// ---- sixel ----

#ifdef GUESS_HAVE_SIXEL
// The whole-number scale that fits 320 x 200 into the 80 x 25 cells, when the
// terminal tells its size in pixels; 1 otherwise.
int sixel_scale() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0 || ws.ws_xpixel == 0 ||
      ws.ws_ypixel == 0)
    return 1;
  // Measures one cell, because the window may be larger than the 80 x 25 area. Cells of 12 x 20
  // pixels allow 3 across and 2 down, so the scale is 2; the lower bound of 1 keeps tiny cells
  // from giving an empty picture.
  const int cell_w = ws.ws_xpixel / ws.ws_col, cell_h = ws.ws_ypixel / ws.ws_row;
  return std::max(1, std::min(cell_w * CELL_COLUMNS / GRAPHICS_WIDTH, cell_h * CELL_ROWS / GRAPHICS_HEIGHT));
}

// The library's output callback; `priv` is the string given to sixel_output_new, and pieces are
// appended in the order they come.
int sixel_write(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// Collects the picture in a string of its own, so that on failure `out` is untouched and
// encode_graphics can draw blocks instead.
bool encode_sixel(const GraphicsScreen& screen, std::string& out) {
  const int k = sixel_scale();
  const int w = GRAPHICS_WIDTH * k, h = GRAPHICS_HEIGHT * k;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<std::size_t>(y) * w + x] = screen.pixel(x / k, y / k);
  std::array<unsigned char, 256 * 3> palette{};
  for (int i = 0; i < 256; ++i) {
    const Rgb8 c = to8(screen.palette()[i]);
    palette[3 * i] = static_cast<unsigned char>(c.r);
    palette[3 * i + 1] = static_cast<unsigned char>(c.g);
    palette[3 * i + 2] = static_cast<unsigned char>(c.b);
  }
  std::string data;
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  bool ok = !SIXEL_FAILED(sixel_output_new(&output, sixel_write, &data, nullptr)) &&
            !SIXEL_FAILED(sixel_dither_new(&dither, 256, nullptr));
  if (ok) {
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    ok = !SIXEL_FAILED(sixel_encode(pixels.data(), w, h, 8, dither, output));
  }
  // Reached on success and failure alike; a handle that was never created is still null and is
  // skipped.
  if (dither) sixel_dither_unref(dither);
  if (output) sixel_output_unref(output);
  if (!ok) return false;
  out += "\x1b[H";
  out += data;
  return true;
}
#endif

}  // namespace

bool sixel_available() {
#ifdef GUESS_HAVE_SIXEL
  return true;
#else
  return false;
#endif
}

// The id 31 must agree with the one kitty_answered_ok looks for. a=q only tests support and shows
// nothing; the request behind it brings the device attributes that tell about sixel.
std::string graphics_queries() { return "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[c"; }

// A recognised setting overrides the multiplexer and the replies; an empty or unknown one falls
// through to detection. When the terminal reports both protocols, kitty wins.
GraphicsProtocol choose_graphics_protocol(std::string_view replies, bool inside_multiplexer,
                                          std::string_view override_setting) {
  if (contains_word(override_setting, "kitty")) return GraphicsProtocol::kitty;
  if (contains_word(override_setting, "sixel"))
    return sixel_available() ? GraphicsProtocol::sixel : GraphicsProtocol::blocks;
  if (contains_word(override_setting, "blocks")) return GraphicsProtocol::blocks;
  // A multiplexer passes neither protocol on reliably.
  if (inside_multiplexer) return GraphicsProtocol::blocks;
  if (kitty_answered_ok(replies)) return GraphicsProtocol::kitty;
  if (sixel_available() && device_attributes_have_sixel(replies)) return GraphicsProtocol::sixel;
  return GraphicsProtocol::blocks;
}

void encode_graphics(const GraphicsScreen& screen, const GraphicsScreen* previous, GraphicsProtocol protocol,
                     ColorDepth depth, std::string& out) {
  switch (protocol) {
    case GraphicsProtocol::kitty:
      if (previous && same_picture(screen, *previous)) return;
      encode_kitty(screen, out);
      return;
    case GraphicsProtocol::sixel:
#ifdef GUESS_HAVE_SIXEL
      if (previous && same_picture(screen, *previous)) return;
      if (encode_sixel(screen, out)) return;
#endif
      // Draws every cell, because the area may still show sixel pixels that a comparison with
      // `previous` would leave standing.
      encode_blocks(screen, nullptr, depth, out);
      return;
    case GraphicsProtocol::blocks:
      encode_blocks(screen, previous, depth, out);
      return;
  }
}

namespace {

class EncoderDisplay final : public GraphicsDisplay {
 public:
  std::string queries() const override { return graphics_queries(); }
  void choose(std::string_view replies, bool inside_multiplexer, std::string_view override_setting) override {
    protocol_ = choose_graphics_protocol(replies, inside_multiplexer, override_setting);
  }
  void draw(const GraphicsScreen& screen, const GraphicsScreen* previous, ColorDepth depth,
            std::string& out) override {
    encode_graphics(screen, previous, protocol_, depth, out);
  }

 private:
  // Until choose() has run, drawing uses half blocks, the form that needs no graphics protocol
  // from the terminal.
  GraphicsProtocol protocol_ = GraphicsProtocol::blocks;
};

}  // namespace

std::unique_ptr<GraphicsDisplay> make_graphics_display() { return std::make_unique<EncoderDisplay>(); }

}  // namespace guess
