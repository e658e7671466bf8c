#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs every test: on this machine the "test" preset (warnings as
# errors) and the "sanitize" preset (AddressSanitizer and
# UndefinedBehaviorSanitizer), builds the benchmarks ("bench"), then the
# "test" preset inside a Debian 13 root
# (scripts/test-in-debian.sh), so that both supported releases are proven.
# Each stage says how long it took, and each preset lists the test rows
# that it skipped, with their reasons; under CI (CI=true) a row skipped for
# want of a program that install-deps.sh installs fails the run.
#
#   scripts/test.sh              every stage
#   scripts/test.sh PRESET...    only these presets, on this machine
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
cd "$root"

# As many jobs as processors, unless CMake's and CTest's own variables say
# otherwise (CMAKE_BUILD_PARALLEL_LEVEL, CTEST_PARALLEL_LEVEL): a machine
# shared with other builds sets them lower.
build_jobs=()
[ -n "${CMAKE_BUILD_PARALLEL_LEVEL:-}" ] || build_jobs=(-j"$(nproc)")
test_jobs=()
[ -n "${CTEST_PARALLEL_LEVEL:-}" ] || test_jobs=(-j"$(nproc)")

stage() {
    local started=$SECONDS
    "$@"
    echo "== stage '$*' passed in $((SECONDS - started)) s"
}

# The rows that a run skipped, with their reasons, from the output of every
# test that CTest keeps in its JUnit report: Qt Test's "SKIP   :" lines.
skipped_rows() {
    sed -n 's/^SKIP   : //p' "$1" \
        | sed 's/&lt;/</g; s/&gt;/>/g; s/&quot;/"/g; s/&apos;/'"'"'/g; s/&amp;/\&/g'
}

# Lists what the run skipped. Under CI a skip whose reason is a program or
# package that install-deps.sh installs on this release fails the run: it
# hides a missing set-up step. Such reasons read "NAME is not installed".
report_skips() {
    local preset=$1 report=$2 rows=() row name unseen=0
    mapfile -t rows < <(skipped_rows "$report")
    echo "== skipped in preset '$preset': ${#rows[@]} row(s)"
    for row in "${rows[@]}"; do
        echo "   $row"
    done
    [ "${CI:-}" = true ] || return 0
    local installed
    installed=$("$root/scripts/install-deps.sh" test --list)
    for row in "${rows[@]}"; do
        [[ $row =~ ([A-Za-z0-9][A-Za-z0-9.+_-]*)\ is\ not\ installed ]] || continue
        name=${BASH_REMATCH[1]}
        if grep -qx -- "$name" <<<"$installed" || [[ $row == *"install-deps.sh installs it"* ]]; then
            echo "== CI fails: a row skipped for want of $name, which scripts/install-deps.sh installs on this release" >&2
            unseen=1
        fi
    done
    return "$unseen"
}

build_preset() {
    cmake --preset "$1"
    cmake --build --preset "$1" "${build_jobs[@]}"
}

run_suite() {
    local preset=$1 report status=0
    report=$root/build/$preset/test-results.xml
    build_preset "$preset"
    rm -f "$report"
    # The whole output of every test goes into the report, for its skips.
    ctest --preset "$preset" "${test_jobs[@]}" --output-junit "$report" \
        --test-output-size-passed 16777216 || status=$?
    if [ -f "$report" ]; then
        report_skips "$preset" "$report" || [ "$status" -ne 0 ] || status=1
    fi
    return "$status"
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
# The benchmarks are not run here (their figures want a quiet machine), but
# they are built, so that they keep building.
stage build_preset bench
# The other release's root needs root rights (debootstrap, mount, chroot).
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
stage "${sudo[@]}" "$root/scripts/test-in-debian.sh" trixie
