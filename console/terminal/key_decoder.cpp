// Placeholder until the decoder lands: printable ASCII and Enter only.
#include "console/terminal/key_decoder.h"

namespace guess {

void KeyDecoder::feed(std::string_view bytes, std::uint64_t, std::vector<KeyEvent>& out) {
  for (char c : bytes) out.push_back(KeyEvent{KeyEvent::Kind::key, Key::character(static_cast<std::uint8_t>(c)), {}});
}
void KeyDecoder::idle(std::uint64_t, std::vector<KeyEvent>&) {}
void KeyDecoder::flush(std::vector<KeyEvent>&) {}
void KeyDecoder::decode(std::vector<KeyEvent>&, bool) {}

}  // namespace guess
