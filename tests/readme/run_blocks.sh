#!/usr/bin/env bash
# Runs the README's shell blocks as a newcomer would, on a fresh copy of the
# tree: every ```sh block is declared just above its fence, either
#   <!-- run -->               the whole block, from the top of the tree
#   <!-- run: line N -->       its Nth line alone (a block that also names a
#                              command too long or interactive to run here)
#   <!-- run: with a picture --> in a folder of its own holding picture.png,
#                              with build/ at hand
#   <!-- not run: why -->      not run, and why
# A block without a declaration fails the run, so that no command in the
# README goes unchecked by accident. Blocks run in order with standard input
# closed, as written: nothing stands in for sudo. Their lines that need root
# start with tools/as_root, which for root is the command itself; a block with
# one runs only when the test runs as root (for anyone else as_root goes
# through sudo, which drops DESTDIR), and is skipped otherwise, saying so.
# `cmake --install` puts its files under a scratch DESTDIR rather than into
# the system. What each block leaves is then checked.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
installed_package=""
cleanup() {
  if [ -n "$installed_package" ]; then apt-get purge -y guess >/dev/null 2>&1 || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

is_root() { [ "$(id -u)" -eq 0 ]; }

# A fresh copy of the tree as it is (uncommitted changes included), without
# any build folder: what a clone holds.
tree="$scratch/tree"
mkdir -p "$tree"
(cd "$top" && git ls-files -co --exclude-standard -z | xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$tree"

# Some machines put a stand-in for ImageMagick's convert first on PATH.
path="$PATH"
if ! convert -version 2>/dev/null | grep -q ImageMagick && /usr/bin/convert -version 2>/dev/null | grep -q ImageMagick; then
  mkdir -p "$scratch/im" && ln -s /usr/bin/convert "$scratch/im/convert"
  path="$scratch/im:$PATH"
fi

# The blocks: "declaration<TAB>first line number<TAB>file of the block".
blocks="$scratch/blocks"
mkdir -p "$blocks"
awk -v dir="$blocks" '
  /^<!-- (run|not run)[^>]*-->$/ { decl = $0; next }
  /^```sh$/ { n++; file = dir "/" n ".sh"; printf "%s\t%d\t%s\n", (decl == "" ? "undeclared" : decl), NR, file; inblock = 1; decl = ""; next }
  /^```$/ && inblock { inblock = 0; close(file); next }
  inblock { print > file; next }
  NF { decl = "" }
' "$tree/README.md" >"$scratch/index"

run_block() {  # run_block <file> <folder>
  (cd "$2" && env PATH="$path" DESTDIR="$scratch/destdir" MANPAGER=cat bash -eo pipefail "$1" </dev/null)
}

count=0
while IFS=$'\t' read -r decl line file; do
  count=$((count + 1))
  case "$decl" in
    "<!-- run -->")
      body="$file" ;;
    "<!-- run: line "*" -->")
      n=${decl#<!-- run: line }; n=${n% -->}
      sed -n "${n}p" "$file" >"$file.line"; body="$file.line" ;;
    "<!-- run: with a picture -->")
      body="$file" ;;
    "<!-- not run:"*)
      why=${decl#<!-- not run: }; echo "README line $line: not run (${why% -->})"; continue ;;
    *)
      fail "README line $line: a shell block without a run or not-run declaration"; continue ;;
  esac
  if grep -q '^tools/as_root ' "$body" && ! is_root; then
    echo "README line $line: skipped (a line needs root: run the test as root to run it)"; continue
  fi
  if grep -q '^tools/as_root apt-get install ./build-package' "$body" && ! dpkg-query -W -f='${Status}' guess 2>/dev/null | grep -q 'install ok'; then
    installed_package=yes
  fi
  folder="$tree"
  if [ "$decl" = "<!-- run: with a picture -->" ]; then
    folder="$scratch/picture"
    mkdir -p "$folder"
    [ -e "$folder/build" ] || ln -s "$tree/build" "$folder/build"
    [ -f "$folder/picture.png" ] || PATH="$path" convert -size 400x250 plasma:fractal -seed 7 "$folder/picture.png" 2>/dev/null ||
      PATH="$path" convert -size 400x250 gradient:red-blue "$folder/picture.png"
  fi
  echo "README line $line: $(head -c 70 "$body" | head -n 1)"
  if ! run_block "$body" "$folder" >"$file.out" 2>&1; then
    fail "README line $line: the block failed: $(tail -n 5 "$file.out")"
  fi
done <"$scratch/index"
[ "$count" -gt 0 ] || fail "no shell blocks found in the README"

# What the blocks should have left.
out_of() { grep -l -F -- "$1" "$blocks"/*.sh 2>/dev/null | head -n 1 | sed 's/$/.out/'; }
check_output() {  # check_output <command in a block> <text its output holds>
  local o; o=$(out_of "$1")
  if [ -z "$o" ] || [ ! -f "$o" ]; then fail "no block runs '$1'"; return; fi
  grep -q -F -- "$2" "$o" || fail "'$1' did not show '$2': $(head -c 400 "$o")"
}
# A text of an edition as its golden dump (tests/editions/) holds it: the
# first non-empty one of the keys matching the pattern that is plain ASCII
# (no \xNN), its blanks around it dropped.
dump_text() {  # dump_text <program> <key pattern>
  sed -n "s/^$2 = \"\\([^\\\\]*\\)\"\$/\\1/p" "$tree/tests/editions/$1.txt" | sed 's/^ *//; s/ *$//' | grep -m 1 . || true
}
check_text() {  # check_output with a text that must not be empty
  if [ -z "$2" ]; then fail "no plain text in the dump to look for in the output of '$1'"; else check_output "$1" "$2"; fi
}
check_text "./dev.sh play" "$(dump_text guess_a title)"   # `play` starts guess_a
for program in $(awk '{ print $1 }' "$tree/build/editions.txt"); do
  check_output "man -l build/man/guess.6" "$program"
done
check_text "build/guess_b | cat" "$(dump_text guess_b 'farewell_lines\[[0-9]*\]')"
for bmp in "$scratch/picture/LOGO.BMP" "$scratch/picture/my_drive/LOGO.BMP"; do
  [ -f "$bmp" ] || continue
  file "$bmp" | grep -q ' x 8,' || fail "the picture recipe made no 8-bit bitmap: $(file "$bmp")"
  file "$bmp" | grep -q -i 'compression' && fail "the picture recipe made a compressed bitmap: $(file "$bmp")"
done
ls "$scratch"/picture/my_drive/LOGO.BMP >/dev/null 2>&1 || fail "the picture recipe left no my_drive/LOGO.BMP"
if is_root; then
  [ -x "$scratch/destdir/usr/local/bin/guess_a" ] || fail "the install recipe left no bin/guess_a"
fi
deb="$tree/build-package/guess_1.0_amd64.deb"
if ! is_root; then
  echo "the install and package recipes were not run: not root"
elif [ -f "$deb" ]; then
  lint=$(lintian -I --pedantic "$deb" 2>&1 | grep -v '^running with root privileges' || true)
  echo "$lint" | grep -E '^(E|W):|hardening' && fail "lintian -I --pedantic on the package recipe: $lint"
  if [ -n "$installed_package" ]; then
    /usr/games/guess_a --version | grep -q '^guess_a ' || fail "the installed package's /usr/games/guess_a does not run"
  fi
else
  fail "the package recipe left no $deb"
fi

if [ "$failures" -ne 0 ]; then
  echo "README blocks: $failures failed" >&2
  exit 1
fi
echo "README blocks: every declared block ran"
