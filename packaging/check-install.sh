#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into a staging folder and checks what a desktop and a
# distribution need: a valid desktop entry and AppStream metainfo naming each
# other, the executable with its --help and --version, the icons, the manual
# page, the copyright and changelog, all with the usual modes under any umask.
# For an optimised build without sanitizers it then builds the Debian source
# and binary packages (debian/) from a copy of the checkout's files, as a
# maintainer does, and checks them: lintian silent, the same bytes from a
# second build elsewhere, the contents and dependencies, the hardening of the
# executable, and the package's own end-to-end test (debian/tests) run
# against the packaged executable.
# Usage: check-install.sh BUILD_DIR VERSION APP_ID BUILD_KIND
# (BUILD_KIND: the build type, or "sanitized")
set -euo pipefail
build=$1
version=$2
app_id=$3
build_kind=$4

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

for tool in desktop-file-validate appstreamcli man gzip dpkg-parsechangelog dpkg-buildpackage \
    dh hardening-check lintian; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

# Installed by a user whose umask lets the group write.
(umask 002 && cmake --install "$build" --prefix "$stage" >/dev/null)

# --- The desktop entry, named after the program's id.
entry=$stage/share/applications/$app_id.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"

key() {
    sed -n "s/^$1=//p" "$entry"
}
[ "$(key Type)" = Application ] || fail "Type is not Application"
[ "$(key Terminal)" = false ] || fail "Terminal is not false"
# The window's X11 class is the executable's name.
[ "$(key StartupWMClass)" = zorvi ] || fail "StartupWMClass is '$(key StartupWMClass)', not zorvi"
[ "$(key StartupNotify)" = true ] || fail "StartupNotify is not true"
[ -n "$(key Keywords)" ] || fail "no Keywords"

# Exec names a program found on PATH, which for an installed package is bin.
exec_line=$(key Exec)
program=${exec_line%% *}
[ "$program" = zorvi ] || fail "Exec runs '$program', not zorvi"
[ -x "$stage/bin/$program" ] || fail "no executable $stage/bin/$program"
kind=$(file -L "$stage/bin/$program")
grep -q 'ELF.*executable' <<<"$kind" || fail "$stage/bin/$program is not an ELF executable: $kind"
# The libraries come from the system: no search path into the build tree or
# next to the executable.
dynamic=$(readelf -d "$stage/bin/$program")
if grep -Eq 'RPATH|RUNPATH' <<<"$dynamic"; then
    fail "the installed executable carries a library search path: $(grep -E 'RPATH|RUNPATH' <<<"$dynamic")"
fi

# --- --help and --version answer on standard output without a display (Qt's
# X11 platform would stop the program at once without one).
answer() {
    env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$stage/bin/zorvi" "$@" \
        >"$work/out" 2>"$work/err" || fail "zorvi $* ended with $?: $(cat "$work/err")"
    [ ! -s "$work/err" ] || fail "zorvi $* wrote to standard error: $(cat "$work/err")"
}
answer --version
[ "$(cat "$work/out")" = "zorvi $version" ] || fail "zorvi --version says: $(cat "$work/out")"
answer --help
head -n1 "$work/out" | grep -q '^Usage: zorvi ' || fail "zorvi --help says: $(cat "$work/out")"
grep -q -- '--version' "$work/out" || fail "zorvi --help does not name --version"
# Ignored arguments before the option change nothing.
answer -platform offscreen --version
[ "$(cat "$work/out")" = "zorvi $version" ] || fail "zorvi -platform offscreen --version says: $(cat "$work/out")"

# --- AppStream metainfo: valid, and naming the entry, the program and this release.
metainfo=$stage/share/metainfo/$app_id.metainfo.xml
[ -f "$metainfo" ] || fail "no metainfo at $metainfo"
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 \
    || { cat "$work/appstream.log" >&2; fail "appstreamcli rejects $metainfo"; }
grep -q "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" \
    || fail "metainfo does not launch $app_id.desktop"
grep -q '<binary>zorvi</binary>' "$metainfo" || fail "metainfo does not provide the binary zorvi"
grep -q "<release version=\"$version\"" "$metainfo" || fail "metainfo lists no release $version"

# --- Icons: the theme's sizes rendered as PNGs, and the SVG.
icon=$(key Icon)
[ "$icon" = zorvi ] || fail "Icon is '$icon', not zorvi"
icon_sizes="16 22 24 32 48 64 128 256"
for size in $icon_sizes; do
    png=$stage/share/icons/hicolor/${size}x$size/apps/$icon.png
    kind=$(file "$png")
    grep -q "PNG image data, $size x $size" <<<"$kind" || fail "$png is not a ${size}x$size PNG: $kind"
done
svg=$stage/share/icons/hicolor/scalable/apps/$icon.svg
kind=$(file "$svg")
grep -q 'SVG' <<<"$kind" || fail "$svg is not an SVG: $kind"

