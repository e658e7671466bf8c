#!/usr/bin/env bash
# Builds everything with warnings as errors and runs every test, then builds
# again with AddressSanitizer and UndefinedBehaviorSanitizer and runs every
# test once more: the "test" and "sanitize" presets of CMakePresets.json.
# Presets named as arguments run instead of those two (test.sh test).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" test
jobs=$(nproc)
cd "$root"

run_suite() {
    local preset=$1
    cmake --preset "$preset"
    cmake --build --preset "$preset" -j"$jobs"
    ctest --preset "$preset" -j"$jobs"
}

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(test sanitize)
for preset in "${presets[@]}"; do
    run_suite "$preset"
done
