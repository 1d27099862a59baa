// The graphics screen's colours as the terminal is sent them: the palette in
// 8 bits, the SGR form of a colour, and the nearest or dithered match among
// the colours a depth offers, compared as the eye sees them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "console/graphics_screen.h"
#include "graphics/target.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

using codes::Rgb8;
using RgbPalette = std::array<Rgb8, 256>;

// The colour registers (6 bits a channel) in 8 bits, 63 giving 255.
RgbPalette rgb_palette(const GraphicsScreen& screen);

// A colour in the form the terminal is sent it.
struct SgrColor {
  enum class Kind : std::uint8_t { rgb, indexed256, pc16 } kind = Kind::rgb;
  std::uint32_t value = 0;  // 0xRRGGBB, a 256-colour index, or a PC colour 0-15
  friend bool operator==(SgrColor, SgrColor) = default;
};

// The SGR parameters of the colour (no CSI, no final 'm').
void append_sgr_color(std::string& out, SgrColor c, bool foreground);

// The colours a depth offers, with what they look like. Colours are compared
// in the Oklab space; a mixture of two palette colours is formed in linear
// light, as the eye mixes neighbouring cells.
class ColorSet {
 public:
  // A colour whose nearest palette colour is at most this far (Oklab
  // distance) is drawn solid in it: at half-block size a dither's dots are
  // seen as dots, not mixed, and next to a colour this close they are only
  // noise. Below the usual gap between neighbouring entries of the
  // 256-colour palette (median 0.049), so that colours lying between
  // far-apart entries are still dithered; the logo's near-black colour
  // register 0 (4, 4, 16) is 0.035 from grey 232.
  static constexpr float SOLID_DISTANCE = 0.04f;

  explicit ColorSet(ColorDepth depth);

  // The colour nearest to c, undithered.
  SgrColor nearest(Rgb8 c);
  // The colour shown at a position of the half-cell grid: the nearest alone
  // where it is close enough (SOLID_DISTANCE), else an ordered mixture of the
  // two palette colours that together look most like c; a mixture with a
  // lone dot in sixteen is its main colour alone, as the dot would read as
  // a dot.
  SgrColor dithered(Rgb8 c, int x, int y);

 private:
  struct Linear {
    float r = 0, g = 0, b = 0;
  };
  struct Lab {
    float l = 0, a = 0, b = 0;
  };
  struct Entry {
    SgrColor sgr;
    Linear lin;
    Lab lab;
  };
  struct Plan {
    int first = 0, second = 0;
    int second_sixteenths = 0;  // how many of 16 positions show the second colour
  };

  static Linear linear_of(Rgb8 c);
  static Lab lab_of(Linear c);
  static float distance2(Lab x, Lab y);
  void add(SgrColor sgr, Rgb8 rgb);
  const Plan& plan(Rgb8 c);

  ColorDepth depth_;
  float mix_penalty_;
  std::vector<Entry> colors_;
  std::unordered_map<std::uint32_t, Plan> plans_;
};

}  // namespace guess
