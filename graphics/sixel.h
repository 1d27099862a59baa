// The picture in sixel graphics (through libsixel): bands of whole cell rows
// of the scaled picture, each an image of its own (or a few, side by side,
// where a band is more than one frame may encode) with only the colour
// registers it uses.
#pragma once
#include <string>

#include "console/graphics_screen.h"
#include "graphics/colors.h"
#include "graphics/placement.h"

namespace guess {

// Whether this build can send sixel graphics; without it the sixel choice is
// drawn with half blocks.
bool sixel_available();

// Appends the image of a piece of a band at its first cell; false when it
// could not be encoded (nothing appended then).
bool append_sixel_piece(const GraphicsScreen& screen, const RgbPalette& rgb, const PicturePlacement& p,
                        const BandPiece& piece, std::string& out);

}  // namespace guess
