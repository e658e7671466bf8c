#!/usr/bin/env bash
# Builds the program and starts it in the current working directory, where it
# reads zorvi.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DZORVI_BUILD_TESTS=OFF
cmake --build "$root/build/release" -j"$(nproc)"
exec "$root/build/release/app/zorvi"
