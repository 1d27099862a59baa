#include "console/pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace guess {
namespace {

// How a host shows a frame. A terminal sleeps until the steps are due, asks
// again and writes the frame, which counts as shown when its write ends. A
// page runs on the browser's only thread: it hands the frame over and gives
// the browser its turn by the sleep (or by a turn of no length when behind),
// and the frame counts as shown when the turn is over.
enum class Display { terminal, page };

const char* name(Display d) { return d == Display::terminal ? "terminal" : "page"; }

struct Outcome {
  std::uint64_t palette_ns = 0, picture_ns = 0;
  int palette_frames = 0, picture_frames = 0;
  int clock_reads = 0;
  int sleeps = 0, picture_sleeps = 0;
  // The page's turns to the browser, one per frame.
  int palette_turns = 0, picture_turns = 0;
};

// Runs the logo's 256 register loads and 64000 video writes against a clock
// that advances by the given cost of each step, by each frame's write and by
// every sleep the plan asks for.
Outcome simulate(Display display, std::uint64_t step_cost_ns, std::uint64_t write_ns = 0) {
  Pacer pacer;
  Outcome o;
  std::uint64_t now = 5'000'000'000;
  auto terminal_frame = [&](PaceStep step, Pacer::Plan p, int& frames) {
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
  };
  auto page_frame = [&](PaceStep step, Pacer::Plan p, int& frames, int& turns) {
    if (!p.present && p.sleep_until_ns == 0) return;
    ++frames;
    ++turns;
    if (p.sleep_until_ns != 0) {
      EXPECT_GT(p.sleep_until_ns, now);
      now = p.sleep_until_ns;
      ++o.sleeps;
      if (step == PaceStep::video_byte) ++o.picture_sleeps;
    }
    now += write_ns;
    pacer.presented(now, now);
  };
  auto run = [&](PaceStep step, int count, std::uint64_t& took, int& frames, int& turns) {
    const std::uint64_t start = now;
    for (int i = 0; i < count; ++i) {
      now += step_cost_ns;
      if (!pacer.add_step(step)) continue;
      ++o.clock_reads;
      const Pacer::Plan p = pacer.plan(now);
      if (display == Display::terminal) terminal_frame(step, p, frames);
      else page_frame(step, p, frames, turns);
    }
    took = now - start;
  };
  run(PaceStep::palette_register, 256, o.palette_ns, o.palette_frames, o.palette_turns);
  now += 30'000'000;  // the clear and the layout between the two phases
  run(PaceStep::video_byte, 64000, o.picture_ns, o.picture_frames, o.picture_turns);
  return o;
}

TEST(Pacer, PaletteTakesASecondAndThePictureTwo) {
  for (const Display d : {Display::terminal, Display::page}) {
    SCOPED_TRACE(name(d));
    const Outcome o = simulate(d, 0);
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
}

TEST(Pacer, ThePageGivesTheBrowserATurnOncePerFrameIntervalOfPacedTime) {
  const Outcome o = simulate(Display::page, 100);
  // A turn at the first step, then one per frame interval of paced time, late
  // by at most the paced time between two looks at the clock.
  struct Phase {
    const char* name;
    int turns;
    double paced_ms, step_ms;
  };
  const Phase phases[] = {{"palette", o.palette_turns, 1000, 1000.0 / 256},
                          {"picture", o.picture_turns, 2000, 2000.0 / 64000}};
  const double frame_ms = Pacer::FRAME_INTERVAL_NS / 1e6, check_ms = Pacer::CHECK_NS / 1e6;
  for (const Phase& p : phases) {
    SCOPED_TRACE(p.name);
    EXPECT_LE(p.turns, 1 + static_cast<int>(p.paced_ms / frame_ms));
    EXPECT_GE(p.turns, static_cast<int>(p.paced_ms / (frame_ms + check_ms + p.step_ms)));
  }
  // Each turn but the first of each phase is a sleep until the steps so far are due.
  EXPECT_GE(o.sleeps, o.palette_turns + o.picture_turns - 2);
}

TEST(Pacer, ASlowMachineIsNotSlowedFurtherAndStillGetsFewFrames) {
  for (const Display d : {Display::terminal, Display::page}) {
    SCOPED_TRACE(name(d));
    // Each step already takes longer than its share of the pace.
    const Outcome o = simulate(d, 100'000);
    EXPECT_NEAR(static_cast<double>(o.picture_ns), 64000 * 100'000.0, 1e6) << "no sleeping when behind";
    EXPECT_EQ(o.picture_sleeps, 0);
    const double seconds = static_cast<double>(o.picture_ns) / 1e9;
    EXPECT_LE(o.picture_frames, static_cast<int>(seconds * 20) + 2);
    EXPECT_GE(o.picture_frames, static_cast<int>(seconds * 20 * 0.9));
    // The palette, still ahead, takes its second.
    EXPECT_NEAR(static_cast<double>(o.palette_ns), 1e9, 0.06e9);
  }
}

TEST(Pacer, FramesThatTakeLongToWriteAreDroppedNotQueued) {
  // A slow terminal: every frame's write blocks for 300 ms, six frame intervals.
  const Outcome o = simulate(Display::terminal, 0, 300'000'000);
  // The picture still takes its two seconds, plus at most the one write under way.
  EXPECT_LE(static_cast<double>(o.picture_ns), 2.0e9 + 0.35e9);
  EXPECT_GE(static_cast<double>(o.picture_ns), 1.9e9);
  // Frames go out while the terminal can take them, each with the newest state.
  EXPECT_GE(o.picture_frames, 3);
  EXPECT_LE(o.picture_frames, 5);
}

}  // namespace
}  // namespace guess
