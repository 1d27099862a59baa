#include "graphics/bands.h"

#include <algorithm>

namespace guess {

namespace {

// Whether every source pixel of the piece satisfies `pred`.
template <class Pred>
bool all_of_piece(const BandPiece& piece, Pred pred) {
  for (int y = piece.src_y0; y < piece.src_y1; ++y)
    for (int x = piece.src_x0; x < piece.src_x1; ++x)
      if (!pred(static_cast<std::size_t>(y) * GRAPHICS_WIDTH + static_cast<std::size_t>(x))) return false;
  return true;
}

}  // namespace

std::unique_ptr<PictureView> BandPresenter::new_view() const { return std::make_unique<PictureBands>(*this); }

void PictureBands::draw(const PictureFrame& frame, std::string& out) {
  const GraphicsScreen& s = frame.screen;
  const RgbPalette& rgb = frame.rgb;
  const PicturePlacement& p = frame.placement;
  std::vector<Rgb8> now(static_cast<std::size_t>(GRAPHICS_WIDTH) * GRAPHICS_HEIGHT);
  for (std::size_t i = 0; i < now.size(); ++i) now[i] = rgb[s.pixels()[i]];
  const Rgb8 border = rgb[0];
  if (frame.full || shown_rgb_.size() != now.size()) {
    pieces_ = presenter_->band_pieces(p, MAX_PIECE_PIXELS);
    sent_.assign(pieces_.size(), false);
    imaged_.assign(pieces_.size(), false);
    shown_rgb_.assign(now.size(), Rgb8{});
  }
  std::size_t spent = 0;
  behind_ = false;
  std::vector<std::size_t> imaged_now;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const BandPiece& piece = pieces_[i];
    const bool changed = !sent_[i] || !all_of_piece(piece, [&](std::size_t at) { return now[at] == shown_rgb_[at]; });
    if (!changed) continue;
    // An unsent piece of nothing but border: the erase has painted it already
    // (exactly only in 24-bit colour; sixel sends its own border otherwise,
    // except beside the picture's rows).
    const bool no_rows = piece.src_y0 == piece.src_y1;
    if (!sent_[i] &&
        (no_rows || (frame.border_exact && all_of_piece(piece, [&](std::size_t at) { return now[at] == border; })))) {
      sent_[i] = true;
      continue;
    }
    if (spent > 0 && spent + piece.pixels() > frame.pixel_budget) {
      behind_ = true;
      continue;
    }
    spent += piece.pixels();
    // A piece that could not be encoded stays due: the next frame tries it
    // again (not this frame's caller, which would try at once and forever).
    if (!presenter_->encode_piece(frame, now, piece, out)) continue;
    sent_[i] = true;
    imaged_[i] = true;
    if (presenter_->image_spoils_cell_right()) imaged_now.push_back(i);
    for (int y = piece.src_y0; y < piece.src_y1; ++y) {
      const auto row = static_cast<std::ptrdiff_t>(y) * GRAPHICS_WIDTH;
      std::copy(now.begin() + row + piece.src_x0, now.begin() + row + piece.src_x1, shown_rgb_.begin() + row + piece.src_x0);
    }
  }
  // The cell right of an image that spoils it, where no image of its own covers it.
  for (const std::size_t i : imaged_now) {
    const BandPiece& piece = pieces_[i];
    const bool covered = i + 1 < pieces_.size() && pieces_[i + 1].band == piece.band && imaged_[i + 1];
    const int col = p.col + piece.last_col;
    if (covered || col > frame.window_cols || p.cell_height <= 0) continue;
    const int first_row = p.row + piece.band * p.band_rows;
    const int rows = (piece.height + p.cell_height - 1) / p.cell_height;
    out += frame.border_sgr;
    for (int r = 0; r < rows; ++r) {
      append_move_to(out, first_row + r, col);
      out += ' ';
    }
  }
}

}  // namespace guess
