// Terminal bytes arriving in pieces, with pauses between them, into the key
// decoder. The input is a series of records: one control byte, then the bytes
// of a piece. The control byte's low six bits give the piece's length (1-64),
// its top two bits the pause before it: none, a short one, one read from the
// next byte (0-510 ms), or exactly the Esc timeout. The bytes go in twice:
// as keys alone, and while answers to questions are due (for a while from
// the start), with the type-ahead dropped where a piece starts with Ctrl+L.
#include <sanitizer/allocator_interface.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "terminal_codec/key_decoder.h"

using guess::KeyDecoder;
using guess::KeyEvent;

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "key decoder: %s\n", what);
  std::abort();
}

void check(bool ok, const char* what) {
  if (!ok) fail(what);
}

constexpr std::size_t MAX_PIECE = 64;

// The decoder keeps at most an unfinished sequence or reply; its buffer may
// grow to twice what it holds while a piece is appended, never beyond.
constexpr std::size_t MEMORY_BOUND = 2 * (KeyDecoder::MAX_STRING + KeyDecoder::MAX_SEQUENCE + MAX_PIECE) + 256;

// Checks the events from `from` on, then lets go of the replies' memory so
// that the heap measure sees the decoder's alone.
void check_events(std::vector<KeyEvent>& events, std::size_t from) {
  for (std::size_t i = from; i < events.size(); ++i) {
    KeyEvent& e = events[i];
    switch (e.kind) {
      case KeyEvent::Kind::key:
        // A key is a character or an extended key with a scan code; 0, 0 is no key.
        check(e.key.ch != 0 || e.key.scan != 0, "empty key");
        check(e.reply.empty(), "key carries a reply");
        break;
      case KeyEvent::Kind::reply:
        check(e.reply.size() >= 2 && e.reply[0] == '\x1b', "reply is not an escape sequence");
        check(e.reply.size() <= KeyDecoder::MAX_STRING + 2, "reply longer than the kept maximum");
        std::string().swap(e.reply);
        break;
      case KeyEvent::Kind::unmappable:
        break;
    }
  }
}

std::vector<guess::Key> keys_of(const std::vector<KeyEvent>& events) {
  std::vector<guess::Key> keys;
  for (const KeyEvent& e : events)
    if (e.kind == KeyEvent::Kind::key) keys.push_back(e.key);
  return keys;
}

// Decodes the records; whether any pause reached a deadline.
bool decode(const std::uint8_t* data, std::size_t size, bool answers_due, std::vector<KeyEvent>& events,
            std::vector<char>& fed) {
  const std::size_t heap_base = __sanitizer_get_current_allocated_bytes();
  bool timed_out = false;
  KeyDecoder decoder;
  std::uint64_t now = 1000;
  if (answers_due) decoder.expect_answers(now + 600);
  std::size_t i = 0;
  while (i < size) {
    const std::uint8_t control = data[i++];
    std::uint64_t pause = 0;
    switch (control >> 6) {
      case 0: pause = 0; break;
      case 1: pause = 7; break;
      case 2: pause = i < size ? 2u * data[i++] : 0; break;
      case 3: pause = KeyDecoder::ESC_TIMEOUT_MS; break;
    }
    const std::size_t length = std::min<std::size_t>((control & 0x3F) + 1, size - i);
    // What the host does while it waits: before the deadline idle() does
    // nothing; once it has passed, idle() resolves what is pending.
    if (decoder.pending()) {
      const std::size_t before = events.size();
      const std::uint64_t deadline = decoder.deadline_ms();
      if (now + pause < deadline) {
        decoder.idle(now + pause, events);
        check(events.size() == before, "idle before the deadline decoded something");
        check(decoder.pending(), "idle before the deadline dropped pending bytes");
      } else {
        decoder.idle(deadline, events);
        timed_out = true;
        check(!decoder.pending(), "bytes still pending after their deadline");
      }
      check_events(events, before);
    }
    now += pause;
    if (answers_due && length > 0 && data[i] == '\x0c') decoder.clear();
    const std::size_t before = events.size();
    decoder.feed(std::string_view(reinterpret_cast<const char*>(data + i), length), now, events);
    fed.insert(fed.end(), data + i, data + i + length);
    i += length;
    check_events(events, before);
    check(events.size() <= fed.size() + 1, "more events than bytes");
    check(!decoder.pending() || decoder.deadline_ms() >= now, "deadline before the last byte");
    const std::size_t heap = __sanitizer_get_current_allocated_bytes();
    check(heap < heap_base || heap - heap_base <= MEMORY_BOUND, "decoder memory grows without bound");
  }
  const std::size_t before = events.size();
  decoder.flush(events);
  check_events(events, before);
  check(!decoder.pending(), "bytes pending after a flush");
  check(events.size() <= fed.size() + 1, "more events than bytes");
  return timed_out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Our own buffers are reserved first, so that what the heap gains while
  // decoding is the decoder's (and the replies it hands out).
  std::vector<KeyEvent> events;
  events.reserve(size + 2);
  std::vector<char> fed;  // every byte fed, for the comparison below
  fed.reserve(size);
  {
    std::vector<KeyEvent> with_answers;
    with_answers.reserve(size + 2);
    std::vector<char> fed_too;
    fed_too.reserve(size);
    decode(data, size, true, with_answers, fed_too);
  }
  const bool timed_out = decode(data, size, false, events, fed);

  // Without any pause long enough for the Esc timeout, the pieces must give
  // the keys that the same bytes give in one piece.
  if (!timed_out) {
    const std::string_view all(fed.data(), fed.size());
    std::vector<KeyEvent> whole;
    KeyDecoder one;
    one.feed(all, 0, whole);
    one.flush(whole);
    const auto split = keys_of(events), joined = keys_of(whole);
    if (split != joined) {
      std::fprintf(stderr, "in pieces:");
      for (guess::Key k : split) std::fprintf(stderr, " %d/%d", k.ch, k.scan);
      std::fprintf(stderr, "\nin one piece:");
      for (guess::Key k : joined) std::fprintf(stderr, " %d/%d", k.ch, k.scan);
      std::fprintf(stderr, "\n");
      fail("keys depend on how the bytes were split");
    }
  }
  return 0;
}
