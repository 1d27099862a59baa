// The keyboard side of the terminal: standard input read a piece at a time,
// decoded into keys (from a pipe, a line feed is Enter), and the one wait of
// the terminal host, on the self-pipe of the signals, the input and a
// hang-up of the display. Knows nothing of job control: the host says what
// to watch.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/key.h"
#include "terminal_codec/key_decoder.h"
#include "terminal/terminal_clock.h"

namespace guess {

// What the input tells as it reads, besides the keys it queues.
class InputListener {
 public:
  // A typed character that code page 437 lacks.
  virtual void unmappable() = 0;
  // A reply of the terminal (the replies of a round trip are also returned
  // by read_replies).
  virtual void reply(std::string_view reply) = 0;

 protected:
  ~InputListener() = default;
};

class TerminalInput {
 public:
  struct Descriptors {
    int input = -1;    // the keys (standard input)
    int signals = -1;  // readable when a signal has come (the session's self-pipe)
    int display = -1;  // watched for a hang-up (standard output)
  };
  // from_terminal: the input is the terminal (else a pipe or a file, whose
  // keys are a script).
  TerminalInput(Descriptors fds, bool from_terminal);

  // The key strings of the terminal's entry, decoded before the built-in
  // table (keys from the terminal only).
  void use_key_strings(const std::vector<KeyString>& strings);
  // Told of every reply read and every character dropped (none: nobody).
  void listen(InputListener* listener) { listener_ = listener; }

  // The bytes waiting now (counted at once) were typed before raw mode was
  // taken and went through cooked input with these termios input flags:
  // they are read as cooked input had them (a line feed that was a
  // carriage return under ICRNL is Enter). Keys from the terminal only.
  void read_waiting_as_cooked(unsigned long cooked_input_flags);

  // Questions have gone to the terminal: their answers may come until
  // `until` (none: no answers due any more), or until all_come() says they
  // have (looked at after each reply; none: until the time). Meanwhile an
  // answer that a slow link cuts into pieces is still an answer (see
  // KeyDecoder::expect_answers), and a drop of type-ahead keeps what it has
  // of one.
  void expect_answers(std::optional<TerminalTime> until, std::function<bool()> all_come = {});
  static constexpr std::chrono::milliseconds ANSWER_WAIT{1000};

  // What a wait watches besides its deadline.
  struct Watch {
    bool signals = false;
    bool input = false;
    bool hang_up = false;
  };
  // What ended it; nothing set: a signal cut the wait short.
  struct Woken {
    bool signal = false;     // the self-pipe is readable
    bool input = false;      // input is waiting (or has ended)
    bool hang_up = false;    // the display has gone
    bool timed_out = false;  // the deadline passed
    bool failed = false;     // no way to wait
  };
  // Waits until something watched happens or the deadline passes
  // (TerminalTime::max(): no deadline). Reads nothing. A hang-up's signal
  // may come a moment after the display has closed: after a hang-up the
  // wait gives it up to HANG_UP_SIGNAL_WAIT (when signals are watched).
  Woken wait(TerminalTime deadline, Watch what);

  // Reads and decodes one piece of what is waiting, if anything is (a pipe is
  // read no faster than keys are asked for, so that an endless input needs
  // no endless memory). readable: a wait has just said so.
  void read(bool readable = false);
  // A lone Esc or an unfinished sequence that has waited long enough becomes its keys.
  void resolve_timeout();
  // When resolve_timeout is due; none while nothing waits for more bytes.
  std::optional<TerminalTime> timeout() const;

  bool has_keys() const { return !keys_.empty(); }
  std::optional<Key> take_key();
  void clear_keys() { keys_.clear(); }
  // Drops the decoded keys and the bytes waiting for more.
  void clear();
  // Drops what was typed ahead on the terminal: the decoded keys and what
  // waits unread, as far as it has come (at most DROP_PIECES_MAX reads, and
  // none once stop() says so). Keys from a pipe are a script: kept. While
  // answers are due, what waits is read through the decoder, so that an
  // answer among it stays an answer, its start kept for the rest.
  void drop_type_ahead(const std::function<bool()>& stop);
  static constexpr int DROP_PIECES_MAX = 64;
  static constexpr std::chrono::milliseconds HANG_UP_SIGNAL_WAIT{200};

  // The input has ended (or cannot be read any more).
  bool ended() const { return ended_; }
  void set_ended() { ended_ = true; }

  // The replies to queries just sent, read until complete() says they are
  // whole, REPLY_DEADLINE has passed, the input ends or stop() says so
  // (looked at every STOP_LOOK: the self-pipe is left to the host). Keys
  // read meanwhile were none for the program: dropped. Replies that come
  // later are dropped wherever input is read; answers are due for
  // ANSWER_WAIT at least.
  std::string read_replies(const std::function<bool(std::string_view)>& complete, const std::function<bool()>& stop);
  static constexpr std::chrono::milliseconds REPLY_DEADLINE{200};
  static constexpr std::chrono::milliseconds STOP_LOOK{10};

 private:
  void feed(std::string_view bytes);
  void take(std::vector<KeyEvent>& events);

  Descriptors fds_;
  bool from_terminal_;
  InputListener* listener_ = nullptr;
  KeyDecoder decoder_;
  KeyQueue keys_;
  bool ended_ = false;
  bool after_cr_ = false;
  std::size_t cooked_left_ = 0;  // bytes still to come that cooked input handled
  bool cooked_lf_was_cr_ = false;
  std::optional<TerminalTime> answers_until_;
  std::function<bool()> all_answers_come_;
  bool collecting_ = false;
  std::string replies_;
};

}  // namespace guess
