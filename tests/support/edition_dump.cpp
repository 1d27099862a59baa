/*
 * Turns one edition's record into lines of text that can be compared byte by byte. texts_of pairs
 * the texts of the message table with their keys; dump_edition writes those pairs through quoted,
 * then adds the numbers, flags and module name taken straight from the edition. Nothing is kept
 * between calls. The order of the lines is the order of the code here, so moving an entry changes
 * the dumps.
 */
#include "support/edition_dump.h"

#include <cstdio>

namespace guess {

std::vector<std::pair<std::string, std::string_view>> texts_of(const Edition& edition) {
  const MessageTable& m = edition.messages;
  // The second half of a pair is a view: no text is copied, and the result must not outlive the
  // characters the edition refers to.
  std::vector<std::pair<std::string, std::string_view>> t{
      {"title", m.title},
      {"rules_heading", m.rules_heading},
  };
  // Numbered from 0, so three lines would give rules_lines[0] to rules_lines[2].
  for (std::size_t i = 0; i < m.rules_lines.size(); ++i) t.emplace_back("rules_lines[" + std::to_string(i) + "]", m.rules_lines[i]);
  t.insert(t.end(), {
                        {"menu_heading", m.menu_heading},
                        {"menu_item_1", m.menu_item_1},
                        {"menu_item_2", m.menu_item_2},
                        {"menu_item_3", m.menu_item_3},
                        {"menu_prompt", m.menu_prompt},
                        {"guess_prompt", m.guess_prompt},
                        {"hint_lower", m.hint_lower},
                        {"hint_higher", m.hint_higher},
                        {"win_prefix", m.win_prefix},
                        {"win_suffix", m.win_suffix},
                        {"name_prompt", m.name_prompt},
                        {"no_record", m.no_record},
                        {"record_heading", m.record_heading},
                        {"record_line", m.record_line},
                        {"record_suffix_one", m.record_suffix_one},
                        {"record_suffix_many", m.record_suffix_many},
                        {"farewell_default_subject", m.farewell_default_subject},
                        {"farewell_name_suffix", m.farewell_name_suffix},
                        {"farewell_tail", m.farewell_tail},
                    });
  for (std::size_t i = 0; i < m.farewell_lines.size(); ++i)
    t.emplace_back("farewell_lines[" + std::to_string(i) + "]", m.farewell_lines[i]);
  t.insert(t.end(), {
                        {"highlight_text", m.highlight_text},
                        {"logo_path", m.logo_path},
                        {"logo_default_ext", m.logo_default_ext},
                        {"logo_not_found", m.logo_not_found},
                        {"logo_signature", m.logo_signature},
                        {"logo_not_bmp", m.logo_not_bmp},
                        {"logo_not_256", m.logo_not_256},
                        {"logo_palette_wait", m.logo_palette_wait},
                    });
  return t;
}

namespace {

std::string quoted(std::string_view text) {
  std::string s = "\"";
  for (const char ch : text) {
    // Where char is signed, a byte such as 0x84 would be negative, and %X would print it
    // sign-extended, as FFFFFF84.
    const auto b = static_cast<unsigned char>(ch);
    // Quote and backslash become hex as well, so a bare quote can only be the end of the text: a"b
    // is written "a\x22b".
    if (b < 0x20 || b >= 0x7F || ch == '"' || ch == '\\') {
      // An escape such as \x84 takes four characters and the closing zero.
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      s += hex;
    } else {
      s += ch;
    }
  }
  return s + "\"";
}

std::string flag(bool b) { return b ? "true" : "false"; }

}  // namespace

std::string dump_edition(const ListedEdition& listed) {
  const Edition& e = *listed.edition;
  std::string s = "# " + std::string(listed.program) + " (" + std::string(listed.language) +
                  "): every text and parameter of its record, written by the edition_dump tool.\n";
  for (const auto& [key, text] : texts_of(e)) s += key + " = " + quoted(text) + "\n";
  s += "highlight_row = " + std::to_string(e.highlight_row) + "\n";
  s += "highlight_col = " + std::to_string(e.highlight_col) + "\n";
  s += "shows_logo = " + flag(e.shows_logo) + "\n";
  s += "hint_shows_guess = " + flag(e.hint_shows_guess) + "\n";
  s += "win_shows_secret = " + flag(e.win_shows_secret) + "\n";
  s += "blank_after_highlight = " + flag(e.blank_after_highlight) + "\n";
  s += "clear_at_end = " + flag(e.clear_at_end) + "\n";
  s += "module_name = " + quoted(e.module_name) + "\n";
  return s;
}

std::string dump_path(std::string_view program) { return "tests/editions/" + std::string(program) + ".txt"; }

}  // namespace guess
