#include "terminal/terminal_session_port.h"

#include <unistd.h>

#include "terminal/terminal_host.h"
#include "terminal/terminfo.h"

namespace guess {

bool TerminalSessionPort::same_terminal() const {
  return session_.same_terminal();
}

void TerminalSessionPort::ask(std::string_view questions) {
  // The host opens the input's window for the start's answers, the round
  // trip below its own.
  session_.write_out(questions);
}

std::string TerminalSessionPort::ask_and_read(std::string_view questions, const AnswersWhole& whole) {
  ask(questions);
  return input_.read_replies(whole, [this] { return session_.termination_signal() != 0; });
}

namespace {

// The real terminal's parts, made before the host and ended after it: the
// session hands the terminal back last.
struct TerminalParts {
  TerminalSession session;
  TerminalInput input{{STDIN_FILENO, session.signal_fd(), STDOUT_FILENO}, session.input_is_terminal()};
  TerminalSessionPort port{session, input};
};

class RealTerminalHost final : private TerminalParts, public TerminalHost {
 public:
  // The entry is read once, while memory is plentiful: the library does not
  // survive an allocation that fails, and the graphics are chosen late in a run.
  explicit RealTerminalHost(std::unique_ptr<GraphicsDisplay> graphics)
      : TerminalHost(port, input, session.output_is_terminal() ? read_terminfo() : TerminfoFacts{},
                     std::move(graphics)) {}
};

}  // namespace

std::unique_ptr<Host> make_terminal_host(std::unique_ptr<GraphicsDisplay> graphics) {
  return std::make_unique<RealTerminalHost>(std::move(graphics));
}

}  // namespace guess
