#pragma once

#include <functional>
#include <optional>
#include <string>

// Which of Qt's window-system platforms the program runs on, decided before
// the application object is made.
//
// With no platform chosen by the user (QT_QPA_PLATFORM unset or empty) the
// program runs on X11 whenever an X display can be opened, also inside a
// Wayland session (through XWayland): there the window takes its stored
// place, which a Wayland compositor does not let a client choose. Only
// without an X display does it run on Wayland.
//
// A display that cannot be opened ends the program with one line on stderr
// instead of Qt's abort.
namespace displayplatform {

struct Decision {
    std::string platform; // to put into QT_QPA_PLATFORM; empty: leave it as it is
    std::string failure;  // not empty: no display can be opened; the line to print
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
};

Decision decide(const Surroundings &surroundings);

// The process's environment, xcb_connect for X11, and for Wayland a
// connection to the socket that libwayland would connect to.
//
// An X connection that opens stays open as long as the returned object (or
// a copy of it) lives: an X server whose last client leaves resets itself
// and refuses connections meanwhile, so start-up keeps it until Qt has its
// own.
Surroundings systemSurroundings();

} // namespace displayplatform
