// Draws the logo picture that ships on drive A:: a 320 x 200 BMP file with 8
// bits per pixel and a 256-entry colour table. The picture: an evening-sky
// gradient, the game's title in large letters and the numbers 1 to 100 in a
// grid of rainbow colours.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics_screen.h"
#include "tools/bmp_writer.h"

namespace {

constexpr int W = 320;
constexpr int H = 200;

// Colour table layout.
constexpr int SHADOW = 0;      // near-black
constexpr int SKY_FIRST = 1;   // 1..127: the sky, top to bottom
constexpr int SKY_COUNT = 127;
constexpr int TITLE_FIRST = 128;  // 128..191: the title, top to bottom
constexpr int TITLE_COUNT = 64;
constexpr int NUMBER_FIRST = 192;  // 192..255: a hue wheel for the numbers
constexpr int NUMBER_COUNT = 64;

struct Rgb {
  double r, g, b;  // 0..1
};

Rgb mix(Rgb a, Rgb b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

// A hue from 0 to 1 around the colour wheel, fully saturated and bright.
Rgb hue(double h) {
  const double x = h * 6.0;
  const int sector = static_cast<int>(x) % 6;
  const double f = x - std::floor(x);
  switch (sector) {
    case 0: return {1, f, 0};
    case 1: return {1 - f, 1, 0};
    case 2: return {0, 1, f};
    case 3: return {0, 1 - f, 1};
    case 4: return {f, 0, 1};
    default: return {1, 0, 1 - f};
  }
}

std::array<Rgb, 256> make_palette() {
  std::array<Rgb, 256> p{};
  p[SHADOW] = {0.02, 0.02, 0.06};
  // The sky: deep night blue, violet, then a warm glow at the horizon.
  const Rgb night{0.02, 0.03, 0.20}, violet{0.35, 0.10, 0.45}, glow{0.95, 0.45, 0.15};
  for (int i = 0; i < SKY_COUNT; ++i) {
    const double t = static_cast<double>(i) / (SKY_COUNT - 1);
    p[SKY_FIRST + i] = t < 0.6 ? mix(night, violet, t / 0.6) : mix(violet, glow, (t - 0.6) / 0.4);
  }
  // The title: pale yellow at the top of the letters to deep orange below.
  for (int i = 0; i < TITLE_COUNT; ++i) {
    const double t = static_cast<double>(i) / (TITLE_COUNT - 1);
    p[TITLE_FIRST + i] = mix(Rgb{1.0, 0.98, 0.6}, Rgb{1.0, 0.45, 0.05}, t);
  }
  for (int i = 0; i < NUMBER_COUNT; ++i) p[NUMBER_FIRST + i] = mix(hue(i / 64.0 * 0.85), Rgb{1, 1, 1}, 0.3);
  return p;
}

struct Canvas {
  std::vector<std::uint8_t> px = std::vector<std::uint8_t>(W * H, 0);
  void set(int x, int y, int c) {
    if (x >= 0 && x < W && y >= 0 && y < H) px[y * W + x] = static_cast<std::uint8_t>(c);
  }
  // A text in the 8 x 8 glyphs, each pixel `scale` times as large; `color`
  // gives the colour for a pixel row within the text (0 at its top).
  template <class ColorOf>
  void text(int x0, int y0, std::string_view s, int scale, ColorOf color) {
    const auto& font = guess::font8x8();
    for (std::size_t i = 0; i < s.size(); ++i) {
      const auto& glyph = font[static_cast<std::uint8_t>(s[i])];
      for (int gy = 0; gy < 8; ++gy)
        for (int gx = 0; gx < 8; ++gx) {
          if (!(glyph[gy] & (0x80 >> gx))) continue;
          for (int sy = 0; sy < scale; ++sy)
            for (int sx = 0; sx < scale; ++sx) {
              const int row = gy * scale + sy;
              set(x0 + static_cast<int>(i) * 8 * scale + gx * scale + sx, y0 + row, color(row));
            }
        }
    }
  }
};

// An 8-bit colour value that survives the loss of the two low bits exactly.
std::uint8_t channel(double v) {
  const int six = static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * 63.0));
  return static_cast<std::uint8_t>(six * 4 + (six == 63 ? 3 : 0));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_logo OUTPUT.BMP\n");
    return 2;
  }
  Canvas c;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) c.set(x, y, SKY_FIRST + y * (SKY_COUNT - 1) / (H - 1));

  // A few stars in the dark part of the sky, in a fixed scatter.
  std::uint32_t seed = 12345;
  for (int i = 0; i < 60; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int x = static_cast<int>((seed >> 8) % W);
    seed = seed * 1103515245u + 12345u;
    const int y = static_cast<int>((seed >> 8) % 48);
    c.set(x, y, TITLE_FIRST + (i % 8));
  }

  // The title, twice the glyph size, with a drop shadow.
  const std::string_view title = "NUMERON ARVAUS";
  const int title_w = static_cast<int>(title.size()) * 16;
  const int tx = (W - title_w) / 2, ty = 10;
  c.text(tx + 2, ty + 2, title, 2, [](int) { return SHADOW; });
  c.text(tx, ty, title, 2, [](int row) { return TITLE_FIRST + row * (TITLE_COUNT - 1) / 15; });

  // A thin rule under the title in the number colours.
  for (int x = 20; x < W - 20; ++x) c.set(x, ty + 22, NUMBER_FIRST + (x - 20) * (NUMBER_COUNT - 1) / (W - 41));

  // The numbers 1 to 100: ten rows of ten, each coloured along the hue wheel.
  const int cell_w = 30, cell_h = 15, gx0 = 10, gy0 = 44;
  for (int n = 1; n <= 100; ++n) {
    const int col = (n - 1) % 10, row = (n - 1) / 10;
    const std::string s = std::to_string(n);
    const int x = gx0 + col * cell_w + (cell_w - static_cast<int>(s.size()) * 8) / 2;
    const int y = gy0 + row * cell_h + (cell_h - 8) / 2;
    const int color = NUMBER_FIRST + (n - 1) * (NUMBER_COUNT - 1) / 99;
    c.text(x + 1, y + 1, s, 1, [](int) { return SHADOW; });
    c.text(x, y, s, 1, [color](int) { return color; });
  }

  const auto palette = make_palette();
  guess::BmpPicture pic;
  pic.width = W;
  pic.height = H;
  pic.image_size = W * H;
  pic.pixels_per_metre = 2835;
  pic.color = [&](int i) {
    return std::array<std::uint8_t, 3>{channel(palette[i].r), channel(palette[i].g), channel(palette[i].b)};
  };
  pic.pixel = [&](int row, int x) { return c.px[(H - 1 - row) * W + x]; };
  const std::vector<std::uint8_t> b = guess::make_bmp(pic);

  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_logo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
