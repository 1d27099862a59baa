#include "graphics/bands.h"

#include <algorithm>

#include "graphics/kitty.h"
#include "graphics/sixel.h"

namespace guess {

void PictureBands::draw(const GraphicsScreen& s, const RgbPalette& rgb, const PicturePlacement& p, bool border_exact,
                        bool full, std::size_t budget, std::string& out) {
  std::vector<Rgb8> now(static_cast<std::size_t>(GRAPHICS_WIDTH) * GRAPHICS_HEIGHT);
  for (std::size_t i = 0; i < now.size(); ++i) now[i] = rgb[s.pixels()[i]];
  const Rgb8 border = rgb[0];
  const int bands = band_count(p);
  if (full || shown_rgb_.size() != now.size() || band_sent_.size() != static_cast<std::size_t>(bands)) {
    band_sent_.assign(static_cast<std::size_t>(bands), false);
    shown_rgb_.assign(now.size(), Rgb8{});
  }
  const std::size_t band_pixels = static_cast<std::size_t>(p.band_rows) *
                                  static_cast<std::size_t>(std::max(1, p.cell_height)) *
                                  static_cast<std::size_t>(p.cols) * static_cast<std::size_t>(std::max(1, p.cell_width));
  std::size_t spent = 0;
  behind_ = false;
  for (int b = 0; b < bands; ++b) {
    const auto [first, last] = band_source_rows(p, presenter_, b);
    const auto begin = static_cast<std::ptrdiff_t>(first) * GRAPHICS_WIDTH;
    const auto end = static_cast<std::ptrdiff_t>(last) * GRAPHICS_WIDTH;
    const std::size_t bi = static_cast<std::size_t>(b);
    const bool changed =
        !band_sent_[bi] || !std::equal(now.begin() + begin, now.begin() + end, shown_rgb_.begin() + begin);
    if (!changed) continue;
    // An unsent band of nothing but border: the erase has painted it already
    // (exactly only in 24-bit colour; sixel sends its own border otherwise).
    const bool only_border =
        std::all_of(now.begin() + begin, now.begin() + end, [&](Rgb8 c) { return c == border; }) &&
        (border_exact || first == last);
    if (!band_sent_[bi] && only_border) {
      band_sent_[bi] = true;
      continue;
    }
    if (presenter_ == Presenter::sixel) {
      if (spent > 0 && spent + band_pixels > budget) {
        behind_ = true;
        continue;
      }
      spent += band_pixels;
      if (!append_sixel_band(s, rgb, p, b, out)) continue;
    } else {
      append_kitty_band(now, first, last, b, p, out);
    }
    band_sent_[bi] = true;
    std::copy(now.begin() + begin, now.begin() + end, shown_rgb_.begin() + begin);
  }
}

}  // namespace guess
