// The picture in the kitty graphics protocol: one image per band of cell
// rows, its RGB pixels compressed, scaled by the terminal into the band's
// cells and replaced whole when the band changes.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/colors.h"
#include "graphics/placement.h"
#include "graphics/presenter.h"

namespace guess {

class KittyPresenter final : public BandPresenter {
 public:
  std::string_view name() const override { return "kitty"; }
  // A one-pixel image that is only queried (a=q), with the id the answer names.
  std::string_view query() const override;
  // Its answer to that query.
  bool answered_in(std::string_view replies) const override;
  bool answer_means_truecolor() const override { return true; }
  // The terminal scales each band into its cells; a shorter window gets a
  // narrower picture of the same shape.
  PicturePlacement place(const GraphicsTarget& target, TerminalSize size) const override;
  std::string_view removal() const override;
  // Kitty shows the default background in the pixels beyond the last cell.
  void append_window_background(std::string& out, Rgb8 border) const override;
  // One band per cell row, each one piece.
  std::vector<BandPiece> band_pieces(const PicturePlacement& p, std::size_t max_pixels) const override;
  bool encode_piece(const PictureFrame& frame, const std::vector<Rgb8>& pixels, const BandPiece& piece,
                    std::string& out) const override;
  bool image_spoils_cell_right() const override { return false; }
};

// Packs `raw` into `packed` (zlib's format); false when it could not.
using KittyCompressor = bool (*)(std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& packed);
bool zlib_compress(std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& packed);

// Appends the image of a band: the source rows [first, last) of the
// picture's colours (320 a row), placed at the band's first cell; its pixels
// uncompressed where they cannot be compressed.
void append_kitty_band(const std::vector<Rgb8>& picture, int first, int last, int band, const PicturePlacement& p,
                       std::string& out, KittyCompressor compress = zlib_compress);

}  // namespace guess
