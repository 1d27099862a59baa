#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a bounded time on a
# copy of its seed corpus. Exits non-zero when any target crashes, hangs or
# reports a sanitizer error; the input that did it is kept under
# build-fuzz/fuzz-findings/<target>/.
#   FUZZ_SECONDS   time per target (default 20)
#   FUZZ_TARGETS   names of the targets to run (default: all)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${FUZZ_SECONDS:-20}
build=build-fuzz

# The fuzz preset: clang, the targets on, no tests.
cmake --preset fuzz >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build --preset fuzz -j "$jobs"

targets=()
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -r -a targets <<<"$FUZZ_TARGETS"
else
  for t in "$build"/tests/fuzz/*_fuzz; do targets+=("$(basename "$t")"); done
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

failed=()
for t in "${targets[@]}"; do
  corpus="$work/$t"
  findings="$build/fuzz-findings/$t"
  mkdir -p "$corpus" "$findings"
  if [ -d "tests/fuzz/corpus/$t" ]; then cp -r "tests/fuzz/corpus/$t/." "$corpus/"; fi
  echo "== $t: ${seconds}s"
  if "$build/tests/fuzz/$t" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
       -artifact_prefix="$findings/" "$corpus" >"$work/$t.log" 2>&1; then
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/$t.log" || true
  else
    failed+=("$t")
    tail -n 60 "$work/$t.log"
  fi
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/fuzz-findings/)" >&2
  exit 1
fi
echo "fuzzing: no faults in ${targets[*]}"
