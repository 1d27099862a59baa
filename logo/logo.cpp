#include "logo/logo.h"

#include <cmath>
#include <limits>

namespace guess {

namespace {

constexpr std::string_view OVERFLOW_ERROR = "Overflow";
constexpr std::string_view DIVISION_BY_ZERO = "Division by zero";

constexpr std::int64_t INT32_LOW = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t INT32_HIGH = std::numeric_limits<std::int32_t>::max();

bool fits_int32(std::int64_t v) { return v >= INT32_LOW && v <= INT32_HIGH; }
bool fits_int32(double v) { return v >= static_cast<double>(INT32_LOW) && v <= static_cast<double>(INT32_HIGH); }

// Where the header fields that the logo reads stand: file positions count
// from 1, so each is the field's byte offset in the BMP header plus one.
constexpr std::int32_t DATA_OFFSET_POSITION = 10 + 1;     // bfOffBits: where the pixels start
constexpr std::int32_t WIDTH_POSITION = 18 + 1;           // biWidth
constexpr std::int32_t HEIGHT_POSITION = 22 + 1;          // biHeight
constexpr std::int32_t BITS_PER_PIXEL_POSITION = 28 + 1;  // biBitCount
constexpr std::int32_t PALETTE_ENTRY_BYTES = 4;           // blue, green, red, reserved

// A 16-bit header field: a positioned read of the low byte, then the next byte.
std::int32_t read_word_at(ByteFiles& files, ByteFile file, std::int32_t position) {
  const std::uint8_t low = files.read_byte_at(file, position);
  const std::uint8_t high = files.read_next_byte(file);
  return header_word(low, high);
}

}  // namespace

std::int32_t header_word(std::uint8_t low, std::uint8_t high) {
  const int value = low + 256 * high;
  return value >= 32768 ? value - 65536 : value;
}

double round_half_even(double v) {
  const double down = std::floor(v);
  const double rest = v - down;
  if (rest < 0.5) return down;
  if (rest > 0.5) return down + 1;
  return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

LogoLayout compute_layout(const LogoHeader& h, LayoutFault& fault) {
  fault = LayoutFault::none;
  LogoLayout l;
  const std::int64_t pixel_bytes = std::int64_t{h.file_size} - h.data_offset;
  if (!fits_int32(pixel_bytes)) {
    fault = LayoutFault::overflow;
    return l;
  }
  if (h.height == 0) {
    // 0 / 0 is an invalid operation, anything else / 0 a division by zero.
    fault = pixel_bytes == 0 ? LayoutFault::overflow : LayoutFault::division_by_zero;
    return l;
  }
  const double padding = round_half_even(static_cast<double>(pixel_bytes) / h.height - h.width);
  if (!fits_int32(padding)) {
    fault = LayoutFault::overflow;
    return l;
  }
  l.row_padding = static_cast<std::int32_t>(padding);
  const std::int64_t stride = std::int64_t{h.width} + l.row_padding;
  if (!fits_int32(stride)) {
    fault = LayoutFault::overflow;
    return l;
  }
  l.row_stride = static_cast<std::int32_t>(stride);
  l.last_row = h.height - 1 > SCREEN_HEIGHT - 1 ? SCREEN_HEIGHT - 1 : h.height - 1;
  l.last_column = h.width - 1 > SCREEN_WIDTH - 1 ? SCREEN_WIDTH - 1 : h.width - 1;
  l.x_offset = h.width < SCREEN_WIDTH ? static_cast<std::int32_t>(round_half_even((SCREEN_WIDTH - h.width) / 2.0)) : 0;
  l.y_offset =
      h.height < SCREEN_HEIGHT ? static_cast<std::int32_t>(round_half_even((SCREEN_HEIGHT - h.height) / 2.0)) : 0;
  return l;
}

int logo_cursor_column(std::size_t name_length) {
  const double column = round_half_even((40.0 - static_cast<double>(name_length)) / 2.0 + 1.0);
  // Any name too long for the grid gives a column that the cursor placement refuses.
  return column < -1000.0 ? -1000 : static_cast<int>(column);
}

void show_logo(const Edition& edition, Console& console) {
  ByteFiles files(console, ByteFiles::default_drive_folder());
  show_logo(edition, console, files);
}

void show_logo(const Edition& edition, Console& console, ByteFiles& files) {
  const MessageTable& m = edition.messages;
  std::string name(m.logo_path);
  if (name.find('.') == std::string::npos) name += m.logo_default_ext;

  const ByteFile file = files.open_byte_file(name);
  if (files.file_length(file) == 0) {
    // The open has just created the missing file: take it away again.
    files.close_file(file);
    files.delete_file(name);
    console.print_line(m.logo_not_found);
    return;
  }

  std::string signature;
  signature += static_cast<char>(files.read_next_byte(file));
  signature += static_cast<char>(files.read_next_byte(file));
  if (signature != m.logo_signature) {
    files.close_file(file);
    console.print_line(m.logo_not_bmp);
    return;
  }

  LogoHeader header;
  header.file_size = files.file_length(file);
  header.data_offset = read_word_at(files, file, DATA_OFFSET_POSITION);
  header.width = read_word_at(files, file, WIDTH_POSITION);
  header.height = read_word_at(files, file, HEIGHT_POSITION);
  header.bits_per_pixel = files.read_byte_at(file, BITS_PER_PIXEL_POSITION);
  if (header.bits_per_pixel != 8) {
    // The file stays open; the program's end closes it.
    console.print_line(m.logo_not_256);
    return;
  }
  draw_logo(files, file, header, name, edition, console);
}

void draw_logo(ByteFiles& files, ByteFile file, const LogoHeader& header, std::string_view name,
               const Edition& edition, Console& console) {
  console.set_screen_mode(GRAPHICS_MODE);
  console.print_text(edition.messages.logo_palette_wait);

  int threshold = DOT_STEP;
  for (int i = 0; i < PALETTE_ENTRIES; ++i) {
    if (i > threshold) {
      console.print_text(".");
      threshold += DOT_STEP;
    }
    // Entries are stored blue, green, red, reserved; 8-bit values become 6-bit ones.
    const std::int32_t blue_at = PALETTE_OFFSET + 1 + PALETTE_ENTRY_BYTES * i;  // a position, from 1
    const int red = files.read_byte_at(file, blue_at + 2) / 4;
    const int green = files.read_byte_at(file, blue_at + 1) / 4;
    const int blue = files.read_byte_at(file, blue_at) / 4;
    console.set_color_register(i, red, green, blue);
  }

  console.clear_screen();
  console.locate(LOGO_CURSOR_ROW, logo_cursor_column(name.size()));

  LayoutFault fault = LayoutFault::none;
  const LogoLayout layout = compute_layout(header, fault);
  if (fault == LayoutFault::division_by_zero) console.report_fatal_error(DIVISION_BY_ZERO);
  if (fault == LayoutFault::overflow) console.report_fatal_error(OVERFLOW_ERROR);

  // Rows are stored bottom-up: screen row y shows stored row height - 1 - y.
  for (std::int32_t y = 0; y <= layout.last_row; ++y) {
    const std::int64_t row_start = std::int64_t{layout.row_stride} * (std::int64_t{header.height} - 1 - y);
    if (!fits_int32(row_start)) console.report_fatal_error(OVERFLOW_ERROR);
    for (std::int32_t x = 0; x <= layout.last_column; ++x) {
      const std::int64_t position = std::int64_t{header.data_offset} + 1 + x + row_start;
      if (!fits_int32(position)) console.report_fatal_error(OVERFLOW_ERROR);
      const std::uint8_t index = files.read_byte_at(file, static_cast<std::int32_t>(position));
      console.write_video_byte((layout.y_offset + y) * SCREEN_WIDTH + layout.x_offset + x, index);
    }
  }
  files.close_file(file);
}

}  // namespace guess
