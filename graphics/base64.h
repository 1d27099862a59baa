// Base64 (the standard alphabet, padded), as the terminals' graphics
// protocols carry binary data.
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace guess {

void append_base64(std::string& out, std::span<const std::uint8_t> data);

}  // namespace guess
