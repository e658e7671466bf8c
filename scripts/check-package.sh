#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Two checks that Debian's CI runs on every upload of a package, run on the
# Debian package on this machine's release:
#
#   blhc       the source and binary packages are built from a copy of the
#              checkout's files as a maintainer builds them; every compile
#              and link in the build log must carry the hardening flags
#              (blhc --all);
#   reprotest  the binary packages are built twice more, the second time
#              under other conditions, and must come out the same bytes.
#
#   scripts/check-package.sh [OUT_DIR]
#   scripts/check-package.sh --check-tools   only checks that the programs
#                                            it runs are installed
#
# OUT_DIR (build/package-checks in the checkout by default) is emptied and
# then keeps the packages, the build log and reprotest's results: on a
# difference, diffoscope's report of it. Each stage says how long it took.
# The build dependencies must be installed (scripts/install-deps.sh
# package-checks installs them and the tools). Runs as root; as a user,
# reprotest also needs user namespaces (the host name) and FUSE (the file
# order) open to users.
set -euo pipefail
# The system's programs, as on a build machine, not the caller's own
# (a language's version manager, a compiler cache).
export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin

# Every program this script runs, with the Debian package that brings it: a
# missing one stops the run here, with a line that names its package.
# reprotest runs the rest of them for its variations.
# shellcheck source=scripts/require-tools.sh
. "$(dirname "$0")/require-tools.sh"
require_tools package-checks dpkg-buildpackage:dpkg-dev dpkg-parsechangelog:dpkg-dev \
    dh:debhelper blhc:blhc reprotest:reprotest diffoscope:diffoscope-minimal \
    disorderfs:disorderfs fusermount:fuse3 faketime:faketime setarch:util-linux \
    unshare:util-linux taskset:util-linux
# The locale variation builds in an Estonian locale (its collation sorts
# letters unlike English); without it the variation would test nothing.
if ! LC_ALL=et_EE.UTF-8 locale charmap 2>/dev/null | grep -qx UTF-8; then
    echo "$0: the locale et_EE.UTF-8 is missing: install the Debian package locales-all" \
        "(scripts/install-deps.sh package-checks does)" >&2
    exit 127
fi
[ "${1:-}" != --check-tools ] || exit 0

checkout=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=scripts/export-source.sh
. "$checkout/scripts/export-source.sh"
out=${1:-$checkout/build/package-checks}
rm -rf "$out"
mkdir -p "$out"
out=$(cd "$out" && pwd)

# The package's build runs no tests (debian/rules), so nocheck
# only says so; a build machine gives its cores as parallel=N.
DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)"
export DEB_BUILD_OPTIONS
# Nothing of the caller's compiler settings reaches the builds.
unset CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER MAKEFLAGS

stage_started=$SECONDS
stage_done() {
    echo "== $1: $((SECONDS - stage_started)) s"
    stage_started=$SECONDS
}

echo "== Building the source and binary packages in $out"
export_source "$checkout" "$out/zorvi"
(cd "$out/zorvi" && dpkg-buildpackage -us -uc) >"$out/build.log" 2>&1 \
    || { tail -n 50 "$out/build.log" >&2; echo "$0: the package's build failed" >&2; exit 1; }
version=$(dpkg-parsechangelog -l "$out/zorvi/debian/changelog" -S Version)
ls "$out"/zorvi*_"$version"*
stage_done "package build"

echo "== blhc --all $out/build.log"
if ! blhc --all "$out/build.log" >"$out/blhc.log" 2>&1 || [ -s "$out/blhc.log" ]; then
    cat "$out/blhc.log" >&2
    echo "$0: blhc finds compiles or links without the hardening flags" >&2
    exit 1
fi
echo "no remarks"
stage_done "blhc"

# Every variation of reprotest but user_group, which builds as another user
# named on its command line through sudo; that needs an account made for
# it, and disorderfs (the file order) then mounts as that user, which needs
# /dev/fuse open to every user. The first build runs as the caller.
echo "== reprotest: two builds of the binary packages, the second under every other variation"
export_source "$checkout" "$out/reprotest-source/zorvi"
(cd "$out/reprotest-source/zorvi" \
    && reprotest --verbosity 1 --vary=-user_group --store-dir "$out/reprotest" . -- null) \
    >"$out/reprotest.log" 2>&1 || {
    grep -v '^ ' "$out/reprotest.log" | tail -n 40 >&2
    echo "$0: reprotest finds the builds differ, or could not build (see $out/reprotest.log," \
        "and $out/reprotest for diffoscope's report)" >&2
    exit 1
}
grep -E '^(INFO:reprotest:build "|WARNING)' "$out/reprotest.log" || true
tail -n 7 "$out/reprotest.log"
stage_done "reprotest"
