#include "terminal_codec/terminal_changes.h"

#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

using codes::ASK_CURSOR_STYLE;
using codes::ASK_DEVICE_ATTRIBUTES;

// The terminals that print the escape strings and sequences they do not
// know, by their entries' names: each family's name alone, or followed by a
// variant ("linux-16color", "sun-color", "ansi.sys"), or for the consoles
// numbered by their kernel's version or their rows by a number
// ("linux2.6", "cons25"). Other names that merely begin so ("contour",
// "sunterm", "ansiterm", "console-ng", "vt520") are other terminals.
struct PrintingFamily {
  std::string_view name;
  bool numbered;  // a number may follow the name at once
};
constexpr PrintingFamily PRINTING_FAMILIES[] = {
    {"linux", true}, {"cons", true},  {"dumb", false}, {"sun", false},
    {"vt52", false}, {"pcansi", false}, {"ansi", false},
};

bool of_printing_family(std::string_view term) {
  for (const PrintingFamily& f : PRINTING_FAMILIES) {
    if (!term.starts_with(f.name)) continue;
    const std::string_view rest = term.substr(f.name.size());
    if (rest.empty() || rest[0] == '-' || rest[0] == '.') return true;
    if (f.numbered && rest[0] >= '0' && rest[0] <= '9') return true;
  }
  return false;
}

// The foreground's palette entry in COLORFGBG ("0;default;15": 0); -1
// where it names none ("default") or is no such value.
int foreground_entry(std::string_view colorfgbg) {
  const std::string_view fg = colorfgbg.substr(0, colorfgbg.find(';'));
  if (fg.empty() || fg.size() > 3 || colorfgbg.find(';') == std::string_view::npos) return -1;
  int n = 0;
  for (char c : fg) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n <= 255 ? n : -1;
}

// A colour in an answer after `head`, ended by ST or BEL: kept where it is
// plain (only "rgb:" and hexadecimal digits), to be set again at the end.
bool colour_answer(std::string_view reply, std::string_view head, std::string& kept) {
  if (!reply.starts_with(head)) return false;
  std::string_view value = reply.substr(head.size());
  if (value.ends_with(codes::ST)) value.remove_suffix(codes::ST.size());
  else if (value.ends_with(codes::BEL)) value.remove_suffix(1);
  const bool plain = !value.empty() && value.size() <= 40 &&
                     value.find_first_not_of("0123456789abcdefABCDEF/:rgb") == std::string_view::npos;
  if (plain && kept.empty()) kept = value;
  return true;
}

// Where the entry tells it (no cursor addressing: a dumb or printing
// terminal), else by the name.
bool could_print(const TerminfoFacts& entry, std::string_view term) {
  return (entry.found && !entry.cursor_addressing) || of_printing_family(term);
}

}  // namespace

std::string cursor_style_from_reply(std::string_view reply) {
  // DCS 1 $ r, the style's number, SP q, then ST or BEL.
  constexpr std::string_view HEAD = codes::STATUS_REPLY;
  if (!reply.starts_with(HEAD)) return {};
  std::string_view rest = reply.substr(HEAD.size());
  if (rest.ends_with(codes::ST)) rest.remove_suffix(codes::ST.size());
  else if (rest.ends_with(codes::BEL)) rest.remove_suffix(1);
  else return {};
  if (!rest.ends_with(" q")) return {};
  rest.remove_suffix(2);
  if (rest.empty() || rest.size() > 2) return {};
  int n = 0;
  for (char c : rest) {
    if (c < '0' || c > '9') return {};
    n = n * 10 + (c - '0');
  }
  if (n > 6) return {};
  return std::string(codes::CSI) + std::to_string(n) + " q";
}

TerminalChanges::TerminalChanges(const TerminfoFacts& entry, std::string_view term, bool output_is_terminal,
                                 bool input_is_terminal, std::string_view colorfgbg) {
  // A terminal that could print what it does not know gets none of it; one
  // without an entry (or without TERM) is taken as an xterm, as for the
  // screen, but is neither asked nor given colours, and so is one whose
  // entry has no colours or no cursor addressing.
  speaks_ = output_is_terminal && !could_print(entry, term);
  if (!speaks_) return;
  keypad_on_ = entry.keypad_on;
  keypad_off_ = entry.keypad_off;
  const bool modern = entry.found && entry.colors && entry.cursor_addressing;
  asked_ = modern && input_is_terminal;
  entry_colours_ = modern && entry.cursor_colour;
  foreground_entry_ = foreground_entry(colorfgbg);
}

std::string TerminalChanges::colours_on() {
  colours_ = true;
  return std::string(codes::SET_BLACK_DEFAULT_BACKGROUND);
}

std::string TerminalChanges::start() {
  std::string out = keypad_on_;
  if (asked_) {
    // The colours are set only once the answers have come: a terminal may
    // answer a question with the state after all it was sent (Alacritty).
    out += codes::ASK_DEFAULT_BACKGROUND;
    out += codes::ASK_CURSOR_COLOUR;
    out += ASK_CURSOR_STYLE;
    out += ASK_DEVICE_ATTRIBUTES;
  } else if (entry_colours_) {
    out += colours_on();
  }
  return out;
}

std::string TerminalChanges::resume() const {
  return keypad_on_ + (colours_ ? std::string(codes::SET_BLACK_DEFAULT_BACKGROUND) : std::string());
}

std::string TerminalChanges::take_reply(std::string_view reply) {
  if (!asked_ || answered_) return {};
  if (std::string style = cursor_style_from_reply(reply); !style.empty()) {
    reported_style_ = std::move(style);
    return {};
  }
  // A colour the terminal reported, kept to be set again at the end: the
  // reset to the terminal's own is not taken everywhere (mlterm, st, zutty).
  if (colour_answer(reply, codes::SET_CURSOR_COLOUR, user_cursor_colour_)) return {};
  if (colour_answer(reply, codes::SET_DEFAULT_BACKGROUND, user_background_) && !colours_) return colours_on();
  if (asked_palette_ && colour_answer(reply, codes::palette_entry_head(foreground_entry_), user_cursor_colour_)) {
    cursor_colour_only_ = !user_cursor_colour_.empty();
    return {};
  }
  // The device attributes come last: nothing more is on its way, unless no
  // colour was answered and the foreground's entry is still to be asked.
  if (reply.starts_with(codes::CSI_PRIVATE) && reply.ends_with("c")) {
    if (!colours_ && !asked_palette_ && foreground_entry_ >= 0) {
      asked_palette_ = true;
      return codes::ask_palette_entry(foreground_entry_) + std::string(ASK_DEVICE_ATTRIBUTES);
    }
    answered_ = true;
  }
  return {};
}

std::string TerminalChanges::colours_back() const {
  if (cursor_colour_only_) return codes::cursor_colour_to(user_cursor_colour_);
  if (!colours_) return {};
  std::string out = user_cursor_colour_.empty() ? std::string(codes::RESET_CURSOR_COLOUR)
                                                : codes::cursor_colour_to(user_cursor_colour_);
  out += user_background_.empty() ? std::string(codes::RESET_DEFAULT_BACKGROUND) : codes::background_to(user_background_);
  return out;
}

std::string TerminalChanges::give_back() const {
  if (!speaks_) return {};
  std::string out = keypad_off_ + colours_back();
  // The terminal's own default where it did not say its style: the entry's
  // Se would force a steady block on a user's bar or underline.
  out += !reported_style_.empty() ? reported_style_ : std::string(codes::RESET_CURSOR_STYLE);
  return out;
}

}  // namespace guess
