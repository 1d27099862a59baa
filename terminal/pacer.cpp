/*
 * Sums the nominal time of each step and sets deadlines from the phase's start, so that late
 * wake-ups do not add up.
 */
#include "terminal/pacer.h"

namespace guess {

bool Pacer::count(PaceStep step) {
  if (!started_ || step != phase_) {
    // A new phase is timed from its own first step.
    started_ = true;
    phase_ = step;
    phase_new_ = true;
    paced_ns_ = checked_ns_ = 0;
  }
  paced_ns_ += step == PaceStep::palette_register ? PALETTE_REGISTER_NS : VIDEO_BYTE_NS;
  // True until plan() has taken the phase's start time, then once per CHECK_NS or more of paced
  // time.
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
  p.present = !have_presented_ || now_ns >= last_present_ns_ + FRAME_INTERVAL_NS;
  p.wait_until_ns = start_ns_ + paced_ns_;
  return p;
}

}  // namespace guess
