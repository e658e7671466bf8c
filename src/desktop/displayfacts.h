// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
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

// The variables of the environment that the choice reads, as set there,
// empty ones too.
struct Environment {
    std::optional<std::string> chosenPlatforms; // QT_QPA_PLATFORM
    std::optional<std::string> x11Display;      // DISPLAY
    std::optional<std::string> waylandDisplay;  // WAYLAND_DISPLAY
    std::optional<std::string> waylandSocket;   // WAYLAND_SOCKET
};

// The looks at the system that the choice may need, each named by what it
// checks. The choice asks each only where it turns on the answer: some cost
// a connection to a display server, and most are needed only in some
// sessions. Const, as asking changes nothing that the choice reads.
class Probes {
public:
    virtual ~Probes() = default;

    // A connection to the X display opens.
    virtual bool x11DisplayOpens(const std::string &display) const = 0;
    // The Wayland socket of the display accepts a connection.
    virtual bool waylandDisplayOpens(const std::string &display) const = 0;
    // Qt's plugin for the platform is installed.
    virtual bool pluginInstalled(const std::string &platform) const = 0;
    // The outputs of the Wayland compositor; empty: they cannot be learnt.
    virtual std::vector<WaylandOutput> waylandOutputs(const std::string &display) const = 0;
    // The scale of the X display, asked once it opened.
    virtual X11Scale x11Scale(const std::string &display) const = 0;
};

// Whether a platform is one of Qt's Wayland platforms (wayland, wayland-egl
// and the like).
inline bool isWayland(const std::string &platform)
{
    return platform.rfind("wayland", 0) == 0;
}

// The system's side: the environment, and the probes answered by looking.
//
// An X connection that opens stays open as long as the object lives: an X
// server whose last client leaves resets itself and refuses connections
// meanwhile, so start-up keeps it until Qt has its own.
class Surroundings : public Probes {
public:
    Surroundings();
    Surroundings(Surroundings &&) noexcept;
    Surroundings &operator=(Surroundings &&) noexcept;
    ~Surroundings() override;

    Environment environment() const;

    // Const as they change only the connection held, not what these
    // surroundings are.
    bool x11DisplayOpens(const std::string &display) const override;
    bool waylandDisplayOpens(const std::string &display) const override;
    bool pluginInstalled(const std::string &platform) const override;
    std::vector<WaylandOutput> waylandOutputs(const std::string &display) const override;
    // Of the display that opened last, which is the one the choice names.
    X11Scale x11Scale(const std::string &display) const override;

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
