/*
 * Builds the strings that set up a terminal at the start, set it up again after a stop and undo
 * the changes at the end; nothing is written here, the caller sends what is returned. The
 * constructor decides whether the terminal is spoken to at all, start() asks its questions, and
 * take_reply() records the answers. Those answers change what resume() and give_back() return
 * later, so a caller that keeps the give-back string must fetch it again after each reply.
 */
#include "terminal/terminal_changes.h"

#include "terminal/terminal_codes.h"

namespace guess {

namespace {

using codes::ASK_CURSOR_STYLE;
using codes::ASK_DEVICE_ATTRIBUTES;
constexpr std::string_view ASK_BACKGROUND = codes::ASK_DEFAULT_BACKGROUND;
constexpr std::string_view CURSOR_COLOUR_BACK = codes::RESET_CURSOR_COLOUR;
constexpr std::string_view BACKGROUND_BACK = codes::RESET_DEFAULT_BACKGROUND;
constexpr std::string_view GENERIC_CURSOR_STYLE = codes::RESET_CURSOR_STYLE;

// Terminal types whose terminals print the strings they do not know, or whose
// entries say nothing a careful program could go by.
bool could_print(std::string_view term) {
  // Matched as prefixes, so "linux-16color" counts as "linux"; an empty type counts too.
  for (std::string_view p : {"linux", "con", "dumb", "sun", "vt52", "pcansi", "ansi"})
    if (term.starts_with(p)) return true;
  return term.empty();
}

bool string_reply(std::string_view reply, std::string_view introducer) {
  return reply.starts_with(introducer);
}

}  // namespace

// Turns a reply into the sequence that sets the same style again; empty means it was no usable
// style reply. A body of "2 q" gives CSI "2 q", while "7 q" is refused.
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
  // Two digits at most, so n stays below 100 and cannot overflow.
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
                                 bool input_is_terminal) {
  // A terminal type without an entry is one nothing is known of.
  speaks_ = output_is_terminal && !could_print(term) && !entry.key_strings.empty();
  if (!speaks_) return;
  keypad_on_ = entry.keypad_on;
  keypad_off_ = entry.keypad_off;
  entry_style_ = entry.cursor_style_reset;
  asked_ = input_is_terminal;
  colours_ = entry.cursor_colour;
}

std::string TerminalChanges::colours_on() {
  colours_ = true;
  return std::string(BACKGROUND);
}

std::string TerminalChanges::start() {
  std::string out = keypad_on_;
  if (colours_) out += colours_on();
  if (asked_) {
    out += ASK_CURSOR_STYLE;
    // Tested after colours_on() may have set colours_: the background is asked for only while the
    // colours are still undecided.
    if (!colours_) out += ASK_BACKGROUND;
    out += ASK_DEVICE_ATTRIBUTES;
  }
  return out;
}

std::string TerminalChanges::resume() const {
  return keypad_on_ + (colours_ ? std::string(BACKGROUND) : std::string());
}

std::string TerminalChanges::take_reply(std::string_view reply) {
  if (!asked_ || answered_) return {};
  if (std::string style = cursor_style_from_reply(reply); !style.empty()) {
    reported_style_ = std::move(style);
    return {};
  }
  // A background reply turns the colours on once; the returned string must then be written.
  if (string_reply(reply, codes::SET_DEFAULT_BACKGROUND) && !colours_) return colours_on();
  // The device attributes come last: nothing more is on its way.
  if (reply.starts_with(codes::CSI_PRIVATE) && reply.ends_with("c")) answered_ = true;
  return {};
}

std::string TerminalChanges::colours_back() const {
  if (!colours_) return {};
  return std::string(CURSOR_COLOUR_BACK) + std::string(BACKGROUND_BACK);
}

std::string TerminalChanges::give_back() const {
  if (!speaks_) return {};
  std::string out = keypad_off_ + colours_back();
  // One style goes out: the reported one first, then the entry's, then the generic reset.
  out += !reported_style_.empty() ? reported_style_ : !entry_style_.empty() ? entry_style_ : std::string(GENERIC_CURSOR_STYLE);
  return out;
}

}  // namespace guess
