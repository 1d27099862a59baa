/*
 * Turns palette colours into the SGR parameters a terminal is sent, matching them to a limited
 * palette where 24-bit colour is not offered. The constructor fills the candidate list for the
 * depth, and plan picks one candidate or a pair with a ratio for a wanted colour and caches the
 * result. dithered uses the cell position to pick a side of that pair, while nearest takes the
 * plan's first colour. In truecolor both skip the plan.
 */
#include "graphics/colors.h"

#include <algorithm>
#include <cmath>

namespace guess {

namespace {

// Adding 31 rounds to the nearest value: 32 gives (8160 + 31) / 63 = 130, and 63 gives 255.
std::uint8_t to8(int v6) { return static_cast<std::uint8_t>((v6 * 255 + 31) / 63); }
// The 0xRRGGBB form serves both as the value of an rgb SgrColor and as the key of the plan cache.
std::uint32_t packed(Rgb8 c) { return (std::uint32_t{c.r} << 16) | (std::uint32_t{c.g} << 8) | c.b; }

// The 4 x 4 ordered-dither thresholds, 0-15.
constexpr std::array<std::array<int, 4>, 4> BAYER{{{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}}};

}  // namespace

RgbPalette rgb_palette(const GraphicsScreen& s) {
  RgbPalette p{};
  for (std::size_t i = 0; i < p.size(); ++i) {
    const Rgb6 c = s.palette()[i];
    p[i] = Rgb8{to8(c.r), to8(c.g), to8(c.b)};
  }
  return p;
}

void append_sgr_color(std::string& out, SgrColor c, bool foreground) {
  switch (c.kind) {
    case SgrColor::Kind::rgb:
      out += foreground ? "38;2;" : "48;2;";
      out += std::to_string((c.value >> 16) & 0xFF);
      out += ';';
      out += std::to_string((c.value >> 8) & 0xFF);
      out += ';';
      out += std::to_string(c.value & 0xFF);
      return;
    case SgrColor::Kind::indexed256:
      out += foreground ? "38;5;" : "48;5;";
      out += std::to_string(c.value);
      return;
    case SgrColor::Kind::pc16: {
      const int pc = static_cast<int>(c.value);
      out += std::to_string(foreground ? codes::ansi_foreground(pc) : codes::ansi_background(pc));
      return;
    }
  }
}

// Truecolor adds no entries, so colors_ stays empty and plan must not be reached at that depth.
ColorSet::ColorSet(ColorDepth depth) : depth_(depth), mix_penalty_(depth == ColorDepth::ansi16 ? 0.3f : 0.1f) {
  if (depth == ColorDepth::ansi256) {
    // The cube and the grey ramp; the first sixteen differ between terminals.
    static constexpr std::array<int, 6> LEVELS{0, 95, 135, 175, 215, 255};
    // The index is read as three base-6 digits, red first: i = 123 has digits 3, 2, 3, so entry
    // 139 is (175, 135, 175).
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

SgrColor ColorSet::nearest(Rgb8 c) {
  if (depth_ == ColorDepth::truecolor) return {SgrColor::Kind::rgb, packed(c)};
  return colors_[static_cast<std::size_t>(plan(c).first)].sgr;
}

SgrColor ColorSet::dithered(Rgb8 c, int x, int y) {
  if (depth_ == ColorDepth::truecolor) return {SgrColor::Kind::rgb, packed(c)};
  const Plan& p = plan(c);
  // Each threshold occurs once in a 4 x 4 block, so second_sixteenths = 4 shows the second colour
  // in the four cells with thresholds 0 to 3, and 0 shows it in none.
  const int threshold = BAYER[static_cast<std::size_t>(y & 3)][static_cast<std::size_t>(x & 3)];
  return colors_[static_cast<std::size_t>(threshold < p.second_sixteenths ? p.second : p.first)].sgr;
}

// Undoes the sRGB transfer curve, so that mixing averages light: 128 becomes about 0.216, not 0.5.
ColorSet::Linear ColorSet::linear_of(Rgb8 c) {
  const auto one = [](std::uint8_t v) {
    const float f = static_cast<float>(v) / 255.0f;
    return f <= 0.04045f ? f / 12.92f : std::pow((f + 0.055f) / 1.055f, 2.4f);
  };
  return {one(c.r), one(c.g), one(c.b)};
}

ColorSet::Lab ColorSet::lab_of(Linear c) {
  const float l = std::cbrt(0.4122214708f * c.r + 0.5363325363f * c.g + 0.0514459929f * c.b);
  const float m = std::cbrt(0.2119034982f * c.r + 0.6806995451f * c.g + 0.1073969566f * c.b);
  const float s = std::cbrt(0.0883024619f * c.r + 0.2817188376f * c.g + 0.6299787005f * c.b);
  return {0.2104542553f * l + 0.7936177850f * m - 0.0040720468f * s,
          1.9779984951f * l - 2.4285922050f * m + 0.4505937099f * s,
          0.0259040371f * l + 0.7827717662f * m - 0.8086757660f * s};
}

// The distance stays squared to save the root, so limits compared with it must be squared too.
float ColorSet::distance2(Lab x, Lab y) {
  const float dl = x.l - y.l, da = x.a - y.a, db = x.b - y.b;
  return dl * dl + da * da + db * db;
}

void ColorSet::add(SgrColor sgr, Rgb8 rgb) {
  const Linear lin = linear_of(rgb);
  colors_.push_back(Entry{sgr, lin, lab_of(lin)});
}

// The cache stays valid because the entries and the penalty are fixed after construction. The
// returned reference survives later insertions, as an unordered_map does not move its elements.
const ColorSet::Plan& ColorSet::plan(Rgb8 c) {
  const std::uint32_t key = packed(c);
  if (auto it = plans_.find(key); it != plans_.end()) return it->second;
  const Lab want = lab_of(linear_of(c));
  // The few nearest colours are the only sensible partners.
  constexpr std::size_t K = 6;
  // Kept sorted by distance, with the worst in the last slot for replacement. Both limited
  // palettes have more than K entries, so no placeholder is left after the scan.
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
  if (near[0].first <= SOLID_DISTANCE * SOLID_DISTANCE) return plans_.emplace(key, best).first->second;
  // One solid colour is the result to beat, and it carries no penalty.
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
        // The penalty is largest at an even mix: with a squared distance of 0.04 and a factor of
        // 0.3, n = 8 adds 0.012 * 0.25 = 0.003.
        const float err = distance2(want, lab_of(mix)) + spread * t * (1 - t);
        if (err < best_err) {
          best_err = err;
          best = Plan{near[i].second, near[j].second, n};
        }
      }
    }
  if (best.second_sixteenths == 1) best = Plan{best.first, best.first, 0};
  // At 15 the first colour is the lone dot, left only at threshold 15, so the second one takes
  // over.
  if (best.second_sixteenths == 15) best = Plan{best.second, best.second, 0};
  return plans_.emplace(key, best).first->second;
}

}  // namespace guess
