// Rules that every real host (the terminal's and the page's) keeps alike,
// beside the pacer they share: how the finished picture is held, and how a
// program is run to its end.
#pragma once
#include <chrono>
#include <functional>
#include <string_view>

#include "console/console.h"
#include "console/host.h"
#include "console/program_end.h"

namespace guess {

// The finished picture stays this long, or until a key.
inline constexpr std::chrono::milliseconds PICTURE_HOLD{2000};

// What a host does during the hold.
struct HoldSteps {
  std::function<void()> drop_type_ahead;
  std::function<bool()> key_waiting;
  // Waits until input may be waiting or the deadline; false when nothing is
  // left to wait for (the display has gone).
  std::function<bool(std::chrono::steady_clock::time_point)> wait_until;
};
// Keys pressed while the picture was drawn do not end the hold, and the one
// that cuts it short is dropped too, so that it does not act on what comes next.
void hold_picture(const HoldSteps& steps);

// Runs a program on a console of the host to its end: every end, the
// ordinary one included, arrives as the ProgramEnd it unwound with.
ProgramEnd run_to_end(Host& host, std::string_view module_name, const std::function<void(Console&)>& program);

}  // namespace guess
