// SPDX-License-Identifier: MIT
#pragma once

#include "desktop/displayfacts.h"

#include <string>

// Which of Qt's window-system platforms the program runs on, decided before
// the application object is made.
//
// With no platform chosen by the user (QT_QPA_PLATFORM unset or empty) the
// program runs on X11 where an X display opens and no Wayland compositor
// answers. In a Wayland session with XWayland it runs on X11 only where its
// window comes out sharp and of the right size there, which takes both:
// - the compositor shows X11 windows unstretched: the X server's screen is
//   as large as every output's mode in the device's pixels (GNOME at a
//   whole scale, KWin letting X11 programs scale themselves); where it has
//   the outputs' logical size (sway, KWin's default) the compositor
//   stretches every X11 window by the scale, whatever Xft.dpi says;
// - Qt draws at the outputs' scale: the X server's resolution (Xft.dpi, 96
//   when unset) is 96 times the scale of every Wayland output.
// There the window takes its stored place, which a Wayland compositor does
// not let a client choose. Everywhere else in a Wayland session it runs on
// Wayland, which is sharp at every scale. A platform
// whose plugin is not installed is never chosen.
//
// A display that cannot be opened, or only one whose plugin is missing,
// ends the program with one line on stderr instead of Qt's abort.
namespace displayplatform {

struct Decision {
    std::string platform; // to put into QT_QPA_PLATFORM; empty: leave it as it is
    std::string failure;  // not empty: no display can be opened; the line to print
};

// The choice made from the environment, asking the probes one at a time in
// the order the choice needs their answers: the costly probes (a connection
// to X, the Wayland outputs) run only where the choice turns on them.
Decision decide(const Environment &environment, const Probes &probes);

// The choice in these surroundings.
Decision decide(const Surroundings &surroundings);

} // namespace displayplatform
