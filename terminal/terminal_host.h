// The host on a POSIX terminal: raw-mode session, renderer, key decoding,
// resize, and the non-terminal modes (keys from a pipe, text to a file).
#pragma once
#include <memory>

#include "console/host.h"
#include "console/pacer.h"
#include "terminal/host_port.h"
#include "terminal/terminal_display.h"
#include "terminal/terminal_input.h"
#include "terminal_codec/graphics_display.h"

namespace guess {

// Takes the terminal (when standard input or output is one) and registers
// the hand-back for every end at once; the destructor hands it all back.
// Without a graphics display the graphics screen is never drawn.
std::unique_ptr<Host> make_terminal_host(std::unique_ptr<GraphicsDisplay> graphics = nullptr);

// The keys and the display on a session (the port), and the rules of job
// control between them: a stopped program hands the terminal back (as every
// end does, through the session) and draws nothing and reads no key until it
// is in the foreground again. The port and the input outlive it.
class TerminalHost : public Host, private InputListener {
 public:
  TerminalHost(HostPort& port, TerminalInput& input, const TerminfoFacts& entry,
               std::unique_ptr<GraphicsDisplay> graphics);
  ~TerminalHost() override;

  std::optional<Key> poll_key() override;
  WaitOutcome wait_for_input() override;
  int termination_signal() const override { return port_.termination_signal(); }
  void drop_type_ahead() override;
  void present(const Frame& frame) override { draw(&frame); }
  void beep() override { display_.beep(); }
  void pause(std::chrono::milliseconds how_long) override;
  void pace(const Frame& frame, PaceStep step) override;
  void hold_picture() override;
  TimeOfDay time_of_day() override;

 private:
  void unmappable() override { beep(); }
  void reply(std::string_view reply) override { display_.take_reply(reply); }

  void draw(const Frame* frame, std::size_t pixel_budget = GraphicsDisplay::UNBOUNDED);
  bool take_back_terminal();
  void read_keys(bool readable = false);
  bool wait_a_while(TerminalTime deadline, bool drop);
  int handle_signals();

  HostPort& port_;
  TerminalInput& input_;
  TerminalDisplay display_;
  Pacer pacer_;
  bool display_gone_ = false;
};

}  // namespace guess
