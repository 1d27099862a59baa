// The picture as coloured half blocks: each character cell shows two pixels
// of the picture, one above the other, in the foreground and background
// colours of an upper half block; the graphics mode's text as characters.
#pragma once
#include <array>
#include <string>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"
#include "graphics/presenter.h"

namespace guess {

class HalfBlocksPresenter final : public PresenterKind {
 public:
  std::string_view name() const override { return "blocks"; }
  // Needs nothing of the terminal but colours: never asked for.
  std::string_view query() const override { return {}; }
  bool answered_in(std::string_view) const override { return false; }
  // The 80 columns, and as many of the 25 rows as the window has.
  PicturePlacement place(const GraphicsTarget& target, TerminalSize size) const override;
  std::unique_ptr<PictureView> new_view() const override;
  // Characters go with the screen they are on.
  std::string_view removal() const override { return {}; }
};

class HalfBlocks final : public PictureView {
 public:
  // Appends the cells of the picture in the placement's rows that differ
  // from what the terminal shows; all of them when the frame is full (the
  // screen was cleared).
  void draw(const PictureFrame& frame, std::string& out) override;
  bool behind() const override { return false; }

  // What one character cell shows.
  struct Cell {
    char32_t glyph = ' ';  // ' ': only the background counts
    SgrColor fg, bg;
    bool operator==(const Cell& o) const { return glyph == o.glyph && bg == o.bg && (glyph == ' ' || fg == o.fg); }
  };
  using Grid = std::array<std::array<Cell, AREA_COLUMNS>, AREA_ROWS>;

 private:
  Grid shown_{};
};

}  // namespace guess
