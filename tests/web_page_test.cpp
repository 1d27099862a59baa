// The page's own parts: its keys give what the terminal's keys give, its
// colours are the registers'.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "console/line_editor.h"
#include "terminal_codec/key_decoder.h"
#include "web/page_colors.h"
#include "web/page_keys.h"

namespace guess {
namespace {

std::string describe(const std::vector<PageKey>& keys) {
  std::string s;
  for (const PageKey& k : keys) {
    if (k.kind == PageKey::Kind::beep) s += "beep ";
    else if (k.key.is_extended()) s += "0," + std::to_string(k.key.scan) + " ";
    else s += std::to_string(k.key.ch) + " ";
  }
  return s.empty() ? "nothing" : s;
}

// What the terminal's decoder makes of the bytes a terminal sends for a key.
std::vector<PageKey> from_terminal(std::string_view bytes) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  decoder.feed(bytes, 0, events);
  decoder.flush(events);
  std::vector<PageKey> out;
  for (const KeyEvent& e : events) {
    if (e.kind == KeyEvent::Kind::key) out.push_back(PageKey{PageKey::Kind::key, e.key});
    if (e.kind == KeyEvent::Kind::unmappable) out.push_back(PageKey{PageKey::Kind::beep, {}});
  }
  return out;
}

struct SameKey {
  PageKeyEvent page;
  std::string_view terminal;  // what a terminal sends for the same key
};

TEST(PageKeys, GiveWhatTheTerminalsSameKeyGives) {
  const SameKey cases[] = {
      {{"a"}, "a"},
      {{"Z", true}, "Z"},
      {{"ä"}, "ä"},
      {{"ö"}, "ö"},
      {{"å"}, "å"},
      {{"Å", true}, "Å"},
      {{"€"}, "€"},  // not in code page 437: a beep
      {{"Enter"}, "\r"},
      {{"Backspace"}, "\x7f"},
      {{"Escape"}, "\x1b"},
      {{"Tab"}, "\t"},
      {{"Tab", true}, "\x1b[Z"},
      {{"ArrowUp"}, "\x1b[A"},
      {{"ArrowLeft"}, "\x1b[D"},
      {{"ArrowRight"}, "\x1b[C"},
      {{"ArrowLeft", false, true}, "\x1b[1;5D"},
      {{"ArrowRight", false, true}, "\x1b[1;5C"},
      {{"Home"}, "\x1b[H"},
      {{"End"}, "\x1b[F"},
      {{"End", false, true}, "\x1b[1;5F"},
      {{"Insert"}, "\x1b[2~"},
      {{"Delete"}, "\x1b[3~"},
      {{"PageDown", false, true}, "\x1b[6;5~"},
      {{"F1"}, "\x1bOP"},
      {{"F5", true}, "\x1b[15;2~"},
      {{"F10"}, "\x1b[21~"},
      {{"F12", false, true}, "\x1b[24;5~"},
      {{"F4", false, false, true}, "\x1b[1;3S"},
      {{"c", false, true}, "\x03"},
      {{"C", true, true}, "\x03"},
      {{"t", false, true}, "\x14"},
      {{" ", false, true}, std::string_view("\0", 1)},
      {{"x", false, false, true}, "\x1bx"},
      {{"1", false, false, true}, "\x1b" "1"},
      {{" ", false, false, true}, "\x1b "},
      {{"Enter", false, false, true}, "\x1b\r"},
      {{"Tab", false, false, true}, "\x1b\t"},
      {{"Backspace", false, false, true}, "\x1b\x7f"},
      {{"Escape", false, false, true}, "\x1b\x1b"},
      {{"a", false, true, true}, "\x1b\x01"},
      {{"ArrowLeft", false, true, true}, "\x1b[1;7D"},
      {{"Enter", false, false, false, "NumpadEnter"}, "\x1bOM"},
      {{"Enter", false, false, true, "NumpadEnter"}, "\x1b\x1bOM"},
  };
  for (const SameKey& c : cases) {
    const std::vector<PageKey> want = from_terminal(c.terminal);
    ASSERT_FALSE(want.empty()) << c.page.key << " alt " << c.page.alt;
    const std::vector<PageKey> got = page_keys(c.page);
    EXPECT_EQ(got, want) << c.page.key << " shift " << c.page.shift << " ctrl " << c.page.ctrl << " alt "
                         << c.page.alt << ": got " << describe(got) << ", the terminal gives " << describe(want);
  }
}

// Every character key of the PC's keyboard, alone, with Alt and with Ctrl:
// the same as from a terminal (which may be nothing at all), except where a
// terminal's bytes are ambiguous and the page can tell the PC's key.
TEST(PageKeys, EveryCharacterKeyAloneWithAltAndWithCtrl) {
  for (char c = ' '; c <= '~'; ++c) {
    const std::string key(1, c);
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    EXPECT_EQ(page_keys({key}), from_terminal(key)) << key;
    // Esc [ and Esc \ begin and end a terminal's sequences.
    if (c != '[' && c != '\\') {
      EXPECT_EQ(page_keys({key, false, false, true}), from_terminal("\x1b" + key)) << "Alt+" << key;
    }
    if (!letter) continue;
    const std::string control(1, static_cast<char>(c & 0x1F));
    EXPECT_EQ(page_keys({key, false, true}), from_terminal(control)) << "Ctrl+" << key;
    // Ctrl+H, I and M send what Backspace, Tab and Enter send; the page tells them apart.
    const bool shared = control == "\b" || control == "\t" || control == "\r";
    // The PC gives the letter's Alt code for Ctrl+Alt with it.
    EXPECT_EQ(page_keys({key, false, true, true}), from_terminal("\x1b" + (shared ? key : control))) << "Ctrl+Alt+" << key;
  }
  const PageKey alt_left_bracket{PageKey::Kind::key, Key::extended(26)}, alt_backslash{PageKey::Kind::key, Key::extended(43)};
  EXPECT_EQ(page_keys({"[", false, false, true}), std::vector<PageKey>{alt_left_bracket});
  EXPECT_EQ(page_keys({"\\", false, false, true}), std::vector<PageKey>{alt_backslash});
  // A letter that is no key of the PC's: nothing with Alt, as from a terminal.
  EXPECT_TRUE(page_keys({"ä", false, false, true}).empty());
  EXPECT_EQ(from_terminal("\x1bä"), std::vector<PageKey>{});
}

TEST(PageKeys, KeysOfThePageAlone) {
  const Key brk = Key::extended(scan::CTRL_BREAK);
  struct Case {
    PageKeyEvent page;
    std::vector<PageKey> want;
  };
  const Case cases[] = {
      // Ctrl+Pause, the PC's Ctrl+Break, which a terminal cannot send.
      {{"Cancel", false, true}, {{PageKey::Kind::key, brk}}},
      {{"Pause", false, true}, {{PageKey::Kind::key, brk}}},
      // AltGr (Ctrl and Alt on many layouts) gives its character.
      {{"@", false, true, true}, {{PageKey::Kind::key, Key::character('@')}}},
      {{"Clear"}, {{PageKey::Kind::key, Key::extended(76)}}},
      // Nothing for the program: combinations the PC does not report, names it has no key for.
      {{"Clear", false, false, true}, {}},
      {{"Pause"}, {}},
      {{"Unidentified"}, {}},
      {{"Unidentified", false, false, false, "KeyQ"}, {}},
      {{"AudioVolumeUp"}, {}},
      {{""}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(page_keys(c.page), c.want) << c.page.key << ": got " << describe(page_keys(c.page));
}

// WebKit names Shift+Tab "Unidentified": the key is taken by its place,
// where no layout changes its name; a place that names nothing gives nothing.
TEST(PageKeys, AnUnnamedKeyIsTakenByItsPlace) {
  struct Case {
    PageKeyEvent unnamed, named;
  };
  const Case cases[] = {
      {{"Unidentified", true, false, false, "Tab"}, {"Tab", true}},
      {{"Unidentified", false, false, false, "Tab"}, {"Tab"}},
      {{"Unidentified", false, false, false, "NumpadEnter"}, {"Enter", false, false, false, "NumpadEnter"}},
      {{"Unidentified", false, false, true, "Enter"}, {"Enter", false, false, true}},
      {{"Unidentified", false, true, false, "ArrowLeft"}, {"ArrowLeft", false, true}},
      {{"Unidentified", false, false, false, "Space"}, {" "}},
      {{"Unidentified", true, false, false, "F5"}, {"F5", true}},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(page_keys(c.named).empty()) << c.unnamed.code;
    EXPECT_EQ(page_keys(c.unnamed), page_keys(c.named)) << c.unnamed.code;
  }
  // A letter's place says nothing of the letter on another layout; a soft keyboard's key has no place.
  for (const std::string_view code : {"KeyA", "Digit1", "", "Unidentified"})
    EXPECT_TRUE(page_keys({"Unidentified", false, false, false, code}).empty()) << code;
  // Every place's name is one the page's keys know, alone or with Ctrl (Pause is Ctrl+Break).
  for (const PlacedKey& p : PLACED_KEYS)
    EXPECT_FALSE(page_keys({p.name}).empty() && page_keys({p.name, false, true}).empty()) << p.code;
}

// The Ctrl keys the page takes (the build writes them into game_keys.js).
TEST(PageKeys, TheGamesCtrlKeysFollowTheLineEditorsTable) {
  const std::vector<std::string_view> game = game_ctrl_keys();
  const auto takes = [&](std::string_view k) { return std::find(game.begin(), game.end(), k) != game.end(); };
  // Each Ctrl key of the editor's table that the page can be given: its browser name is taken.
  struct Named {
    std::string_view editor, browser;
  };
  const Named names[] = {{"Ctrl+Left", "ArrowLeft"}, {"Ctrl+Right", "ArrowRight"}, {"Ctrl+End", "End"},
                         {"Ctrl+Break", "Pause"}, {"Ctrl+\\", "\\"}, {"Ctrl+]", "]"}};
  int seen = 0;
  for (const EditKey& k : EDIT_KEYS) {
    const std::string_view name = k.name;
    if (!name.starts_with("Ctrl+")) continue;
    ++seen;
    std::string_view browser = name.substr(5);
    for (const Named& n : names)
      if (n.editor == name) browser = n.browser;
    const std::string lower = browser.size() == 1 ? std::string(1, static_cast<char>(std::tolower(browser[0])))
                                                  : std::string(browser);
    EXPECT_TRUE(takes(lower)) << name;
    EXPECT_EQ(BROWSER_CTRL_LETTERS.find(lower), std::string_view::npos) << name << " is the editor's and the browser's";
  }
  EXPECT_GT(seen, 10);
  // Ctrl+H, I and M are Backspace, Tab and Enter, as on the PC; Ctrl+A and Ctrl+G type a glyph and beep there.
  for (const auto& [k, same] : {std::pair{"h", "Backspace"}, {"i", "Tab"}, {"m", "Enter"}}) {
    EXPECT_TRUE(takes(k)) << k;
    EXPECT_EQ(page_keys({k, false, true}), page_keys({same})) << "Ctrl+" << k;
  }
  for (const std::string_view k : {"a", "g", "q", "w", "x", "y", "z", "Cancel"}) EXPECT_TRUE(takes(k)) << k;
  // The browser's: what it keeps, zoom, tabs, and the keys whose Ctrl form the editor does nothing with.
  for (const std::string_view k : {"d", "l", "o", "p", "s", "v", "-", "=", "0", "1", "Tab", "PageUp", "PageDown",
                                   "Home", "F5", "ArrowUp", "Insert", "Delete", "Enter", "Backspace"})
    EXPECT_FALSE(takes(k)) << k;
}

TEST(PageKeys, PastedTextIsTypedWithLineEndsAsEnter) {
  const std::vector<PageKey> got = pasted_keys("1ä\r\n2\n3\r€");
  const std::vector<PageKey> want = from_terminal("1ä\r2\r3\r€");
  EXPECT_EQ(got, want) << describe(got);
  EXPECT_TRUE(pasted_keys("").empty());
}

TEST(PageColors, SixBitRegistersSpanTheFullRange) {
  EXPECT_EQ(to8(0), 0);
  EXPECT_EQ(to8(21), 0x55);
  EXPECT_EQ(to8(42), 0xAA);
  EXPECT_EQ(to8(63), 255);
  for (int v = 1; v < 64; ++v) EXPECT_GT(to8(static_cast<std::uint8_t>(v)), to8(static_cast<std::uint8_t>(v - 1)));

  const auto& text = text_colors_rgb();
  const std::uint8_t want[][3] = {{0, 0, 0}, {0, 0, 0xAA}, {0, 0xAA, 0}, {0xAA, 0, 0}, {0xAA, 0x55, 0}, {0xFF, 0xFF, 0xFF}};
  const int index[] = {0, 1, 2, 4, 6, 15};
  for (int i = 0; i < 6; ++i)
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(text[3 * index[i] + ch], want[i][ch]) << "colour " << index[i];

  std::array<Rgb6, 256> regs{};
  regs[200] = Rgb6{63, 1, 32};
  const PaletteRgb rgb = palette_rgb(regs);
  EXPECT_EQ(rgb[600], 255);
  EXPECT_EQ(rgb[601], to8(1));
  EXPECT_EQ(rgb[602], to8(32));
  EXPECT_EQ(rgb[0], 0);
}

}  // namespace
}  // namespace guess
