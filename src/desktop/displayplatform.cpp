// SPDX-License-Identifier: MIT
#include "desktop/displayplatform.h"

#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace displayplatform {
namespace {

constexpr const char *kPrefix = "zorvi: ";

// libwayland's name when WAYLAND_DISPLAY is unset.
constexpr const char *kDefaultWaylandDisplay = "wayland-0";

// Qt's resolution for an X server that sets no Xft.dpi: scale 1.
constexpr double kX11DefaultDotsPerInch = 96.0;

std::string quoted(const std::string &text)
{
    return '"' + text + '"';
}

// A failure's sentence: the text before a name, the name and the text after.
std::string failureSentence(std::string_view before, std::string_view name = {},
                            std::string_view after = {})
{
    std::string sentence(before);
    sentence.append(name).append(after);
    return sentence;
}

// The entries of a platform setting: "wayland;xcb" lists platforms to try in
// turn, and each may carry options after a colon ("xcb:nograb").
std::vector<std::string> platformNames(const std::string &setting)
{
    std::vector<std::string> names;
    std::string_view rest = setting;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        names.emplace_back(entry.substr(0, entry.find(':')));
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    }
    return names;
}

// An environment variable's value; an empty one counts as unset.
std::optional<std::string> setValue(const std::optional<std::string> &variable)
{
    if (variable && variable->empty())
        return std::nullopt;
    return variable;
}

// The environment as the choice reads it, and the probes it asks.
struct Facts {
    const Environment &environment;
    const Probes &probes;

    std::optional<std::string> chosenPlatforms() const
    {
        return setValue(environment.chosenPlatforms);
    }
    std::optional<std::string> x11Display() const { return setValue(environment.x11Display); }
    std::string waylandDisplay() const
    {
        return setValue(environment.waylandDisplay).value_or(kDefaultWaylandDisplay);
    }
    bool waylandSession() const
    {
        return setValue(environment.waylandDisplay) || socketHandedOver();
    }
    bool socketHandedOver() const { return setValue(environment.waylandSocket).has_value(); }
};

// Empty when the X display opens, else why not.
std::string x11Failure(const Facts &facts)
{
    const std::optional<std::string> display = facts.x11Display();
    if (!display)
        return failureSentence("cannot open an X display: DISPLAY is not set");
    if (!facts.probes.x11DisplayOpens(*display))
        return failureSentence("cannot open display ", quoted(*display));
    return {};
}

// Empty when the Wayland display opens, else why not.
std::string waylandFailure(const Facts &facts)
{
    // A socket handed over by the parent is taken as it is: testing it
    // would use it up.
    if (facts.socketHandedOver())
        return {};
    const std::string display = facts.waylandDisplay();
    if (!facts.probes.waylandDisplayOpens(display))
        return failureSentence("cannot open Wayland display ", quoted(display));
    return {};
}

// Empty when Qt's plugin for the platform is installed, else why not.
std::string pluginFailure(const Facts &facts, const std::string &platform)
{
    if (facts.probes.pluginInstalled(platform))
        return {};
    if (isWayland(platform))
        return failureSentence("Qt's Wayland platform is not installed (package qt6-wayland)");
    return failureSentence("Qt's platform plugin ", quoted(platform), " is not installed");
}

// Empty when the platform can start here, else why not: its display first,
// then Qt's plugin for it. Platforms other than X11 and Wayland are not
// looked into.
std::string failureOf(const Facts &facts, const std::string &platform)
{
    std::string failure;
    if (platform == "xcb")
        failure = x11Failure(facts);
    else if (isWayland(platform))
        failure = waylandFailure(facts);
    else
        return {};
    if (failure.empty())
        failure = pluginFailure(facts, platform);
    return failure;
}

// Whether a window on the X display, which has opened, comes out sharp and
// of its logical size in the Wayland session: the compositor shows X11
// windows without stretching them (the X screen holds every output's mode
// in device pixels), and the X server's resolution says the scale that Qt
// draws X11 windows at, which must be every output's scale.
bool x11DrawsAtWaylandScale(const Facts &facts)
{
    if (facts.socketHandedOver())
        return false; // asking the compositor would use the socket up
    const std::vector<WaylandOutput> outputs = facts.probes.waylandOutputs(facts.waylandDisplay());
    if (outputs.empty())
        return false;
    const X11Scale x11 = facts.probes.x11Scale(*facts.x11Display());
    const double x11Scale =
        x11.dotsPerInch.value_or(kX11DefaultDotsPerInch) / kX11DefaultDotsPerInch;
    const std::optional<PixelSize> &screen = x11.screenSize;
    for (const WaylandOutput &output : outputs) {
        if (std::abs(x11Scale - output.scale) > 0.01)
            return false;
        // At scale 1 logical pixels are the device's: nothing to stretch.
        if (output.scale == 1)
            continue;
        if (!screen || output.mode.width <= 0 || output.mode.height <= 0
            || screen->width < output.mode.width || screen->height < output.mode.height)
            return false;
    }
    return true;
}

Decision choose(const Facts &facts)
{
    if (const std::optional<std::string> chosen = facts.chosenPlatforms()) {
        // The user's choice stands. Only when none of the platforms named can
        // open its display, or has its plugin, is the start given up, with
        // the first one's reason.
        std::string firstFailure;
        for (const std::string &platform : platformNames(*chosen)) {
            const std::string failure = failureOf(facts, platform);
            if (failure.empty())
                return {};
            if (firstFailure.empty())
                firstFailure = failure;
        }
        return {{}, kPrefix + firstFailure};
    }

    const std::string whyNotX11 = failureOf(facts, "xcb");
    // Wayland only where the session says it has a compositor.
    if (!facts.waylandSession()) {
        if (whyNotX11.empty())
            return {"xcb", {}};
        return {{}, kPrefix + whyNotX11};
    }

    const std::string whyNotWayland = failureOf(facts, "wayland");
    if (whyNotX11.empty() && (!whyNotWayland.empty() || x11DrawsAtWaylandScale(facts)))
        return {"xcb", {}};
    if (whyNotWayland.empty())
        return {"wayland", {}};
    return {{}, kPrefix + whyNotX11 + "; " + whyNotWayland};
}

} // namespace

Decision decide(const Environment &environment, const Probes &probes)
{
    return choose(Facts{environment, probes});
}

Decision decide(const Surroundings &surroundings)
{
    return decide(surroundings.environment(), surroundings);
}

} // namespace displayplatform
