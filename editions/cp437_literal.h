// Texts are written in UTF-8 in the source and become code page 437 bytes when
// the program is built: "Syötä"_cp437 is the bytes S y 94h t 84h.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

#include "console/cp437.h"

namespace guess {

namespace detail {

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

// A text that is not UTF-8, or a character without a code page 437 byte,
// stops the build here.
template <std::size_t N>
consteval Cp437Text<N> to_cp437(const char (&s)[N]) {
  Cp437Text<N> out;
  std::string_view rest(s, N - 1);
  while (!rest.empty()) {
    const Utf8Step step = decode_utf8(rest);
    if (step.status != Utf8Step::Status::complete) throw "an edition text that is not UTF-8";
    const int byte = unicode_to_cp437(step.code_point);
    if (byte < 0) throw "a character without a code page 437 byte in an edition text";
    out.bytes[out.size++] = static_cast<char>(byte);
    rest.remove_prefix(step.length);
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
