// Terminal bytes as the tests show and vary them.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace guess::test {

// The bytes readable in a failure message: ESC by name, other controls and
// bytes above 126 as \xNN in decimal.
inline std::string printable(std::string_view bytes) {
  std::string s;
  for (unsigned char c : bytes) {
    if (c == 0x1b) s += "ESC";
    else if (c < 32 || c >= 127) s += "\\x" + std::to_string(c);
    else s += static_cast<char>(c);
  }
  return s;
}

// The same sequence with its introducers and string terminators in their
// 8-bit forms (CSI, OSC, DCS, APC, ST), as some terminals send them.
inline std::string eight_bit(std::string_view seven) {
  std::string s;
  for (std::size_t i = 0; i < seven.size(); ++i) {
    const char next = i + 1 < seven.size() ? seven[i + 1] : 0;
    if (seven[i] == '\x1b' && std::string_view("[]P_\\").find(next) != std::string_view::npos) {
      s += static_cast<char>(next + 0x40);
      ++i;
    } else {
      s += seven[i];
    }
  }
  return s;
}

}  // namespace guess::test
