/*
 * Pins the random number generator and the timer that seeds it to exact values. The generator
 * keeps a 24-bit state; a draw steps it and returns the state divided by 2^24. Seeding replaces
 * the upper two bytes only, so earlier draws still shape the sequence that follows.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "console/console.h"
#include "headless/headless_host.h"
#include "console/random.h"

namespace guess {
namespace {

TEST(RandomDraw, FirstResultsFromTheStartState) {
  RandomGenerator g;
  const std::pair<std::uint32_t, float> expected[] = {
      {0xB49EC3, 0.7055475f}, {0x888E7A, 0.5334240f}, {0x945B55, 0.5795186f}};
  for (auto [state, value] : expected) {
    const float r = g.next_unit();
    EXPECT_EQ(g.state(), state);
    EXPECT_NEAR(r, value, 5e-8);
    EXPECT_EQ(r, static_cast<float>(state) / 16777216.0f);
  }
}

TEST(RandomDraw, NoonSeedDrawsFiftySix) {
  HeadlessHost host;
  host.set_time({12, 0, 0, 0});
  Console con(host, "GUESS_A ");
  const float t = con.timer_seconds();
  EXPECT_EQ(t, 43200.0f);
  con.seed_random(t);
  EXPECT_EQ(con.random().state(), 0x58E500u);
  const float r = con.random_unit();
  EXPECT_EQ(con.random().state(), 0x8CEFC3u);
  EXPECT_NEAR(r, 0.5505335f, 5e-8);
  // 0.5505 times 100 is 55.05, whose floor is 55; the added 1 makes the range 1 to 100.
  EXPECT_EQ(std::floor(static_cast<double>(r) * 100.0) + 1, 56);
}

TEST(RandomDraw, SeedKeepsTheLowByteOfTheState) {
  RandomGenerator a, b;
  a.next_unit();  // low byte C3
  a.seed(43200);
  b.seed(43200);  // low byte 00
  EXPECT_EQ(a.state(), 0x58E5C3u);
  EXPECT_EQ(b.state(), 0x58E500u);
  EXPECT_NE(a.next_unit(), b.next_unit());
}

TEST(RandomDraw, ResultNeverReachesOne) {
  // The step is a full-period generator modulo 2^24; walk it and check the range.
  RandomGenerator g;
  float largest = 0;
  for (int i = 0; i < (1 << 24); ++i) largest = std::max(largest, g.next_unit());
  // A float has 24 significant bits, so this largest quotient is exact and does not round up to 1.
  EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
  EXPECT_EQ(g.state(), RandomGenerator::START_STATE);
}

TEST(TimeOfDay, HundredthsAreKept) {
  HeadlessHost host;
  Console con(host, "GUESS_A ");
  host.set_time({23, 59, 59, 99});
  // Floats just below 86400 lie 1/128 apart, still fine enough to tell hundredths.
  EXPECT_EQ(con.timer_seconds(), 86399.99f);
  host.set_time({0, 0, 0, 1});
  EXPECT_EQ(con.timer_seconds(), 0.01f);
}

}  // namespace
}  // namespace guess
