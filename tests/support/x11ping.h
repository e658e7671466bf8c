// SPDX-License-Identifier: MIT
#pragma once

// The desktop's question whether a window still answers: the _NET_WM_PING
// message that window managers send, and whose answer they wait for before
// they offer to end a program that seems hung.

#include <xcb/xcb.h>

namespace x11 {

// Pings window and waits up to timeoutMs for its answer on the root window.
// Returns how long the answer took in milliseconds, or -1 without one.
int pingAnswerMs(xcb_connection_t *connection, xcb_window_t window, int timeoutMs);

} // namespace x11
