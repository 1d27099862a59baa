// Placeholder until the terminal host lands.
#include "console/terminal/terminal_host.h"

#include <stdexcept>

namespace guess {

std::unique_ptr<Host> make_terminal_host() { throw std::runtime_error("terminal host not built yet"); }

}  // namespace guess
