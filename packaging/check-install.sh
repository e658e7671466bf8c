#!/usr/bin/env bash
# Installs a build into a staging folder and checks what a desktop needs:
# a valid desktop entry whose executable and icon are where it says, then
# builds the Debian package and checks its contents and dependencies.
# Usage: check-install.sh BUILD_DIR VERSION
set -euo pipefail
build=$1
version=$2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
stage=$work/stage

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

cmake --install "$build" --prefix "$stage" >/dev/null

entry=$stage/share/applications/zorvi.desktop
[ -f "$entry" ] || fail "no desktop entry at $entry"
desktop-file-validate "$entry" || fail "desktop-file-validate rejects $entry"

key() {
    sed -n "s/^$1=//p" "$entry"
}
[ "$(key Type)" = Application ] || fail "Type is not Application"
[ "$(key Terminal)" = false ] || fail "Terminal is not false"
[ -n "$(key StartupWMClass)" ] || fail "no StartupWMClass"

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

# Icon names a theme icon: the hicolor theme must hold it at 32x32 and scalable.
icon=$(key Icon)
[ "$icon" = zorvi ] || fail "Icon is '$icon', not zorvi"
png=$stage/share/icons/hicolor/32x32/apps/$icon.png
svg=$stage/share/icons/hicolor/scalable/apps/$icon.svg
kind=$(file "$png")
grep -q 'PNG image data, 32 x 32' <<<"$kind" || fail "$png is not a 32x32 PNG: $kind"
kind=$(file "$svg")
grep -q 'SVG' <<<"$kind" || fail "$svg is not an SVG: $kind"

# Nothing else is installed.
expected_files="bin/zorvi
share/applications/zorvi.desktop
share/icons/hicolor/32x32/apps/zorvi.png
share/icons/hicolor/scalable/apps/zorvi.svg"
staged_files=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
[ "$staged_files" = "$expected_files" ] \
    || fail "staged files differ from the expected set:"$'\n'"$staged_files"

# The Debian package.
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
for library in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
    grep -Fxq "$library" <<<"$depended_packages" || fail "Depends lacks $library: $depends"
done
echo "ok: $(basename "$deb"), Depends: $depends"
