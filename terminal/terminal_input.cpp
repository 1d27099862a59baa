/*
 * Turns the bytes of the input descriptor into queued keys and terminal replies. wait() only
 * polls; read() fetches one piece, feed() adjusts its line ends to where it came from, the decoder
 * makes events of it, and take() sends keys to the queue and the rest to the listener. A caller
 * must also run resolve_timeout() when timeout() is due, or an unfinished sequence stays in the
 * decoder. Once the input has ended, read() does nothing more.
 */
#include "terminal/terminal_input.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace guess {

TerminalInput::TerminalInput(Descriptors fds, bool from_terminal) : fds_(fds), from_terminal_(from_terminal) {}

TerminalInput::Woken TerminalInput::wait(TerminalTime deadline, Watch what) {
  // A descriptor of -1 is left out by poll().
  pollfd p[3] = {{what.signals ? fds_.signals : -1, POLLIN, 0},
                 {what.input ? fds_.input : -1, POLLIN, 0},
                 {what.hang_up ? fds_.display : -1, 0, 0}};
  Woken w;
  const int r = poll(p, 3, poll_timeout_ms(deadline, TerminalClock::now()));
  if (r < 0) {
    // An interrupted poll() is no failure: everything stays unset and the caller looks again.
    w.failed = errno != EINTR;
    return w;
  }
  w.timed_out = r == 0;
  w.signal = (p[0].revents & POLLIN) != 0;
  // Any event counts, not just POLLIN: a pipe whose writer has gone may report only POLLHUP, and
  // read() has to run to find the end.
  w.input = p[1].revents != 0;
  w.hang_up = (p[2].revents & (POLLHUP | POLLERR)) != 0;
  // This inner wait watches signals alone, so it cannot see a hang-up and recurse again.
  if (w.hang_up && what.signals && !w.signal)
    w.signal = wait(TerminalClock::now() + HANG_UP_SIGNAL_WAIT, {.signals = true}).signal;
  return w;
}

