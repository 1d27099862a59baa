/*
 * Waits on one fixed deadline for a key or the end of the hold, and turns the exception that
 * unwinds a program into an ordinary return value.
 */
#include "console/host_rules.h"

#include <string>

namespace guess {

void hold_picture(const HoldSteps& steps) {
  steps.drop_type_ahead();
  const auto end = std::chrono::steady_clock::now() + PICTURE_HOLD;
  while (!steps.key_waiting() && std::chrono::steady_clock::now() < end) {
    // A wait may return early, so the loop checks both conditions again.
    if (!steps.wait_until(end)) break;
  }
  steps.drop_type_ahead();
}

ProgramEnd run_to_end(Host& host, std::string_view module_name, const std::function<void(Console&)>& program) {
  Console console(host, std::string(module_name));
  try {
    program(console);
  } catch (const ProgramEnd& e) {
    return e;
  }
  return ProgramEnd{};
}

}  // namespace guess
