#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, and
# only those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
    # build
    build-essential cmake qt6-base-dev qt6-base-dev-tools libgl-dev
    # the icon's PNGs, rendered from its SVG at build time; the compressed manual page
    librsvg2-bin gzip
    # a font for the window (the offscreen platform draws with it too)
    fonts-dejavu-core
    # the end-to-end tests and the start-up benchmark: a real X server and tools
    xvfb xauth xfonts-base xdotool xclip x11-utils time
    # ...and a file system whose reads never answer, where FUSE is permitted
    fuse3 python3-fuse
    # ...and the X protocol library they talk to it with (closing windows, watching
    # for mapping); the program itself tries the X display with it at start
    libxcb1-dev pkg-config
    # ...and the Wayland client library: on a Wayland session the program
    # compares the outputs' scale with the X server's resolution
    libwayland-dev
    # ...X resources (Xft.dpi) and a window manager for the second end-to-end run
    x11-xserver-utils openbox
    # the screen reader test: Debian's python3 with pyatspi and the accessibility
    # bus (its private session bus comes from dbus-daemon, below)
    python3-pyatspi at-spi2-core
    # the Wayland runs of the end-to-end tests: Qt's Wayland platform and a
    # headless compositor
    qt6-wayland weston
    # ...and the scaled Wayland desktops: headless sway and KWin with XWayland;
    # setpriv (util-linux) runs sway, which refuses root, as another user
    sway kwin-wayland xwayland util-linux
    # the README's screenshot (docs/screenshot.sh)
    imagemagick
    # benchmarks; the start-up benchmark runs on a private session bus;
    # heaptrack: the error-box soak's leak check
    libbenchmark-dev dbus-daemon heaptrack
    # the reader's fuzzer: clang with libFuzzer and its sanitizers
    clang-14 libclang-rt-14-dev
    # install checks and the Debian package: the desktop entry, the AppStream
    # metainfo, the manual page's rendering, building the source package
    # (debhelper), hardening-check and lintian
    desktop-file-utils dpkg-dev file appstream man-db groff-base devscripts lintian
    debhelper
)

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    [ "$status" = installed ] || missing+=("$package")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
