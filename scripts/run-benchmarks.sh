#!/usr/bin/env bash
# Runs every benchmark binary of the build folder and prints its figures.
set -uo pipefail
build="${1:-build}"
status=0
for bench in "$build"/bench/*_bench; do
    [[ -x "$bench" ]] || continue
    echo "== $(basename "$bench")"
    "$bench" || status=1
done
exit $status
