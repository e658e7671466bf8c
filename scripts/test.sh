#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: on this machine the "test" preset (warnings as
# errors) and the "sanitize" preset (AddressSanitizer and
# UndefinedBehaviorSanitizer), then the "test" preset inside a Debian 13 root
# (scripts/test-in-debian.sh), so that both supported releases are proven.
# Each stage says how long it took.
#
#   scripts/test.sh              every stage
#   scripts/test.sh PRESET...    only these presets, on this machine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
jobs=$(nproc)
cd "$root"

stage() {
    local started=$SECONDS
    "$@"
    echo "== stage '$*' passed in $((SECONDS - started)) s"
}

run_suite() {
    local preset=$1
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j"$jobs"
    ctest --preset "$preset" -j"$jobs"
}

if [ $# -gt 0 ]; then
    for preset in "$@"; do
        stage run_suite "$preset"
    done
    exit 0
fi

# The last stage's host programs are checked before the first stage, so that
# a missing one stops the run at once rather than after the other stages.
"$root/scripts/test-in-debian.sh" --check-tools
stage run_suite test
stage run_suite sanitize
# The other release's root needs root rights (debootstrap, mount, chroot).
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
stage "${sudo[@]}" "$root/scripts/test-in-debian.sh" trixie
