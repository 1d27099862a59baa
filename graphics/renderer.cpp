#include "terminal/graphics_renderer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "console/cp437.h"
#include "terminal/terminal_codes.h"

#ifdef GUESS_HAVE_SIXEL
#include <sixel.h>
#endif

namespace guess {

namespace {

using codes::Rgb8;

constexpr int AREA_COLUMNS = 80;
constexpr int AREA_ROWS = 25;
constexpr int CELL_W = GRAPHICS_WIDTH / AREA_COLUMNS;  // 4 pixels per half-block cell
constexpr int HALF_H = GRAPHICS_HEIGHT / AREA_ROWS / 2;  // 4 pixels per half
constexpr int GLYPH = 8;
// Assumed when the terminal does not tell its size in pixels.
constexpr int GUESSED_CELL_W = 8, GUESSED_CELL_H = 16;

// Image numbers of the kitty bands: one image per band.
constexpr int KITTY_FIRST_ID = 7301;
constexpr std::size_t KITTY_CHUNK = 4096;
// The images go, and the window's default background (which kitty shows in
// the pixels beyond the last cell) is the configured one again.
constexpr std::string_view KITTY_REMOVE_ALL = "\x1b_Ga=d,d=A,q=2\x1b\\\x1b]111\x1b\\";

// A 6-bit register value as 8 bits, 63 giving 255.
std::uint8_t to8(int v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); }
Rgb8 to8(Rgb6 c) { return {to8(c.r), to8(c.g), to8(c.b)}; }
std::uint32_t packed(Rgb8 c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

void append_int(std::string& out, int v) { out += std::to_string(v); }

void move_to(std::string& out, int row, int col) {
  out += "\x1b[";
  append_int(out, row);
  out += ';';
  append_int(out, col);
  out += 'H';
}

// ---- colours of the character cells ----

// A colour in the form the terminal is sent it.
struct SgrColor {
  enum class Kind : std::uint8_t { rgb, indexed256, pc16 } kind = Kind::rgb;
  std::uint32_t value = 0;  // 0xRRGGBB, a 256-colour index, or a PC colour 0-15
  friend bool operator==(SgrColor, SgrColor) = default;
};

void append_sgr_color(std::string& out, SgrColor c, bool foreground) {
  switch (c.kind) {
    case SgrColor::Kind::rgb:
      out += foreground ? "38;2;" : "48;2;";
      append_int(out, static_cast<int>((c.value >> 16) & 0xFF));
      out += ';';
      append_int(out, static_cast<int>((c.value >> 8) & 0xFF));
      out += ';';
      append_int(out, static_cast<int>(c.value & 0xFF));
      return;
    case SgrColor::Kind::indexed256:
      out += foreground ? "38;5;" : "48;5;";
      append_int(out, static_cast<int>(c.value));
      return;
    case SgrColor::Kind::pc16: {
      const int pc = static_cast<int>(c.value);
      append_int(out, foreground ? codes::ansi_foreground(pc) : codes::ansi_background(pc));
      return;
    }
  }
}

// Perceptual matching: colours compared in the Oklab space, mixtures of two
// palette colours formed in linear light, as the eye mixes neighbouring cells.
struct Lab {
  float l = 0, a = 0, b = 0;
};
struct Linear {
  float r = 0, g = 0, b = 0;
};

float linear_of(std::uint8_t v) {
  const float c = static_cast<float>(v) / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
Linear linear_of(Rgb8 c) { return {linear_of(c.r), linear_of(c.g), linear_of(c.b)}; }

Lab lab_of(Linear c) {
  const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
  const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
  const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

float distance2(Lab x, Lab y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

// The 4 x 4 ordered-dither thresholds, 0-15.
constexpr std::array<std::array<int, 4>, 4> BAYER{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

// The colours a depth offers, with what they look like.
class ColorSet {
 public:
  explicit ColorSet(ColorDepth depth) : depth_(depth), mix_penalty_(depth == ColorDepth::ansi16 ? 0.3f : 0.1f) {
    if (depth == ColorDepth::ansi256) {
      // The cube and the grey ramp; the first sixteen differ between terminals.
      static constexpr std::array<int, 6> LEVELS{0, 95, 135, 175, 215, 255};
      for (int i = 0; i < 216; ++i)
        add(SgrColor{SgrColor::Kind::indexed256, static_cast<std::uint32_t>(16 + i)},
            Rgb8{static_cast<std::uint8_t>(LEVELS[i / 36]), static_cast<std::uint8_t>(LEVELS[i / 6 % 6]),
                 static_cast<std::uint8_t>(LEVELS[i % 6])});
      for (int i = 0; i < 24; ++i) {
        const auto v = static_cast<std::uint8_t>(8 + 10 * i);
        add(SgrColor{SgrColor::Kind::indexed256, static_cast<std::uint32_t>(232 + i)}, Rgb8{v, v, v});
      }
    } else if (depth == ColorDepth::ansi16) {
      for (int i = 0; i < 16; ++i) add(SgrColor{SgrColor::Kind::pc16, static_cast<std::uint32_t>(i)}, codes::PC_RGB[i]);
    }
  }

  // The colour nearest to c, undithered.
  SgrColor nearest(Rgb8 c) {
    if (depth_ == ColorDepth::truecolor) return {SgrColor::Kind::rgb, packed(c)};
    return colors_[plan(c).first].sgr;
  }

  // The colour shown at a position of the half-cell grid: an ordered mixture
  // of the two palette colours that together look most like c.
  SgrColor dithered(Rgb8 c, int x, int y) {
    if (depth_ == ColorDepth::truecolor) return {SgrColor::Kind::rgb, packed(c)};
    const Plan& p = plan(c);
    const int threshold = BAYER[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)];
    return colors_[threshold < p.second_sixteenths ? p.second : p.first].sgr;
  }

 private:
  struct Entry {
    SgrColor sgr;
    Linear lin;
    Lab lab;
  };
  struct Plan {
    int first = 0, second = 0;
    int second_sixteenths = 0;  // how many of 16 positions show the second colour
  };

  void add(SgrColor sgr, Rgb8 rgb) {
    const Linear lin = linear_of(rgb);
    colors_.push_back(Entry{sgr, lin, lab_of(lin)});
  }

  const Plan& plan(Rgb8 c) {
    const std::uint32_t key = packed(c);
    if (auto it = plans_.find(key); it != plans_.end()) return it->second;
    const Linear lin = linear_of(c);
    const Lab want = lab_of(lin);
    // The few nearest colours are the only sensible partners.
    constexpr std::size_t K = 6;
    std::array<std::pair<float, int>, K> near{};
    near.fill({1e30f, 0});
    for (std::size_t i = 0; i < colors_.size(); ++i) {
      const float d = distance2(want, colors_[i].lab);
      if (d < near[K - 1].first) {
        near[K - 1] = {d, static_cast<int>(i)};
        std::sort(near.begin(), near.end());
      }
    }
    Plan best{near[0].second, near[0].second, 0};
    float best_err = near[0].first;
    for (std::size_t i = 0; i < K; ++i)
      for (std::size_t j = i + 1; j < K; ++j) {
        const Entry& a = colors_[static_cast<std::size_t>(near[i].second)];
        const Entry& b = colors_[static_cast<std::size_t>(near[j].second)];
        // Mixing far-apart colours reads as noise, the more so the fewer
        // colours there are: a penalty keeps pairs close.
        const float spread = mix_penalty_ * distance2(a.lab, b.lab);
        for (int n = 1; n < 16; ++n) {
          const float t = static_cast<float>(n) / 16.0f;
          const Linear mix{a.lin.r + (b.lin.r - a.lin.r) * t, a.lin.g + (b.lin.g - a.lin.g) * t,
                           a.lin.b + (b.lin.b - a.lin.b) * t};
          const float err = distance2(want, lab_of(mix)) + spread * t * (1 - t);
          if (err < best_err) {
            best_err = err;
            best = Plan{near[i].second, near[j].second, n};
          }
        }
      }
    return plans_.emplace(key, best).first->second;
  }

  ColorDepth depth_;
  float mix_penalty_;
  std::vector<Entry> colors_;
  std::unordered_map<std::uint32_t, Plan> plans_;
};

// What one character cell shows.
struct CellView {
  char32_t glyph = ' ';  // ' ': only the background counts
  SgrColor fg, bg;
  bool operator==(const CellView& o) const { return glyph == o.glyph && bg == o.bg && (glyph == ' ' || fg == o.fg); }
};

using CellGrid = std::array<std::array<CellView, AREA_COLUMNS>, AREA_ROWS>;
using RgbPalette = std::array<Rgb8, 256>;

RgbPalette rgb_palette(const GraphicsScreen& s) {
  RgbPalette p{};
  for (int i = 0; i < 256; ++i) p[static_cast<std::size_t>(i)] = to8(s.palette()[static_cast<std::size_t>(i)]);
  return p;
}

// The mean colour of the pixels [x0, x1) x [y0, y1).
Rgb8 average(const GraphicsScreen& s, const RgbPalette& rgb, int x0, int x1, int y0, int y1) {
  int r = 0, g = 0, b = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const Rgb8 c = rgb[s.pixel(x, y)];
      r += c.r;
      g += c.g;
      b += c.b;
    }
  const int n = std::max(1, (x1 - x0) * (y1 - y0));
  return {static_cast<std::uint8_t>((r + n / 2) / n), static_cast<std::uint8_t>((g + n / 2) / n),
          static_cast<std::uint8_t>((b + n / 2) / n)};
}

// Whether the pixels of a text cell still show the character that was printed there.
bool glyph_intact(const GraphicsScreen& s, int row, int col, const GraphicsTextCell& t) {
  const auto& glyph = font8x8()[t.ch];
  for (int gy = 0; gy < GLYPH; ++gy)
    for (int gx = 0; gx < GLYPH; ++gx) {
      const std::uint8_t want = (glyph[static_cast<std::size_t>(gy)] & (0x80 >> gx)) ? t.color : 0;
      if (s.pixel((col - 1) * GLYPH + gx, (row - 1) * GLYPH + gy) != want) return false;
    }
  return true;
}

// The picture in `rows` rows of cells: each cell is two halves of the pixel
// rows, a window shorter than the 25 rows of the picture's area getting
// taller halves, so that the whole picture is seen.
void cell_views(const GraphicsScreen& s, const RgbPalette& rgb, ColorSet& colors, int rows, CellGrid& grid) {
  const auto half_top = [rows](int half) { return half * GRAPHICS_HEIGHT / (2 * rows); };
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < AREA_COLUMNS; ++c) {
      CellView& v = grid[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      const int x0 = c * CELL_W, x1 = x0 + CELL_W;
      v.fg = colors.dithered(average(s, rgb, x0, x1, half_top(2 * r), half_top(2 * r + 1)), c, 2 * r);
      v.bg = colors.dithered(average(s, rgb, x0, x1, half_top(2 * r + 1), half_top(2 * r + 2)), c, 2 * r + 1);
      v.glyph = v.fg == v.bg ? U' ' : U'\u2580';
    }
  // Text of the graphics mode: each 8 x 8 character covers two cells of one
  // row (in a shorter window, of the row its pixels mostly fall in).
  const SgrColor bg = colors.nearest(rgb[0]);
  for (int row = 1; row <= GRAPHICS_TEXT_ROWS; ++row)
    for (int col = 1; col <= GRAPHICS_TEXT_COLUMNS; ++col) {
      const GraphicsTextCell& t = s.text_cell(row, col);
      if (t.ch == 0 || !glyph_intact(s, row, col, t)) continue;
      const int cell_row = ((row - 1) * 8 + 4) * rows / GRAPHICS_HEIGHT;
      CellView& left = grid[static_cast<std::size_t>(cell_row)][static_cast<std::size_t>(2 * col - 2)];
      CellView& right = grid[static_cast<std::size_t>(cell_row)][static_cast<std::size_t>(2 * col - 1)];
      left = CellView{t.ch == ' ' ? U' ' : cp437_to_unicode(t.ch), colors.nearest(rgb[t.color]), bg};
      right = CellView{U' ', left.fg, bg};
    }
}

// ---- kitty graphics protocol ----

void append_base64(std::string& out, const std::uint8_t* data, std::size_t n) {
  static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += A[(v >> 6) & 63];
    out += A[v & 63];
  }
  if (i < n) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (i + 1 < n ? std::uint32_t{data[i + 1]} << 8 : 0);
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += i + 1 < n ? A[(v >> 6) & 63] : '=';
    out += '=';
  }
}

// ---- sixel ----

#ifdef GUESS_HAVE_SIXEL
int sixel_write(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// Encodes a band of palette indices; only the registers it uses are sent.
bool encode_sixel(std::vector<unsigned char>& pixels, int w, int h, const RgbPalette& rgb, std::string& out) {
  std::array<int, 256> slot{};
  slot.fill(-1);
  std::array<unsigned char, 256 * 3> palette{};
  int used = 0;
  for (unsigned char& p : pixels) {
    if (slot[p] < 0) {
      slot[p] = used;
      const std::size_t at = 3 * static_cast<std::size_t>(used++);
      palette[at] = rgb[p].r;
      palette[at + 1] = rgb[p].g;
      palette[at + 2] = rgb[p].b;
    }
    p = static_cast<unsigned char>(slot[p]);
  }
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  bool ok = !SIXEL_FAILED(sixel_output_new(&output, sixel_write, &out, nullptr)) &&
            !SIXEL_FAILED(sixel_dither_new(&dither, std::max(used, 2), nullptr));
  if (ok) {
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    ok = !SIXEL_FAILED(sixel_encode(pixels.data(), w, h, 8, dither, output));
  }
  if (dither) sixel_dither_unref(dither);
  if (output) sixel_output_unref(output);
  return ok;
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

PicturePlacement place_picture(const GraphicsTarget& target, TerminalSize size) {
  PicturePlacement p;
  const int rows = std::max(1, std::min(AREA_ROWS, size.rows));
  Presenter presenter = target.presenter;
  if (presenter == Presenter::sixel && !sixel_available()) presenter = Presenter::blocks;
  switch (presenter) {
    case Presenter::blocks:
      p.rows = rows;
      p.cols = AREA_COLUMNS;
      return p;
    case Presenter::kitty:
      // The terminal scales each band into its cells; a shorter window gets a
      // narrower picture of the same shape.
      p.rows = rows;
      p.cols = rows == AREA_ROWS ? AREA_COLUMNS : (AREA_COLUMNS * rows + AREA_ROWS / 2) / AREA_ROWS;
      p.col = 1 + (AREA_COLUMNS - p.cols) / 2;
      p.band_rows = 1;
      return p;
    case Presenter::sixel: {
      const int cw = target.cell_width > 0 ? target.cell_width : GUESSED_CELL_W;
      const int ch = target.cell_height > 0 ? target.cell_height : GUESSED_CELL_H;
      // A picture that reaches the last line makes the terminal scroll.
      p.rows = std::max(1, std::min(AREA_ROWS, size.rows - 1));
      p.cols = AREA_COLUMNS;
      p.cell_width = cw;
      p.cell_height = ch;
      p.scale = std::max(1, std::min(p.cols * cw / GRAPHICS_WIDTH, p.rows * ch / GRAPHICS_HEIGHT));
      p.x = std::max(0, (p.cols * cw - GRAPHICS_WIDTH * p.scale) / 2);
      p.y = std::max(0, (p.rows * ch - GRAPHICS_HEIGHT * p.scale) / 2);
      // Bands start on a cell row and span whole sixel rows of six pixels, so
      // that a band never paints into its neighbour.
      p.band_rows = 6 / std::gcd(ch, 6);
      return p;
    }
  }
  return p;
}

struct GraphicsRenderer::State {
  explicit State(GraphicsTarget t) : target(t), colors(t.depth) {
    if (target.presenter == Presenter::sixel && !sixel_available()) target.presenter = Presenter::blocks;
  }

  GraphicsTarget target;
  ColorSet colors;
  bool valid = false;
  bool notice_shown = false;
  TerminalSize shown_size{};
  PicturePlacement placement;
  Rgb8 border{};
  // What the terminal shows: the cells (half blocks), or the picture's
  // colours per source pixel and which bands were sent (kitty, sixel).
  CellGrid cells{};
  std::vector<Rgb8> shown_rgb;
  std::vector<bool> band_sent;
  bool behind = false;

  void paint_border(std::string& out, TerminalSize size);
  void render_blocks(const GraphicsScreen& s, const RgbPalette& rgb, bool full, std::string& out);
  void render_bands(const GraphicsScreen& s, const RgbPalette& rgb, bool full, std::size_t budget, std::string& out);
  void kitty_band(const std::vector<Rgb8>& now, int band, std::string& out) const;
  bool sixel_band(const GraphicsScreen& s, const RgbPalette& rgb, int band, std::string& out) const;
  // Source rows [first, last) that a band shows.
  std::pair<int, int> band_source_rows(int band) const;
  int band_count() const { return (placement.rows + placement.band_rows - 1) / placement.band_rows; }
};

void GraphicsRenderer::State::paint_border(std::string& out, TerminalSize size) {
  // Everything the picture does not cover shows colour register 0, as the PC's border does.
  out += codes::RESET_ATTRIBUTES;
  if (target.presenter == Presenter::kitty) out += KITTY_REMOVE_ALL;
  std::string sgr;
  append_sgr_color(sgr, colors.nearest(border), false);
  out += "\x1b[";
  out += sgr;
  out += 'm';
  out += codes::CURSOR_HOME;
  if (target.presenter == Presenter::kitty) {
    // The pixels beyond the last cell show the default background: the border's too.
    char osc[32];
    std::snprintf(osc, sizeof osc, "\x1b]11;rgb:%02x/%02x/%02x\x1b\\", border.r, border.g, border.b);
    out += osc;
  }
  if (target.erase_fills_background) {
    out += codes::ERASE_SCREEN;
    return;
  }
  out += codes::ERASE_SCREEN;  // the cells' contents go, whatever colour the erase leaves
  for (int r = 1; r <= size.rows; ++r) {
    move_to(out, r, 1);
    out.append(static_cast<std::size_t>(std::max(0, size.cols - (r == size.rows ? 1 : 0))), ' ');
  }
}

void GraphicsRenderer::State::render_blocks(const GraphicsScreen& s, const RgbPalette& rgb, bool full,
                                            std::string& out) {
  CellGrid now{};
  cell_views(s, rgb, colors, placement.rows, now);
  SgrColor cur_fg{}, cur_bg{};
  bool fg_known = false, bg_known = false;
  for (int r = 0; r < placement.rows; ++r) {
    int cursor_col = -1;  // where the terminal's cursor stands on this row, -1: unknown
    for (int c = 0; c < AREA_COLUMNS; ++c) {
      const CellView& v = now[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      CellView& shown = cells[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
      if (!full && v == shown) continue;
      if (cursor_col != c) {
        if (cursor_col >= 0 && c - cursor_col < 10) {
          out += "\x1b[";
          append_int(out, c - cursor_col);
          out += 'C';
        } else {
          move_to(out, r + 1, c + 1);
        }
      }
      // Foreground and background go in one sequence of at most ten parameters.
      std::string sgr;
      if (v.glyph != ' ' && (!fg_known || v.fg != cur_fg)) {
        append_sgr_color(sgr, v.fg, true);
        cur_fg = v.fg;
        fg_known = true;
      }
      if (!bg_known || v.bg != cur_bg) {
        if (!sgr.empty()) sgr += ';';
        append_sgr_color(sgr, v.bg, false);
        cur_bg = v.bg;
        bg_known = true;
      }
      if (!sgr.empty()) {
        out += "\x1b[";
        out += sgr;
        out += 'm';
      }
      append_utf8(out, v.glyph);
      shown = v;
      cursor_col = c + 1;
    }
  }
}

std::pair<int, int> GraphicsRenderer::State::band_source_rows(int band) const {
  const PicturePlacement& p = placement;
  if (target.presenter == Presenter::kitty)
    return {GRAPHICS_HEIGHT * band / p.rows, GRAPHICS_HEIGHT * (band + 1) / p.rows};
  const int top = band * p.band_rows * p.cell_height - p.y;
  const int bottom = std::min(p.rows, (band + 1) * p.band_rows) * p.cell_height - p.y;
  const int first = std::clamp(top < 0 ? 0 : top / p.scale, 0, GRAPHICS_HEIGHT);
  const int last = std::clamp(bottom <= 0 ? 0 : (bottom + p.scale - 1) / p.scale, 0, GRAPHICS_HEIGHT);
  return {first, std::max(first, last)};
}

void GraphicsRenderer::State::kitty_band(const std::vector<Rgb8>& now, int band, std::string& out) const {
  const auto [first, last] = band_source_rows(band);
  const int h = last - first;
  if (h <= 0) return;
  const std::size_t raw_size = static_cast<std::size_t>(GRAPHICS_WIDTH) * static_cast<std::size_t>(h) * 3;
  std::vector<std::uint8_t> raw(raw_size);
  for (std::size_t i = 0; i < raw_size / 3; ++i) {
    const Rgb8 c = now[static_cast<std::size_t>(first) * GRAPHICS_WIDTH + i];
    raw[3 * i] = c.r;
    raw[3 * i + 1] = c.g;
    raw[3 * i + 2] = c.b;
  }
  uLongf packed_size = compressBound(static_cast<uLong>(raw_size));
  std::vector<std::uint8_t> z(packed_size);
  if (compress2(z.data(), &packed_size, raw.data(), static_cast<uLong>(raw_size), Z_BEST_COMPRESSION) != Z_OK) return;
  std::string payload;
  append_base64(payload, z.data(), packed_size);
  move_to(out, placement.row + band, placement.col);
  for (std::size_t at = 0; at < payload.size(); at += KITTY_CHUNK) {
    const bool last_chunk = at + KITTY_CHUNK >= payload.size();
    out += "\x1b_G";
    if (at == 0) {
      // Transmitted and placed at once, replacing the band's earlier image;
      // quiet, and the cursor stays where it is.
      out += "a=T,f=24,o=z,s=" + std::to_string(GRAPHICS_WIDTH) + ",v=" + std::to_string(h) +
             ",c=" + std::to_string(placement.cols) + ",r=1,i=" + std::to_string(KITTY_FIRST_ID + band) +
             ",p=1,q=2,C=1,";
    }
    out += last_chunk ? "m=0;" : "m=1;";
    out.append(payload, at, KITTY_CHUNK);
    out += "\x1b\\";
  }
}

bool GraphicsRenderer::State::sixel_band(const GraphicsScreen& s, const RgbPalette& rgb, int band,
                                         std::string& out) const {
#ifdef GUESS_HAVE_SIXEL
  const PicturePlacement& p = placement;
  const int top = band * p.band_rows * p.cell_height;
  const int cell_rows = std::min(p.band_rows, p.rows - band * p.band_rows);
  const int h = cell_rows * p.cell_height / 6 * 6;  // whole sixel rows only
  const int w = p.cols * p.cell_width;
  if (h <= 0) return true;
  std::vector<unsigned char> pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
  std::vector<int> src_x(static_cast<std::size_t>(w), -1);
  for (int x = 0; x < w; ++x) {
    const int sx = x - p.x;
    if (sx >= 0 && sx < GRAPHICS_WIDTH * p.scale) src_x[static_cast<std::size_t>(x)] = sx / p.scale;
  }
  for (int y = 0; y < h; ++y) {
    const int sy = top + y - p.y;
    if (sy < 0 || sy >= GRAPHICS_HEIGHT * p.scale) continue;
    unsigned char* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
    for (int x = 0; x < w; ++x)
      if (const int sx = src_x[static_cast<std::size_t>(x)]; sx >= 0) row[x] = s.pixel(sx, sy / p.scale);
  }
  std::string data;
  if (!encode_sixel(pixels, w, h, rgb, data)) return false;
  move_to(out, p.row + band * p.band_rows, p.col);
  out += data;
  return true;
#else
  (void)s, (void)rgb, (void)band, (void)out;
  return false;
#endif
}

void GraphicsRenderer::State::render_bands(const GraphicsScreen& s, const RgbPalette& rgb, bool full,
                                           std::size_t budget, std::string& out) {
  std::vector<Rgb8> now(static_cast<std::size_t>(GRAPHICS_WIDTH) * GRAPHICS_HEIGHT);
  for (std::size_t i = 0; i < now.size(); ++i) now[i] = rgb[s.pixels()[i]];
  const int bands = band_count();
  if (full || shown_rgb.size() != now.size()) {
    band_sent.assign(static_cast<std::size_t>(bands), false);
    shown_rgb.assign(now.size(), Rgb8{});
  }
  const std::size_t band_pixels = static_cast<std::size_t>(placement.band_rows) *
                                  static_cast<std::size_t>(std::max(1, placement.cell_height)) *
                                  static_cast<std::size_t>(placement.cols) *
                                  static_cast<std::size_t>(std::max(1, placement.cell_width));
  std::size_t spent = 0;
  behind = false;
  for (int b = 0; b < bands; ++b) {
    const auto [first, last] = band_source_rows(b);
    const auto begin = static_cast<std::ptrdiff_t>(first) * GRAPHICS_WIDTH;
    const auto end = static_cast<std::ptrdiff_t>(last) * GRAPHICS_WIDTH;
    const bool changed = !band_sent[static_cast<std::size_t>(b)] ||
                         !std::equal(now.begin() + begin, now.begin() + end, shown_rgb.begin() + begin);
    if (!changed) continue;
    // An unsent band of nothing but border: the erase has painted it already
    // (exactly only in 24-bit colour; sixel sends its own border otherwise).
    const bool only_border =
        std::all_of(now.begin() + begin, now.begin() + end, [&](Rgb8 c) { return c == border; }) &&
        (target.depth == ColorDepth::truecolor || first == last);
    if (!band_sent[static_cast<std::size_t>(b)] && only_border) {
      band_sent[static_cast<std::size_t>(b)] = true;
      continue;
    }
    if (target.presenter == Presenter::sixel) {
      if (spent > 0 && spent + band_pixels > budget) {
        behind = true;
        continue;
      }
      spent += band_pixels;
      if (!sixel_band(s, rgb, b, out)) continue;
    } else {
      kitty_band(now, b, out);
    }
    band_sent[static_cast<std::size_t>(b)] = true;
    std::copy(now.begin() + begin, now.begin() + end, shown_rgb.begin() + begin);
  }
}

GraphicsRenderer::GraphicsRenderer(GraphicsTarget target) : s_(std::make_unique<State>(target)) {}
GraphicsRenderer::~GraphicsRenderer() = default;
GraphicsRenderer::GraphicsRenderer(GraphicsRenderer&&) noexcept = default;
GraphicsRenderer& GraphicsRenderer::operator=(GraphicsRenderer&&) noexcept = default;

const GraphicsTarget& GraphicsRenderer::target() const { return s_->target; }
bool GraphicsRenderer::behind() const { return s_->behind; }
void GraphicsRenderer::invalidate() {
  s_->valid = false;
  s_->notice_shown = false;
}
std::string_view GraphicsRenderer::removal() const {
  return s_->target.presenter == Presenter::kitty ? KITTY_REMOVE_ALL : std::string_view();
}

void GraphicsRenderer::render(const GraphicsScreen& screen, TerminalSize size, std::string& out,
                              std::size_t pixel_budget) {
  State& st = *s_;
  if (!fits(size)) {
    if (st.notice_shown && st.shown_size == size) return;
    out += codes::SYNC_BEGIN;
    out += removal();
    out += codes::CLEAR_ALL;
    out += size_notice(size);
    out += codes::SYNC_END;
    st.notice_shown = true;
    st.shown_size = size;
    st.valid = false;
    return;
  }
  st.notice_shown = false;
  const RgbPalette rgb = rgb_palette(screen);
  // A new border colour or window size means a new picture from a clean screen.
  const bool full = !st.valid || st.shown_size != size || st.border != rgb[0];
  std::string body;
  if (full) {
    st.shown_size = size;
    st.border = rgb[0];
    st.placement = place_picture(st.target, size);
    st.paint_border(body, size);
  }
  if (st.target.presenter == Presenter::blocks) {
    st.render_blocks(screen, rgb, full, body);
  } else {
    st.render_bands(screen, rgb, full, pixel_budget, body);
  }
  st.valid = true;
  if (body.empty()) return;
  out += codes::SYNC_BEGIN;
  out += body;
  out += codes::RESET_ATTRIBUTES;
  out += codes::SYNC_END;
}

}  // namespace guess
