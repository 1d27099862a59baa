#include "graphics/kitty.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "console/graphics_screen.h"
#include "graphics/base64.h"
#include "graphics/choice.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

// Image numbers of the kitty bands: one image per band.
constexpr int KITTY_FIRST_ID = 7301;
// A multiple of 4, so that a cut never splits a group of four base64 digits.
constexpr std::size_t KITTY_CHUNK = 4096;

}  // namespace

bool zlib_compress(std::span<const std::uint8_t> raw, std::vector<std::uint8_t>& packed) {
  uLongf packed_size = compressBound(static_cast<uLong>(raw.size()));
  packed.resize(packed_size);
  if (compress2(packed.data(), &packed_size, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_COMPRESSION) != Z_OK)
    return false;
  packed.resize(packed_size);
  return true;
}

void append_kitty_band(const std::vector<Rgb8>& picture, int first, int last, int band, const PicturePlacement& p,
                       std::string& out, KittyCompressor compress) {
  const int h = last - first;
  if (h <= 0) return;
  const std::size_t raw_size = static_cast<std::size_t>(GRAPHICS_WIDTH) * static_cast<std::size_t>(h) * 3;
  std::vector<std::uint8_t> raw(raw_size);
  for (std::size_t i = 0; i < raw_size / 3; ++i) {
    const Rgb8 c = picture[static_cast<std::size_t>(first) * GRAPHICS_WIDTH + i];
    raw[3 * i] = c.r;
    raw[3 * i + 1] = c.g;
    raw[3 * i + 2] = c.b;
  }
  // A band that cannot be compressed (no memory for zlib's state) goes as it is.
  std::vector<std::uint8_t> packed;
  const bool compressed = compress(raw, packed);
  std::string payload;
  append_base64(payload, compressed ? std::span<const std::uint8_t>(packed) : std::span<const std::uint8_t>(raw));
  append_move_to(out, p.row + band, p.col);
  for (std::size_t at = 0; at < payload.size(); at += KITTY_CHUNK) {
    const bool last_chunk = at + KITTY_CHUNK >= payload.size();
    out += codes::KITTY_GRAPHICS;
    if (at == 0) {
      // Transmitted and placed at once, replacing the band's earlier image;
      // quiet, and the cursor stays where it is.
      out += compressed ? "a=T,f=24,o=z,s=" : "a=T,f=24,s=";
      out += std::to_string(GRAPHICS_WIDTH) + ",v=" + std::to_string(h) + ",c=" + std::to_string(p.cols) +
             ",r=1,i=" + std::to_string(KITTY_FIRST_ID + band) + ",p=1,q=2,C=1,";
    }
    out += last_chunk ? "m=0;" : "m=1;";
    out.append(payload, at, KITTY_CHUNK);
    out += codes::ST;
  }
}

std::string_view KittyPresenter::query() const {
  static const std::string query =
      std::string(codes::KITTY_GRAPHICS) + "i=31,s=1,v=1,a=q,t=d,f=24;AAAA" + std::string(codes::ST);
  return query;
}

// Whether a kitty graphics answer to the query with id 31 reports success.
bool KittyPresenter::answered_in(std::string_view replies) const {
  for (const std::string_view reply : string_replies(replies, codes::KITTY_GRAPHICS)) {
    const std::size_t semi = reply.find(';');
    if (semi == std::string_view::npos) continue;
    const std::string_view keys = reply.substr(0, semi);
    if (keys.find("i=31") == std::string_view::npos) continue;
    if (reply.substr(semi + 1).substr(0, 2) == "OK") return true;
  }
  return false;
}

PicturePlacement KittyPresenter::place(const GraphicsTarget&, TerminalSize size) const {
  PicturePlacement p;
  p.rows = picture_rows(size);
  p.cols = p.rows == AREA_ROWS ? AREA_COLUMNS : (AREA_COLUMNS * p.rows + AREA_ROWS / 2) / AREA_ROWS;
  p.col = 1 + (AREA_COLUMNS - p.cols) / 2;
  p.band_rows = 1;
  return p;
}

// A band of 320 pixels by a few rows: never near a frame's budget.
std::vector<BandPiece> KittyPresenter::band_pieces(const PicturePlacement& p, std::size_t) const {
  return cell_row_pieces(p);
}

bool KittyPresenter::encode_piece(const PictureFrame& frame, const std::vector<Rgb8>& pixels, const BandPiece& piece,
                                  std::string& out) const {
  append_kitty_band(pixels, piece.src_y0, piece.src_y1, piece.band, frame.placement, out);
  return true;
}

void KittyPresenter::append_window_background(std::string& out, Rgb8 c) const {
  char rgb[24];
  std::snprintf(rgb, sizeof rgb, "rgb:%02x/%02x/%02x", c.r, c.g, c.b);
  out += codes::SET_DEFAULT_BACKGROUND;
  out += rgb;
  out += codes::ST;
}

// Takes every image off, and gives the default background back.
std::string_view KittyPresenter::removal() const {
  static const std::string removal = std::string(codes::KITTY_GRAPHICS) + "a=d,d=A,q=2" + std::string(codes::ST) +
                                     std::string(codes::RESET_DEFAULT_BACKGROUND);
  return removal;
}

}  // namespace guess
