#!/usr/bin/env bash
# How long a fresh machine takes from `make run` to zeraz's tray icon: clones the repository
# into an empty folder, builds with an empty compiler cache and starts zeraz in a private X
# session with a tray host (trayer), and stops the clock when the icon is embedded in the
# tray. Packages are taken as installed (their download time depends on the network).
#   bench/fresh-run-to-tray.sh [REPOSITORY]        (run it through scripts/test-env.sh)
set -euo pipefail
repository="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
work="$(mktemp -d /tmp/zeraz-fresh.XXXXXX)"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

git clone --quiet --no-local "$repository" "$work/zeraz"
mkdir -p "$work/config" "$work/data" "$work/ccache"
export XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" CCACHE_DIR="$work/ccache" CCACHE_DISABLE=1

trayer --edge bottom --widthtype pixel --width 120 >/dev/null 2>&1 &
pids+=($!)

# The tray icon is a window named "zeraz" inside trayer's panel.
tray_icon_shown() {
    xwininfo -root -tree 2>/dev/null | awk '/"panel": \("panel" "trayer"\)/ {inside=1; next}
        inside && /"zeraz": \("zeraz" "zeraz"\)/ {found=1} END {exit !found}'
}

start=$(date +%s.%N)
(cd "$work/zeraz" && exec setsid make run >"$work/make-run.log" 2>&1) &
pids+=($!)
until tray_icon_shown; do
    if ! kill -0 "${pids[-1]}" 2>/dev/null; then
        echo "make run ended before the tray icon appeared:" >&2
        tail -20 "$work/make-run.log" >&2
        exit 1
    fi
    sleep 0.2
done
end=$(date +%s.%N)
awk -v s="$start" -v e="$end" -v c="$(nproc)" 'BEGIN { printf "make run -> tray icon on a fresh clone: %.1f s (%s cores)\n", e - s, c }'
