// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the choice of display platform is made from, and the system's side
// that finds it out: the process's environment, xcb_connect for X11 and its
// first screen's size and root window's resources, for Wayland a connection
// to the socket that libwayland would connect to and the outputs it
// announces, and the platform plugins in Qt's plugin folder and in
// QT_PLUGIN_PATH.
namespace displayplatform {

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

// The scale an X server shows: its resolution (Xft.dpi; nothing when it sets
// none) and the size of its first screen in its pixels (nothing when that
// cannot be learnt).
struct X11Scale {
    std::optional<double> dotsPerInch;
    std::optional<PixelSize> screenSize;
};

// A look at the system that the choice may need, named by what it checks.
struct Probe {
    enum class Of {
        X11DisplayOpens,     // a connection to the X display `name` opens
        WaylandDisplayOpens, // the Wayland socket `name` accepts a connection
        PluginInstalled,     // Qt's plugin for the platform `name` is installed
        WaylandOutputs,      // the outputs of the Wayland compositor `name`
        X11Scale,            // the scale of the X display `name`, once it opened
    };
    Of of;
    std::string name; // a display (as in DISPLAY or WAYLAND_DISPLAY) or a platform
    bool operator==(const Probe &) const = default;
};

// The facts the choice is made from. The environment's are there from the
// start. A probe's answer stays unknown (nothing) until the choice asks for
// it: some probes cost a connection to a display server, and most are
// needed only in some sessions.
struct DisplayFacts {
    // Variables as set in the environment, empty ones too.
    std::optional<std::string> chosenPlatforms; // QT_QPA_PLATFORM
    std::optional<std::string> x11Display;      // DISPLAY
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> waylandSocket;   // WAYLAND_SOCKET

    // The probes' answers.
    std::optional<bool> x11DisplayOpens;
    std::optional<bool> waylandDisplayOpens;
    std::map<std::string, bool> pluginInstalled; // by platform
    std::optional<std::vector<WaylandOutput>> waylandOutputs; // empty: not learnt
    std::optional<X11Scale> x11Scale;
};

// Whether a platform is one of Qt's Wayland platforms (wayland, wayland-egl
// and the like).
inline bool isWayland(const std::string &platform)
{
    return platform.rfind("wayland", 0) == 0;
}

// The system's side: the environment and the answers to probes.
//
// An X connection that opens stays open as long as the object lives: an X
// server whose last client leaves resets itself and refuses connections
// meanwhile, so start-up keeps it until Qt has its own.
class Surroundings {
public:
    Surroundings();
    Surroundings(Surroundings &&) noexcept;
    Surroundings &operator=(Surroundings &&) noexcept;
    ~Surroundings();

    DisplayFacts environment() const;
    // Puts the probe's answer into the facts. Const as it changes only the
    // connection held, not what these surroundings are.
    void answer(const Probe &probe, DisplayFacts &facts) const;

private:
    class HeldX11Connection;
    std::unique_ptr<HeldX11Connection> x11_;
};

// The program's own surroundings.
Surroundings systemSurroundings();

// How the surroundings read what the system says, on their own.

// The resolution that X resources (one "name:\tvalue" a line, as on the
// root window) set in Xft.dpi; nothing where they set none, or one that is
// no resolution (0, negative, not a number).
std::optional<double> xftDotsPerInch(const std::string &resources);

// wl_output's mode flag for the mode the output shows now.
inline constexpr std::uint32_t kWaylandModeCurrent = 0x1;

// Takes in one mode that a Wayland output lists (its mode event, with the
// event's flags): an output may list every mode it can show, and only the
// one it shows now is its mode.
void takeWaylandMode(WaylandOutput &output, std::uint32_t flags, int width, int height);

} // namespace displayplatform
