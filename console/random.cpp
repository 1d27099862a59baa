#include "console/random.h"

#include <cstring>

namespace guess {

void RandomGenerator::seed(double v) {
  // The bits of the double (a copy rather than std::bit_cast, which not every
  // C++ library has yet).
  std::uint64_t bits = 0;
  static_assert(sizeof bits == sizeof v);
  std::memcpy(&bits, &v, sizeof bits);
  const std::uint32_t k = static_cast<std::uint32_t>(((bits >> 32) ^ (bits >> 48)) & 0xFFFF);
  state_ = k * 256 + (state_ % 256);
}

float RandomGenerator::next_unit() {
  state_ = static_cast<std::uint32_t>((static_cast<std::uint64_t>(state_) * 0xFD43FD + 0xC39EC3) % 0x1000000);
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace guess
