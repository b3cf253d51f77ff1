#!/usr/bin/env bash
# Runs every benchmark binary of the build folder and prints its figures.
set -uo pipefail
build="${1:-build}"
status=0
while IFS= read -r bench; do
    echo "== $(basename "$bench")"
    "$bench" || status=1
done < <(find "$build/bench" -type f -name '*_bench' -perm -u+x 2>/dev/null | sort)
exit $status
