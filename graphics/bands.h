// What the terminal shows of a picture sent in bands (kitty, sixel, any
// BandPresenter): the colours of each source pixel as last sent and which
// pieces of the bands were sent, so that a frame sends only the pieces that
// changed, within a budget.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"
#include "graphics/presenter.h"
#include "terminal_codec/graphics_display.h"

namespace guess {

class PictureBands final : public PictureView {
 public:
  // No piece is more pixels than this: one paced frame's budget, so that a
  // frame never exceeds it, whatever the cell size.
  static constexpr std::size_t MAX_PIECE_PIXELS = GraphicsDisplay::PACED_FRAME_PIXELS;

  explicit PictureBands(const BandPresenter& presenter) : presenter_(&presenter) {}

  // Appends the pieces that differ from what the terminal shows (all when
  // the frame is full: the screen was cleared and painted in the border
  // colour, exactly so when `border_exact`). The frame's pixel budget bounds
  // the pixels encoded: what does not fit waits (a piece larger than the
  // whole budget goes alone), and so does a piece that could not be encoded.
  //
  // Some terminals (Konsole) set the cell right of each sixel image, on
  // each row the image covers, to their own colours
  // (BandPresenter::image_spoils_cell_right); where no image covers that
  // cell it is painted again with the border's background, within the
  // window's columns.
  void draw(const PictureFrame& frame, std::string& out) override;
  bool behind() const override { return behind_; }

 private:
  const BandPresenter* presenter_;
  std::vector<BandPiece> pieces_;
  std::vector<bool> sent_;
  std::vector<bool> imaged_;  // an image of the piece was sent (not only painted by the erase)
  std::vector<Rgb8> shown_rgb_;
  bool behind_ = false;
};

}  // namespace guess
