// A presenter: how the picture reaches the terminal. Each is a file of its
// own (half_blocks, kitty, sixel) implementing PresenterKind, and one row of
// the table in presenter.cpp; the renderer, the bands and the choice ask the
// row, never which presenter it is.
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"
#include "graphics/target.h"
#include "terminal_codec/terminal_size.h"

namespace guess {

// What one frame of the picture is drawn from.
struct PictureFrame {
  const GraphicsScreen& screen;
  const RgbPalette& rgb;
  ColorSet& colors;  // the character cells' colours
  const PicturePlacement& placement;
  bool full;                 // the screen was cleared and painted in the border colour...
  bool border_exact;         // ...exactly so (24-bit colour)
  std::size_t pixel_budget;  // image pixels this frame may encode
  std::string_view border_sgr;  // the SGR sequence of the border's background
  int window_cols;
};

// What one renderer keeps of the picture the terminal shows, so that a frame
// sends only what changed.
class PictureView {
 public:
  virtual ~PictureView() = default;
  virtual void draw(const PictureFrame& frame, std::string& out) = 0;
  // Parts that changed are still unsent (the budget ran out).
  virtual bool behind() const = 0;
};

class PresenterKind {
 public:
  // The name GUESS_GRAPHICS gives it, in lower case.
  virtual std::string_view name() const = 0;
  // Whether this build draws it (its library may be left out).
  virtual bool built_in() const { return true; }
  // Its part of the one round of queries (graphics_queries()), if it asks
  // anything beyond the device attributes that end the round.
  virtual std::string_view query() const = 0;
  // Whether the answers to graphics_queries() show that the terminal takes it.
  virtual bool answered_in(std::string_view replies) const = 0;
  // Whether a terminal that answers for it keeps 24-bit colours.
  virtual bool answer_means_truecolor() const { return false; }
  // Where the picture lands in the window: never on a row that would make
  // the terminal scroll.
  virtual PicturePlacement place(const GraphicsTarget& target, TerminalSize size) const = 0;
  // A view of a terminal that shows nothing of the picture yet.
  virtual std::unique_ptr<PictureView> new_view() const = 0;
  // What takes the picture off the terminal: before the border is painted
  // anew, and before the alternate screen is left (images the terminal keeps
  // apart from the text).
  virtual std::string_view removal() const = 0;
  // Appended to the border's painting after the cursor has gone home: what
  // gives the pixels beyond the last cell the border's colour, where the
  // terminal shows its default background there.
  virtual void append_window_background(std::string& out, Rgb8 border) const;

 protected:
  ~PresenterKind() = default;
};

// A presenter that sends the picture as images, one or a few per band of
// cell rows (kitty, sixel); PictureBands keeps what they show.
class BandPresenter : public PresenterKind {
 public:
  // The pieces of every band, in order, none of more than `max_pixels`
  // pixels unless one cell column of a band is already more.
  virtual std::vector<BandPiece> band_pieces(const PicturePlacement& p, std::size_t max_pixels) const = 0;
  // Appends the image of a piece at its first cell; `pixels` holds the
  // picture's colours (320 a row). False when it could not be encoded:
  // nothing is appended, and the piece stays due.
  virtual bool encode_piece(const PictureFrame& frame, const std::vector<Rgb8>& pixels, const BandPiece& piece,
                            std::string& out) const = 0;
  // Whether the terminal may set the cell right of an image to its own
  // colours (Konsole does with sixel), so that the cell is painted again.
  virtual bool image_spoils_cell_right() const = 0;
  std::unique_ptr<PictureView> new_view() const override;

 protected:
  ~BandPresenter() = default;
};

// The presenter that needs nothing of the terminal: what is drawn where no
// other is taken or built in.
inline constexpr Presenter FALLBACK_PRESENTER = Presenter::blocks;

const PresenterKind& presenter_kind(Presenter presenter);
// The presenters in the order of Presenter (and of preference).
std::span<const Presenter> all_presenters();
// The target as this build draws it: a presenter not built in is the fallback.
GraphicsTarget built_in(GraphicsTarget target);

}  // namespace guess
