// SPDX-License-Identifier: MIT
#include "desktop/x11frame.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QMetaObject>

#include <xcb/xcb.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace x11frame {
namespace {

template <class Reply>
using ReplyPtr = std::unique_ptr<Reply, decltype(&std::free)>;

template <class Reply>
ReplyPtr<Reply> owned(Reply *reply)
{
    return ReplyPtr<Reply>(reply, &std::free);
}

xcb_connection_t *qtConnection()
{
    if (!qGuiApp)
        return nullptr;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_window_t rootOf(xcb_connection_t *connection)
{
    return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    const auto reply = owned(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, std::uint16_t(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether the running window manager lists the hint in _NET_SUPPORTED.
bool supported(xcb_connection_t *connection, const char *hint)
{
    const xcb_atom_t wanted = atom(connection, hint);
    const auto reply = owned(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, rootOf(connection), atom(connection, "_NET_SUPPORTED"),
                         XCB_ATOM_ATOM, 0, 4096),
        nullptr));
    if (!reply || wanted == XCB_ATOM_NONE || reply->format != 32)
        return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::find(atoms, atoms + count, wanted) != atoms + count;
}

struct ExtentsProperty {
    bool set = false;
    std::optional<QMargins> extents; // nothing where no window manager could mean them
};

// A frame that leaves less than a pixel of the screen for the window in
// either direction is no window manager's: any X client can write the
// property, and its values are not even bounded by int.
bool withinScreen(std::uint64_t left, std::uint64_t right, std::uint64_t top, std::uint64_t bottom,
                  const xcb_screen_t &screen)
{
    return left + right < screen.width_in_pixels && top + bottom < screen.height_in_pixels;
}

ExtentsProperty readExtentsProperty(xcb_connection_t *connection, xcb_window_t window)
{
    const auto reply = owned(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, atom(connection, "_NET_FRAME_EXTENTS"),
                         XCB_ATOM_CARDINAL, 0, 4),
        nullptr));
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    if (reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16)
        return {true, std::nullopt};
    // left, right, top, bottom
    const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply.get()));
    const xcb_screen_t &screen = *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (!withinScreen(values[0], values[1], values[2], values[3], screen))
        return {true, std::nullopt};
    return {true, QMargins(int(values[0]), int(values[2]), int(values[1]), int(values[3]))};
}

std::optional<QMargins> readExtents(xcb_connection_t *connection, xcb_window_t window)
{
    return readExtentsProperty(connection, window).extents;
}

void sendToRoot(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t type,
                const std::array<std::uint32_t, 5> &data)
{
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    // xcb_send_event copies 32 bytes, the size of every X event.
    char event[32] = {};
    static_assert(sizeof message <= sizeof event);
    std::memcpy(event, &message, sizeof message);
    xcb_send_event(connection, 0, rootOf(connection),
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   event);
}

} // namespace

bool available()
{
    return qtConnection() != nullptr;
}

std::optional<QMargins> extents(WId window)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return std::nullopt;
    return readExtents(connection, xcb_window_t(window));
}

bool extentsSet(WId window)
{
    xcb_connection_t *connection = qtConnection();
    return connection && readExtentsProperty(connection, xcb_window_t(window)).set;
}

std::optional<QMargins> requestExtents(WId window, std::chrono::milliseconds timeout)
{
    xcb_connection_t *qt = qtConnection();
    if (!qt || !supported(qt, "_NET_REQUEST_FRAME_EXTENTS"))
        return std::nullopt;
    if (std::optional<QMargins> known = readExtents(qt, xcb_window_t(window)))
        return known;

    // The answer is a change of the window's property. Qt's connection hands
    // its events to Qt alone: a connection of its own waits for it.
    const QByteArray display = qgetenv("DISPLAY");
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> own(
        xcb_connect(display.isEmpty() ? nullptr : display.constData(), nullptr), &xcb_disconnect);
    if (xcb_connection_has_error(own.get()))
        return std::nullopt;
    const xcb_atom_t extentsAtom = atom(own.get(), "_NET_FRAME_EXTENTS");
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(own.get(), xcb_window_t(window), XCB_CW_EVENT_MASK, &mask);
    sendToRoot(own.get(), xcb_window_t(window), atom(own.get(), "_NET_REQUEST_FRAME_EXTENTS"),
               {0, 0, 0, 0, 0});
    xcb_flush(own.get());

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(own.get())) {
            const auto owner = owned(event);
            if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY)
                continue;
            const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
            if (change->window == xcb_window_t(window) && change->atom == extentsAtom)
                return readExtents(own.get(), xcb_window_t(window));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || xcb_connection_has_error(own.get()))
            return std::nullopt;
        pollfd readable{xcb_get_file_descriptor(own.get()), POLLIN, 0};
        ::poll(&readable, 1, int(left.count()));
    }
}

void requestClientSize(WId window, QSize size)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection || size.isEmpty())
        return;
    const std::uint32_t values[] = {std::uint32_t(size.width()), std::uint32_t(size.height())};
    xcb_configure_window(connection, xcb_window_t(window),
                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
    xcb_flush(connection);
}

bool managed(WId window)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return false;
    const xcb_atom_t state = atom(connection, "WM_STATE");
    const auto reply = owned(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, xcb_window_t(window), state, state, 0, 2),
        nullptr));
    return reply && reply->type == state && xcb_get_property_value_length(reply.get()) > 0;
}

std::optional<QRect> clientBounds(WId window)
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return std::nullopt;
    const auto id = xcb_window_t(window);
    const auto place = owned(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, id, rootOf(connection), 0, 0), nullptr));
    const auto geometry =
        owned(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!place || !geometry)
        return std::nullopt;
    return QRect(place->dst_x, place->dst_y, geometry->width, geometry->height);
}

ChangeWatch::ChangeWatch(WId window, std::function<void()> changed, QObject *parent)
    : QObject(parent), window_(window), changed_(std::move(changed))
{
    xcb_connection_t *connection = qtConnection();
    if (!connection)
        return;
    extentsAtom_ = atom(connection, "_NET_FRAME_EXTENTS");
    stateAtom_ = atom(connection, "WM_STATE");
    QCoreApplication::instance()->installNativeEventFilter(this);
}

ChangeWatch::~ChangeWatch()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool ChangeWatch::nativeEventFilter(const QByteArray &eventType, void *message, qintptr *)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    const auto *event = static_cast<const xcb_generic_event_t *>(message);
    bool relevant = false;
    switch (event->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        const auto *change = reinterpret_cast<const xcb_property_notify_event_t *>(event);
        relevant = change->window == window_
                   && (change->atom == extentsAtom_ || change->atom == stateAtom_);
        break;
    }
    case XCB_CONFIGURE_NOTIFY:
        relevant = reinterpret_cast<const xcb_configure_notify_event_t *>(event)->window == window_;
        break;
    case XCB_REPARENT_NOTIFY:
        relevant = reinterpret_cast<const xcb_reparent_notify_event_t *>(event)->window == window_;
        break;
    case XCB_MAP_NOTIFY:
        relevant = reinterpret_cast<const xcb_map_notify_event_t *>(event)->window == window_;
        break;
    default:
        break;
    }
    if (relevant && !pending_) {
        // After Qt has taken the event in, so that its own idea of the
        // window is up to date.
        pending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                pending_ = false;
                changed_();
            },
            Qt::QueuedConnection);
    }
    return false;
}

} // namespace x11frame
