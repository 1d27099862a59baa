#!/usr/bin/env bash
# Set-up, build and run in one place:
#   ./dev.sh play [a|b|c]   build and start a game (a: Finnish, b: Swedish, c: Spanish)
#   ./dev.sh test           build and run every test, then again under the sanitizers
#   ./dev.sh bench          build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(g++ cmake ninja-build pkg-config libgtest-dev libgmock-dev libbenchmark-dev libsixel-dev tmux clang libclang-rt-14-dev)

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

build() {  # build <dir> [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$(nproc)"
}

case "${1:-play}" in
  play)
    install_missing
    build build
    exec "./build/guess_${2:-a}"
    ;;
  test)
    install_missing
    build build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    if [ -x tests/fuzz/run.sh ]; then tests/fuzz/run.sh; fi
    # Last, so that its summary closes the run.
    build build-sanitize -DGUESS_SANITIZE=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
    ;;
  bench)
    install_missing
    build build-bench -DCMAKE_BUILD_TYPE=Release -DGUESS_BENCHMARKS=ON
    for b in build-bench/bench/*_bench; do "$b"; done
    ;;
  *)
    echo "usage: $0 play [a|b|c] | test | bench" >&2
    exit 2
    ;;
esac
