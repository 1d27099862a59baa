// Reads a glyph table drawn as text, at compile time: eight glyphs side by
// side in each band of Rows rows, '#' lit, one blank between glyphs. A band
// starts with '@' and the hexadecimal code of its first glyph (the rest of
// that line names the glyphs). Both fonts are drawn this way, so that each
// can be read and corrected by eye, and a slip in the drawing stops the build.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace guess::glyph_art {

inline constexpr std::size_t BANDS = 32, GLYPHS_PER_BAND = 8, WIDTH = 8;
// Eight glyphs of eight pixels with a blank between each two.
inline constexpr std::size_t ROW_LENGTH = GLYPHS_PER_BAND * WIDTH + GLYPHS_PER_BAND - 1;

template <std::size_t Rows>
using Font = std::array<std::array<std::uint8_t, Rows>, 256>;

// The lines of the art after its first line break.
struct Lines {
  std::string_view rest;
  constexpr explicit Lines(std::string_view art) : rest(art.substr(art.find('\n') + 1)) {}
  constexpr bool next(std::string_view& line) {
    if (rest.empty()) return false;
    const std::size_t end = rest.find('\n');
    line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return true;
  }
};

constexpr int hex_value(char c) {
  return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

constexpr bool is_band_start(std::string_view line, std::size_t band) {
  return line.size() >= 3 && line[0] == '@' && hex_value(line[1]) * 16 + hex_value(line[2]) ==
                                                   static_cast<int>(band * GLYPHS_PER_BAND);
}

constexpr bool is_pixel_row(std::string_view line) {
  if (line.size() != ROW_LENGTH) return false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool gap = i % (WIDTH + 1) == WIDTH;
    if (gap ? line[i] != ' ' : line[i] != '.' && line[i] != '#') return false;
  }
  return true;
}

// How many bands stand in the art, each a start line and its rows (any number).
constexpr std::size_t band_count(std::string_view art) {
  Lines lines{art};
  std::size_t bands = 0;
  for (std::string_view line; lines.next(line);)
    if (!line.empty() && line[0] == '@') ++bands;
  return bands;
}

constexpr bool bands_in_order(std::string_view art) {
  Lines lines{art};
  std::size_t band = 0;
  for (std::string_view line; lines.next(line);)
    if (!line.empty() && line[0] == '@' && !is_band_start(line, band++)) return false;
  return true;
}

// Every band has exactly `rows` rows of pixels behind its start line.
constexpr bool bands_have_all_rows(std::string_view art, std::size_t rows) {
  Lines lines{art};
  std::size_t seen = rows;
  for (std::string_view line; lines.next(line);) {
    if (!line.empty() && line[0] == '@') {
      if (seen != rows) return false;
      seen = 0;
    } else if (!line.empty()) {
      ++seen;
    }
  }
  return seen == rows;
}

constexpr bool rows_well_formed(std::string_view art) {
  Lines lines{art};
  for (std::string_view line; lines.next(line);)
    if (!line.empty() && line[0] != '@' && !is_pixel_row(line)) return false;
  return true;
}

// The glyphs; bit 7 of a row byte is the leftmost pixel. Only meaningful for
// art that passes the checks above.
template <std::size_t Rows>
constexpr Font<Rows> parse(std::string_view art) {
  Font<Rows> f{};
  Lines lines{art};
  std::size_t band = 0, row = 0;
  for (std::string_view line; lines.next(line);) {
    if (line.empty()) continue;
    if (line[0] == '@') {
      band = static_cast<std::size_t>(hex_value(line[1]) * 16 + hex_value(line[2])) / GLYPHS_PER_BAND;
      row = 0;
      continue;
    }
    if (!is_pixel_row(line) || row == Rows) continue;  // reported by the checks
    for (std::size_t g = 0; g < GLYPHS_PER_BAND; ++g) {
      std::uint8_t bits = 0;
      for (std::size_t x = 0; x < WIDTH; ++x)
        if (line[g * (WIDTH + 1) + x] == '#') bits |= static_cast<std::uint8_t>(0x80 >> x);
      f[band * GLYPHS_PER_BAND + g][row] = bits;
    }
    ++row;
  }
  return f;
}

}  // namespace guess::glyph_art
