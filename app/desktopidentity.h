#pragma once

#include <QIcon>

// How the desktop tells the program's windows apart: the icon they carry and
// the desktop entry they belong to.
namespace desktopidentity {

// The window icon in every size the program carries, so that a panel or a
// task switcher at any scale finds a sharp one. Made from pixels, it makes Qt
// load no image-format plugin.
QIcon windowIcon();

// Gives the application its window icon, and the name of its desktop entry
// (on Wayland the windows' application id, which must match the entry).
void apply();

} // namespace desktopidentity
