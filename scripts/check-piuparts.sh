#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# piuparts on the Debian package of one release, as Debian's CI runs it on
# every upload: the package built for that release is installed with its
# dependencies into a fresh minimal root of the release, then removed and
# purged, and must leave nothing behind and break nothing.
#
#   scripts/check-piuparts.sh RELEASE
#   scripts/check-piuparts.sh --check-tools   only checks that the host
#                                             programs it runs are installed
#
# RELEASE is a Debian code name (bookworm, trixie). On this machine's release
# the package is built here, from a copy of the checkout's files (the build
# dependencies installed: scripts/install-deps.sh package-checks); on another
# it is built inside a root of that release with its compiler and Qt
# (scripts/in-debian.sh; the root debian-RELEASE-package, or the one that
# ZORVI_ROOT_NAME names). piuparts makes its root with debootstrap from the
# Debian archive this machine's apt uses; the first run keeps the root's base
# as a tarball in /var/cache/zorvi/piuparts (ZORVI_ROOT_CACHE names another
# folder than /var/cache/zorvi), and later runs start from it and bring it up
# to date (delete it for a fresh one). The packages, the build log and
# piuparts' log land in build/piuparts-RELEASE in the checkout. Each stage
# says how long it took. Needs root.
set -euo pipefail
# The system's programs, as on a build machine, not the caller's own
# (a language's version manager, a compiler cache).
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

if [ $# -ne 1 ]; then
    echo "usage: $0 RELEASE" >&2
    exit 2
fi

here=$(cd "$(dirname "$0")" && pwd)
# Every program this script runs on the host, with the Debian package that
# brings it: a missing one stops the run here, with a line that names its
# package.
# shellcheck source=scripts/require-tools.sh
. "$here/require-tools.sh"
require_tools package-checks piuparts:piuparts adequate:adequate debootstrap:debootstrap \
    dpkg-buildpackage:dpkg-dev dpkg-parsechangelog:dpkg-dev dh:debhelper awk:mawk \
    apt-config:apt
"$here/in-debian.sh" --check-tools
[ "$1" != --check-tools ] || exit 0
release=$1

if [ "$(id -u)" -ne 0 ]; then
    echo "$0: needs root (piuparts and debootstrap)" >&2
    exit 1
fi

checkout=$(cd "$here/.." && pwd)
# shellcheck source=scripts/export-source.sh
. "$checkout/scripts/export-source.sh"
# shellcheck source=scripts/debian-archive.sh
. "$checkout/scripts/debian-archive.sh"
cache=${ZORVI_ROOT_CACHE:-/var/cache/zorvi}
out=$checkout/build/piuparts-$release
version=$(dpkg-parsechangelog -l "$checkout/debian/changelog" -S Version)
arch=$(dpkg --print-architecture)
packages=("zorvi_${version}_$arch.deb" "zorvi-dbgsym_${version}_$arch.deb")

host_release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
archive=$(archives_serving "$host_release" | head -n 1)
if [ -z "$archive" ]; then
    echo "$0: no Debian archive for $host_release in /etc/apt/sources.list*" >&2
    exit 1
fi

stage_started=$SECONDS
stage_done() {
    echo "== $1: $((SECONDS - stage_started)) s"
    stage_started=$SECONDS
}

rm -rf "$out"
mkdir -p "$out"
# The package's build runs no tests (debian/rules); a build
# machine gives its cores as parallel=N.
build_options="nocheck parallel=$(nproc)"
if [ "$release" = "$host_release" ]; then
    echo "== Building the binary packages for $release here, in $out"
    export_source "$checkout" "$out/zorvi"
    (cd "$out/zorvi" && DEB_BUILD_OPTIONS=$build_options dpkg-buildpackage -us -uc -b) \
        >"$out/build.log" 2>&1 \
        || { tail -n 50 "$out/build.log" >&2; echo "$0: the package's build failed" >&2; exit 1; }
    rm -rf "$out/zorvi"
else
    name=${ZORVI_ROOT_NAME:-debian-$release-package}
    echo "== Building the binary packages inside the Debian $release root $cache/$name"
    # The packages land in the root's /build, beside the copy of the checkout.
    # shellcheck disable=SC2016 # expanded by the shell inside the root
    ZORVI_ROOT_NAME=$name "$here/in-debian.sh" "$release" bash -c '
        set -e
        scripts/install-deps.sh package
        rm -f ../zorvi_* ../zorvi-dbgsym_*
        DEB_BUILD_OPTIONS=$1 dpkg-buildpackage -us -uc -b' build "$build_options" \
        >"$out/build.log" 2>&1 \
        || { tail -n 50 "$out/build.log" >&2; echo "$0: the package's build failed" >&2; exit 1; }
    for package in "${packages[@]}"; do
        cp "$cache/$name/build/$package" "$out/"
    done
fi
(cd "$out" && ls "${packages[@]}")
stage_done "package build"

options=(--distribution="$release" --mirror="$archive")
# A merged /usr, as every installed Debian 12 and 13 has it (piuparts of
# Debian 12 makes the old layout otherwise); and adequate's findings (a
# library or symbol missing, a broken link) fail the run rather than warn.
options+=(--merged-usr --fail-if-inadequate)
# Debian 13's debconf leaves the folder in which it extracts the templates of
# the packages apt installs; piuparts 1.6 (Debian 13) ignores it, an older
# one fails any package on it.
options+=(--ignore=/var/cache/debconf/tmp.ci/)
# A mirror frozen at a date serves Release files past their Valid-Until
# date; where this machine's apt accepts them, so does piuparts' root.
check_valid_until=
eval "$(apt-config shell check_valid_until Acquire::Check-Valid-Until/b)"
[ "$check_valid_until" != false ] || options+=(--no-check-valid-until)
tarball=$cache/piuparts/$release.tar.gz
mkdir -p "$cache/piuparts"
# One run at a time per release, as the tarball is shared.
exec 9>"$tarball.lock"
flock 9
if [ -f "$tarball" ]; then
    options+=(--basetgz="$tarball")
else
    # Saved aside and moved into place after a whole run, so that an
    # interrupted one never leaves half a tarball to start from.
    options+=(--save="$tarball.new")
fi

echo "== piuparts on Debian $release, from $archive"
status=0
(cd "$out" && piuparts "${options[@]}" "${packages[@]}") >"$out/piuparts.log" 2>&1 \
    || status=$?
if [ -f "$tarball.new" ]; then
    if [ "$status" -eq 0 ]; then mv "$tarball.new" "$tarball"; else rm -f "$tarball.new"; fi
fi
tail -n 2 "$out/piuparts.log"
stage_done "piuparts"
if [ "$status" -ne 0 ]; then
    grep -E 'ERROR|FAIL' "$out/piuparts.log" | tail -n 20 >&2 || true
    echo "$0: piuparts fails the package on $release (see $out/piuparts.log)" >&2
    exit 1
fi
