#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Memory over 10,000 error boxes on a private Xvfb: the error display's box,
# then a box made anew for every failure, side by side (bench_errorbox_soak
# prints resident memory and heap in use before the first box and after
# every 1,000th, and their growth from the 1,000th box to the last). With
# --heaptrack, the error display's run is repeated under heaptrack, which
# reports what was allocated and never freed.
#
# Usage: bench/errorbox_soak.sh BUILD_DIR [--heaptrack] [CYCLES]
#   BUILD_DIR: a build with the benchmarks, such as build/bench of the bench
#   preset.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
shift
heaptrack=no
if [ "${1:-}" = --heaptrack ]; then
    heaptrack=yes
    shift
fi
cycles=${1:-10000}
soak=$build/bench/bench_errorbox_soak
[ -x "$soak" ] || { echo "missing $soak; build the bench preset" >&2; exit 2; }

. "$root/tests/support/xvfb.sh"
# -noreset: the server resets when its last client leaves, and a run that
# connected during the reset was seen to wait for it forever.
start_private_session -noreset
unset QT_QPA_PLATFORM

echo "== the error display's box, $cycles failures"
"$soak" "$cycles"
echo "== a new box for every failure, $cycles failures"
"$soak" --new-box-each-time "$cycles"

if [ "$heaptrack" = yes ]; then
    echo "== the error display's box under heaptrack"
    heaptrack -o "$work/soak" "$soak" "$cycles" >/dev/null
    heaptrack_print "$work"/soak.*zst 2>/dev/null \
        | grep -E "^(total runtime|calls to allocation|temporary memory|peak heap|peak RSS|total memory leaked)"
fi
