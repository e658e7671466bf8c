// SPDX-License-Identifier: MIT
#include "desktop/displayplatform.h"

#include <QLibraryInfo>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>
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

// A failure's sentence, made only on the way out, so made small (cold). That
// also keeps its words whole in the program file: code made for speed stores
// a literal in 8-byte pieces, which Debian's spelling check reads as words
// ("installe").
[[gnu::cold]] std::string failureSentence(std::string_view before, std::string_view name = {},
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

bool isWayland(const std::string &platform)
{
    return platform.rfind("wayland", 0) == 0; // also wayland-egl and the like
}

class Finder {
public:
    explicit Finder(const Surroundings &surroundings) : s_(surroundings) {}

    std::optional<std::string> variable(const char *name) const
    {
        std::optional<std::string> value = s_.environment(name);
        if (value && value->empty())
            return std::nullopt;
        return value;
    }

    // Empty when the X display opens, else why not.
    std::string x11Failure() const
    {
        const std::optional<std::string> display = variable("DISPLAY");
        if (!display)
            return failureSentence("cannot open an X display: DISPLAY is not set");
        if (!s_.x11Opens(*display))
            return failureSentence("cannot open display ", quoted(*display));
        return {};
    }

    // Empty when the Wayland display opens, else why not.
    std::string waylandFailure() const
    {
        // A socket handed over by the parent is taken as it is: testing it
        // would use it up.
        if (variable("WAYLAND_SOCKET"))
            return {};
        const std::string display = variable("WAYLAND_DISPLAY").value_or(kDefaultWaylandDisplay);
        if (!s_.waylandOpens(display))
            return failureSentence("cannot open Wayland display ", quoted(display));
        return {};
    }

    // Empty when Qt's plugin for the platform is installed, else why not.
    std::string pluginFailure(const std::string &platform) const
    {
        if (s_.pluginInstalled(platform))
            return {};
        if (isWayland(platform))
            return failureSentence("Qt's Wayland platform is not installed (package qt6-wayland)");
        return failureSentence("Qt's platform plugin ", quoted(platform), " is not installed");
    }

    // Empty when the platform can start here, else why not: its display
    // first, then Qt's plugin for it. Platforms other than X11 and Wayland
    // are not looked into.
    std::string failureOf(const std::string &platform) const
    {
        std::string failure;
        if (platform == "xcb")
            failure = x11Failure();
        else if (isWayland(platform))
            failure = waylandFailure();
        else
            return {};
        if (failure.empty())
            failure = pluginFailure(platform);
        return failure;
    }

    // Whether a window on the X display comes out sharp and of its logical
    // size in the Wayland session: the compositor shows X11 windows without
    // stretching them (the X screen holds every output's mode in device
    // pixels), and the X server's resolution says the scale that Qt draws
    // X11 windows at, which must be every output's scale.
    bool x11DrawsAtWaylandScale() const
    {
        if (variable("WAYLAND_SOCKET"))
            return false; // asking the compositor would use the socket up
        const std::vector<WaylandOutput> outputs = s_.waylandOutputs(
            variable("WAYLAND_DISPLAY").value_or(kDefaultWaylandDisplay));
        if (outputs.empty())
            return false;
        const std::string &display = *variable("DISPLAY");
        const double x11Scale =
            s_.x11DotsPerInch(display).value_or(kX11DefaultDotsPerInch) / kX11DefaultDotsPerInch;
        const std::optional<PixelSize> screen = s_.x11ScreenSize(display);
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

private:
    const Surroundings &s_;
};

} // namespace

Decision decide(const Surroundings &surroundings)
{
    const Finder finder(surroundings);

    if (const std::optional<std::string> chosen = finder.variable("QT_QPA_PLATFORM")) {
        // The user's choice stands. Only when none of the platforms named can
        // open its display, or has its plugin, is the start given up, with
        // the first one's reason.
        std::string firstFailure;
        for (const std::string &platform : platformNames(*chosen)) {
            const std::string failure = finder.failureOf(platform);
            if (failure.empty())
                return {};
            if (firstFailure.empty())
                firstFailure = failure;
        }
        return {{}, kPrefix + firstFailure};
    }

    const std::string x11Failure = finder.failureOf("xcb");
    // Wayland only where the session says it has a compositor.
    if (!finder.variable("WAYLAND_DISPLAY") && !finder.variable("WAYLAND_SOCKET")) {
        if (x11Failure.empty())
            return {"xcb", {}};
        return {{}, kPrefix + x11Failure};
    }

    const std::string waylandFailure = finder.failureOf("wayland");
    if (x11Failure.empty() && (!waylandFailure.empty() || finder.x11DrawsAtWaylandScale()))
        return {"xcb", {}};
    if (waylandFailure.empty())
        return {"wayland", {}};
    return {{}, kPrefix + x11Failure + "; " + waylandFailure};
}

namespace {

// The value of "Xft.dpi:" in X resources, one "name:\tvalue" a line.
std::optional<double> xftDotsPerInch(const std::string &resources)
{
    static constexpr std::string_view kName = "Xft.dpi:";
    std::string_view rest = resources;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (line.substr(0, kName.size()) != kName)
            continue;
        line.remove_prefix(kName.size());
        const std::string value(line);
        char *parsed = nullptr;
        const double dotsPerInch = std::strtod(value.c_str(), &parsed);
        if (parsed != value.c_str() && dotsPerInch > 0)
            return dotsPerInch;
    }
    return std::nullopt;
}

// The last X connection that opened, closed when the surroundings go.
class HeldX11Connection {
public:
    HeldX11Connection() = default;
    HeldX11Connection(const HeldX11Connection &) = delete;
    HeldX11Connection &operator=(const HeldX11Connection &) = delete;
    ~HeldX11Connection() { close(); }

    bool open(const std::string &display)
    {
        close();
        connection_ = xcb_connect(display.c_str(), nullptr);
        return xcb_connection_has_error(connection_) == 0;
    }

    // Xft.dpi in the resources on the root window of the display's first
    // screen, where desktops and xrdb put them.
    std::optional<double> dotsPerInch() const
    {
        if (!connection_ || xcb_connection_has_error(connection_))
            return std::nullopt;
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_get_property_reply_t *reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0,
                             kMaxResourceWords),
            nullptr);
        if (!reply)
            return std::nullopt;
        const std::string resources(static_cast<const char *>(xcb_get_property_value(reply)),
                                    std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return xftDotsPerInch(resources);
    }

    // The size of the display's first screen, in the X server's pixels.
    std::optional<PixelSize> screenSize() const
    {
        if (!connection_ || xcb_connection_has_error(connection_))
            return std::nullopt;
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        return PixelSize{screen->width_in_pixels, screen->height_in_pixels};
    }

private:
    static constexpr std::uint32_t kMaxResourceWords = 1u << 20;

    void close()
    {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
    }

    xcb_connection_t *connection_ = nullptr;
};

