/*
 * Runs a callable and turns the ProgramEnd it throws into a return value.
 */
#include "support/ending.h"

#include <gtest/gtest.h>

namespace guess::testing {

ProgramEnd end_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const ProgramEnd& e) {
    return e;
  }
  ADD_FAILURE() << "the program did not end";
  return {};
}

}  // namespace guess::testing
