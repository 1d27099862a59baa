/*
 * Compares a frame's colours with those last sent, piece by piece, and appends an image for each
 * piece that differs until the pixel budget is used up. A full redraw, or the first one, rebuilds
 * the piece list and clears its flags. Pieces held back keep their old state, so a later call
 * finds them again.
 */
#include "graphics/bands.h"

#include <algorithm>

#include "graphics/kitty.h"
#include "graphics/sixel.h"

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

void PictureBands::draw(const GraphicsScreen& s, const RgbPalette& rgb, const PicturePlacement& p, bool border_exact,
                        bool full, std::size_t budget, std::string_view border_sgr, int window_cols,
                        std::string& out) {
  // Comparing colours instead of palette indices makes a palette change resend pieces whose pixel
  // indices stayed the same.
  std::vector<Rgb8> now(static_cast<std::size_t>(GRAPHICS_WIDTH) * GRAPHICS_HEIGHT);
  for (std::size_t i = 0; i < now.size(); ++i) now[i] = rgb[s.pixels()[i]];
  const Rgb8 border = rgb[0];
  if (full || shown_rgb_.size() != now.size()) {
    pieces_ = band_pieces(p, presenter_, MAX_PIECE_PIXELS);
    sent_.assign(pieces_.size(), false);
    imaged_.assign(pieces_.size(), false);
    shown_rgb_.assign(now.size(), Rgb8{});
  }
  std::size_t spent = 0;
  behind_ = false;
  std::vector<std::size_t> imaged_now;
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const BandPiece& piece = pieces_[i];
    // A cleared sent flag alone makes a piece count as changed, whatever shown_rgb_ holds after
    // the reset.
    const bool changed = !sent_[i] || !all_of_piece(piece, [&](std::size_t at) { return now[at] == shown_rgb_[at]; });
    if (!changed) continue;
    // An unsent piece of nothing but border: the erase has painted it already
    // (exactly only in 24-bit colour; sixel sends its own border otherwise,
    // except beside the picture's rows).
    const bool no_rows = piece.src_y0 == piece.src_y1;
    if (!sent_[i] &&
        (no_rows || (border_exact && all_of_piece(piece, [&](std::size_t at) { return now[at] == border; })))) {
      sent_[i] = true;
      continue;
    }
    // The first piece goes out even when it exceeds the budget, or it would wait forever. The loop
    // goes on after a refusal because a smaller piece further on may still fit.
    if (spent > 0 && spent + piece.pixels() > budget) {
      behind_ = true;
      continue;
    }
    spent += piece.pixels();
    if (presenter_ == Presenter::sixel) {
      if (!append_sixel_piece(s, rgb, p, piece, out)) continue;
    } else {
      append_kitty_band(now, piece.src_y0, piece.src_y1, piece.band, p, out);
    }
    sent_[i] = true;
    if (presenter_ == Presenter::sixel) {
      imaged_[i] = true;
      imaged_now.push_back(i);
    }
    // Only this piece's columns are recorded, so a neighbour in the same rows that was held back
    // still differs next time.
    for (int y = piece.src_y0; y < piece.src_y1; ++y) {
      const auto row = static_cast<std::ptrdiff_t>(y) * GRAPHICS_WIDTH;
      std::copy(now.begin() + row + piece.src_x0, now.begin() + row + piece.src_x1, shown_rgb_.begin() + row + piece.src_x0);
    }
  }
  // The cell right of a sixel image, where no image of its own covers it.
  for (const std::size_t i : imaged_now) {
    const BandPiece& piece = pieces_[i];
    const bool covered = i + 1 < pieces_.size() && pieces_[i + 1].band == piece.band && imaged_[i + 1];
    const int col = p.col + piece.last_col;
    if (covered || col > window_cols || p.cell_height <= 0) continue;
    const int first_row = p.row + piece.band * p.band_rows;
    // Rounded up to whole cells: a piece 20 pixels high with 16-pixel cells touches (20 + 15) / 16
    // = 2 rows.
    const int rows = (piece.height + p.cell_height - 1) / p.cell_height;
    out += border_sgr;
    for (int r = 0; r < rows; ++r) {
      append_move_to(out, first_row + r, col);
      out += ' ';
    }
  }
}

}  // namespace guess
