#!/usr/bin/env bash
# Installs the example paste script into zeraz's own scripts folder, where zeraz looks for it:
# $XDG_DATA_HOME/io.github.zeraz/Application Scripts/paste.sh (folder mode 0700).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bundle="${ZERAZ_BUNDLE_IDENTIFIER:-io.github.zeraz}"
data_home="${XDG_DATA_HOME:-}"
[[ "$data_home" == /* ]] || data_home="$HOME/.local/share"
folder="$data_home/$bundle/Application Scripts"

mkdir -p -m 700 "$folder"
install -m 700 "$root/share/paste-script/paste.sh" "$folder/paste.sh"
echo "Installed $folder/paste.sh"
if [[ -n "${WAYLAND_DISPLAY:-}" ]]; then
    command -v wtype >/dev/null || command -v ydotool >/dev/null ||
        echo "Note: in a Wayland session the paste script needs wtype (apt install wtype) or ydotool."
else
    command -v xdotool >/dev/null || echo "Note: the paste script needs xdotool (apt install xdotool)."
fi
