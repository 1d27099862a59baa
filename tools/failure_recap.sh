#!/usr/bin/env bash
# After a failed test run: what each failed test printed about its failure,
# from every build folder whose tests ran since the marker file was made, so
# that the end of a long log says why and not only which.
# Usage: tools/failure_recap.sh <marker file>
set -uo pipefail
marker=$1
cd "$(dirname "$0")/.."
for failed in build*/Testing/Temporary/LastTestsFailed.log; do
  [ -f "$failed" ] && [ "$failed" -nt "$marker" ] || continue
  log=$(dirname "$failed")/LastTest.log
  [ -f "$log" ] || continue
  while IFS=: read -r _ name; do
    # A stage's own tests are in its own folder's logs.
    [ -n "$name" ] && [[ $name != stage_* ]] || continue
    echo "=== $(dirname "$(dirname "$(dirname "$failed")")"): $name"
    # The test's output; where it has failure reports (GoogleTest's, or the
    # "not ok" of node's test runner), those with the lines that follow
    # them, else its last lines.
    awk -v name="$name" '
      $0 ~ "^[0-9]+/[0-9]+ Testing: " && substr($0, index($0, "Testing: ") + 9) == name { mine = 1; next }
      mine && /^Output:$/ { out = 1; getline; next }
      mine && out && /^<end of output>$/ { exit }
      mine && out { lines[n++] = $0 }
      END {
        shown = 0
        for (i = 0; i < n && shown < 60; i++) {
          if (lines[i] ~ /Failure$|^\[  FAILED  \] .*\(/ ) { keep = 8 }
          if (lines[i] ~ /^ *not ok /) { keep = 20 }
          if (keep > 0) { print lines[i]; keep--; shown++ }
        }
        if (shown == 0) for (i = (n > 30 ? n - 30 : 0); i < n; i++) print lines[i]
      }' "$log"
  done <"$failed"
done
