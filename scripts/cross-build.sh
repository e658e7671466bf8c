#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the project for another Debian architecture on this machine (a
# cross build), in a Debian 12 root (scripts/in-debian.sh) that holds the
# cross compilers and each architecture's build dependencies beside this
# machine's (multiarch). Run by hand by a maintainer, before a release or
# after a change to the build.
#
#   scripts/cross-build.sh ARCH          the binary packages for ARCH, as
#                                        Debian's builders make them
#   scripts/cross-build.sh --test ARCH   the tests on Qt's offscreen
#                                        platform, run under qemu for ARCH
#   scripts/cross-build.sh --check-tools only checks that the host programs
#                                        it runs are installed
#
# ARCH is a Debian architecture: arm64, i386, s390x (big-endian), ...
# The packages, or the tests' log, are copied to build/cross-ARCH in the
# checkout. The roots are kept in /var/cache/zorvi (debian-bookworm-cross and,
# for architectures without security updates, debian-bookworm-cross-point-release),
# so a second run only builds. Needs root.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checkout=$(dirname "$here")

[ "${1:-}" != --check-tools ] || exec "$here/in-debian.sh" --check-tools
mode=package
if [ "${1:-}" = --test ]; then
    mode="test"
    shift
fi
if [ $# -ne 1 ]; then
    echo "usage: $0 [--test] ARCH" >&2
    exit 2
fi
arch=$1

# Debian 12's long-term support brings security updates for amd64, arm64,
# armhf and i386 alone. Multiarch needs a library at the same version for
# every architecture, so another architecture is built in a root of the
# point release, without the security suite.
case $arch in
arm64 | armhf | i386) export ZORVI_ROOT_NAME=debian-bookworm-cross ;;
*) export ZORVI_ROOT_NAME=debian-bookworm-cross-point-release ZORVI_ROOT_SECURITY=no ;;
esac
root=${ZORVI_ROOT_CACHE:-/var/cache/zorvi}/$ZORVI_ROOT_NAME
out=$checkout/build/cross-$arch
status=0
"$here/in-debian.sh" bookworm scripts/cross-in-root.sh "$mode" "$arch" || status=$?

mkdir -p "$out"
if [ "$mode" = package ]; then
    [ "$status" -eq 0 ] || exit "$status"
    rm -f "$out"/zorvi*.deb
    cp "$root"/build/zorvi_*_"$arch".deb "$root"/build/zorvi-dbgsym_*_"$arch".deb "$out"/
    echo "Packages for $arch:"
    ls -l "$out"/zorvi*.deb
else
    log=$root/build/zorvi/build/cross-$arch/Testing/Temporary/LastTest.log
    if [ -f "$log" ]; then
        cp "$log" "$out/LastTest.log"
        echo "The tests' log for $arch: $out/LastTest.log"
    fi
fi
exit "$status"
