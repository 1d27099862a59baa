// Turns the bytes a terminal sends into keys of the keyboard service. Pure:
// bytes and the time they arrived in, keys out; no reads, no clock.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"

namespace guess {

struct KeyEvent {
  enum class Kind {
    key,          // a key for the program
    unmappable,   // a typed character that code page 437 lacks: beep
    reply,        // a terminal's answer to a query; never a key
  };
  Kind kind = Kind::key;
  Key key{};
  std::string reply;  // the whole sequence, for Kind::reply
};

class KeyDecoder {
 public:
  static constexpr std::uint64_t ESC_TIMEOUT_MS = 50;

  // Bytes that arrived at now_ms (any monotonic milliseconds); decoded events
  // are appended to out. A sequence split across calls is joined.
  void feed(std::string_view bytes, std::uint64_t now_ms, std::vector<KeyEvent>& out);
  // Time has passed with no byte: a lone Esc (or an unfinished sequence) that
  // has waited ESC_TIMEOUT_MS is resolved.
  void idle(std::uint64_t now_ms, std::vector<KeyEvent>& out);
  // Resolves whatever is pending at once (the input has ended).
  void flush(std::vector<KeyEvent>& out);
  // Whether bytes are waiting for more; then idle() is due at deadline_ms().
  bool pending() const { return !pending_.empty(); }
  std::uint64_t deadline_ms() const { return pending_since_ + ESC_TIMEOUT_MS; }

 private:
  void decode(std::vector<KeyEvent>& out, bool final);
  std::string pending_;
  std::uint64_t pending_since_ = 0;
};

}  // namespace guess
