// A host without a terminal, for tests: scripted keys, an injected clock, no
// pacing; the console's models are the screen that tests read.
#pragma once
#include <string>
#include <string_view>

#include "console/host.h"
#include "terminal_codec/key_decoder.h"

namespace guess {

class HeadlessHost : public Host {
 public:
  // Terminal bytes, decoded as the terminal's would be (Esc [ A is Up, a carriage return Enter).
  void type(std::string_view bytes);
  void press(Key key) { keys_.push(key); }
  void set_time(TimeOfDay t) { time_ = t; }

  std::optional<Key> poll_key() override;
  WaitOutcome wait_for_input() override;
  void drop_type_ahead() override { keys_.clear(); ++drops_; }
  void present(const Frame&) override { ++presents_; }
  void beep() override { ++beeps_; }
  void pause(std::chrono::milliseconds) override {}
  TimeOfDay time_of_day() override { return time_; }

  int beeps() const { return beeps_; }
  int presents() const { return presents_; }
  int drops() const { return drops_; }
  std::size_t keys_left() const { return keys_.size(); }
  // How often the program waited for a key that had not come yet.
  int waits() const { return waits_; }

 private:
  KeyQueue keys_;
  KeyDecoder decoder_;
  TimeOfDay time_{12, 0, 0, 0};
  int beeps_ = 0, presents_ = 0, drops_ = 0, waits_ = 0;
};

}  // namespace guess
