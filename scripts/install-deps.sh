#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages that a task needs, and only those that are
# missing. Needs root (or sudo) when something is missing.
#
#   install-deps.sh build   building the program and starting it (scripts/run.sh)
#   install-deps.sh test    that, and the tests, checks and benchmarks
#                           (scripts/test.sh); the default
#   install-deps.sh package          building the Debian package
#   install-deps.sh package-checks   that, and the checks of the package that
#                                    Debian's CI runs (scripts/check-package.sh,
#                                    scripts/check-piuparts.sh)
#   install-deps.sh TASK --list      only names the packages that TASK
#                                    installs on this release
#   install-deps.sh cross ARCH
#                           building the package and the tests for the Debian
#                           architecture ARCH on this machine (a cross build),
#                           and qemu to run those tests (scripts/cross-in-root.sh)
#
# Every name here exists unversioned on Debian 12 and 13, and all but those
# of where_available on testing: a versioned one (clang-14) is missing from
# the next release.
set -euo pipefail

task=${1:-test}

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)

# Another apt or dpkg at work (an unattended upgrade, a second checkout's
# set-up) holds the package system's locks: the set-up waits for them for up
# to ten minutes rather than failing at once. apt-get install waits by
# itself; apt-get update does not, and is tried again while it says the lock
# is held.
lock_wait=600
apt_waits=(-o DPkg::Lock::Timeout=$lock_wait)
apt_update() {
    local deadline=$((SECONDS + lock_wait)) log
    until log=$("${sudo[@]}" apt-get update -q 2>&1); do
        if [[ $log != *"Could not get lock"* ]] || [ $SECONDS -ge $deadline ]; then
            printf '%s\n' "$log" >&2
            return 1
        fi
        echo "Another apt holds the package lists; waiting for it"
        sleep 5
    done
    printf '%s\n' "$log"
}

# A cross build: ARCH's libraries beside this machine's (multiarch), the
# cross compiler, the package's build dependencies for ARCH as debian/control
# names them for a cross build, and qemu's user mode for ARCH's programs.
if [ "$task" = cross ]; then
    arch=${2:?usage: $0 cross ARCH}
    export DEBIAN_FRONTEND=noninteractive
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        "${sudo[@]}" dpkg --add-architecture "$arch"
    fi
    apt_update
    "${sudo[@]}" apt-get "${apt_waits[@]}" install -y -q --no-install-recommends \
        "crossbuild-essential-$arch" dpkg-dev debhelper qemu-user fonts-dejavu-core
    "${sudo[@]}" apt-get "${apt_waits[@]}" build-dep -y -q --no-install-recommends -a "$arch" -P cross,nocheck \
        "$(cd "$(dirname "$0")/.." && pwd)"
    exit 0
fi

# Keep in step with the Build-Depends of debian/control.
build_packages=(
    build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev
    # the icon's PNGs, rendered from its SVG at build time; the compressed manual page
    librsvg2-bin gzip
    # the program tries the X display with libxcb before Qt starts, and on a
    # Wayland session compares the outputs' scale (libwayland-client) with the
    # X server's resolution
    libxcb1-dev libwayland-dev pkg-config
    # a font for the window (the offscreen platform draws with it too)
    fonts-dejavu-core
    # Qt's Wayland platform, for a Wayland session without an X display
    qt6-wayland
)

