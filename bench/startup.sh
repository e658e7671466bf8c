#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Start-up of zorvi against a minimal Qt window with the same three widgets:
# time from starting the program to the mapping of its window "Form1", and the
# program's peak resident memory, under a private Xvfb. The two programs take
# turns on one private session bus, the same watcher (bench_map_watch) times
# both, and one untimed run of each warms the file cache first. Prints the
# medians and the ratios.
#
# Usage: bench/startup.sh BUILD_DIR [RUNS]
#   BUILD_DIR: a build with the benchmarks, such as build/bench of the bench
#   preset (a Release build, for meaningful figures); RUNS: timed runs of each
#   program, default 15.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# Both programs run on a private session bus, so that neither starts a bus of
# its own (dbus-launch) on the way to its window.
if [ -z "${ZORVI_BENCH_PRIVATE_BUS:-}" ]; then
    ZORVI_BENCH_PRIVATE_BUS=1 exec dbus-run-session -- "$0" "$@"
fi
build=$(cd "$1" && pwd)
runs=${2:-15}
zorvi=$build/src/app/zorvi
minimal=$build/bench/bench_minimal_window
watch=$build/bench/bench_map_watch
for program in "$zorvi" "$minimal" "$watch"; do
    [ -x "$program" ] || { echo "missing $program; build the bench preset" >&2; exit 2; }
done

. "$root/tests/support/xvfb.sh"
start_private_session
unset QT_QPA_PLATFORM

# zorvi starts in a folder holding a data file, as a user would run it.
mkdir "$work/data"
printf 'first line\nsecond line\n' >"$work/data/zorvi.txt"
cd "$work/data"

measure() { # PROGRAM -> "map_ms maxrss_kb"
    local line
    line=$("$watch" Form1 "$1")
    [[ $line == *" exit=0" ]] || { echo "bad run of $1: $line" >&2; exit 1; }
    sed -E 's/map_ms=([0-9.]+) maxrss_kb=([0-9]+) exit=0/\1 \2/' <<<"$line"
}

measure "$zorvi" >/dev/null
measure "$minimal" >/dev/null
for _ in $(seq "$runs"); do
    measure "$zorvi" >>"$work/zorvi"
    measure "$minimal" >>"$work/minimal"
done

median() { # FILE COLUMN
    awk -v c="$2" '{ print $c }' "$1" | sort -g | awk '{ v[NR] = $1 }
        END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
z_ms=$(median "$work/zorvi" 1)
m_ms=$(median "$work/minimal" 1)
z_kb=$(median "$work/zorvi" 2)
m_kb=$(median "$work/minimal" 2)
awk -v runs="$runs" -v zm="$z_ms" -v mm="$m_ms" -v zk="$z_kb" -v mk="$m_kb" 'BEGIN {
    printf "median of %d runs       time to map (ms)   peak RSS (KiB)\n", runs
    printf "zorvi                   %16.1f   %14d\n", zm, zk
    printf "minimal Qt window       %16.1f   %14d\n", mm, mk
    printf "ratio zorvi/minimal     %16.3f   %14.3f\n", zm / mm, zk / mk
    printf "goal time <= 1.05: %s; memory <= 1.005: %s\n",
        zm / mm <= 1.05 ? "met" : "NOT met", zk / mk <= 1.005 ? "met" : "NOT met"
}'
