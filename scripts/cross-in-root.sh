#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Run inside a Debian root by scripts/cross-build.sh: builds for another
# Debian architecture on this machine (a cross build), with the cross
# compiler and that architecture's Qt beside this machine's (multiarch).
#
#   scripts/cross-in-root.sh package ARCH   the binary packages, as Debian's
#                                           builders make them for ARCH
#   scripts/cross-in-root.sh test ARCH      the tests on Qt's offscreen
#                                           platform, each run under qemu
#
# The packages land in the checkout's parent folder, the tests' build in
# build/cross-ARCH.
set -euo pipefail

if [ $# -ne 2 ] || { [ "$1" != package ] && [ "$1" != test ]; }; then
    echo "usage: $0 package|test ARCH" >&2
    exit 2
fi
mode=$1
arch=$2
cd "$(dirname "$0")/.."

scripts/install-deps.sh cross "$arch"

gnu_type=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)
cpu=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_CPU 2>/dev/null)
# qemu names the 32-bit x86 processors after the first of them.
case $cpu in
i?86) qemu="qemu-i386" ;;
*) qemu="qemu-$cpu" ;;
esac
for tool in "$gnu_type-g++" "$qemu"; do
    if ! command -v "$tool" >/dev/null; then
        echo "$0: $tool is missing: scripts/install-deps.sh cross $arch installs it" >&2
        exit 127
    fi
done

if [ "$mode" = package ]; then
    rm -f ../zorvi_*.deb ../zorvi-dbgsym_*.deb ../zorvi_*.buildinfo ../zorvi_*.changes
    DEB_BUILD_OPTIONS="nocheck parallel=2" \
        dpkg-buildpackage -a "$arch" -Pcross,nocheck -us -uc -b
    # The program, as the package installs it, starts on that processor.
    unpacked=$(mktemp -d)
    dpkg-deb -x ../zorvi_*_"$arch".deb "$unpacked"
    "$qemu" "$unpacked/usr/bin/zorvi" --version
    rm -rf "$unpacked"
    ls -l ../zorvi*_"$arch".deb
    exit 0
fi

# The tests, each run by ctest under qemu (no binfmt_misc is needed). Left
# out: the install check, which looks at the files an installation makes
# (the package's cross build makes them too); and the two tests that start
# a program of ours, as qemu 7.2's user mode (Debian 12's) refuses the
# clone with CLONE_PIDFD through which Qt starts every process, so under it
# no process starts.
build=build/cross-$arch
cmake -S . -B "$build" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_SYSTEM_NAME=Linux \
    -DCMAKE_SYSTEM_PROCESSOR="$cpu" \
    -DCMAKE_CXX_COMPILER="$gnu_type-g++" \
    -DPKG_CONFIG_EXECUTABLE="/usr/bin/$gnu_type-pkg-config" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(dpkg-architecture -q DEB_BUILD_MULTIARCH)/cmake" \
    -DCMAKE_CROSSCOMPILING_EMULATOR="$qemu"
cmake --build "$build" -j2
status=0
ctest --test-dir "$build" -E '^(packaging_install|tst_app_startup|tst_app_commandline)$' \
    --output-on-failure || status=$?
# Which scan the reader ran, on which processor.
grep -h 'scan' "$build/Testing/Temporary/LastTest.log" | grep -i 'QINFO' || true
exit "$status"
