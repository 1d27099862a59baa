// Faults the fuzzing found in the key decoder, kept as tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_codec/key_decoder.h"

namespace guess {
namespace {

std::vector<Key> keys_in_pieces(const std::string& bytes, std::size_t cut) {
  KeyDecoder decoder;
  std::vector<KeyEvent> events;
  decoder.feed(bytes.substr(0, cut), 0, events);
  decoder.feed(bytes.substr(cut), 1, events);  // no pause: the Esc timeout never runs out
  decoder.flush(events);
  std::vector<Key> keys;
  for (const KeyEvent& e : events)
    if (e.kind == KeyEvent::Kind::key) keys.push_back(e.key);
  return keys;
}

// A terminal's bytes reach the decoder in reads of any size; the keys must
// not depend on where a read ended. Control sequences longer than the
// decoder keeps are the case where they did.
TEST(KeyDecoderRegression, OverlongSequenceGivesTheSameKeysWhereverTheReadsEnd) {
  const std::string intermediates_then_parameter = "\x1b[" + std::string(70, ' ') + ";x";
  const std::string long_parameter_of_a_key = "\x1b[1:" + std::string(60, '0') + ";5C";
  for (const std::string& bytes : {intermediates_then_parameter, long_parameter_of_a_key}) {
    const std::vector<Key> whole = keys_in_pieces(bytes, bytes.size());
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      if (keys_in_pieces(bytes, cut) != whole) {
        ADD_FAILURE() << "other keys when a read ends after byte " << cut << " of " << bytes.size();
        break;
      }
    }
  }
}

}  // namespace
}  // namespace guess
