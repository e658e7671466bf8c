#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Takes the README's screenshot: zorvi on a private Xvfb at 96 dpi, a data file
# read with "Read" and shown with "Display", the screen grabbed and cut to the
# window. Usage: docs/screenshot.sh BUILD_DIR [OUTPUT.png]
set -euo pipefail
build=$(cd "$1" && pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
output=$(realpath -m "${2:-$root/docs/screenshot.png}")
zorvi=$build/src/app/zorvi
[ -x "$zorvi" ] || { echo "no $zorvi" >&2; exit 2; }

. "$root/tests/support/xvfb.sh"
work=$(mktemp -d)
zorvi_pid=
cleanup() {
    if [ -n "$zorvi_pid" ]; then
        kill "$zorvi_pid" 2>/dev/null || true
        wait "$zorvi_pid" 2>/dev/null || true
    fi
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" -dpi 96 || exit 2
mkdir -m 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb

mkdir "$work/data"
cat >"$work/data/zorvi.txt" <<'LINES'
Zorvi reads up to five lines
from the file zorvi.txt
in its working directory.
Read loads them,
Display appends them here.
LINES
(cd "$work/data" && exec "$zorvi") &
zorvi_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --name '^Form1$' | head -n1)
eval "$(xdotool getwindowgeometry --shell "$window")"

grab() {
    import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$1"
    convert "$1" rgba:- | md5sum
}
# Grabs until two grabs in a row agree and differ from UNLIKE; leaves the last
# grab in $work/shot.png.
settle() {
    local unlike=$1 previous= current
    for _ in $(seq 100); do
        current=$(grab "$work/shot.png")
        [ "$current" = "$previous" ] && [ "$current" != "$unlike" ] && { echo "$current"; return; }
        previous=$current
        sleep 0.1
    done
    echo "the window did not settle" >&2
    exit 1
}

empty=$(settle none)
xdotool windowfocus --sync "$window"
# "Read" (32,24) and then "Display" (32,72), each 75x25 in the client area.
xdotool mousemove --window "$window" 69 36 click 1
xdotool mousemove --window "$window" 69 84 click 1
xdotool mousemove 0 0
settle "$empty" >/dev/null
cp "$work/shot.png" "$output"
echo "wrote $output (${WIDTH}x${HEIGHT})"
