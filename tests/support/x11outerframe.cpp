// SPDX-License-Identifier: MIT
#include "tests/support/x11outerframe.h"

#include "tests/support/x11close.h"

#include <cstdint>
#include <cstdlib>

namespace x11 {

std::optional<Extents> frameExtents(xcb_connection_t *connection, xcb_window_t window)
{
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, window, internAtom(connection, "_NET_FRAME_EXTENTS"),
                         XCB_ATOM_CARDINAL, 0, 4),
        nullptr);
    std::optional<Extents> extents;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
        const auto *values = static_cast<const std::uint32_t *>(xcb_get_property_value(reply));
        extents = Extents{int(values[0]), int(values[1]), int(values[2]), int(values[3])};
    }
    std::free(reply);
    return extents;
}

std::optional<Bounds> outerFrame(xcb_connection_t *connection, xcb_window_t window)
{
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_translate_coordinates_reply_t *place = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr);
    xcb_get_geometry_reply_t *geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    std::optional<Bounds> bounds;
    if (place && geometry) {
        const Extents extents = frameExtents(connection, window).value_or(Extents{});
        bounds = Bounds{place->dst_x - extents.left, place->dst_y - extents.top,
                        geometry->width + extents.left + extents.right,
                        geometry->height + extents.top + extents.bottom};
    }
    std::free(place);
    std::free(geometry);
    return bounds;
}

} // namespace x11
