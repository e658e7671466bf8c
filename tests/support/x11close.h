// SPDX-License-Identifier: MIT
#pragma once

// Closing a top-level window from outside as a window manager's close button
// does: the WM_DELETE_WINDOW message of the WM_PROTOCOLS protocol. (xdotool's
// windowclose destroys the window instead, which no program survives as an
// ordinary close.)

#include <xcb/xcb.h>

namespace x11 {

// The atom of that name; XCB_ATOM_NONE when the server gives none.
xcb_atom_t internAtom(xcb_connection_t *connection, const char *name);

// Sends the close request to window and waits until the server has taken it;
// false when it could not be sent (no such window, or the atoms are missing).
bool requestClose(xcb_connection_t *connection, xcb_window_t window);

} // namespace x11
