// Texts are written in UTF-8 in the source and become code page 437 bytes when
// the program is built: "Syötä"_cp437 is the bytes S y 94h t 84h.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace guess {

namespace detail {

// The code page 437 byte of the non-ASCII letters the editions use.
consteval unsigned char cp437_of(char32_t u) {
  switch (u) {
    case U'ä': return 0x84;
    case U'å': return 0x86;
    case U'Ä': return 0x8E;
    case U'ö': return 0x94;
    case U'Ö': return 0x99;
    case U'é': return 0x82;
    case U'ü': return 0x81;
    case U'Å': return 0x8F;
    case U'ñ': return 0xA4;
    case U'Ñ': return 0xA5;
    case U'á': return 0xA0;
    case U'í': return 0xA1;
    case U'ó': return 0xA2;
    case U'ú': return 0xA3;
    default: break;
  }
  if (u < 0x80) return static_cast<unsigned char>(u);
  throw "letter without a code page 437 byte in an edition text";
}

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) bytes[i] = s[i];
  }
};

template <std::size_t N>
struct Cp437Text {
  std::array<char, N> bytes{};
  std::size_t size = 0;
};

template <std::size_t N>
consteval Cp437Text<N> to_cp437(const char (&s)[N]) {
  Cp437Text<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t u;
    int len;
    if (b < 0x80) { u = b; len = 1; }
    else if ((b & 0xE0) == 0xC0) { u = b & 0x1F; len = 2; }
    else if ((b & 0xF0) == 0xE0) { u = b & 0x0F; len = 3; }
    else { u = b & 0x07; len = 4; }
    for (int k = 1; k < len; ++k) u = (u << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += len;
    out.bytes[out.size++] = static_cast<char>(cp437_of(u));
  }
  return out;
}

template <Utf8Literal S>
inline constexpr auto cp437_storage = to_cp437(S.bytes);

}  // namespace detail

template <detail::Utf8Literal S>
consteval std::string_view operator""_cp437() {
  return std::string_view(detail::cp437_storage<S>.bytes.data(), detail::cp437_storage<S>.size);
}

}  // namespace guess
