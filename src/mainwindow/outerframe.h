// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTimer>

class QWidget;
class QWindow;

namespace x11frame {
class ChangeWatch;
}

// bounds moved up and left only as far as it takes to lie inside area; to
// area's top left corner where it is wider or higher than area.
QRect movedInside(const QRect &bounds, const QRect &area);

// Keeps a top-level window's stored place and size for its outer frame. Qt
// sizes a window without its frame, and the frame becomes known only once a
// window manager has framed the shown window; then the client area is shrunk
// by the frame so that the frame ends up at the stored bounds. Where Qt
// draws the frame itself and makes it only as the window is first exposed
// (on Wayland, from Qt 6.11), the client is fitted then.
//
// On X11 the frame is fitted in the X server's pixels. Where the window
// manager announces the frame it will draw, the client is sized for it
// before the window is first shown. After that, whenever the window
// manager changes the frame's extents or moves or sizes the frame (as one
// does that keeps windows on screen, pushing a window up by its title bar,
// or one that first says the frame is empty and draws it a moment later),
// the frame is fitted again, until it has stood at the stored bounds for a
// moment; within a few seconds and a few requests, so that a window manager
// with a will of its own is not fought. A frame moved at its fitted size
// is the user's (or the window manager's) will, and stays.
class OuterFrameKeeper : public QObject {
    Q_OBJECT

public:
    OuterFrameKeeper(QWidget *window, const QRect &outerBounds);

    // Places the window before it is first shown.
    void place();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitBeforeMapping();
    void fitX11Frame();
    void askX11Fit(const QRect &frame, const QMargins &extents);
    void endX11Fitting();
    void resizeForExtents(const QMargins &extents);
    void fitToFrame();
    void fitToLateFrame();

    QWidget *window_;
    QRect outerBounds_;
    bool fitted_ = false;
    x11frame::ChangeWatch *x11Watch_ = nullptr;
    // The shown window, where Qt may draw the frame only once it is exposed.
    QPointer<QWindow> lateFrameWatched_;
    QTimer lateFrameSettle_;
    // Looks again when the window manager has said nothing for a while:
    // one may drop a request made while it frames the window.
    QTimer x11Recheck_;
    QElapsedTimer managedFor_;
    QElapsedTimer atPlaceFor_;
    QElapsedTimer sinceAsked_;
    QRect frameWhenAsked_;
    int x11Fits_ = 0;
};
