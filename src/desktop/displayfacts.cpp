// SPDX-License-Identifier: MIT
#include "desktop/displayfacts.h"

#include <QLibraryInfo>

#include <wayland-client.h>
#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

namespace displayplatform {

static_assert(kWaylandModeCurrent == WL_OUTPUT_MODE_CURRENT);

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

void takeWaylandMode(WaylandOutput &output, std::uint32_t flags, int width, int height)
{
    if (flags & kWaylandModeCurrent)
        output.mode = PixelSize{width, height};
}

// The last X connection that opened, closed when the surroundings go.
class Surroundings::HeldX11Connection {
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

    // The open display's resolution and first screen's size.
    X11Scale scale() const
    {
        if (!connection_ || xcb_connection_has_error(connection_))
            return {};
        return {dotsPerInch(), screenSize()};
    }

private:
    static constexpr std::uint32_t kMaxResourceWords = 1u << 20;

    // Xft.dpi in the resources on the root window of the display's first
    // screen, where desktops and xrdb put them.
    std::optional<double> dotsPerInch() const
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        xcb_get_property_reply_t *reply =
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, root, XCB_ATOM_RESOURCE_MANAGER,
                                                    XCB_ATOM_STRING, 0, kMaxResourceWords),
                                   nullptr);
        if (!reply)
            return std::nullopt;
        const std::string resources(static_cast<const char *>(xcb_get_property_value(reply)),
                                    std::size_t(xcb_get_property_value_length(reply)));
        std::free(reply);
        return xftDotsPerInch(resources);
    }

    // The size of the display's first screen, in the X server's pixels.
    PixelSize screenSize() const
    {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        return PixelSize{screen->width_in_pixels, screen->height_in_pixels};
    }

    void close()
    {
        if (connection_)
            xcb_disconnect(connection_);
        connection_ = nullptr;
    }

    xcb_connection_t *connection_ = nullptr;
};

namespace {

bool waylandSocketAccepts(const std::string &display)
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

    static void global(void *data, wl_registry *registry, std::uint32_t name, const char *interface,
                       std::uint32_t version)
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
    {}
    static void mode(void *data, wl_output *output, std::uint32_t flags, std::int32_t width,
                     std::int32_t height, std::int32_t)
    {
        if (WaylandOutput *announced = static_cast<WaylandOutputs *>(data)->find(output))
            takeWaylandMode(*announced, flags, width, height);
    }
    static void done(void *, wl_output *) {}

    static constexpr wl_registry_listener kRegistryListener{global, globalRemove};
    // Bound at version 2 at most: these are all the events it sends.
    static constexpr wl_output_listener kOutputListener{geometry, mode,    done,
                                                        scale,    nullptr, nullptr};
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

std::optional<std::string> environmentVariable(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

Surroundings::Surroundings() : x11_(std::make_unique<HeldX11Connection>()) {}
Surroundings::Surroundings(Surroundings &&) noexcept = default;
Surroundings &Surroundings::operator=(Surroundings &&) noexcept = default;
Surroundings::~Surroundings() = default;

Environment Surroundings::environment() const
{
    Environment environment;
    environment.chosenPlatforms = environmentVariable("QT_QPA_PLATFORM");
    environment.x11Display = environmentVariable("DISPLAY");
    environment.waylandDisplay = environmentVariable("WAYLAND_DISPLAY");
    environment.waylandSocket = environmentVariable("WAYLAND_SOCKET");
    return environment;
}

bool Surroundings::x11DisplayOpens(const std::string &display) const
{
    return x11_->open(display);
}

bool Surroundings::waylandDisplayOpens(const std::string &display) const
{
    return waylandSocketAccepts(display);
}

bool Surroundings::pluginInstalled(const std::string &platform) const
{
    return platformPluginInstalled(platform);
}

std::vector<WaylandOutput> Surroundings::waylandOutputs(const std::string &display) const
{
    return WaylandOutputs::of(display);
}

X11Scale Surroundings::x11Scale(const std::string &) const
{
    return x11_->scale();
}

Surroundings systemSurroundings()
{
    return {};
}

} // namespace displayplatform
