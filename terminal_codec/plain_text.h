// A screen as plain UTF-8 text, for an output that is no terminal: one line
// per row, blanks at row ends dropped, empty rows at the end dropped. Pure.
#pragma once
#include <string>

#include "console/graphics_screen.h"
#include "console/text_screen.h"

namespace guess {

std::string plain_text(const TextScreen& screen);
// The graphics mode's 40 x 25 text grid: the characters drawn on the picture.
std::string plain_text(const GraphicsScreen& screen);

}  // namespace guess
