#include "desktop/displayplatform.h"

#include <xcb/xcb.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace displayplatform {
namespace {

constexpr const char *kPrefix = "zorvi: ";

// libwayland's name when WAYLAND_DISPLAY is unset.
constexpr const char *kDefaultWaylandDisplay = "wayland-0";

std::string quoted(const std::string &text)
{
    return '"' + text + '"';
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
            return "cannot open an X display: DISPLAY is not set";
        if (!s_.x11Opens(*display))
            return "cannot open display " + quoted(*display);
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
            return "cannot open Wayland display " + quoted(display);
        return {};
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
        // open its display is the start given up, with the first one's reason.
        std::string firstFailure;
        for (const std::string &platform : platformNames(*chosen)) {
            std::string failure;
            if (platform == "xcb")
                failure = finder.x11Failure();
            else if (isWayland(platform))
                failure = finder.waylandFailure();
            if (failure.empty())
                return {};
            if (firstFailure.empty())
                firstFailure = failure;
        }
        return {{}, kPrefix + firstFailure};
    }

    const std::string x11Failure = finder.x11Failure();
    if (x11Failure.empty())
        return {"xcb", {}};
    // Wayland only where the session says it has a compositor.
    if (finder.variable("WAYLAND_DISPLAY") || finder.variable("WAYLAND_SOCKET")) {
        const std::string waylandFailure = finder.waylandFailure();
        if (waylandFailure.empty())
            return {"wayland", {}};
        return {{}, kPrefix + x11Failure + "; " + waylandFailure};
    }
    return {{}, kPrefix + x11Failure};
}

namespace {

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

private:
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
    };
}

} // namespace displayplatform
