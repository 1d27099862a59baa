/*
 * Each render() call either deals with the size notice or builds one frame in a side buffer: the
 * border when the whole screen is due, then whatever the view finds changed. The flags valid_ and
 * notice_shown_, with the size and border colour last shown, decide which.
 */
#include "graphics/renderer.h"

#include <algorithm>

#include "terminal_codec/size_notice.h"
#include "terminal_codec/terminal_codes.h"

namespace guess {

// presenter_ and colors_ read target_, and view_ reads presenter_, so the order of declaration in
// the class matters.
GraphicsRenderer::GraphicsRenderer(GraphicsTarget target)
    : target_(built_in(target)),
      presenter_(&presenter_kind(target_.presenter)),
      colors_(target_.depth),
      view_(presenter_->new_view()) {}

std::string_view GraphicsRenderer::removal() const { return presenter_->removal(); }

std::string GraphicsRenderer::border_background() {
  std::string sgr(codes::CSI);
  append_sgr_color(sgr, colors_.nearest(border_), false);
  sgr += 'm';
  return sgr;
}

void GraphicsRenderer::paint_border(std::string& out, TerminalSize size) {
  // Everything the picture does not cover shows colour register 0, as the PC's border does.
  out += codes::RESET_ATTRIBUTES;
  // Comes before append_window_background(): kitty's removal also resets the default background
  // and would undo the colour set there.
  out += removal();
  out += border_background();
  out += codes::CURSOR_HOME;
  presenter_->append_window_background(out, border_);
  out += codes::ERASE_SCREEN;  // the cells' contents go, whatever colour the erase leaves
  if (target_.erase_fills_background) return;
  for (int r = 1; r <= size.rows; ++r) {
    append_move_to(out, r, 1);
    // The last row stays one cell short, since filling the bottom right corner can scroll the
    // terminal: 80 x 25 gets 24 rows of 80 spaces, then 79.
    out.append(static_cast<std::size_t>(std::max(0, size.cols - (r == size.rows ? 1 : 0))), ' ');
  }
}

void GraphicsRenderer::render(const GraphicsScreen& screen, TerminalSize size, std::string& out,
                              std::size_t pixel_budget) {
  if (!fits(size)) {
    if (notice_shown_ && shown_size_ == size) return;
    append_size_notice(out, size, target_.depth == ColorDepth::truecolor ? TextColors::truecolor : TextColors::ansi16,
                       removal());
    notice_shown_ = true;
    shown_size_ = size;
    // The notice has taken the picture's place, so the next frame that fits is a full one.
    valid_ = false;
    return;
  }
  notice_shown_ = false;
  const RgbPalette rgb = rgb_palette(screen);
  // A new border colour or window size means a new picture from a clean screen.
  const bool full = !valid_ || shown_size_ != size || border_ != rgb[0];
  std::string body;
  if (full) {
    shown_size_ = size;
    border_ = rgb[0];
    placement_ = presenter_->place(target_, size);
    paint_border(body, size);
  }
  const std::string border_sgr = border_background();
  view_->draw({screen, rgb, colors_, placement_, full, target_.depth == ColorDepth::truecolor, pixel_budget,
               border_sgr, size.cols},
              body);
  valid_ = true;
  if (body.empty()) return;
  out += codes::SYNC_BEGIN;
  out += body;
  out += codes::RESET_ATTRIBUTES;
  out += codes::SYNC_END;
}

}  // namespace guess