# --- Compressed files carry no name and no time (gzip -n), so builds repeat.
unstamped_gzip() {
    local header
    header=$(od -An -tx1 -N8 "$1" | tr -d ' \n')
    # magic 1f8b, method 08, no flags (no file name), modification time 0
    [ "$header" = 1f8b080000000000 ] || fail "$1 has a gzip header with a name or a time: $header"
}

# --- The manual page renders without a warning.
manual=$stage/share/man/man1/zorvi.1.gz
[ -f "$manual" ] || fail "no manual page at $manual"
unstamped_gzip "$manual"
warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$manual" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the manual page renders with warnings: $warnings"
MANWIDTH=80 LC_ALL=C.UTF-8 man -l "$manual" 2>/dev/null | grep -q 'zorvi\.txt' \
    || fail "the manual page does not render or does not name zorvi.txt"

# --- Copyright in the machine-readable form; the changelog's last entry is this version.
docs=$stage/share/doc/zorvi
head -n1 "$docs/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' \
    || fail "copyright is not in the machine-readable format"
unstamped_gzip "$docs/changelog.gz"
gzip -dc "$docs/changelog.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] \
    || fail "the changelog's last entry is not version $version"

# --- Nothing else is installed.
expected_files="bin/zorvi
share/applications/$app_id.desktop
share/doc/zorvi/changelog.gz
share/doc/zorvi/copyright
$(for size in $icon_sizes; do echo "share/icons/hicolor/${size}x$size/apps/zorvi.png"; done)
share/icons/hicolor/scalable/apps/zorvi.svg
share/man/man1/zorvi.1.gz
share/metainfo/$app_id.metainfo.xml"
expected_files=$(LC_ALL=C sort <<<"$expected_files")
staged_files=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$staged_files" = "$expected_files" ] \
    || fail "staged files differ from the expected set:"$'\n'"$staged_files"

# --- Modes as a distribution ships them, whatever the umask.
odd_modes=$(cd "$stage" && find . \( -type d ! -perm 755 \) -o \
    \( -type f ! -path ./bin/zorvi ! -perm 644 \) -o \( -path ./bin/zorvi ! -perm 755 \))
[ -z "$odd_modes" ] || fail "installed with unusual modes (umask 002):"$'\n'"$odd_modes"

# --- The Debian package, built and judged as the user gets it: from an
# optimised build without sanitizers. A Debug build cannot fortify libc calls
# (they need the optimiser), and a sanitized one replaces them with its own
# checks; both would only build the same package again.
case $build_kind in
    Release | RelWithDebInfo | MinSizeRel) ;;
    *)
        echo "ok: staged install (the Debian package is built by an optimised build's check)"
        exit 0
        ;;
esac

source_dir=$(cd "$(dirname "$0")/.." && pwd)

# shellcheck source=scripts/export-source.sh
. "$source_dir/scripts/export-source.sh"

# package_build DIR UMASK TZ DPKG_BUILDPACKAGE_OPTIONS...: copies the source
# to DIR and builds the package there, both under UMASK, its results in DIR's
# parent. The compiler runs without a cache, so that the second build
# compiles again.
package_build() {
    local dir=$1 mask=$2 zone=$3
    shift 3
    mkdir -p "$(dirname "$dir")"
    (umask "$mask" && export_source "$source_dir" "$dir" && cd "$dir" \
        && env -u CMAKE_CXX_COMPILER_LAUNCHER -u CMAKE_C_COMPILER_LAUNCHER -u MAKEFLAGS \
            TZ="$zone" DEB_BUILD_OPTIONS="parallel=$(nproc)" \
            dpkg-buildpackage -us -uc "$@") >"$dir.log" 2>&1 \
        || { tail -n 50 "$dir.log" >&2; fail "dpkg-buildpackage $* failed in $dir (umask $mask)"; }
}

arch=$(dpkg --print-architecture)
packages="zorvi_${version}_$arch.deb zorvi-dbgsym_${version}_$arch.deb"

# The source and binary packages, as a maintainer builds them; then the
# binary packages again from another path, under another umask and time
# zone (UTC+14), minutes later. Both take their time stamps from the
# changelog.
package_build "$work/first/zorvi" 022 UTC
package_build "$work/second/elsewhere/zorvi-$version" 002 XST-14 -b
first=$work/first
second=$work/second/elsewhere
for deb in $packages; do
    [ -f "$first/$deb" ] || fail "no package $deb; made: $(ls "$first")"
    sums=$(cd "$first" && sha256sum "$deb"; cd "$second" && sha256sum "$deb")
    echo "$sums"
    [ "$(cut -d' ' -f1 <<<"$sums" | uniq | wc -l)" -eq 1 ] \
        || fail "$deb differs between two builds (compare them with diffoscope)"
done
deb=$first/zorvi_${version}_$arch.deb
dbgsym=$first/zorvi-dbgsym_${version}_$arch.deb

