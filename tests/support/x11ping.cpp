// SPDX-License-Identifier: MIT
#include "tests/support/x11ping.h"

#include "tests/support/x11close.h"

#include <poll.h>

#include <chrono>
#include <cstdlib>

namespace x11 {

int pingAnswerMs(xcb_connection_t *connection, xcb_window_t window, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t ping = internAtom(connection, "_NET_WM_PING");
    if (protocols == XCB_ATOM_NONE || ping == XCB_ATOM_NONE)
        return -1;
    // The answer goes to the root window, to whoever listens there for
    // structure changes (Qt) or changes of its children (as the EWMH standard says).
    const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);

    static uint32_t serial = 0;
    const uint32_t stamp = ++serial;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = protocols;
    message.data.data32[0] = ping;
    message.data.data32[1] = stamp;
    message.data.data32[2] = window;
    const auto sent = Clock::now();
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(connection);

    const auto deadline = sent + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        xcb_generic_event_t *event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                return -1;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            pollfd wait{xcb_get_file_descriptor(connection), POLLIN, 0};
            ::poll(&wait, 1, int(left.count()) + 1);
            continue;
        }
        bool answer = false;
        if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            const auto *reply = reinterpret_cast<const xcb_client_message_event_t *>(event);
            answer = reply->type == protocols && reply->data.data32[0] == ping
                     && reply->data.data32[1] == stamp && reply->data.data32[2] == window;
        }
        std::free(event);
        if (answer)
            return int(
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent).count());
    }
    return -1;
}

} // namespace x11
