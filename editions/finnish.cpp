// Placeholder until the editions land.
#include "editions/edition.h"
#include "editions/cp437_literal.h"

namespace guess {
const Edition FINNISH_EDITION{{}, 4, 29, true, true, false, true, false, "GUESS_A "};
const Edition SWEDISH_EDITION{{}, 4, 40, false, true, false, true, false, "GUESS_B "};
const Edition SPANISH_EDITION{{}, 4, 37, false, false, true, false, true, "GUESS_C "};
}  // namespace guess
