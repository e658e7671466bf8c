#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the program (the "release" preset) and starts it in the current
# working directory, where it reads zorvi.txt.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" build
(cd "$root" && cmake --preset release && cmake --build --preset release -j"$(nproc)")
exec "$root/build/release/src/app/zorvi"
