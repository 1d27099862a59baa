// The picture in the kitty graphics protocol: one image per band of cell
// rows, its RGB pixels compressed, scaled by the terminal into the band's
// cells and replaced whole when the band changes.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "graphics/colors.h"
#include "graphics/placement.h"

namespace guess {

// Appends the image of a band: the source rows [first, last) of the
// picture's colours (320 a row), placed at the band's first cell.
void append_kitty_band(const std::vector<Rgb8>& picture, int first, int last, int band, const PicturePlacement& p,
                       std::string& out);

// Sets the window's default background, which kitty shows in the pixels
// beyond the last cell.
void append_kitty_background(std::string& out, Rgb8 c);

// Takes every image off, and gives the default background back.
std::string_view kitty_removal();

}  // namespace guess
