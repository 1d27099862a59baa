// The 24-bit linear congruential generator of the game's draw.
#pragma once
#include <cstdint>

namespace guess {

class RandomGenerator {
 public:
  static constexpr std::uint32_t START_STATE = 0x050000;

  // Bits 8-23 of the state from the seed's sign, exponent and upper fraction; bits 0-7 stay.
  void seed(double v);
  // Advances the state; the result lies in [0, 1).
  float next_unit();
  std::uint32_t state() const { return state_; }

 private:
  std::uint32_t state_ = START_STATE;
};

}  // namespace guess
