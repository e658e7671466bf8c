#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a command on a fresh copy of the checkout inside a root of a Debian
# release, as a new user of that release would: its compiler and Qt,
# installed by the project's own scripts.
#
#   scripts/in-debian.sh RELEASE COMMAND [ARG...]
#   scripts/in-debian.sh --check-tools   only checks that the host programs
#                                        it runs are installed
#
# RELEASE is a Debian code name (bookworm, trixie, forky). The root is made
# once with debootstrap, from the Debian archive this machine's apt uses, and
# kept in /var/cache/zorvi/debian-RELEASE (ZORVI_ROOT_CACHE names another
# folder; ZORVI_ROOT_NAME another root of the same release, for work that
# installs much of its own); later runs only bring it up to date. COMMAND
# runs as root in /build/zorvi, a copy of the checkout's files without its
# build folders; what it leaves in /build stays in the root until the next
# run. ZORVI_ROOT_SECURITY=no makes a new root without the release's
# security suite (for architectures it no longer serves). Needs root.
set -euo pipefail

if [ $# -lt 1 ] || { [ "$1" != --check-tools ] && [ $# -lt 2 ]; }; then
    echo "usage: $0 RELEASE COMMAND [ARG...]" >&2
    exit 2
fi

# Every program this script runs on the host, with the Debian package that
# brings it (scripts/install-deps.sh installs them): a missing one stops the
# run here, before anything is made, with a line that names its package.
# shellcheck source=scripts/require-tools.sh
. "$(dirname "$0")/require-tools.sh"
require_tools test debootstrap:debootstrap wget:wget awk:mawk flock:util-linux \
    mount:mount umount:mount chroot:coreutils apt-config:apt
[ "$1" != --check-tools ] || exit 0

release=$1
shift

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root (debootstrap, mount and chroot)" >&2
    exit 1
fi

checkout=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/export-source.sh
. "$checkout/scripts/export-source.sh"
# shellcheck source=scripts/debian-archive.sh
. "$checkout/scripts/debian-archive.sh"
cache=${ZORVI_ROOT_CACHE:-/var/cache/zorvi}
root=$cache/${ZORVI_ROOT_NAME:-debian-$release}
copy=/build/zorvi

# True when ARCHIVE serves SUITE.
archive_has() {
    wget -q --spider "$1/dists/$2/InRelease" || wget -q --spider "$1/dists/$2/Release"
}

host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
archive=$(archives_serving "$host_release" | head -n 1)
security=$(archives_serving "$host_release-security" | head -n 1)
if [ -z "$archive" ]; then
    echo "$0: no Debian archive for $host_release in /etc/apt/sources.list*" >&2
    exit 1
fi

mkdir -p "$cache"
# One run at a time per root.
exec 9>"$root.lock"
flock 9

stage_started=$SECONDS
stage_done() {
    echo "== $1: $((SECONDS - stage_started)) s"
    stage_started=$SECONDS
}

if [ ! -d "$root" ]; then
    echo "== Making a Debian $release root in $root from $archive"
    # Made aside and moved into place when whole, so that an interrupted
    # debootstrap never passes for a cached root.
    rm -rf "$root.new"
    script=/usr/share/debootstrap/scripts/$release
    # An older debootstrap does not know the newest releases; they are made
    # as unstable is.
    [ -e "$script" ] || script=/usr/share/debootstrap/scripts/sid
    include=()
    [[ $archive != https:* ]] || include=(--include=ca-certificates)
    debootstrap --variant=minbase "${include[@]}" "$release" "$root.new" "$archive" "$script"
    {
        echo "Types: deb"
        echo "URIs: $archive"
        suites=$release
        ! archive_has "$archive" "$release-updates" || suites+=" $release-updates"
        echo "Suites: $suites"
        echo "Components: main"
        echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
        if [ -n "$security" ] && [ "${ZORVI_ROOT_SECURITY:-yes}" != no ] \
            && archive_has "$security" "$release-security"; then
            echo
            echo "Types: deb"
            echo "URIs: $security"
            echo "Suites: $release-security"
            echo "Components: main"
            echo "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg"
        fi
    } >"$root.new/etc/apt/sources.list.d/debian.sources"
    rm -f "$root.new/etc/apt/sources.list"
    # No service starts inside the root when its package is installed.
    printf '#!/bin/sh\nexit 101\n' >"$root.new/usr/sbin/policy-rc.d"
    chmod 755 "$root.new/usr/sbin/policy-rc.d"
    mv "$root.new" "$root"
    stage_done "debootstrap"
fi

# The kernel's file systems, mounted for the run and always unmounted after
# it, also when it fails or is interrupted.
mounts=()
mount_in_root() {
    local target=$root$1
    shift
    mount "$@" "$target"
    mounts=("$target" "${mounts[@]}")
}

# Ends what the run left running inside the root (a test's X server or bus),
# which would keep its mounts busy.
stop_processes_in_root() {
    local signal proc pids
    for signal in TERM KILL; do
        pids=()
        for proc in /proc/[0-9]*; do
            [ "$(readlink "$proc/root" 2>/dev/null)" = "$root" ] && pids+=("${proc#/proc/}")
        done
        [ ${#pids[@]} -gt 0 ] || return 0
        kill -s "$signal" "${pids[@]}" 2>/dev/null || true
        sleep 1
    done
}

clean_up() {
    stop_processes_in_root
    local target
    for target in "${mounts[@]}"; do
        umount "$target" || umount --lazy "$target"
    done
}
trap clean_up EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

mount_in_root /proc -t proc proc
mount_in_root /sys --bind /sys
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
mount_in_root /dev/shm -t tmpfs -o mode=1777,nosuid,nodev tmpfs
# Nothing mounted inside the root shows outside it.
for target in "${mounts[@]}"; do
    mount --make-rslave "$target"
done
# Names resolve inside the root as they do here.
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Runs a command inside the root with a clean environment: nothing of this
# machine's session (its display, bus or build settings) leaks in, but for
# whether this is CI and how many jobs the build and the tests may run. The
# shell waits for it rather than running it in the foreground, so that a
# signal reaches the traps at once, and clean_up ends the command.
passed_on=()
for variable in CI CMAKE_BUILD_PARALLEL_LEVEL CTEST_PARALLEL_LEVEL; do
    [ -z "${!variable:-}" ] || passed_on+=("$variable=${!variable}")
done
in_root() {
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        DEBIAN_FRONTEND=noninteractive "${passed_on[@]}" "$@" &
    wait $!
}

# A mirror frozen at a date serves Release files past their Valid-Until date;
# where this machine's apt is set to accept them, the root's apt is too.
check_valid_until=
eval "$(apt-config shell check_valid_until Acquire::Check-Valid-Until/b)"
if [ "$check_valid_until" = false ]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/50zorvi-mirror"
else
    rm -f "$root/etc/apt/apt.conf.d/50zorvi-mirror"
fi

echo "== Bringing the Debian $release root up to date"
in_root apt-get update -q
in_root apt-get full-upgrade -y -q --no-install-recommends
stage_done "update"

echo "== Copying the checkout to $copy"
rm -rf "${root:?}$copy"
mkdir -p "$root$copy"
export_source "$checkout" "$root$copy"

status=0
in_root bash -c 'cd "$1" && shift && exec "$@"' in-debian.sh "$copy" "$@" || status=$?
stage_done "$*"
in_root apt-get clean
exit "$status"
