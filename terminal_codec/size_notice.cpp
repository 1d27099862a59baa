/*
 * Appends the notice's bytes to the caller's buffer, keeping what it already holds.
 */
#include "terminal_codec/size_notice.h"

#include "terminal_codec/terminal_codes.h"

namespace guess {

void append_size_notice(std::string& out, TerminalSize size, TextColors colors, std::string_view first) {
  constexpr std::uint8_t LIGHT_GREY_ON_BLACK = 0x07;
  out += codes::SYNC_BEGIN;
  out += first;
  out += codes::CLEAR_ALL;
  out += codes::HIDE_CURSOR;
  // Follows the clear, which could otherwise fill the window with this black.
  out += sgr_for_attribute(LIGHT_GREY_ON_BLACK, colors);
  out += size_notice(size);
  out += codes::SYNC_END;
}

}  // namespace guess
