/*
 * Turns scripted terminal bytes into queued keys, which polling then drains without blocking.
 */
#include "headless/headless_host.h"

namespace guess {

void HeadlessHost::type(std::string_view bytes) {
  std::vector<KeyEvent> events;
  decoder_.feed(bytes, 0, events);
  decoder_.flush(events);
  for (const KeyEvent& e : events) {
    if (e.kind == KeyEvent::Kind::key) keys_.push(e.key);
    // Adds to the same count as beep().
    if (e.kind == KeyEvent::Kind::unmappable) ++beeps_;
  }
}

std::optional<Key> HeadlessHost::poll_key() { return keys_.pop(); }

WaitOutcome HeadlessHost::wait_for_input() {
  if (!keys_.empty()) return WaitOutcome::ready;
  // Only waits on an empty queue count; ending the input keeps a short script from hanging.
  ++waits_;
  return WaitOutcome::end_of_input;
}

}  // namespace guess
