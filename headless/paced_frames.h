// The frames that a real display shows of the graphics mode, on the headless
// console: every present, and the paced frames of the slow steps on the
// pacer's schedule, with each step's time passing at once.
#pragma once
#include <cstdint>
#include <functional>

#include "headless/headless_host.h"
#include "console/pacer.h"

namespace guess {

class PacedFrameHost : public HeadlessHost {
 public:
  using Sink = std::function<void(const Frame&)>;
  explicit PacedFrameHost(Sink sink) : sink_(std::move(sink)) {}

  void present(const Frame& frame) override {
    HeadlessHost::present(frame);
    if (frame.mode == VideoMode::graphics && frame.graphics) sink_(frame);
  }

  void pace(const Frame& frame, PaceStep step) override {
    if (!pacer_.add_step(step)) return;
    Pacer::Plan plan = pacer_.plan(now_ns_);
    if (plan.sleep_until_ns != 0) {
      now_ns_ = plan.sleep_until_ns;
      plan = pacer_.plan(now_ns_);
    }
    if (plan.present) {
      sink_(frame);
      pacer_.presented(now_ns_, now_ns_);
    }
  }

 private:
  Sink sink_;
  Pacer pacer_;
  std::uint64_t now_ns_ = 1'000'000'000;
};

}  // namespace guess
