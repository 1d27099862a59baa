// What the terminal shows of a picture sent in bands (kitty, sixel): the
// colours of each source pixel as last sent and which bands were sent, so
// that a frame sends only the bands that changed, within a budget.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"

namespace guess {

class PictureBands {
 public:
  explicit PictureBands(Presenter presenter) : presenter_(presenter) {}

  // Appends the bands that differ from what the terminal shows (all when
  // `full`: the screen was cleared and painted in the border colour, exactly
  // so when `border_exact`). `pixel_budget` bounds the sixel pixels encoded
  // (at least one band is sent when any changed): what is left waits.
  void draw(const GraphicsScreen& screen, const RgbPalette& rgb, const PicturePlacement& p, bool border_exact,
            bool full, std::size_t pixel_budget, std::string& out);
  // Bands that changed are still unsent (the budget ran out).
  bool behind() const { return behind_; }

 private:
  Presenter presenter_;
  std::vector<Rgb8> shown_rgb_;
  std::vector<bool> band_sent_;
  bool behind_ = false;
};

}  // namespace guess
