#include "web/page_pacer.h"

namespace guess {

bool PagePacer::add_step(PaceStep step) {
  if (!started_ || step != phase_) {
    // A new phase is timed from its first step, which is shown at once.
    started_ = true;
    phase_ = step;
    phase_new_ = true;
    paced_ms_ = shown_ms_ = 0;
    return true;
  }
  paced_ms_ += step == PaceStep::palette_register ? PALETTE_REGISTER_MS : VIDEO_BYTE_MS;
  if (paced_ms_ - shown_ms_ < FRAME_MS) return false;
  shown_ms_ = paced_ms_;
  return true;
}

double PagePacer::sleep_ms(double now_ms) {
  if (phase_new_) {
    phase_new_ = false;
    start_ms_ = now_ms;
  }
  const double due = start_ms_ + paced_ms_;
  return due > now_ms ? due - now_ms : 0;
}

}  // namespace guess
