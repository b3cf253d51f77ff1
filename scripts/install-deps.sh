#!/usr/bin/env bash
# Installs the Debian packages of scripts/packages.txt that are missing, and pouchdb-server
# (for the sync tests) into the build folder's tool cache.
#   run      what building and running zeraz needs (make run, make install)
#   package  that and what building the Debian package needs (make deb)
#   system   every package, no pouchdb-server
#   all      every package and pouchdb-server (make test)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
mode="${1:-all}"

case "$mode" in
    run) sections=" run " ;;
    package) sections=" run package " ;;
    system | all) sections=" run package test " ;;
    *) echo "install-deps: unknown mode $mode" >&2; exit 2 ;;
esac

missing=()
section=run
while read -r line; do
    if [[ "$line" =~ ^#@[[:space:]]*([a-z]+) ]]; then
        section="${BASH_REMATCH[1]}"
        continue
    fi
    pkg="${line%%#*}"; pkg="$(echo "$pkg" | xargs)"
    [[ -z "$pkg" || "$sections" != *" $section "* ]] && continue
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done < "$here/packages.txt"

if ((${#missing[@]})); then
    echo "zeraz: installing missing packages: ${missing[*]}"
    if [[ "$(id -u)" == 0 ]]; then
        apt_get=(apt-get)
    elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
        apt_get=(sudo apt-get)
    else
        echo "zeraz: please install these Debian packages first (as root):" >&2
        echo "    apt-get install ${missing[*]}" >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    "${apt_get[@]}" update -qq
    "${apt_get[@]}" install -y -qq --no-install-recommends "${missing[@]}"
fi

if [[ "$mode" == "all" ]]; then
    tools="$root/build/tools"
    if [[ ! -x "$tools/node_modules/.bin/pouchdb-server" ]]; then
        echo "zeraz: installing pouchdb-server for the sync tests (takes a few minutes)"
        mkdir -p "$tools"
        cp "$root/scripts/tools-package.json" "$tools/package.json"
        # Retried once; without it the tests that need a CouchDB peer skip, and say so.
        if ! (cd "$tools" && npm install --no-audit --no-fund --loglevel=error >/dev/null) &&
           ! (cd "$tools" && npm install --no-audit --no-fund --loglevel=error >/dev/null); then
            echo "zeraz: could not install pouchdb-server; the sync tests against a real peer will be skipped" >&2
        fi
    fi
fi
