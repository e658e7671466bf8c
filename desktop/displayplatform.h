// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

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

struct PixelSize {
    int width = 0;
    int height = 0;
};

// A Wayland output: its scale, and its current mode in the device's pixels
// (0x0 where it announces none).
struct WaylandOutput {
    int scale = 1;
    PixelSize mode;
};

// What the decision looks at; the program's own uses the process's
// environment and real connections, a test its own answers.
struct Surroundings {
    // The value of an environment variable, if set.
    std::function<std::optional<std::string>(const char *name)> environment;
    // Whether a connection to the X display of this name (as in DISPLAY)
    // opens.
    std::function<bool(const std::string &display)> x11Opens;
    // Whether the Wayland compositor's socket of this name (as in
    // WAYLAND_DISPLAY) accepts a connection.
    std::function<bool(const std::string &display)> waylandOpens;
    // Whether Qt's plugin for a platform ("xcb", "wayland", "wayland-egl")
    // is installed where Qt looks for it.
    std::function<bool(const std::string &platform)> pluginInstalled;
    // The X server's resolution (Xft.dpi) on the display that x11Opens
    // opened last; nothing when it sets none.
    std::function<std::optional<double>(const std::string &display)> x11DotsPerInch;
    // The size of that X server's screen in its pixels; nothing when it
    // cannot be learnt.
    std::function<std::optional<PixelSize>(const std::string &display)> x11ScreenSize;
    // The outputs of the Wayland compositor of this name; empty when they
    // cannot be learnt.
    std::function<std::vector<WaylandOutput>(const std::string &display)> waylandOutputs;
};

Decision decide(const Surroundings &surroundings);

// The process's environment, xcb_connect for X11 and its first screen's size
// and root window's resources, for Wayland a connection to the socket that libwayland would
// connect to and the outputs it announces, and the platform plugins in Qt's
// plugin folder and in QT_PLUGIN_PATH.
//
// An X connection that opens stays open as long as the returned object (or
// a copy of it) lives: an X server whose last client leaves resets itself
// and refuses connections meanwhile, so start-up keeps it until Qt has its
// own.
Surroundings systemSurroundings();

} // namespace displayplatform
