#include "console/random.h"

#include <bit>

namespace guess {

void RandomGenerator::seed(double v) {
  const auto bits = std::bit_cast<std::uint64_t>(v);
  const std::uint32_t k = static_cast<std::uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  state_ = k * 256 + (state_ % 256);
}

float RandomGenerator::next_unit() {
  state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * 0xFD43FD + 0xC39EC3) % 0x1000000);
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace guess
