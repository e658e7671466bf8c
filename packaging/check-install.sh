#!/usr/bin/env bash
# Installs a build into a staging folder and checks what a desktop and a
# distribution need: a valid desktop entry and AppStream metainfo naming each
# other, the executable with its --help and --version, the icons, the manual
# page, the copyright and changelog; then builds the Debian package, checks
# its contents and dependencies, and for an optimised build without
# sanitizers the hardening of its executable and what lintian says of it.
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

for tool in desktop-file-validate appstreamcli man gzip dpkg-parsechangelog hardening-check lintian; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/install-deps.sh installs it)"
done

cmake --install "$build" --prefix "$stage" >/dev/null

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

# --- The Debian package.
arch=$(dpkg --print-architecture)
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 \
    || { cat "$work/cpack.log" >&2; fail "cpack failed"; }
deb=$work/package/zorvi_${version}_${arch}.deb
[ -f "$deb" ] || fail "no package $deb; made: $(ls "$work/package")"

listing=$(dpkg-deb -c "$deb")
packaged_files=$(awk '$1 !~ /^d/ { print $NF }' <<<"$listing" | LC_ALL=C sort)
[ "$packaged_files" = "$(sed 's|^|./usr/|' <<<"$expected_files")" ] \
    || fail "package contents differ from the expected set:"$'\n'"$packaged_files"
grep -Eq '^-rwxr-xr-x .* \./usr/bin/zorvi$' <<<"$listing" || fail "usr/bin/zorvi is not executable in the package"

[ "$(dpkg-deb -f "$deb" Package)" = zorvi ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
[ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "package architecture"
depends=$(dpkg-deb -f "$deb" Depends)
depended_packages=$(tr ',|' '\n\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')
# Debian 13 renamed the libraries whose interface took a 64-bit time_t (t64).
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
    grep -Fxq -e "$library" -e "${library}t64" <<<"$depended_packages" || fail "Depends lacks $library: $depends"
done

# --- Hardening and lintian judge the executable a user gets: an optimised
# build without sanitizers. A Debug build cannot fortify libc calls (they need
# the optimiser), and a sanitized one replaces them with its own checks.
case $build_kind in
    Release | RelWithDebInfo | MinSizeRel) ;;
    *)
        echo "ok: $(basename "$deb"), Depends: $depends (hardening and lintian skipped in a $build_kind build)"
        exit 0
        ;;
esac

dpkg-deb -x "$deb" "$work/unpacked"
packaged_program=$work/unpacked/usr/bin/zorvi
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
if readelf -S "$packaged_program" | grep -q '\.comment'; then
    fail "the packaged executable keeps its .comment section"
fi

# Every remark at every level, pedantic and informational ones too, fails
# the check. (Run as root, as on a build machine, lintian would only add a
# warning about that.)
lintian --allow-root --fail-on error,warning,info,pedantic --info --pedantic "$deb" \
    >"$work/lintian.log" 2>&1 \
    || { cat "$work/lintian.log" >&2; fail "lintian finds fault with the package"; }
[ ! -s "$work/lintian.log" ] || { cat "$work/lintian.log" >&2; fail "lintian has remarks on the package"; }

echo "ok: $(basename "$deb"), Depends: $depends; hardening-check and lintian pass"
