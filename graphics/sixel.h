// The picture in sixel graphics (through libsixel): bands of whole cell rows
// of the scaled picture, each an image of its own (or a few, side by side,
// where a band is more than one frame may encode) with only the colour
// registers it uses.
#pragma once
#include <string>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"
#include "graphics/presenter.h"

namespace guess {

class SixelPresenter final : public BandPresenter {
 public:
  std::string_view name() const override { return "sixel"; }
  // Without libsixel the sixel choice is drawn with half blocks.
  bool built_in() const override;
  // Nothing of its own: attribute 4 in the device attributes says it.
  std::string_view query() const override { return {}; }
  bool answered_in(std::string_view replies) const override;
  // The largest whole-number scale of the 320 x 200 pixels, centred in the
  // cell area above the last line.
  PicturePlacement place(const GraphicsTarget& target, TerminalSize size) const override;
  std::string_view removal() const override { return {}; }
  // Bands of whole cell rows spanning whole sixel rows, in runs of cell
  // columns where a whole band would be more pixels than one frame may encode.
  std::vector<BandPiece> band_pieces(const PicturePlacement& p, std::size_t max_pixels) const override;
  // Only the colour registers the piece uses are sent.
  bool encode_piece(const PictureFrame& frame, const std::vector<Rgb8>& pixels, const BandPiece& piece,
                    std::string& out) const override;
  bool image_spoils_cell_right() const override { return true; }
};

}  // namespace guess
