// A second, independent reader of the bytes sent to a terminal: libvterm,
// the terminal engine that editors embed. A misreading that the renderer and
// the tests' own terminal model share cannot pass it unseen; what libvterm
// does not know (the strict set of sequences the renderer may send, the wrap
// at the row end, the parameter limit) stays with the model.
#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "console/host.h"
#include "console/text_screen.h"
#include "terminal_codec/terminal_size.h"

struct VTerm;

namespace guess::test {

class VtermReader {
 public:
  // colours false: the screen is drawn for a terminal without colours, shown
  // when no cell has a colour of its own, the blinking ones blink and those
  // on a background other than black are in reverse video.
  explicit VtermReader(TerminalSize size, bool colours = true);
  ~VtermReader();
  VtermReader(const VtermReader&) = delete;
  VtermReader& operator=(const VtermReader&) = delete;

  void feed(std::string_view bytes);

  struct Leniency {
    bool any_shape;
    bool any_foreground_under_cursor;
  };
  // Whether libvterm shows the screen and the cursor: empty when it does,
  // else what differs first. The same rules as the terminal model's: glyphs,
  // colours (the sixteen of the PC, as ANSI indexes or as its RGB values) and
  // blink of every cell, a blank's foreground only under the visible cursor;
  // the cursor's place (also while hidden), visibility and shape.
  std::string differs(const TextScreen& screen, CursorShape cursor, Leniency leniency = {}) const;

  // Terminal properties set by the bytes, as libvterm reports them.
  bool cursor_visible() const { return visible_; }
  int cursor_shape() const { return shape_; }

 private:
  static int set_property(int prop, const void* value, void* self);
  TerminalSize size_;
  bool colours_;
  VTerm* vt_ = nullptr;
  bool visible_ = true;
  int shape_ = 1;  // VTERM_PROP_CURSORSHAPE_BLOCK
};

}  // namespace guess::test
