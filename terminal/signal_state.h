// What the signal handlers share with the program, and the code they run:
// the handlers themselves, the bounded write to the display, the hand-back's
// bytes and the emergency restore. Everything here is what a handler may
// call (write, poll, tcsetattr, fcntl, tcgetpgrp, lock-free atomics); the
// session opens and closes the descriptors and owns the terminal settings,
// and publishes here what a handler needs of them.
#pragma once
#include <termios.h>

#include <atomic>
#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace guess::signal_state {

// Stops and continues in the order they came: each one counted, with the
// kind of the last one, in a single word, so that the last always wins
// however many came between two looks.
class JobOrder {
 public:
  enum class Last { none, stop, resume };
  // From the handler of SIGTSTP (stop) or SIGCONT.
  void note(bool stop) noexcept;
  // The kind of the last one that came since the previous take (none: none came).
  Last take() noexcept;
  // One has come that take() has not reported yet.
  bool pending() const noexcept;
  // A stop has come that take() has not reported, and no continue after it.
  bool stop_pending() const noexcept;
  // The last one to come, taken or not, was a stop.
  bool last_is_stop() const noexcept;
  // The record as it stands: another value later means one has come since.
  std::uint32_t mark() const noexcept;
  void reset() noexcept;

 private:
  static constexpr std::uint32_t STOP_BIT = 1;
  std::atomic<std::uint32_t> word_{0};   // count << 1 | the last was a stop
  std::atomic<std::uint32_t> taken_{0};  // the count at the last take
};

// The hand-back's bytes, kept whole for a handler at any moment: written
// into the slot not in use, then published by its index (release), which a
// reader loads (acquire) before it reads the slot.
class HandBackBytes {
 public:
  static constexpr std::size_t MAX = 384;
  // Stores the pieces one after the other, cut at MAX.
  void publish(std::initializer_list<std::string_view> pieces) noexcept;
  std::string_view bytes() const noexcept;

 private:
  char slots_[2][MAX] = {};
  std::atomic<std::size_t> length_[2] = {0, 0};
  std::atomic<int> active_{0};
};

// The terminal settings to put back, published the same way.
class SavedTermios {
 public:
  void publish(const struct termios& t) noexcept;
  const struct termios& get() const noexcept;

 private:
  struct termios slots_[2] = {};
  std::atomic<int> active_{0};
};

struct Shared {
  std::atomic<int> terminate{0};  // the end signal that came, 0: none
  std::atomic<bool> resize{false};
  JobOrder jobs;
  // The self-pipe that wakes the main loop for every signal.
  std::atomic<int> wake_read{-1}, wake_write{-1};
  // Written to by the signals that cut a write to the display short (an
  // end, a stop): a write that waits for room watches it; what else comes
  // (a resize, a continue) does not wake that wait.
  std::atomic<int> cut_read{-1}, cut_write{-1};
  // The display written to (-1: standard output itself, blocking).
  std::atomic<int> display_fd{-1};
  std::atomic<bool> output_tty{false};
  std::atomic<int> tty_fd{-1};  // the descriptor whose settings are changed
  // It is the process's controlling terminal: only there does job control
  // apply (a terminal that is not, under setsid or by redirection, is
  // always the program's to draw on).
  std::atomic<bool> controlling{false};
  std::atomic<bool> raw{false};  // raw mode is on: every end must undo it
  // A write was cut short after part of it: the terminal may be inside a
  // sequence, which the hand-back cancels first.
  std::atomic<bool> output_cut{false};
  // The status flags of standard input and output as found (-1: not known).
  std::atomic<int> saved_in_flags{-1}, saved_out_flags{-1};
  std::atomic<bool> alive{false};  // a session exists
  HandBackBytes hand_back;
  SavedTermios saved_termios;
};

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
                  std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<std::size_t>::is_always_lock_free,
              "a signal handler may touch lock-free atomics only");

Shared& shared() noexcept;

std::int64_t monotonic_ms() noexcept;

// Writes to the display until done, the deadline passes (-1: none) or, with
// `cuts`, an end signal or a stop comes; whether everything went out.
bool write_bounded(std::string_view bytes, std::int64_t deadline_ms, bool cuts) noexcept;
// After a cut: CAN, which ends any sequence or string the terminal is in,
// then the end of synchronized output.
bool write_cancel_and_close_sync(std::int64_t deadline_ms) noexcept;

// The process may set the terminal: it is not the controlling terminal, or
// the process is in its foreground group.
bool foreground_now() noexcept;

// The crash path's hand-back (display bytes, terminal settings, descriptor
// flags) for an end that cannot unwind.
void emergency_restore() noexcept;

// Reads a non-blocking descriptor until it is empty.
void drain(int fd) noexcept;

// Stops the process if the last of the stops and continues was a stop, and
// returns once it is continued (at once when a continue came last).
void stop_unless_continued() noexcept;

// The handlers in, the dispositions found before back.
void install_handlers() noexcept;
void restore_handlers() noexcept;

}  // namespace guess::signal_state
