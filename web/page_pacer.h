// Paces the slow steps of the graphics mode on the page, as on the PC: the
// palette load takes about a second, the picture about two. The program runs
// on the page's only thread, so it gives the browser a turn (and the page a
// new frame) once per frame interval of paced time, sleeping until the steps
// so far are due. Pure: the caller reads the clock.
#pragma once
#include "console/host.h"

namespace guess {

class PagePacer {
 public:
  static constexpr double PALETTE_REGISTER_MS = 1000.0 / 256;
  static constexpr double VIDEO_BYTE_MS = 2000.0 / 64'000;
  static constexpr double FRAME_MS = 50;

  // Counts one step; true when a frame is due: show it and sleep for
  // sleep_ms(now).
  bool add_step(PaceStep step);
  // How long to sleep from now for the counted steps to be on time; 0 when behind.
  double sleep_ms(double now_ms);

 private:
  bool started_ = false;
  bool phase_new_ = false;
  PaceStep phase_ = PaceStep::palette_register;
  double start_ms_ = 0, paced_ms_ = 0, shown_ms_ = 0;
};

}  // namespace guess
