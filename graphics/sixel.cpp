/*
 * Cuts a piece out of the scaled picture as palette indices, each device pixel taking the source
 * pixel it falls on, then renumbers the indices densely and has libsixel encode them. The encoded
 * bytes come back through a write callback into a local string, which joins the output behind a
 * cursor move. Without the library, encoding reports failure.
 */
#include "graphics/sixel.h"

#include <algorithm>
#include <array>
#include <vector>

#ifdef GUESS_HAVE_SIXEL
#include <sixel.h>
#endif

namespace guess {

namespace {

#ifdef GUESS_HAVE_SIXEL
// libsixel calls this with encoded bytes; priv is the string given to sixel_output_new.
int sixel_write(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// Encodes an image of palette indices; only the registers it uses are sent.
bool encode_sixel(std::vector<unsigned char>& pixels, int w, int h, const RgbPalette& rgb, std::string& out) {
  // Maps a register to its place in the compact palette, by first appearance, and rewrites the
  // pixels to match: 7, 7, 0 becomes 0, 0, 1.
  std::array<int, 256> slot{};
  slot.fill(-1);
  std::array<unsigned char, 256 * 3> palette{};
  int used = 0;
  for (unsigned char& p : pixels) {
    if (slot[p] < 0) {
      slot[p] = used;
      const std::size_t at = 3 * static_cast<std::size_t>(used++);
      palette[at] = rgb[p].r;
      palette[at + 1] = rgb[p].g;
      palette[at + 2] = rgb[p].b;
    }
    p = static_cast<unsigned char>(slot[p]);
  }
  sixel_output_t* output = nullptr;
  sixel_dither_t* dither = nullptr;
  // A piece of one colour still declares two palette entries; the second stays black and no pixel
  // uses it.
  bool ok = !SIXEL_FAILED(sixel_output_new(&output, sixel_write, &out, nullptr)) &&
            !SIXEL_FAILED(sixel_dither_new(&dither, std::max(used, 2), nullptr));
  if (ok) {
    sixel_dither_set_palette(dither, palette.data());
    sixel_dither_set_pixelformat(dither, SIXEL_PIXELFORMAT_PAL8);
    ok = !SIXEL_FAILED(sixel_encode(pixels.data(), w, h, 8, dither, output));
  }
  if (dither) sixel_dither_unref(dither);
  if (output) sixel_output_unref(output);
  return ok;
}
#endif

}  // namespace

bool sixel_available() {
#ifdef GUESS_HAVE_SIXEL
  return true;
#else
  return false;
#endif
}

bool append_sixel_piece(const GraphicsScreen& s, const RgbPalette& rgb, const PicturePlacement& p,
                        const BandPiece& piece, std::string& out) {
#ifdef GUESS_HAVE_SIXEL
  const int top = piece.band * p.band_rows * p.cell_height;
  const int left = piece.first_col * p.cell_width;
  const int w = piece.width, h = piece.height;
  if (h <= 0 || w <= 0) return true;
  // Pixels outside the picture keep register 0, the border's colour.
  std::vector<unsigned char> pixels(piece.pixels(), 0);
  // The source column of each device column, -1 outside the picture. With first_col 0, p.x 10 and
  // scale 2, x = 9 stays -1 and x = 13 gives column 1.
  std::vector<int> src_x(static_cast<std::size_t>(w), -1);
  for (int x = 0; x < w; ++x) {
    const int sx = left + x - p.x;
    if (sx >= 0 && sx < GRAPHICS_WIDTH * p.scale) src_x[static_cast<std::size_t>(x)] = sx / p.scale;
  }
  for (int y = 0; y < h; ++y) {
    const int sy = top + y - p.y;
    if (sy < 0 || sy >= GRAPHICS_HEIGHT * p.scale) continue;
    unsigned char* row = &pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w)];
    for (int x = 0; x < w; ++x)
      if (const int sx = src_x[static_cast<std::size_t>(x)]; sx >= 0) row[x] = s.pixel(sx, sy / p.scale);
  }
  std::string data;
  if (!encode_sixel(pixels, w, h, rgb, data)) return false;
  append_move_to(out, p.row + piece.band * p.band_rows, p.col + piece.first_col);
  out += data;
  return true;
#else
  (void)s, (void)rgb, (void)p, (void)piece, (void)out;
  return false;
#endif
}

}  // namespace guess
