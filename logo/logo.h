// The Finnish program's closing logo picture.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "editions/edition.h"
#include "logo/byte_file.h"

namespace guess {

inline constexpr int GRAPHICS_MODE = 13;
inline constexpr int SCREEN_WIDTH = 320;
inline constexpr int SCREEN_HEIGHT = 200;
// The palette follows the 14-byte file header and the 40-byte information header.
inline constexpr int PALETTE_OFFSET = 14 + 40;
inline constexpr int PALETTE_ENTRIES = 256;
inline constexpr int DOT_STEP = 28;
inline constexpr int LOGO_CURSOR_ROW = 22;

// The header values the drawing needs (16-bit fields widened with their sign).
struct LogoHeader {
  std::int32_t file_size = 0;
  std::int32_t data_offset = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t bits_per_pixel = 0;
};

struct LogoLayout {
  std::int32_t row_padding = 0;
  std::int32_t row_stride = 0;
  std::int32_t last_row = 0;
  std::int32_t last_column = 0;
  std::int32_t x_offset = 0;
  std::int32_t y_offset = 0;
  friend constexpr bool operator==(const LogoLayout&, const LogoLayout&) = default;
};

// Why a layout cannot be computed: the fatal error it leads to.
enum class LayoutFault { none, division_by_zero, overflow };

// low + 256 * high in 16-bit two's complement, widened with its sign.
std::int32_t header_word(std::uint8_t low, std::uint8_t high);

// The nearest integer, an exact half going to the even neighbour.
double round_half_even(double v);

// The layout in the order of its fields; `fault` tells a failed one.
LogoLayout compute_layout(const LogoHeader& header, LayoutFault& fault);

// The text cursor column for the file name: 16 for an 11-character name.
int logo_cursor_column(std::size_t name_length);

// Shows the logo from drive A: (or one of its three messages); returns.
void show_logo(const Edition& edition, Console& console);
// The same on a given drive.
void show_logo(const Edition& edition, Console& console, ByteFiles& files);

// Loads the colour table and draws the picture of an open 8-bit file; closes it.
void draw_logo(ByteFiles& files, ByteFile file, const LogoHeader& header, std::string_view name,
               const Edition& edition, Console& console);

}  // namespace guess
