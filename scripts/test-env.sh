#!/usr/bin/env bash
# Runs a command inside a private desktop session made for tests: an Xvfb X server with
# openbox, a headless sway (Wayland), a private D-Bus session bus, a stand-in system bus,
# gnome-keyring's Secret Service, and an in-memory pouchdb-server on 127.0.0.1. Everything started here is
# stopped again by PID when the command ends.
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d /tmp/zeraz-session.XXXXXX)"
pids=()
wayland=""

stop_all() {
    for ((i=${#pids[@]}-1; i>=0; i--)); do kill "${pids[$i]}" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work" ${wayland:+"$wayland"}
}
trap stop_all EXIT

wait_for() { # seconds, command...
    local limit=$(( $1 * 20 )); shift
    for ((n=0; n<limit; n++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.05; done
    return 1
}

mkdir -p "$work/runtime" "$work/data" "$work/config" "$work/cache" "$work/pouchdb"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR="$work/runtime" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache"
export QT_XCB_GL_INTEGRATION=none NO_AT_BRIDGE=1
export ZERAZ_TEST_OUTPUT_DIR="${ZERAZ_TEST_OUTPUT_DIR:-$root/build/test-output}"
mkdir -p "$ZERAZ_TEST_OUTPUT_DIR"

# X server
Xvfb -displayfd 3 -screen 0 1280x1024x24 -noreset -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
wait_for 10 test -s "$work/display" || { echo "test-env: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# Session bus and a stand-in system bus
dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$work/session-bus" 2>>"$work/dbus.log" &
pids+=($!)
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --nofork --nopidfile --print-address=3 3>"$work/system-bus" 2>>"$work/dbus.log" &
pids+=($!)
wait_for 10 test -s "$work/session-bus" && wait_for 10 test -s "$work/system-bus" || { echo "test-env: dbus did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$work/session-bus")"
export DBUS_SYSTEM_BUS_ADDRESS="$(head -n1 "$work/system-bus")"
export ZERAZ_TEST_SYSTEM_BUS_ADDRESS="$DBUS_SYSTEM_BUS_ADDRESS"

# Secret Service (a newline on stdin unlocks the new login keyring)
gnome-keyring-daemon --foreground --unlock --components=secrets < <(echo) >"$work/keyring.log" 2>&1 &
pids+=($!)
wait_for 10 dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:org.freedesktop.secrets || echo "test-env: no Secret Service" >&2

# Window manager
if [[ -z "${ZERAZ_TEST_NO_WM:-}" ]] && command -v openbox >/dev/null; then
    openbox --sm-disable --config-file "$root/scripts/openbox-test-rc.xml" >"$work/openbox.log" 2>&1 &
    pids+=($!)
fi

# Wayland compositor: a headless sway with its own runtime folder. sway refuses to run as
# root, so under root it runs as nobody, in a folder that user owns (root's clients can still
# reach its socket). Its socket is handed to the tests as ZERAZ_TEST_WAYLAND_DISPLAY, not as
# WAYLAND_DISPLAY: the X11 tests must not find a Wayland session.
if command -v sway >/dev/null; then
    wayland="$(mktemp -d /tmp/zeraz-wayland.XXXXXX)"
    printf 'xwayland disable\n' >"$wayland/config"
    run_as=()
    if [[ "$(id -u)" -eq 0 ]]; then
        chown -R nobody:nogroup "$wayland"
        run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    fi
    chmod 700 "$wayland"
    "${run_as[@]}" env -u WAYLAND_DISPLAY -u DISPLAY -u WAYLAND_SOCKET HOME="$wayland" XDG_RUNTIME_DIR="$wayland" \
        WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman \
        sway --config "$wayland/config" >"$work/sway.log" 2>&1 &
    pids+=($!)
    socket_of() { compgen -G "$wayland/wayland-[0-9]" | head -n1; }
    if wait_for 10 bash -c "compgen -G '$wayland/wayland-[0-9]' && compgen -G '$wayland/sway-ipc.*.sock'"; then
        export ZERAZ_TEST_WAYLAND_DISPLAY="$(socket_of)"
        export ZERAZ_TEST_SWAYSOCK="$(compgen -G "$wayland/sway-ipc.*.sock" | head -n1)"
    else
        echo "test-env: sway did not start" >&2
        tail -n 20 "$work/sway.log" >&2
    fi
else
    echo "test-env: sway is not installed: the Wayland tests cannot run" >&2
fi

# CouchDB-protocol server, in memory, on a free loopback port
pouchdb="$root/build/tools/node_modules/.bin/pouchdb-server"
if [[ -x "$pouchdb" ]]; then
    port=""
    for ((try=0; try<50; try++)); do
        candidate=$(( 20000 + RANDOM % 40000 ))
        # A port nobody answers on is free for the server.
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then port="$candidate"; break; fi
    done
    (cd "$work/pouchdb" && exec "$pouchdb" --in-memory --host 127.0.0.1 --port "$port" >"$work/pouchdb.log" 2>&1) &
    pids+=($!)
    if wait_for 60 bash -c "exec 3<>/dev/tcp/127.0.0.1/$port"; then
        export ZERAZ_TEST_POUCHDB_URL="http://127.0.0.1:$port"
    else
        echo "test-env: pouchdb-server did not start" >&2
    fi
    export ZERAZ_POUCHDB_SERVER="$pouchdb"
fi

"$@"
status=$?
exit $status
