/*
 * Sends the picture as sixel images, encoded by libsixel when the build has it. place() picks a
 * whole-number scale and centres the picture in its cell area, band_pieces() cuts that area into
 * images by a pixel limit, and encode_piece() paints and encodes one of them. The last two reach
 * source pixels by taking off the offset x, y and dividing by the scale, so both must be given the
 * same placement.
 */
#include "graphics/sixel.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "graphics/choice.h"

#ifdef GUESS_HAVE_SIXEL
#include <sixel.h>
#endif

namespace guess {

namespace {

constexpr int SIXEL_ROW_PIXELS = 6;  // pixel rows one sixel row paints

// Assumed when the terminal does not tell its size in pixels.
constexpr int GUESSED_CELL_W = 8, GUESSED_CELL_H = 16;

// The source rows [first, last) that a band shows.
std::pair<int, int> band_source_rows(const PicturePlacement& p, int band) {
  // Measured from the picture's top edge, so negative inside the margin. The first row rounds down
  // and the last up, so that a source row cut by a band edge belongs to both bands. With 20-pixel
  // cells, 3 rows a band, y 40 and scale 2, band 0 runs from -40 to 20 and shows rows [0, 10).
  const int top = band * p.band_rows * p.cell_height - p.y;
  const int bottom = std::min(p.rows, (band + 1) * p.band_rows) * p.cell_height - p.y;
  const int first = std::clamp(top < 0 ? 0 : top / p.scale, 0, GRAPHICS_HEIGHT);
  const int last = std::clamp(bottom <= 0 ? 0 : (bottom + p.scale - 1) / p.scale, 0, GRAPHICS_HEIGHT);
  return {first, std::max(first, last)};
}

#ifdef GUESS_HAVE_SIXEL
int sixel_write(char* data, int size, void* priv) {
  static_cast<std::string*>(priv)->append(data, static_cast<std::size_t>(size));
  return size;
}

// Encodes an image of palette indices; only the registers it uses are sent.
bool encode_sixel(std::vector<unsigned char>& pixels, int w, int h, const RgbPalette& rgb, std::string& out) {
  // Maps a palette index to its register, numbered by first appearance, -1 while unseen: pixels 5,
  // 0, 5 become 0, 1, 0, rewritten in the caller's buffer.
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
  // Both pointers start null and the second object is created only after the first succeeds, so
  // the cleanup below releases just what exists.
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

bool SixelPresenter::built_in() const {
#ifdef GUESS_HAVE_SIXEL
  return true;
#else
  // GraphicsRenderer passes its target through built_in(), which then replaces sixel with the
  // fallback.
  return false;
#endif
}

bool SixelPresenter::answered_in(std::string_view replies) const {
  const auto da = device_attributes(replies);
  if (!da) return false;
  // The first value is the terminal's class; the attributes follow it.
  for (std::size_t k = 1; k < da->size(); ++k)
    if ((*da)[k] == "4") return true;
  return false;
}

PicturePlacement SixelPresenter::place(const GraphicsTarget& target, TerminalSize size) const {
  PicturePlacement p;
  const int cw = target.cell_width > 0 ? target.cell_width : GUESSED_CELL_W;
  const int ch = target.cell_height > 0 ? target.cell_height : GUESSED_CELL_H;
  // A picture that reaches the last line makes the terminal scroll.
  p.rows = std::max(1, std::min(AREA_ROWS, size.rows - 1));
  p.cols = AREA_COLUMNS;
  p.cell_width = cw;
  p.cell_height = ch;
  // The tighter direction decides: 24 rows of 10 x 20 cells give min(800 / 320, 480 / 200) = 2,
  // with offsets 80 and 40. An area too small for scale 1 keeps it and cuts the picture off.
  p.scale = std::max(1, std::min(p.cols * cw / GRAPHICS_WIDTH, p.rows * ch / GRAPHICS_HEIGHT));
  p.x = std::max(0, (p.cols * cw - GRAPHICS_WIDTH * p.scale) / 2);
  p.y = std::max(0, (p.rows * ch - GRAPHICS_HEIGHT * p.scale) / 2);
  // Bands start on a cell row and span whole sixel rows of six pixels, so
  // that a band never paints into its neighbour.
  p.band_rows = SIXEL_ROW_PIXELS / std::gcd(ch, SIXEL_ROW_PIXELS);
  return p;
}

std::vector<BandPiece> SixelPresenter::band_pieces(const PicturePlacement& p, std::size_t max_pixels) const {
  std::vector<BandPiece> pieces;
  for (int b = 0; b < band_count(p); ++b) {
    const auto [first, last] = band_source_rows(p, b);
    const int cell_rows = std::min(p.band_rows, p.rows - b * p.band_rows);
    // Full bands are multiples of six already; a last band of one 16-pixel row shrinks to 12.
    // Cells under six pixels can give 0, which the next line keeps from becoming a division by
    // zero.
    const int height = cell_rows * p.cell_height / SIXEL_ROW_PIXELS * SIXEL_ROW_PIXELS;  // whole sixel rows only
    const std::size_t column_pixels = static_cast<std::size_t>(std::max(1, height)) * static_cast<std::size_t>(p.cell_width);
    // Cell columns per image, at least one: at 600 pixels a column, a limit of 20000 allows 33, so
    // 80 columns split into 33, 33 and 14.
    const int step = static_cast<int>(std::clamp<std::size_t>(max_pixels / column_pixels, 1, static_cast<std::size_t>(p.cols)));
    for (int c = 0; c < p.cols; c += step) {
      const int end = std::min(p.cols, c + step);
      const int x0 = c * p.cell_width - p.x, x1 = end * p.cell_width - p.x;
      const int sx0 = std::clamp(x0 < 0 ? 0 : x0 / p.scale, 0, GRAPHICS_WIDTH);
      const int sx1 = std::clamp(x1 <= 0 ? 0 : (x1 + p.scale - 1) / p.scale, 0, GRAPHICS_WIDTH);
      pieces.push_back(BandPiece{b, c, end, (end - c) * p.cell_width, height, sx0, std::max(sx0, sx1), first, last});
    }
  }
  return pieces;
}

bool SixelPresenter::encode_piece(const PictureFrame& frame, const std::vector<Rgb8>&, const BandPiece& piece,
                                  std::string& out) const {
#ifdef GUESS_HAVE_SIXEL
  const GraphicsScreen& s = frame.screen;
  const PicturePlacement& p = frame.placement;
  const int top = piece.band * p.band_rows * p.cell_height;
  const int left = piece.first_col * p.cell_width;
  const int w = piece.width, h = piece.height;
  if (h <= 0 || w <= 0) return true;
  // Pixels outside the picture stay index 0, the colour register the border shows.
  std::vector<unsigned char> pixels(piece.pixels(), 0);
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
  // Encoded aside first, so that a failure leaves the frame's output untouched.
  if (!encode_sixel(pixels, w, h, frame.rgb, data)) return false;
  append_move_to(out, p.row + piece.band * p.band_rows, p.col + piece.first_col);
  out += data;
  return true;
#else
  (void)frame, (void)piece, (void)out;
  return false;
#endif
}

}  // namespace guess
