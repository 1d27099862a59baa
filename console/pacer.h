// Paces the slow steps of the graphics mode on a real display: the palette
// load takes about a second, the picture about two, and frames are shown at
// most about twenty times a second. Pure: the host reads the clock.
//
// The steps run freely between frames and the host sleeps once per frame
// interval, until the steps done so far are due. A frame counts as shown when
// the host says so: a terminal when the frame's write has finished, a page
// when the browser has had its turn (began and ended at once). While the
// display is behind, frames are dropped: the next one shows the newest state,
// so a slow display does not stretch the drawing.
#pragma once
#include <cstdint>

#include "console/host.h"

namespace guess {

class Pacer {
 public:
  static constexpr std::uint64_t PALETTE_REGISTER_NS = 1'000'000'000 / 256;
  static constexpr std::uint64_t VIDEO_BYTE_NS = 2'000'000'000 / 64'000;
  static constexpr std::uint64_t FRAME_INTERVAL_NS = 50'000'000;
  // The clock is consulted only after this much paced time.
  static constexpr std::uint64_t CHECK_NS = 4'000'000;

  // Adds one step to the paced time. False on the cheap path: nothing to
  // do. True: read the clock and ask plan().
  bool add_step(PaceStep step);

  struct Plan {
    bool present = false;          // show a frame now
    std::uint64_t sleep_until_ns = 0;  // then sleep until then (0: no sleep)
  };
  Plan plan(std::uint64_t now_ns);
  // A frame's write began and ended at these times.
  void presented(std::uint64_t began_ns, std::uint64_t ended_ns);

 private:
  bool started_ = false;
  bool phase_new_ = false;
  PaceStep phase_ = PaceStep::palette_register;
  std::uint64_t start_ns_ = 0, paced_ns_ = 0, checked_ns_ = 0, slept_at_ns_ = 0;
  std::uint64_t next_frame_ns_ = 0;
  bool have_presented_ = false;
};

}  // namespace guess
