#include "terminal_codec/text_attributes.h"

#include <vector>

#include "terminal_codec/terminal_codes.h"

namespace guess {

namespace {

using codes::PC_RGB;

// One SGR change: the parameters of one colour or of the blink.
using SgrItem = std::vector<int>;

SgrItem foreground_item(int pc, TextColors colors) {
  if (colors == TextColors::truecolor) return {38, 2, PC_RGB[pc].r, PC_RGB[pc].g, PC_RGB[pc].b};
  return {codes::ansi_foreground(pc)};
}
SgrItem background_item(int pc, TextColors colors) {
  if (colors == TextColors::truecolor) return {48, 2, PC_RGB[pc].r, PC_RGB[pc].g, PC_RGB[pc].b};
  return {codes::ansi_background(pc)};
}

// Packs the items into as few sequences as the parameter limit allows.
void append_sgr_items(std::string& out, const std::vector<SgrItem>& items) {
  int in_sequence = 0;
  for (const SgrItem& item : items) {
    const int n = static_cast<int>(item.size());
    if (in_sequence > 0 && in_sequence + n > codes::MAX_PARAMETERS) {
      out += 'm';
      in_sequence = 0;
    }
    out += in_sequence == 0 ? codes::CSI : ";";
    for (std::size_t k = 0; k < item.size(); ++k) {
      if (k > 0) out += ';';
      out += std::to_string(item[k]);
    }
    in_sequence += n;
  }
  if (in_sequence > 0) out += 'm';
}

// What a terminal without colours shows of an attribute: blink, and reverse
// video for a background other than black (the key line's bars).
int mono_look(int attr, MonoLooks mono) {
  return (mono.blink && blinks(attr) ? 1 : 0) | (mono.reverse && background_of(attr) != 0 ? 2 : 0);
}

}  // namespace

void append_pen_change(std::string& out, int from, std::uint8_t to, TextColors colors, MonoLooks mono) {
  if (colors == TextColors::none) {
    // Reset first: a VT100 knows no parameter that turns one look off.
    const int look = mono_look(to, mono);
    if (from != UNKNOWN_PEN && mono_look(from, mono) == look) return;
    SgrItem item{0};
    if (look & 1) item.push_back(5);
    if (look & 2) item.push_back(7);
    append_sgr_items(out, {item});
    return;
  }
  std::vector<SgrItem> items;
  if (from == UNKNOWN_PEN) {
    items.push_back(blinks(to) ? SgrItem{0, 5} : SgrItem{0});
    items.push_back(foreground_item(foreground_of(to), colors));
    items.push_back(background_item(background_of(to), colors));
  } else {
    if (blinks(from) != blinks(to)) items.push_back({blinks(to) ? 5 : 25});
    if (foreground_of(from) != foreground_of(to)) items.push_back(foreground_item(foreground_of(to), colors));
    if (background_of(from) != background_of(to)) items.push_back(background_item(background_of(to), colors));
  }
  append_sgr_items(out, items);
}

std::string sgr_for_attribute(std::uint8_t attr, TextColors colors, MonoLooks mono) {
  std::string s;
  append_pen_change(s, UNKNOWN_PEN, attr, colors, mono);
  return s;
}

}  // namespace guess
