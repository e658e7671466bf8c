// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractNativeEventFilter>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <qwindowdefs.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

// The frame that an X11 window manager puts around a top-level window, in
// the X server's (device) pixels, read and changed through the window
// manager's own hints (EWMH) on Qt's X connection. Qt keeps the frame's
// extents in logical pixels, which at a scale of 1.5 or 2 cannot hold them
// exactly, and learns of a change only when the client window itself moves.
//
// Every function does nothing (and returns nothing) where the application
// does not run on X11.
namespace x11frame {

// Whether the application runs on Qt's X11 platform.
bool available();

// The window manager's frame around the window (_NET_FRAME_EXTENTS); nothing
// where it has set none (no window manager, or one that does not say), and
// nothing where the values are such as no window manager could mean: a
// frame as wide or as high as the screen, or wider.
std::optional<QMargins> extents(WId window);

// Whether the window carries frame extents at all, those that extents()
// refuses included.
bool extentsSet(WId window);

// Asks the window manager for the frame it will put around the window once
// it is shown (_NET_REQUEST_FRAME_EXTENTS), and waits for the answer at most
// for the given time. Nothing where the window manager does not offer that
// or does not answer in time.
std::optional<QMargins> requestExtents(WId window, std::chrono::milliseconds timeout);

// Asks for the client window's size in the X server's pixels. Qt sends no
// request for a size it believes the window already has, while a window
// manager that framed the window meanwhile may have dropped the last one.
void requestClientSize(WId window, QSize size);

// Whether the window manager manages the shown window: it has framed and
// placed it (ICCCM's WM_STATE is set).
bool managed(WId window);

// The client window's bounds on the screen.
std::optional<QRect> clientBounds(WId window);

// Calls back, once the event loop has handled them, after the events that
// can change the frame of a window: its extents, its managed state, its
// parent or its place and size (also the window manager's synthetic
// notice of a moved frame). Several in a row call back once.
class ChangeWatch : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT

public:
    ChangeWatch(WId window, std::function<void()> changed, QObject *parent = nullptr);
    ~ChangeWatch() override;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
    WId window_;
    std::function<void()> changed_;
    std::uint32_t extentsAtom_ = 0;
    std::uint32_t stateAtom_ = 0;
    bool pending_ = false;
};

} // namespace x11frame
