#include "graphics/kitty.h"

#include <zlib.h>

#include <cstdio>

#include "console/graphics_screen.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

// Image numbers of the kitty bands: one image per band.
constexpr int KITTY_FIRST_ID = 7301;
constexpr std::size_t KITTY_CHUNK = 4096;

void append_base64(std::string& out, const std::uint8_t* data, std::size_t n) {
  static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) | data[i + 2];
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += A[(v >> 6) & 63];
    out += A[v & 63];
  }
  if (i < n) {
    const std::uint32_t v = (std::uint32_t{data[i]} << 16) | (i + 1 < n ? std::uint32_t{data[i + 1]} << 8 : 0);
    out += A[v >> 18];
    out += A[(v >> 12) & 63];
    out += i + 1 < n ? A[(v >> 6) & 63] : '=';
    out += '=';
  }
}

}  // namespace

void append_kitty_band(const std::vector<Rgb8>& picture, int first, int last, int band, const PicturePlacement& p,
                       std::string& out) {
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
  uLongf packed_size = compressBound(static_cast<uLong>(raw_size));
  std::vector<std::uint8_t> z(packed_size);
  if (compress2(z.data(), &packed_size, raw.data(), static_cast<uLong>(raw_size), Z_BEST_COMPRESSION) != Z_OK) return;
  std::string payload;
  append_base64(payload, z.data(), packed_size);
  append_move_to(out, p.row + band, p.col);
  for (std::size_t at = 0; at < payload.size(); at += KITTY_CHUNK) {
    const bool last_chunk = at + KITTY_CHUNK >= payload.size();
    out += codes::KITTY_GRAPHICS;
    if (at == 0) {
      // Transmitted and placed at once, replacing the band's earlier image;
      // quiet, and the cursor stays where it is.
      out += "a=T,f=24,o=z,s=" + std::to_string(GRAPHICS_WIDTH) + ",v=" + std::to_string(h) +
             ",c=" + std::to_string(p.cols) + ",r=1,i=" + std::to_string(KITTY_FIRST_ID + band) + ",p=1,q=2,C=1,";
    }
    out += last_chunk ? "m=0;" : "m=1;";
    out.append(payload, at, KITTY_CHUNK);
    out += codes::ST;
  }
}

void append_kitty_background(std::string& out, Rgb8 c) {
  char rgb[24];
  std::snprintf(rgb, sizeof rgb, "rgb:%02x/%02x/%02x", c.r, c.g, c.b);
  out += codes::SET_DEFAULT_BACKGROUND;
  out += rgb;
  out += codes::ST;
}

std::string_view kitty_removal() {
  static const std::string removal = std::string(codes::KITTY_GRAPHICS) + "a=d,d=A,q=2" + std::string(codes::ST) +
                                     std::string(codes::RESET_DEFAULT_BACKGROUND);
  return removal;
}

}  // namespace guess
