#!/usr/bin/env bash
# Install and package checks of a build with the programs (default: build/),
# a stage of the test command (`run.sh [build folder]`):
#  - each install layout (the GNU default, and Debian's games layout with
#    DESTDIR), each program with the logo started from another folder
#    reaching its picture;
#  - without the installed data, the "Disk not ready" end, not a crash;
#  - the manual page without warnings from man;
#  - the programs without the logo free of the graphics code and libsixel;
#  - `cpack -G DEB` in build-package/: its contents and control fields, the
#    programs run from the unpacked package, and lintian with no error or warning.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build}
package_build=build-package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# The programs from the editions' list, as the build wrote it: "<program> <logo|text>".
read -r -a programs <<<"$(awk '{ print $1 }' "$build/editions.txt" | paste -sd ' ')"
logo_programs=$(awk '$2 == "logo" { print $1 }' "$build/editions.txt")
[ ${#programs[@]} -gt 0 ] || { echo "FAIL: no programs in $build/editions.txt" >&2; exit 1; }

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# run_elsewhere <program>: the program with the keys of a short game
# (farewell, a key), started from a folder of its own with no drive A:
# setting. Prints its exit status and keeps its output in $scratch/out.
run_elsewhere() {
  mkdir -p "$scratch/elsewhere"
  local status=0
  (cd "$scratch/elsewhere" && printf '3\n\n' | env -u GUESS_DRIVE_A "$@" >"$scratch/out" 2>&1) || status=$?
  echo "$status"
}

# check_layout <name> <root> <bindir> <drive A: folder> <man folder>
check_layout() {
  local name=$1 root=$2 bindir=$3 drive=$4 man=$5 p
  for p in "${programs[@]}"; do
    [ -x "$root/$bindir/$p" ] || fail "$name: no $bindir/$p"
    [ -e "$root/$man/$p.6.gz" ] || fail "$name: no manual page $man/$p.6.gz"
  done
  [ -f "$root/$drive/LOGO.BMP" ] || fail "$name: no $drive/LOGO.BMP"
  local status
  for p in $logo_programs; do
    status=$(run_elsewhere "$root/$bindir/$p")
    [ "$status" = 0 ] || fail "$name: $p ended with $status: $(cat "$scratch/out")"
    # The same install without its data: a drive without a disk.
    mv "$root/$drive" "$root/$drive.away"
    status=$(run_elsewhere "$root/$bindir/$p")
    [ "$status" = 1 ] || fail "$name: without data $p ended with $status"
    grep -q "Disk not ready" "$scratch/out" || fail "$name: without data no 'Disk not ready': $(cat "$scratch/out")"
    mv "$root/$drive.away" "$root/$drive"
  done
  echo "install ($name): ok"
}

# The build tree in the default layout, under a prefix given at install time.
cmake --install "$build" --prefix "$scratch/default" >/dev/null
check_layout "default layout" "$scratch/default" bin share/guess/drive_a share/man/man6

# Debian's games layout, built as a packager would, with Debian's build flags.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
configure=(-DCMAKE_BUILD_TYPE=None -DBUILD_TESTING=OFF -DCMAKE_INSTALL_PREFIX=/usr
           -DCMAKE_INSTALL_BINDIR=games -DCMAKE_INSTALL_DATADIR=share/games)
[ -f "$package_build/CMakeCache.txt" ] || configure+=(-G Ninja)
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" cmake -S . -B "$package_build" "${configure[@]}" >/dev/null
jobs=$(nproc); [ "$jobs" -gt 8 ] && jobs=8
cmake --build "$package_build" -j "$jobs" >/dev/null
DESTDIR="$scratch/games" cmake --install "$package_build" >/dev/null
check_layout "games layout" "$scratch/games" usr/games usr/share/games/guess/drive_a usr/share/man/man6

# The text-only programs link none of the graphics display: no function of
# the graphics library (each of its objects defines some) and no libsixel.
global_functions() { nm -C --defined-only "$1" | awk '$2 == "T" { $1 = $2 = ""; print substr($0, 3) }' | sort -u; }
global_functions "$package_build/libguess_graphics.a" >"$scratch/graphics_functions"
[ -s "$scratch/graphics_functions" ] || fail "no functions found in libguess_graphics.a"
for p in "${programs[@]}"; do
  global_functions "$package_build/$p" | comm -12 "$scratch/graphics_functions" - >"$scratch/shared"
  readelf -d "$package_build/$p" >"$scratch/dynamic"
  if grep -qx "$p" <<<"$logo_programs"; then
    [ -s "$scratch/shared" ] || fail "$p holds no graphics code"
    grep -q libsixel "$scratch/dynamic" || fail "$p does not use libsixel"
  else
    [ ! -s "$scratch/shared" ] || fail "$p holds graphics code: $(head -n 3 "$scratch/shared")"
    if grep -q libsixel "$scratch/dynamic"; then fail "$p needs libsixel"; fi
  fi
done

# The manual page, as man shows it.
man_errors=$(man --warnings -l "$package_build/man/guess.6" 2>&1 >/dev/null) || fail "man -l failed"
[ -z "$man_errors" ] || fail "man warnings: $man_errors"
for p in "${programs[@]}"; do
  MANWIDTH=80 man -l "$scratch/games/usr/share/man/man6/$p.6.gz" >"$scratch/page" 2>&1 || fail "man $p.6.gz"
  grep -q "^GUESS(6)" "$scratch/page" || fail "$p.6.gz does not show the page: $(head -n 3 "$scratch/page")"
done
echo "manual page: ok"

# The Debian package.
rm -f "$package_build"/*.deb
(cd "$package_build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log"; fail "cpack"; exit 1; }
deb=$(ls "$package_build"/*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | sort >"$scratch/contents"
expected=(./usr/share/games/guess/drive_a/LOGO.BMP ./usr/share/man/man6/guess.6.gz
          ./usr/share/doc/guess/copyright ./usr/share/doc/guess/changelog.gz)
for p in "${programs[@]}"; do expected+=("./usr/games/$p" "./usr/share/man/man6/$p.6.gz"); done
for f in "${expected[@]}"; do
  grep -qxF "$f" "$scratch/contents" || fail "package: no $f"
done
if grep -E '^\./usr/(bin|local)/' "$scratch/contents"; then fail "package: files outside the games layout"; fi
[ "$(dpkg-deb -f "$deb" Section)" = games ] || fail "package: section is not games"
depends=$(dpkg-deb -f "$deb" Depends)
for d in libc6 libstdc++6 libsixel1; do
  [[ "$depends" == *"$d "* ]] || fail "package: Depends ($depends) lacks $d"
done
dpkg-deb -x "$deb" "$scratch/unpacked"
for p in "${programs[@]}"; do
  [[ "$(file "$scratch/unpacked/usr/games/$p")" == *", stripped"* ]] || fail "package: $p is not stripped"
done
for p in $logo_programs; do
  status=$(run_elsewhere "$scratch/unpacked/usr/games/$p")
  [ "$status" = 0 ] || fail "package: unpacked $p ended with $status: $(cat "$scratch/out")"
done
# Errors and warnings fail; the informational tags are shown.
lintian_out=$(lintian --fail-on error,warning --display-info "$deb" 2>&1) || fail "lintian: $lintian_out"
echo "$lintian_out" | grep -v '^running with root privileges' | grep . || true
echo "package $(basename "$deb"): ok"

if [ "$failures" -ne 0 ]; then
  echo "install and package checks: $failures failed" >&2
  exit 1
fi
echo "install and package checks: all passed"
