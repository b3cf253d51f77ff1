#!/bin/sh
# zeraz runs this after you choose an entry: it makes the application in front paste
# (Ctrl+V). A Wayland session needs wtype or ydotool, an X11 session xdotool.
if [ -n "$WAYLAND_DISPLAY" ]; then
    # wtype types through the virtual keyboard of the compositor, which sway, Hyprland, KDE and
    # most others offer (not GNOME); its own keyboard holds no Alt from the shortcut.
    if command -v wtype >/dev/null 2>&1 && wtype -M ctrl -k v -m ctrl; then
        exit 0
    fi
    # ydotool types through the kernel (its daemon, ydotoold, must run): 29 is left Ctrl, 47 V.
    if command -v ydotool >/dev/null 2>&1 && ydotool key 29:1 47:1 47:0 29:0; then
        exit 0
    fi
    # Only X11 applications (XWayland) can be reached this way.
    if [ -n "$DISPLAY" ] && command -v xdotool >/dev/null 2>&1; then
        exec xdotool key --clearmodifiers ctrl+v
    fi
    echo "zeraz paste script: to paste in a Wayland session install wtype (apt install wtype) or ydotool (apt install ydotool)" >&2
    exit 127
fi
# --clearmodifiers: keys still held from the show-history shortcut (Alt) would otherwise
# turn Ctrl+V into Ctrl+Alt+V.
if command -v xdotool >/dev/null 2>&1; then
    exec xdotool key --clearmodifiers ctrl+v
fi
echo "zeraz paste script: to paste install xdotool (apt install xdotool)" >&2
exit 127
