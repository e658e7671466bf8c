// SPDX-License-Identifier: MIT
#pragma once

// A top-level window's outer frame as its user sees it: the client window's
// place on the screen and size, with the frame that the window manager says
// it drew around it (_NET_FRAME_EXTENTS) added. A window manager's own frame
// window may be larger than that: mutter's takes in invisible borders for
// resizing and the shadow.

#include <xcb/xcb.h>

#include <optional>

namespace x11 {

struct Bounds {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const Bounds &, const Bounds &) = default;
};

// The frame's extents on each side; all 0 where the window has none set.
struct Extents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

// What the window manager set in _NET_FRAME_EXTENTS; nothing where unset.
std::optional<Extents> frameExtents(xcb_connection_t *connection, xcb_window_t window);

// The client window's bounds on the screen plus its frame's extents;
// nothing where the window is gone.
std::optional<Bounds> outerFrame(xcb_connection_t *connection, xcb_window_t window);

} // namespace x11