void TerminalInput::read(bool readable) {
  if (ended_) return;
  if (!readable && !wait(TerminalTime::min(), {.input = true}).input) return;
  char buf[4096];
  ssize_t n;
  do {
    n = ::read(fds_.input, buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  // Nothing to read yet (EAGAIN) changes nothing. End of input or any other error is final, and
  // the flush lets out what the decoder still held, since no more bytes can complete it.
  if (n > 0) {
    feed(std::string_view(buf, static_cast<std::size_t>(n)));
  } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) {
    ended_ = true;
    std::vector<KeyEvent> events;
    decoder_.flush(events);
    take(events);
  }
}

void TerminalInput::read_waiting_as_cooked(unsigned long cooked_input_flags) {
  int waiting = 0;
  if (!from_terminal_ || ioctl(fds_.input, FIONREAD, &waiting) != 0 || waiting <= 0) return;
  cooked_left_ = static_cast<std::size_t>(waiting);
  // IGNCR dropped carriage returns instead; INLCR alone turned line feeds into them.
  cooked_lf_was_cr_ = (cooked_input_flags & ICRNL) != 0 && (cooked_input_flags & IGNCR) == 0;
}

void TerminalInput::expect_answers(std::optional<TerminalTime> until, std::function<bool()> all_come) {
  if (all_come && all_come()) until.reset();
  all_answers_come_ = until ? std::move(all_come) : nullptr;
  answers_until_ = until;
  // Zero tells the decoder that no answers are due, so a real deadline is passed as at least 1.
  decoder_.expect_answers(until ? std::max<std::uint64_t>(decoder_ms(*until), 1) : 0);
}

void TerminalInput::feed(std::string_view bytes) {
  std::vector<KeyEvent> events;
  const std::uint64_t now = decoder_ms(TerminalClock::now());
  if (from_terminal_ && cooked_left_ > 0) {
    // A piece may straddle the boundary: with 5 cooked bytes left and 8 read, the first 5 get
    // their line feeds turned back and the last 3 go in as they are.
    const std::size_t n = std::min(cooked_left_, bytes.size());
    std::string cooked(bytes.substr(0, n));
    if (cooked_lf_was_cr_) std::replace(cooked.begin(), cooked.end(), '\n', '\r');
    cooked_left_ -= n;
    decoder_.feed(cooked, now, events);
    decoder_.feed(bytes.substr(n), now, events);
  } else if (from_terminal_) {
    decoder_.feed(bytes, now, events);
  } else {
    // From a pipe a line feed is Enter; a CR LF pair is one Enter.
    std::string keys;
    keys.reserve(bytes.size());
    for (char c : bytes) {
      if (c == '\n') {
        // "a\r\nb" becomes "a\rb", while "a\n\nb" gives two Enters. after_cr_ outlives the call,
        // so a pair split between two reads is still one Enter.
        if (!after_cr_) keys += '\r';
      } else {
        keys += c;
      }
      after_cr_ = c == '\r';
    }
    decoder_.feed(keys, now, events);
  }
  take(events);
}

void TerminalInput::resolve_timeout() {
  if (!decoder_.pending()) return;
  std::vector<KeyEvent> events;
  decoder_.idle(decoder_ms(TerminalClock::now()), events);
  take(events);
}

std::optional<TerminalTime> TerminalInput::timeout() const {
  if (!decoder_.pending()) return std::nullopt;
  return from_decoder_ms(decoder_.deadline_ms());
}

void TerminalInput::take(std::vector<KeyEvent>& events) {
  for (KeyEvent& e : events) {
    switch (e.kind) {
      case KeyEvent::Kind::key:
        keys_.push(e.key);
        break;
      case KeyEvent::Kind::unmappable:
        if (listener_) listener_->unmappable();
        break;
      case KeyEvent::Kind::reply:
        if (collecting_) replies_ += e.reply;
        if (listener_) listener_->reply(e.reply);
        // Looked at only after the listener has the reply, so that a check resting on what the
        // listener keeps counts this one too.
        if (all_answers_come_ && all_answers_come_()) expect_answers(std::nullopt);
        break;
    }
  }
}

void TerminalInput::use_key_strings(const std::vector<KeyString>& strings) {
  // Replacing the decoder would lose a sequence it holds half-read, so the strings are then not
  // taken up.
  if (from_terminal_ && !decoder_.pending()) decoder_ = KeyDecoder(strings);
}

std::optional<Key> TerminalInput::take_key() { return keys_.pop(); }

void TerminalInput::clear() {
  keys_.clear();
  decoder_.clear();
}

void TerminalInput::drop_type_ahead(const std::function<bool()>& stop) {
  if (!from_terminal_) return;
  const bool answers_due = answers_until_ && TerminalClock::now() < *answers_until_;
  if (!answers_due) {
    tcflush(fds_.input, TCIFLUSH);
    // The flush took the cooked bytes as well; a count left standing would alter line feeds typed
    // later.
    cooked_left_ = 0;
  }
  char buf[256];
  // A paste still arriving is dropped only as far as it has come: a signal
  // or the next wait sees to the rest.
  for (int pieces = 0; pieces < DROP_PIECES_MAX && !stop(); ++pieces) {
    if (!wait(TerminalTime::min(), {.input = true}).input) break;
    const ssize_t n = ::read(fds_.input, buf, sizeof buf);
    if (n <= 0) break;
    if (answers_due) feed(std::string_view(buf, static_cast<std::size_t>(n)));
  }
  clear();
}

std::string TerminalInput::read_replies(const std::function<bool(std::string_view)>& complete,
                                        const std::function<bool()>& stop) {
  const TerminalTime deadline = TerminalClock::now() + REPLY_DEADLINE;
  // A later deadline already set is kept, along with its all_come check; only a missing or shorter
  // one is replaced.
  if (const TerminalTime due = TerminalClock::now() + ANSWER_WAIT; !answers_until_ || *answers_until_ < due)
    expect_answers(due);
  collecting_ = true;
  replies_.clear();
  while (!complete(replies_)) {
    const TerminalTime now = TerminalClock::now();
    if (now >= deadline || ended_ || stop()) break;
    // Short waits let stop() be asked often; 195 ms in, the last one is cut to the 5 ms left.
    if (wait(std::min(deadline, now + STOP_LOOK), {.input = true}).input) read();
  }
  collecting_ = false;
  // Only finished keys go: the decoder keeps a reply cut off by the deadline, so its rest is not
  // taken for typing.
  keys_.clear();
  return std::move(replies_);
}

}  // namespace guess
