// SPDX-License-Identifier: MIT
#pragma once

// How the desktop tells the program's windows apart: the icon they carry and
// the desktop entry they belong to.
namespace desktopidentity {

// Gives the application its window icon, and the name of its desktop entry
// (on Wayland the windows' application id, which must match the entry).
void apply();

} // namespace desktopidentity
