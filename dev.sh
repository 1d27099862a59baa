#!/usr/bin/env bash
# Set-up, build and run in one place:
#   ./dev.sh play [a|b|c]         build the programs and start one (a: Finnish, b: Swedish, c: Spanish;
#                                 the letters of editions/editions.cmake)
#   ./dev.sh check                build with the tests and run the unit, scenario and tmux tests
#   ./dev.sh test                 build and run every test, then again under the sanitizers
#   ./dev.sh bench                build and run the benchmarks
#   ./dev.sh web [port]           build the web page and serve it on http://127.0.0.1:port/ (8000)
#   ./dev.sh packages [play|check|test|bench|web]   print the Debian packages that command needs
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
  clang libclang-rt-14-dev                       # fuzz targets, the clang build
  libbenchmark-dev                               # benchmarks
  dpkg-dev lintian man-db file                   # install and package checks
  imagemagick                                    # the README's picture recipes, run as written
  emscripten nodejs node-terser chromium python3 # the web page (its scripts minified) and its browser tests (npm comes with nodejs)
  firefox-esr webkit2gtk-driver                  # the page's tests in Firefox and WebKitGTK (MiniBrowser, under xvfb)
  xvfb xterm mlterm kitty xdotool x11-apps x11-utils  # real terminals on a virtual display
  stterm rxvt-unicode xfce4-terminal konsole alacritty zutty dbus-daemon
  xfonts-base xfonts-terminus fonts-dejavu-core libgl1-mesa-dri zlib1g-dev
)
CHECK_PACKAGES=(
  "${PLAY_PACKAGES[@]}"
  libgtest-dev libgmock-dev tmux strace          # unit and end-to-end tests
  libvterm-dev ncurses-term                      # a second reader of the renderer's bytes; terminfo entries of the key tests
)
WEB_PACKAGES=(
  cmake ninja-build emscripten nodejs node-terser python3
)
BENCH_PACKAGES=(
  "${PLAY_PACKAGES[@]}"
  libbenchmark-dev libvterm-dev
)

packages_for() {  # packages_for <command>: the list, one a line
  case "$1" in
    play) printf '%s\n' "${PLAY_PACKAGES[@]}" ;;
    check) printf '%s\n' "${CHECK_PACKAGES[@]}" ;;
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

# The stages live in CMakePresets.json, whose configure presets all name
# Ninja; `play`'s plain configure of a new build/ takes Ninja too, so that
# the presets can take that folder over later.
export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}

presets_can_take_build() {  # a build/ made with another generator cannot be configured by a preset
  [ -f build/CMakeCache.txt ] || return 0
  local made
  made=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' build/CMakeCache.txt)
  [ -z "$made" ] || [ "$made" = Ninja ] && return 0
  echo "build/ was made with $made; the presets build with Ninja: remove build/ and run $0 $1 again" >&2
  exit 1
}

# The build's jobs: ninja takes as many as there are processors itself.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

editions() {  # the letters of the editions' list, one a line
  sed -n 's/^guess_edition(\([a-z]\) .*/\1/p' editions/editions.cmake
}

usage() {
  echo "usage: $0 play [$(editions | paste -sd '|')] | check | test | bench | web [port] | packages [play|check|test|bench|web]" >&2
  exit 2
}

case "${1:-play}" in
  play)
    edition=${2:-a}
    editions | grep -qx "$edition" || usage
    install_missing play
    # Only the programs and their manual page: a new folder is configured
    # without the tests, one configured before keeps its settings.
    if [ -f build/CMakeCache.txt ]; then
      cmake -S . -B build >/dev/null
    else
      cmake -S . -B build -DBUILD_TESTING=OFF >/dev/null
    fi
    cmake --build build --target programs manual
    exec "./build/guess_$edition"
    ;;
  check)
    presets_can_take_build check
    install_missing check
    cmake --workflow --preset check
    ;;
  test)
    presets_can_take_build test
    install_missing test
    marker=$(mktemp)
    status=0
    cmake --workflow --preset test || status=$?
    if [ "$status" -ne 0 ]; then
      echo "--- what the failed tests said"
      tools/failure_recap.sh "$marker"
    fi
    rm -f "$marker"
    exit "$status"
    ;;
  bench)
    install_missing bench
    cmake --preset bench >/dev/null
    cmake --build --preset bench
    for b in build-bench/bench/*_bench; do "$b"; done
    ;;
  web)
    install_missing web
    cmake --preset web >/dev/null
    cmake --build --preset web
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