test_packages=(
    # the end-to-end tests and the start-up benchmark: a real X server and tools
    xvfb xauth xfonts-base xdotool xclip x11-utils time
    # ...and a file system whose reads never answer, where FUSE is permitted
    # (python3-fuse, where the release has it: see where_available below)
    fuse3 python3-fuse
    # ...X resources (Xft.dpi) and a window manager for the second end-to-end run
    x11-xserver-utils openbox
    # the screen reader test: Debian's python3 with pyatspi and the accessibility
    # bus (its private session bus comes from dbus-daemon, below)
    python3-pyatspi at-spi2-core
    # the Wayland runs of the end-to-end tests: a headless compositor
    weston
    # ...and the scaled Wayland desktops: headless sway and KWin with XWayland;
    # setpriv (util-linux) runs sway, which refuses root, as another user;
    # kwin-wayland brings KDE's service cache (kbuildsycoca5 or 6), through
    # which the typing test lets its typist use KWin's fake input
    sway kwin-wayland xwayland util-linux
    # ...KWin's own decoration (Breeze), as every Plasma desktop draws it
    kwin-style-breeze
    # ...and a window manager that keeps windows on screen (GNOME's, on X11)
    mutter
    # the README's screenshot (docs/screenshot.sh)
    imagemagick
    # benchmarks; the start-up benchmark runs on a private session bus;
    # heaptrack: the error-box soak's leak check
    libbenchmark-dev dbus-daemon heaptrack
    # the reader's fuzzer: clang with libFuzzer and its sanitizers
    clang libclang-rt-dev
    # install checks and the Debian package: the desktop entry, the AppStream
    # metainfo, the manual page's rendering, building the source package
    # (debhelper), hardening-check and lintian
    desktop-file-utils dpkg-dev file appstream man-db groff-base devscripts lintian
    debhelper
    # the tests inside a root of another Debian release (scripts/test-in-debian.sh):
    # debootstrap makes the root, wget asks the archive which suites it serves;
    # git clones the checkout for CI's rehearsal (scripts/rehearse-ci.sh)
    debootstrap wget git
)

# The Debian package's build (debian/control's Build-Depends: debhelper).
package_packages=(dpkg-dev debhelper)

# Checks of the Debian package, apart from the tests (they take long).
package_check_packages=(
    # the build log's hardening flags
    blhc
    # two builds under varied conditions, compared: reprotest and the tools
    # of its variations (file order on a FUSE file system, a faked clock, an
    # Estonian locale, uname and the CPUs through util-linux), diffoscope
    # to show a difference
    reprotest disorderfs fuse3 faketime locales-all util-linux diffoscope-minimal
    # install and purge in a fresh root of each release, made from the
    # archive this machine's apt uses, with adequate's checks of the installed
    # package; a root of another release to build in
    piuparts adequate debootstrap wget
)

case $task in
build) packages=("${build_packages[@]}") ;;
test) packages=("${build_packages[@]}" "${test_packages[@]}") ;;
package) packages=("${build_packages[@]}" "${package_packages[@]}") ;;
package-checks)
    packages=("${build_packages[@]}" "${package_packages[@]}" "${package_check_packages[@]}")
    ;;
*)
    echo "usage: $0 [build|test|package|package-checks|cross ARCH]" >&2
    exit 2
    ;;
esac

# Installed only where the release has them; the tests that need them say
# that they skip. Debian testing dropped python3-fuse (the hung file system
# of the end-to-end test).
where_available=(python3-fuse)

# True when the release's package lists offer PACKAGE. The policy is read
# whole before it is searched: a search that stops at its first match would
# end apt-cache early, and under pipefail its broken pipe would count as
# failure.
release_has() {
    local policy candidate='Candidate: [^(]'
    policy=$(apt-cache policy "$1" 2>/dev/null) || return 1
    [[ $policy =~ $candidate ]]
}

# With --list, only names the packages that the task installs on this
# release, one a line: those it lists, less those of where_available that
# the release does not have.
if [ "${2:-}" = --list ]; then
    for package in "${packages[@]}"; do
        if [[ " ${where_available[*]} " == *" $package "* ]] && ! release_has "$package"; then
            continue
        fi
        echo "$package"
    done
    exit 0
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

export DEBIAN_FRONTEND=noninteractive
apt_update

available=()
for package in "${missing[@]}"; do
    if [[ " ${where_available[*]} " == *" $package "* ]] && ! release_has "$package"; then
        echo "Not in this release, left out: $package"
        continue
    fi
    available+=("$package")
done
[ ${#available[@]} -gt 0 ] || exit 0

echo "Installing: ${available[*]}"
"${sudo[@]}" apt-get "${apt_waits[@]}" install -y -q --no-install-recommends "${available[@]}"
