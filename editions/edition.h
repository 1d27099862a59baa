// The record that tells one program from the others: its texts and the few
// parameters that steer where the screens differ.
#pragma once
#include <array>
#include <span>
#include <string_view>

namespace guess {

// Every text the program prints, by message key; code page 437 bytes.
struct MessageTable {
  std::string_view title;
  std::string_view rules_heading;
  std::span<const std::string_view> rules_lines;
  std::string_view menu_heading;
  std::string_view menu_item_1;
  std::string_view menu_item_2;
  std::string_view menu_item_3;
  std::string_view menu_prompt;
  std::string_view guess_prompt;
  std::string_view hint_lower;
  std::string_view hint_higher;
  std::string_view win_prefix;
  std::string_view win_suffix;
  std::string_view name_prompt;
  std::string_view no_record;
  std::string_view record_heading;
  std::string_view record_line;
  std::string_view record_suffix_one;
  std::string_view record_suffix_many;
  std::string_view farewell_default_subject;
  std::string_view farewell_name_suffix;
  std::string_view farewell_tail;
  std::span<const std::string_view> farewell_lines;
  std::string_view highlight_text;
  std::string_view logo_path;
  std::string_view logo_default_ext;
  std::string_view logo_not_found;
  std::string_view logo_signature;
  std::string_view logo_not_bmp;
  std::string_view logo_not_256;
  std::string_view logo_palette_wait;
};

struct Edition {
  MessageTable messages;
  // Where the farewell screen writes highlight_text in the highlight colour
  // (row and column from 1), over the farewell lines.
  int highlight_row;
  int highlight_col;
  // After the farewell's key the logo picture is drawn from drive A: (its
  // program is built with the logo display: LOGO in editions/editions.cmake).
  bool shows_logo;
  // A hint is followed by the guess on its line ("... 60"); otherwise the hint alone.
  bool hint_shows_guess;
  // The found number is printed before win_prefix.
  bool win_shows_secret;
  // An empty line follows the highlighted text.
  bool blank_after_highlight;
  // The screen is cleared after the farewell's key.
  bool clear_at_end;
  // The program's 8-character name in the fatal error report.
  std::string_view module_name;
};

}  // namespace guess

// The records of every edition by name, and ALL_EDITIONS, made by the build
// from the list in editions/editions.cmake.
#include "edition_list.h"
