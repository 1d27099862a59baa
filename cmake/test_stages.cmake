# The stages of the whole test command beyond this build's own tests, each a
# ctest test labelled `stage` and its name, so that the test workflow preset
# runs them in order (`cmake --workflow --preset test`). Only where asked for
# (the `test` configure preset): a plain ctest of build/ does not start them.
option(GUESS_TEST_STAGES "Register the test command's other stages (package, README, page, fuzz, clang, sanitizers) as tests" OFF)
if(NOT GUESS_TEST_STAGES)
  return()
endif()

# guess_stage(<name> <timeout in seconds> <command...>): run from the source
# folder, where the presets are.
function(guess_stage name timeout)
  add_test(NAME stage_${name} COMMAND ${ARGN} WORKING_DIRECTORY ${CMAKE_SOURCE_DIR})
  set_tests_properties(stage_${name} PROPERTIES LABELS "stage;${name}" TIMEOUT ${timeout})
endfunction()

# The install layouts of this build, then a packager's build and its .deb.
guess_stage(package 1800 ${CMAKE_SOURCE_DIR}/tests/package/run.sh ${CMAKE_BINARY_DIR})
# The README's shell blocks, run as written on a fresh copy of the tree.
guess_stage(readme 1800 ${CMAKE_SOURCE_DIR}/tests/readme/run_blocks.sh)
# The page built with emscripten, then played in Chromium, Firefox and WebKitGTK.
guess_stage(page 1800 ${CMAKE_COMMAND} --workflow --preset web)
# Each fuzz target for a bounded time (FUZZ_SECONDS).
guess_stage(fuzz 1800 ${CMAKE_SOURCE_DIR}/tests/fuzz/run.sh)
# Everything built with clang and the default options, and its unit tests.
guess_stage(clang 2400 ${CMAKE_COMMAND} --workflow --preset clang)
# Last, so that its summary closes the run: every test again under the sanitizers.
guess_stage(sanitize 3600 ${CMAKE_COMMAND} --workflow --preset sanitize)
