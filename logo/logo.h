// The Finnish program's closing logo picture.
#pragma once
#include <cstdint>
#include <string>

#include "console/console.h"
#include "editions/edition.h"

namespace guess {

// Shows the logo from drive A: (or one of its three messages); returns.
void show_logo(const Edition& edition, Console& console);

}  // namespace guess
