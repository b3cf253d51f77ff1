#!/bin/sh
# zeraz runs this after you choose an entry: it makes the application in front paste.
# --clearmodifiers: keys still held from the show-history shortcut (Alt) would otherwise
# turn Ctrl+V into Ctrl+Alt+V.
exec xdotool key --clearmodifiers ctrl+v
