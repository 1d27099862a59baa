// The terminal host's one clock. The decoder and the pacer are pure and count
// time in whole milliseconds and nanoseconds since any start; everything else
// in the terminal layer keeps std::chrono time points, and only these
// functions turn the one into the other.
#pragma once
#include <chrono>
#include <cstdint>

#include "console/host.h"

namespace guess {

using TerminalClock = std::chrono::steady_clock;  // CLOCK_MONOTONIC
using TerminalTime = TerminalClock::time_point;

// The key decoder's milliseconds.
std::uint64_t decoder_ms(TerminalTime t);
TerminalTime from_decoder_ms(std::uint64_t ms);

// The pacer's nanoseconds.
std::uint64_t pacer_ns(TerminalTime t);
TerminalTime from_pacer_ns(std::uint64_t ns);

// A wait's deadline as poll() takes it: milliseconds rounded up, so that the
// wait never ends before the deadline; -1 for none (TerminalTime::max()).
int poll_timeout_ms(TerminalTime deadline, TerminalTime now);

// The wall clock's time of day, local time, in hundredths.
TimeOfDay local_time_of_day();

}  // namespace guess
