#include "console/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace guess {
namespace {

struct Outcome {
  std::uint64_t palette_ns = 0, picture_ns = 0;
  int palette_frames = 0, picture_frames = 0;
  int clock_reads = 0;
  int sleeps = 0, picture_sleeps = 0;
};

// Runs the logo's 256 register loads and 64000 video writes against a clock
// that advances by the given cost of each step, by each frame's write and by
// every sleep the plan asks for.
Outcome simulate(std::uint64_t step_cost_ns, std::uint64_t write_ns = 0) {
  Pacer pacer;
  Outcome o;
  std::uint64_t now = 5'000'000'000;
  auto run = [&](PaceStep step, int count, std::uint64_t& took, int& frames) {
    const std::uint64_t start = now;
    for (int i = 0; i < count; ++i) {
      now += step_cost_ns;
      if (!pacer.add_step(step)) continue;
      ++o.clock_reads;
      Pacer::Plan p = pacer.plan(now);
      if (p.sleep_until_ns != 0) {
        EXPECT_GT(p.sleep_until_ns, now);
        now = p.sleep_until_ns;
        ++o.sleeps;
        if (step == PaceStep::video_byte) ++o.picture_sleeps;
        p = pacer.plan(now);
        EXPECT_EQ(p.sleep_until_ns, 0u) << "one sleep per look at the clock";
      }
      if (p.present) {
        ++frames;
        const std::uint64_t began = now;
        now += write_ns;
        pacer.presented(began, now);
      }
    }
    took = now - start;
  };
  run(PaceStep::palette_register, 256, o.palette_ns, o.palette_frames);
  now += 30'000'000;  // the clear and the layout between the two phases
  run(PaceStep::video_byte, 64000, o.picture_ns, o.picture_frames);
  return o;
}

TEST(Pacer, PaletteTakesASecondAndThePictureTwo) {
  const Outcome o = simulate(0);
  EXPECT_NEAR(static_cast<double>(o.palette_ns), 1e9, 0.06e9);
  EXPECT_NEAR(static_cast<double>(o.picture_ns), 2e9, 0.06e9);
  // At most about 20 frames a second, and the growth is seen: many frames.
  EXPECT_LE(o.palette_frames, 22);
  EXPECT_GE(o.palette_frames, 15);
  EXPECT_LE(o.picture_frames, 42);
  EXPECT_GE(o.picture_frames, 30);
  // One sleep per frame interval, not one per look at the clock.
  EXPECT_LE(o.sleeps, 62);
  // Cheap per step: the clock is read for a small share of the 64256 steps.
  EXPECT_LE(o.clock_reads, 1000);
}

TEST(Pacer, ASlowMachineIsNotSlowedFurtherAndStillGetsFewFrames) {
  // Each step already takes longer than its share of the pace.
  const Outcome o = simulate(100'000);
  EXPECT_NEAR(static_cast<double>(o.picture_ns), 64000 * 100'000.0, 1e6) << "no sleeping when behind";
  EXPECT_EQ(o.picture_sleeps, 0);
  const double seconds = static_cast<double>(o.picture_ns) / 1e9;
  EXPECT_LE(o.picture_frames, static_cast<int>(seconds * 20) + 2);
  EXPECT_GE(o.picture_frames, static_cast<int>(seconds * 20 * 0.9));
}

TEST(Pacer, FramesThatTakeLongToWriteAreDroppedNotQueued) {
  // A slow terminal: every frame's write blocks for 300 ms, six frame intervals.
  const Outcome o = simulate(0, 300'000'000);
  // The picture still takes its two seconds, plus at most the one write under way.
  EXPECT_LE(static_cast<double>(o.picture_ns), 2.0e9 + 0.35e9);
  EXPECT_GE(static_cast<double>(o.picture_ns), 1.9e9);
  // Frames go out while the terminal can take them, each with the newest state.
  EXPECT_GE(o.picture_frames, 3);
  EXPECT_LE(o.picture_frames, 5);
}

}  // namespace
}  // namespace guess