bool waylandDisplayOpens(const std::string &display)
{
    // libwayland's rule: an absolute name is the socket's path, any other is
    // looked up in XDG_RUNTIME_DIR.
    std::string path = display;
    if (display.front() != '/') {
        const char *runtimeDir = std::getenv("XDG_RUNTIME_DIR");
        if (!runtimeDir || !*runtimeDir)
            return false;
        path = std::string(runtimeDir) + '/' + display;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return false;
    const bool opens =
        ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(socket);
    return opens;
}

// The scale and current mode each output of a Wayland compositor announces
// (the scale from wl_output version 2; 1 before).
class WaylandOutputs {
public:
    static std::vector<WaylandOutput> of(const std::string &display)
    {
        wl_display *connection = wl_display_connect(display.c_str());
        if (!connection)
            return {};
        WaylandOutputs state;
        wl_registry *registry = wl_display_get_registry(connection);
        wl_registry_add_listener(registry, &kRegistryListener, &state);
        // The first round trip announces the outputs, the second their
        // scales and modes.
        const bool answered =
            wl_display_roundtrip(connection) >= 0 && wl_display_roundtrip(connection) >= 0;
        std::vector<WaylandOutput> outputs;
        for (const auto &[output, announced] : state.outputs_) {
            outputs.push_back(announced);
            wl_output_destroy(output);
        }
        wl_registry_destroy(registry);
        wl_display_disconnect(connection);
        return answered ? outputs : std::vector<WaylandOutput>{};
    }

private:
    std::vector<std::pair<wl_output *, WaylandOutput>> outputs_;

    WaylandOutput *find(wl_output *output)
    {
        for (auto &[known, announced] : outputs_)
            if (known == output)
                return &announced;
        return nullptr;
    }

    static void global(void *data, wl_registry *registry, std::uint32_t name,
                       const char *interface, std::uint32_t version)
    {
        if (std::strcmp(interface, wl_output_interface.name) != 0)
            return;
        auto *state = static_cast<WaylandOutputs *>(data);
        auto *output = static_cast<wl_output *>(
            wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 2u)));
        state->outputs_.emplace_back(output, WaylandOutput{});
        wl_output_add_listener(output, &kOutputListener, state);
    }
    static void globalRemove(void *, wl_registry *, std::uint32_t) {}

    static void scale(void *data, wl_output *output, std::int32_t factor)
    {
        if (WaylandOutput *announced = static_cast<WaylandOutputs *>(data)->find(output))
            announced->scale = factor;
    }
    static void geometry(void *, wl_output *, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, std::int32_t, const char *, const char *, std::int32_t)
    {
    }
    static void mode(void *data, wl_output *output, std::uint32_t flags, std::int32_t width,
                     std::int32_t height, std::int32_t)
    {
        if (!(flags & WL_OUTPUT_MODE_CURRENT))
            return;
        if (WaylandOutput *announced = static_cast<WaylandOutputs *>(data)->find(output))
            announced->mode = PixelSize{width, height};
    }
    static void done(void *, wl_output *) {}

    static constexpr wl_registry_listener kRegistryListener{global, globalRemove};
    // Bound at version 2 at most: these are all the events it sends.
    static constexpr wl_output_listener kOutputListener{geometry, mode, done, scale, nullptr,
                                                        nullptr};
};

