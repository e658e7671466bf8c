#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and tests the project inside a root of another Debian release
# (scripts/in-debian.sh), as a new user of that release would.
#
#   scripts/test-in-debian.sh RELEASE [PRESET...]
#   scripts/test-in-debian.sh --check-tools   only checks that the host
#                                             programs it runs are installed
#
# The presets default to "test". Needs root.
set -euo pipefail
here=$(dirname "$0")
if [ $# -lt 1 ]; then
    echo "usage: $0 RELEASE [PRESET...]" >&2
    exit 2
fi
[ "$1" != --check-tools ] || exec "$here/in-debian.sh" --check-tools
release=$1
shift
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(test)
exec "$here/in-debian.sh" "$release" scripts/test.sh "${presets[@]}"
