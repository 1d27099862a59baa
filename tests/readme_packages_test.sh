#!/usr/bin/env bash
# The README's build-dependency line names the Debian packages that
# `./dev.sh packages play` installs, no more and no fewer.
set -euo pipefail
cd "$(dirname "$0")/.."

# The first "(Debian: `...`)" of the README's build-dependency section.
readme=$(awk '/^## Build dependencies/ { on = 1; next } /^## / { on = 0 } on' README.md | tr '\n' ' ' |
  grep -o 'Debian: `[^`]*`' | head -n 1 | sed 's/^Debian: `//; s/`$//' | tr ' ' '\n' | grep . | sort) || true
[ -n "$readme" ] || { echo "FAIL: no (Debian: \`...\`) line in the README's build-dependency section" >&2; exit 1; }
play=$(./dev.sh packages play | sort)
if [ "$readme" != "$play" ]; then
  echo "FAIL: the README's build dependencies differ from ./dev.sh packages play" >&2
  diff <(echo "$readme") <(echo "$play") | sed 's/^</  only in the README:/; s/^>/  only in dev.sh:/' | grep only >&2
  exit 1
fi
echo "README build dependencies: $(echo "$play" | tr '\n' ' ')"