// The files that hold Qt's plugin for a platform. Qt 6.11 has one Wayland
// plugin for every Wayland platform, where earlier ones have one for each.
std::vector<std::string> platformPluginFiles(const std::string &platform)
{
    if (platform == "wayland")
        return {"libqwayland-generic.so", "libqwayland.so"};
    if (isWayland(platform))
        return {"libq" + platform + ".so", "libqwayland.so"};
    return {"libq" + platform + ".so"};
}

// Whether Qt finds its plugin for the platform: in the platforms folder of
// QT_PLUGIN_PATH's folders or of Qt's own plugin folder.
bool platformPluginInstalled(const std::string &platform)
{
    std::vector<std::string> folders;
    if (const char *paths = std::getenv("QT_PLUGIN_PATH")) {
        std::string_view rest = paths;
        while (!rest.empty()) {
            const std::size_t end = rest.find(':');
            if (end != 0)
                folders.emplace_back(rest.substr(0, end));
            rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        }
    }
    folders.push_back(QLibraryInfo::path(QLibraryInfo::PluginsPath).toStdString());
    for (const std::string &folder : folders)
        for (const std::string &file : platformPluginFiles(platform))
            if (::access((folder + "/platforms/" + file).c_str(), R_OK) == 0)
                return true;
    return false;
}

} // namespace

Surroundings systemSurroundings()
{
    auto held = std::make_shared<HeldX11Connection>();
    return {
        [](const char *name) -> std::optional<std::string> {
            const char *value = std::getenv(name);
            return value ? std::optional<std::string>(value) : std::nullopt;
        },
        [held](const std::string &display) { return held->open(display); },
        waylandDisplayOpens,
        platformPluginInstalled,
        [held](const std::string &) { return held->dotsPerInch(); },
        [held](const std::string &) { return held->screenSize(); },
        WaylandOutputs::of,
    };
}

} // namespace displayplatform
