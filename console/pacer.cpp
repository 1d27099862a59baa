#include "console/pacer.h"

#include <algorithm>

namespace guess {

bool Pacer::add_step(PaceStep step) {
  if (!started_ || step != phase_) {
    // A new phase is timed from its own first step.
    started_ = true;
    phase_ = step;
    phase_new_ = true;
    paced_ns_ = checked_ns_ = slept_at_ns_ = 0;
  }
  paced_ns_ += step == PaceStep::palette_register ? PALETTE_REGISTER_NS : VIDEO_BYTE_NS;
  if (!phase_new_ && paced_ns_ - checked_ns_ < CHECK_NS) return false;
  checked_ns_ = paced_ns_;
  return true;
}

Pacer::Plan Pacer::plan(std::uint64_t now_ns) {
  if (phase_new_) {
    phase_new_ = false;
    start_ns_ = now_ns;
  }
  Plan p;
  p.present = !have_presented_ || now_ns >= next_frame_ns_;
  // Ahead of time by a frame's worth of steps: sleep until they are due.
  const std::uint64_t due = start_ns_ + paced_ns_;
  if (paced_ns_ - slept_at_ns_ >= FRAME_INTERVAL_NS) {
    slept_at_ns_ = paced_ns_;
    if (due > now_ns) p.sleep_until_ns = due;
  }
  return p;
}

void Pacer::presented(std::uint64_t began_ns, std::uint64_t ended_ns) {
  have_presented_ = true;
  // A frame that took long to show (a write that blocked) leaves as long
  // again for the steps to catch up, so that the next frame shows the newest
  // state.
  next_frame_ns_ = std::max(began_ns + FRAME_INTERVAL_NS, ended_ns + (ended_ns - began_ns));
}

}  // namespace guess
