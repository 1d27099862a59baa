/*
 * Feeds terminal bytes to libvterm and compares the screen it builds with a wanted text screen.
 * The constructor sets up the engine and registers a callback, through which libvterm reports
 * cursor visibility and shape while bytes are fed; cells and the cursor's place are read from the
 * engine when comparing. Colours are first turned into PC numbers, so that they can be held
 * against the attribute byte. The comparison stops at the first difference and describes it.
 */
#include "support/vterm_reader.h"

#include <vterm.h>

#include <algorithm>

#include "console/cp437.h"

namespace guess::test {

namespace {

// The PC colour that a cell's colour is: its ANSI index (the sixteen, in
// ANSI's order) or its RGB value; -1 for the terminal's own colour or any other.
int pc_colour(const VTermColor& c, bool background) {
  // Asked first, because a default colour in libvterm also carries a concrete value, which could
  // otherwise match one of the sixteen.
  if (background ? VTERM_COLOR_IS_DEFAULT_BG(&c) : VTERM_COLOR_IS_DEFAULT_FG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) {
    // ANSI and the PC swap red and blue: index 9 gives 9 % 8 = 1, so 4, plus 8 for bright, 12.
    constexpr int ANSI_TO_PC[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    const int i = c.indexed.idx;
    return i < 16 ? ANSI_TO_PC[i % 8] + (i >= 8 ? 8 : 0) : -1;
  }
  constexpr int RGB[16][3] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                              {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                              {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                              {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
  for (int i = 0; i < 16; ++i)
    if (RGB[i][0] == c.rgb.red && RGB[i][1] == c.rgb.green && RGB[i][2] == c.rgb.blue) return i;
  return -1;
}

std::string where(int r, int c) { return " (" + std::to_string(r) + ", " + std::to_string(c) + ")"; }

}  // namespace

int VtermReader::set_property(int prop, const void* value, void* self) {
  auto* r = static_cast<VtermReader*>(self);
  const auto* v = static_cast<const VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) r->visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_CURSORSHAPE) r->shape_ = v->number;
  return 1;
}

VtermReader::VtermReader(TerminalSize size, bool colours)
    : size_(size), colours_(colours), vt_(vterm_new(size.rows, size.cols)) {
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer, not a copy; the reader itself arrives through the
  // user argument.
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      return VtermReader::set_property(prop, val, user);
    };
    return c;
  }();
  vterm_screen_set_callbacks(screen, &callbacks, this);
  // After the callbacks are set, so that the cursor properties reported by the reset reach this
  // reader.
  vterm_screen_reset(screen, 1);
}

VtermReader::~VtermReader() { vterm_free(vt_); }

void VtermReader::feed(std::string_view bytes) {
  vterm_input_write(vt_, bytes.data(), bytes.size());
  vterm_screen_flush_damage(vterm_obtain_screen(vt_));
}

std::string VtermReader::differs(const TextScreen& screen, CursorShape cursor, Leniency leniency) const {
  VTermScreen* vs = vterm_obtain_screen(vt_);
  const int rows = std::min(size_.rows, TEXT_ROWS);
  const bool shown = cursor != CursorShape::hidden;
  // A cursor beyond the compared rows or the last column is expected at the edge.
  const int cur_row = std::min(screen.state().cursor_row, rows), cur_col = std::min(screen.state().cursor_col, TEXT_COLUMNS);
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= TEXT_COLUMNS; ++c) {
      const Cell want = screen.cell(r, c);
      VTermScreenCell got{};
      // libvterm counts rows and columns from 0, the text screen from 1.
      vterm_screen_get_cell(vs, VTermPos{r - 1, c - 1}, &got);
      const int fg = pc_colour(got.fg, false), bg = pc_colour(got.bg, true);
      const bool blank = want.ch == ' ' || want.ch == 0;
      const bool got_blank = got.chars[0] == 0 || got.chars[0] == U' ';
      const bool under_cursor = shown && r == cur_row && c == cur_col && !leniency.any_foreground_under_cursor;
      // Bits 4 to 6 are the background, bit 7 the blink, the low four the foreground: 0x9E is 14
      // on 1, blinking.
      const int want_bg = (want.attr >> 4) & 0x07;
      // A second code point in the cell, such as a combining mark, makes a non-blank differ.
      bool same = (got.attrs.blink != 0) == ((want.attr & 0x80) != 0) &&
                  (blank ? got_blank : got.chars[0] == cp437_to_unicode(want.ch) && got.chars[1] == 0);
      if (colours_) {
        same = same && bg == want_bg && got.attrs.reverse == 0;
        if (!blank || under_cursor) same = same && fg == (want.attr & 0x0F);
      } else {
        // Any colour set is a difference here; 0x70 must be reversed, 0x07 must not.
        same = same && fg == -1 && bg == -1 && (got.attrs.reverse != 0) == (want_bg != 0);
      }
      if (!same)
        return "libvterm: cell" + where(r, c) + ": want " + std::to_string(want.ch) + " in " + std::to_string(want.attr) +
               ", shows U+" + std::to_string(got.chars[0]) + " fg " + std::to_string(fg) + " bg " + std::to_string(bg) +
               (got.attrs.blink ? " blinking" : "") + (got.attrs.reverse ? " reversed" : "");
    }
  if (visible_ != shown) return shown ? "libvterm: cursor hidden" : "libvterm: cursor shown";
  const int want_shape = cursor == CursorShape::underline ? VTERM_PROP_CURSORSHAPE_UNDERLINE : VTERM_PROP_CURSORSHAPE_BLOCK;
  // The shape of a hidden cursor is not compared.
  if (shown && shape_ != want_shape && !leniency.any_shape) return "libvterm: wrong cursor shape";
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  if (pos.row + 1 != cur_row || pos.col + 1 != cur_col)
    return "libvterm: cursor" + where(pos.row + 1, pos.col + 1) + ", want" + where(cur_row, cur_col);
  return {};
}

}  // namespace guess::test
