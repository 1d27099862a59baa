/*
 * Converts steady-clock points to and from plain counts since that clock's epoch, dropping
 * fractions of a unit, and separately reads the wall clock for the time of day.
 */
#include "terminal/terminal_clock.h"

#include <time.h>

#include <algorithm>
#include <climits>
#include <ctime>

namespace guess {

using std::chrono::ceil;
using std::chrono::duration_cast;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;

std::uint64_t decoder_ms(TerminalTime t) {
  return static_cast<std::uint64_t>(duration_cast<milliseconds>(t.time_since_epoch()).count());
}
TerminalTime from_decoder_ms(std::uint64_t ms) {
  return TerminalTime(duration_cast<TerminalClock::duration>(milliseconds(static_cast<milliseconds::rep>(ms))));
}

std::uint64_t pacer_ns(TerminalTime t) {
  return static_cast<std::uint64_t>(duration_cast<nanoseconds>(t.time_since_epoch()).count());
}
TerminalTime from_pacer_ns(std::uint64_t ns) {
  return TerminalTime(duration_cast<TerminalClock::duration>(nanoseconds(static_cast<nanoseconds::rep>(ns))));
}

int poll_timeout_ms(TerminalTime deadline, TerminalTime now) {
  if (deadline == TerminalTime::max()) return -1;
  // A passed deadline must give 0, as poll() takes a negative timeout as an endless wait.
  if (deadline <= now) return 0;
  // With 0.4 ms left this gives 1; rounded down to 0, poll() would spin until the deadline. The
  // cap keeps a far deadline from overflowing the int.
  return static_cast<int>(std::min<milliseconds::rep>(ceil<milliseconds>(deadline - now).count(), INT_MAX));
}

TimeOfDay local_time_of_day() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  constexpr long NS_PER_HUNDREDTH = 10'000'000;
  // tv_nsec stays below 1,000,000,000, so the hundredths run from 0 to 99.
  return TimeOfDay{tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ts.tv_nsec / NS_PER_HUNDREDTH)};
}

}  // namespace guess
