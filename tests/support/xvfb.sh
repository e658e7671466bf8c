# SPDX-License-Identifier: MIT
# A private X server for scripts: source this file, then
#
#   start_xvfb DIR [XVFB_OPTIONS...]
#
# starts Xvfb on a free display with one 1280x1024 screen of 24-bit colour and
# no TCP, its log in DIR/xvfb.log; returns once it accepts connections, with
# DISPLAY exported and its process id in xvfb_pid. stop_xvfb ends it.

xvfb_pid=

start_xvfb() {
    local dir=$1 display=
    shift
    # Xvfb writes the display number to the pipe once it accepts connections;
    # the read ends early if it dies first.
    mkfifo "$dir/display"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp "$@" \
        3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    read -r -t 20 display <"$dir/display" || true
    if [ -z "$display" ]; then
        echo "Xvfb did not start:" >&2
        cat "$dir/xvfb.log" >&2
        return 1
    fi
    export DISPLAY=:$display
}

stop_xvfb() {
    [ -n "$xvfb_pid" ] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
}

# A private session for a script: a temporary folder in $work (removed at
# exit, with the server), Xvfb started with start_xvfb and a runtime folder of
# its own in XDG_RUNTIME_DIR. Exits the script if the server does not start.
start_private_session() {
    work=$(mktemp -d)
    trap 'stop_xvfb; rm -rf "$work"' EXIT
    start_xvfb "$work" "$@" || exit 2
    mkdir -m 700 "$work/runtime"
    export XDG_RUNTIME_DIR=$work/runtime
}
