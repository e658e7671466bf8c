#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the test command as CI runs it on a new machine: `CI=true bash
# .ci/run` with no standard input, on a fresh clone of what is committed,
# inside a new root of a Debian release (scripts/in-debian.sh) with nothing
# cached: no packages, no build, no root of the other release, which the run
# makes again for its Debian 13 stage. Run it before a submission that
# changes scripts/, .ci/, install-deps.sh or the tests' packages. Needs root.
#
#   scripts/rehearse-ci.sh [RELEASE]    RELEASE defaults to bookworm
#
# The roots and the clone live in a temporary folder under /var/tmp (or
# TMPDIR), removed at the end; ZORVI_KEEP_REHEARSAL=yes keeps it.
set -euo pipefail
checkout=$(cd "$(dirname "$0")/.." && pwd)
release=${1:-bookworm}
if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root (scripts/in-debian.sh does)" >&2
    exit 1
fi
# shellcheck source=scripts/require-tools.sh
. "$checkout/scripts/require-tools.sh"
require_tools test git:git findmnt:util-linux
"$checkout/scripts/in-debian.sh" --check-tools

work=$(mktemp -d "${TMPDIR:-/var/tmp}/zorvi-rehearsal.XXXXXX")
# Removed only once nothing is mounted below it any more: a root whose /dev
# were still bound would take the machine's devices with it.
remove_work() {
    if [ "${ZORVI_KEEP_REHEARSAL:-no}" = yes ]; then
        echo "== kept: $work"
    elif findmnt -rn -o TARGET | grep -q "^$work/"; then
        echo "== left in place, as something is still mounted below it: $work" >&2
    else
        rm -rf --one-file-system "$work"
    fi
}
trap remove_work EXIT

echo "== Cloning $(git -C "$checkout" rev-parse --short HEAD) into $work/clone"
git clone -q --no-local "$checkout" "$work/clone"

started=$SECONDS
status=0
CI=true ZORVI_ROOT_CACHE=$work/roots ZORVI_ROOT_NAME=rehearsal-$release \
    "$work/clone/scripts/in-debian.sh" "$release" bash .ci/run </dev/null || status=$?
minutes=$(((SECONDS - started) / 60))
seconds=$(((SECONDS - started) % 60))
if [ "$status" -eq 0 ]; then
    echo "== rehearsal passed: CI=true bash .ci/run in a new Debian $release root, ${minutes} min ${seconds} s"
else
    echo "== rehearsal FAILED with exit $status: CI=true bash .ci/run in a new Debian $release root, ${minutes} min ${seconds} s" >&2
fi
exit "$status"
