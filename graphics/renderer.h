// Keeps a terminal showing the graphics screen: the screen model, the window
// size and a description of the terminal in, the bytes to send out. Pure: it
// asks the terminal nothing and keeps what it has sent, so that a frame sends
// only what changed. The presenters are in files of their own (half blocks,
// kitty, sixel; graphics/presenter.h); this part paints the border, shows
// the size notice and wraps each frame in synchronized output.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"
#include "graphics/presenter.h"
#include "graphics/target.h"
#include "terminal_codec/graphics_display.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

class GraphicsRenderer {
 public:
  explicit GraphicsRenderer(GraphicsTarget target);

  // Appends what brings the terminal from what it shows to this screen,
  // wrapped in synchronized output; nothing when they agree. `pixel_budget`
  // bounds the image pixels (kitty, sixel) encoded by this call: what is
  // left waits for the next call (behind()). No piece of a band is more than
  // PictureBands::MAX_PIECE_PIXELS, and a budget smaller than that still
  // lets one piece through.
  void render(const GraphicsScreen& screen, TerminalSize size, std::string& out,
              std::size_t pixel_budget = GraphicsDisplay::UNBOUNDED);
  // Parts that changed are still unsent (the budget ran out).
  bool behind() const { return view_->behind(); }
  // The terminal's contents are unknown: the next render clears and draws all.
  void invalidate() {
    valid_ = false;
    notice_shown_ = false;
  }
  // What takes the picture off the terminal for good, sent before leaving
  // the alternate screen (kitty keeps images apart from the text).
  std::string_view removal() const;

  const GraphicsTarget& target() const { return target_; }

 private:
  void paint_border(std::string& out, TerminalSize size);
  // The SGR sequence that sets the border's colour as the background.
  std::string border_background();

  GraphicsTarget target_;
  const PresenterKind* presenter_;
  ColorSet colors_;
  std::unique_ptr<PictureView> view_;  // what the terminal shows of the picture
  bool valid_ = false;
  bool notice_shown_ = false;
  TerminalSize shown_size_{};
  PicturePlacement placement_;
  Rgb8 border_{};
};

}  // namespace guess
