// Placeholder until the logo lands.
#include "logo/logo.h"

namespace guess {
void show_logo(const Edition&, Console&) {}
}  // namespace guess