# Every remark at every level, pedantic and informational ones too, on the
# source package and both binary packages fails the check. (Run as root, as
# on a build machine, lintian would only add a warning about that.)
# The package declares the policy of the oldest release it supports (Debian
# 12's 4.6.2); a newer release's lintian knows a newer policy and says so,
# which is no fault of the package. So, for Debian testing's lintian, are the
# debhelper compat level 13 and the Priority and Rules-Requires-Root fields
# that Debian 12's tools still need. Those tags are suppressed only where
# lintian knows them: an older lintian refuses a tag it does not know.
suppressed=out-of-date-standards-version
for tag in package-uses-old-debhelper-compat-version redundant-priority-optional-field \
    redundant-rules-requires-root-no-field; do
    ! lintian-explain-tags "$tag" >/dev/null 2>&1 || suppressed+=",$tag"
done
# Where an optimised build stores a sentence of the program in 8-byte pieces,
# the spelling check reads a piece as a misspelt word ("installe" of "is not
# installed"): the compiler's doing, to be overridden in
# debian/zorvi.lintian-overrides, which then joins the packaged files below.
lintian --allow-root --fail-on error,warning,info,pedantic -I -E --pedantic \
    --suppress-tags "$suppressed" \
    "$first/zorvi_${version}_$arch.changes" >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian finds fault with the packages"; }
[ ! -s "$work/lintian.log" ] || { cat "$work/lintian.log" >&2; fail "lintian has remarks on the packages"; }

# --- The package holds what the staged install holds, with the usual modes.
listing=$(dpkg-deb -c "$deb")
packaged_files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$listing" | LC_ALL=C sort)
[ "$packaged_files" = "$(sed 's|^|./usr/|' <<<"$expected_files")" ] \
    || fail "package contents differ from the expected set:"$'\n'"$packaged_files"
odd_modes=$(awk '!($1 == "drwxr-xr-x" || $1 == "-rw-r--r--" \
    || ($1 == "-rwxr-xr-x" && $NF == "./usr/bin/zorvi")) || $2 != "root/root"' <<<"$listing")
[ -z "$odd_modes" ] || fail "packaged with unusual modes or owners:"$'\n'"$odd_modes"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/zorvi$' <<<"$listing" || fail "usr/bin/zorvi is not executable in the package"

[ "$(dpkg-deb -f "$deb" Package)" = zorvi ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "package architecture"
depends=$(dpkg-deb -f "$deb" Depends)
depended_packages=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Debian 13 renamed the libraries whose interface took a 64-bit time_t (t64).
for package in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6 libxcb1 hicolor-icon-theme; do
    grep -Fxq -e "$package" -e "${package}t64" <<<"$depended_packages" || fail "Depends lacks $package: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = qt6-wayland ] \
    || fail "Recommends is '$(dpkg-deb -f "$deb" Recommends)', not qt6-wayland"

# --- The executable is stripped and hardened; its debug information is in
# the -dbgsym package, found by its build id.
root=$work/root
dpkg-deb -x "$deb" "$root"
packaged_program=$root/usr/bin/zorvi
# Every line but control-flow marking must pass. That one cannot on Debian 12:
# its C start-up files (crt1.o) carry no IBT/SHSTK property, so no program
# linked there gets it (ls, apt and Xvfb fail that line too). Newer versions
# (Debian 13) add branch protection, which Debian's own programs lack as well.
skipped=(--nocfprotection)
if [[ $(hardening-check --help 2>&1) == *--nobranchprotection* ]]; then
    skipped+=(--nobranchprotection)
fi
hardening-check "${skipped[@]}" "$packaged_program" >"$work/hardening.log" 2>&1 \
    || { cat "$work/hardening.log" >&2; fail "hardening-check finds a protection missing"; }
sections=$(readelf -S "$packaged_program")
! grep -q '\.comment' <<<"$sections" || fail "the packaged executable keeps its .comment section"
! grep -q '\.debug_' <<<"$sections" || fail "the packaged executable is not stripped"
build_id=$(readelf -n "$packaged_program" | sed -n 's/^ *Build ID: //p')
[ -n "$build_id" ] || fail "the packaged executable has no build id"
debug_file=./usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug
debug_listing=$(dpkg-deb -c "$dbgsym")
grep -Fq " $debug_file" <<<"$debug_listing" || fail "zorvi-dbgsym lacks $debug_file:"$'\n'"$debug_listing"

# --- The package's own end-to-end test (what autopkgtest runs against the
# installed package) on the packaged executable, from the packaged source.
(cd "$first/zorvi" && ZORVI=$packaged_program debian/tests/window-read-display) \
    >"$work/autopkgtest.log" 2>&1 \
    || { cat "$work/autopkgtest.log" >&2; fail "the package's end-to-end test fails"; }

echo "ok: $(basename "$deb") and $(basename "$dbgsym"), the same from two builds;"
echo "    Depends: $depends; lintian, hardening-check and the package's end-to-end test pass"
