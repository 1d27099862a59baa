#!/usr/bin/env bash
# Set-up, build and run in one place:
#   ./dev.sh play [a|b|c]         build the three programs and start one (a: Finnish, b: Swedish, c: Spanish)
#   ./dev.sh test                 build and run every test, then again under the sanitizers
#   ./dev.sh bench                build and run the benchmarks
#   ./dev.sh web [port]           build the web page and serve it on http://127.0.0.1:port/ (8000)
#   ./dev.sh packages [play|test|bench]   print the Debian packages that command needs
set -euo pipefail
cd "$(dirname "$0")"

# The Debian packages each command needs, one group per line. A new test stage
# adds its packages to TEST_PACKAGES; CI installs `./dev.sh packages test`.
PLAY_PACKAGES=(
  g++ cmake ninja-build pkg-config libsixel-dev zlib1g-dev libncurses-dev  # the programs
)
TEST_PACKAGES=(
  "${PLAY_PACKAGES[@]}"
  libgtest-dev libgmock-dev tmux strace          # unit and end-to-end tests
  libvterm-dev ncurses-term                      # a second reader of the renderer's bytes; terminfo entries of the key tests
  clang libclang-rt-14-dev                       # fuzz targets
  libbenchmark-dev                               # benchmarks
  dpkg-dev lintian man-db file                   # install and package checks
  emscripten nodejs chromium python3             # the web page and its browser tests
  xvfb xterm mlterm kitty xdotool x11-apps x11-utils  # real terminals on a virtual display
  xfonts-base xfonts-terminus fonts-dejavu-core libgl1-mesa-dri zlib1g-dev
)
WEB_PACKAGES=(
  cmake ninja-build emscripten python3
)
BENCH_PACKAGES=(
  "${PLAY_PACKAGES[@]}"
  libbenchmark-dev libvterm-dev
)

packages_for() {  # packages_for <command>: the list, one a line
  case "$1" in
    play) printf '%s\n' "${PLAY_PACKAGES[@]}" ;;
    test) printf '%s\n' "${TEST_PACKAGES[@]}" | awk '!seen[$0]++' ;;
    bench) printf '%s\n' "${BENCH_PACKAGES[@]}" ;;
    web) printf '%s\n' "${WEB_PACKAGES[@]}" ;;
    *) usage ;;
  esac
}

install_missing() {  # install_missing <command>
  local missing=() p
  for p in $(packages_for "$1"); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

configure() {  # configure <dir> [cmake options...]
  local dir=$1; shift
  # A folder configured before keeps its generator (a plain `cmake -B build`
  # makes Makefiles); a new one gets Ninja.
  local generator=()
  [ -f "$dir/CMakeCache.txt" ] || generator=(-G Ninja)
  cmake -S . -B "$dir" "${generator[@]}" "$@" >/dev/null
}

build() {  # build <dir> [cmake options...]
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$(nproc)"
}

build_web() {  # the page, built with emscripten into build-web/site
  # emscripten's tools find Debian's node modules there.
  export NODE_PATH=/usr/share/nodejs
  if [ -f build-web/CMakeCache.txt ]; then
    cmake -S . -B build-web >/dev/null
  else
    emcmake cmake -S . -B build-web -G Ninja >/dev/null
  fi
  cmake --build build-web -j "$(nproc)"
}

usage() {
  echo "usage: $0 play [a|b|c] | test | bench | web [port] | packages [play|test|bench|web]" >&2
  exit 2
}

case "${1:-play}" in
  play)
    edition=${2:-a}
    case "$edition" in a|b|c) ;; *) usage ;; esac
    install_missing play
    # Only the programs: a new folder is configured without the tests, one
    # configured before keeps its settings.
    if [ -f build/CMakeCache.txt ]; then configure build; else configure build -DBUILD_TESTING=OFF; fi
    # The programs and their manual page (man -l build/man/guess.6).
    cmake --build build -j "$(nproc)" --target guess_a guess_b guess_c manual
    exec "./build/guess_$edition"
    ;;
  test)
    install_missing test
    build build -DBUILD_TESTING=ON
    ctest --test-dir build --output-on-failure -j "$(nproc)" -LE x11
    # xterm, mlterm and kitty on virtual X displays, judged by screenshots.
    ctest --test-dir build --output-on-failure -j "$(nproc)" -L x11
    tests/package/run.sh
    # The page in headless chromium.
    build_web
    node --test web/tests/page_test.mjs
    if [ -x tests/fuzz/run.sh ]; then tests/fuzz/run.sh; fi
    # Last, so that its summary closes the run.
    build build-sanitize -DGUESS_SANITIZE=ON -DBUILD_TESTING=ON
    ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
      ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)"
    ;;
  bench)
    install_missing bench
    build build-bench -DCMAKE_BUILD_TYPE=Release -DGUESS_BENCHMARKS=ON -DBUILD_TESTING=OFF
    for b in build-bench/bench/*_bench; do "$b"; done
    ;;
  web)
    install_missing web
    build_web
    port=${2:-8000}
    echo "Serving the page on http://127.0.0.1:$port/ (Ctrl+C ends)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
    ;;
  packages)
    packages_for "${2:-test}"
    ;;
  *)
    usage
    ;;
esac
