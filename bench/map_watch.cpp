// SPDX-License-Identifier: MIT
// map_watch TITLE PROGRAM [ARGS...]
//
// Starts PROGRAM on the X display in $DISPLAY and measures the time from its
// start to the mapping of its top-level window named TITLE. Then it asks that
// window to close (WM_DELETE_WINDOW), waits for the program to end and prints
//
//     map_ms=<milliseconds> maxrss_kb=<peak resident set of the program> exit=<code>
//
// The watcher listens for MapNotify on the root window before it starts the
// program, so no mapping is missed and no polling delay adds to the time.
// Without a window manager a top-level window is a child of the root window.
// Exits non-zero when the program ends or 20 s pass before the window maps, or
// when the program does not end within 20 s of the close request.

#include "tests/support/x11close.h"

#include <xcb/xcb.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kTimeoutMs = 20000;

double nowMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

std::string property(xcb_connection_t *c, xcb_window_t window, xcb_atom_t name)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        c, xcb_get_property(c, 0, window, name, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    std::string value;
    if (reply) {
        value.assign(static_cast<const char *>(xcb_get_property_value(reply)),
                     static_cast<std::size_t>(xcb_get_property_value_length(reply)));
        std::free(reply);
    }
    return value;
}

// Waits until the X connection has an event or the child has ended; returns
// false when neither happens before the deadline.
bool waitForEventOrExit(xcb_connection_t *c, int pidfd, double deadline)
{
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {pidfd, POLLIN, 0}};
    for (;;) {
        const int left = static_cast<int>(deadline - nowMs());
        if (left <= 0)
            return false;
        const int n = poll(fds, 2, left);
        if (n > 0)
            return true;
        if (n < 0 && errno != EINTR)
            return false;
    }
}

int fail(pid_t pid, const char *what)
{
    std::fprintf(stderr, "map_watch: %s\n", what);
    if (pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: map_watch TITLE PROGRAM [ARGS...]\n");
        return 2;
    }
    const std::string title = argv[1];

    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c))
        return fail(0, "cannot connect to the X display");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t netWmName = x11::internAtom(c, "_NET_WM_NAME");
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c),
                                        nullptr)); // the event mask is in force

    const double start = nowMs();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[2], nullptr, nullptr, argv + 2, environ) != 0)
        return fail(0, "cannot start the program");
    const int pidfd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (pidfd < 0)
        return fail(pid, "pidfd_open failed");

    // Wait for the window to map.
    xcb_window_t window = XCB_WINDOW_NONE;
    double mapped = 0;
    const double mapDeadline = start + kTimeoutMs;
    while (window == XCB_WINDOW_NONE) {
        xcb_generic_event_t *event = xcb_poll_for_event(c);
        if (!event) {
            if (xcb_connection_has_error(c))
                return fail(pid, "X connection lost");
            if (waitpid(pid, nullptr, WNOHANG) == pid)
                return fail(0, "the program ended before its window was mapped");
            if (!waitForEventOrExit(c, pidfd, mapDeadline))
                return fail(pid, "timed out waiting for the window to map");
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const double at = nowMs();
            const auto *map = reinterpret_cast<xcb_map_notify_event_t *>(event);
            if (property(c, map->window, netWmName) == title
                || property(c, map->window, XCB_ATOM_WM_NAME) == title) {
                window = map->window;
                mapped = at;
            }
        }
        std::free(event);
    }

    // Ask it to close, as a window manager's close button would.
    if (!x11::requestClose(c, window))
        return fail(pid, "the close request could not be sent");

    pollfd exitFd{pidfd, POLLIN, 0};
    if (poll(&exitFd, 1, kTimeoutMs) <= 0)
        return fail(pid, "the program did not end after the close request");
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return fail(0, "wait4 failed");
    xcb_disconnect(c);

    std::printf("map_ms=%.1f maxrss_kb=%ld exit=%d\n", mapped - start, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
