// SPDX-License-Identifier: MIT
#include "mainwindow/outerframe.h"

#include "desktop/x11frame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// How long the window's first showing waits for the window manager to say
// what frame it will draw: it answers at once, unless it is hung.
constexpr std::chrono::milliseconds kFrameAnswerWait(250);

// How often the frame is fitted again after the window manager placed it.
constexpr int kMaxX11Fits = 3;

int devicePixels(int logical, qreal ratio)
{
    return int(std::lround(logical * ratio));
}

} // namespace

QRect movedInside(const QRect &bounds, const QRect &area)
{
    const int left = std::max(area.left(), std::min(bounds.left(), area.right() + 1 - bounds.width()));
    const int top = std::max(area.top(), std::min(bounds.top(), area.bottom() + 1 - bounds.height()));
    return QRect(QPoint(std::min(left, bounds.left()), std::min(top, bounds.top())), bounds.size());
}

OuterFrameKeeper::OuterFrameKeeper(QWidget *window, const QRect &outerBounds)
    : QObject(window), window_(window), outerBounds_(outerBounds)
{
    window_->installEventFilter(this);
}

void OuterFrameKeeper::place()
{
    // A top-level move() places the frame's corner, resize() the client area.
    window_->resize(outerBounds_.size());
    window_->move(outerBounds_.topLeft());
}

bool OuterFrameKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != window_ || fitted_)
        return QObject::eventFilter(watched, event);
    if (x11Watch_)
        return QObject::eventFilter(watched, event); // the X server's events say more
    switch (event->type()) {
    case QEvent::Show:
        // Sent before the window is mapped.
        if (x11frame::available()) {
            fitBeforeMapping();
            x11Watch_ = new x11frame::ChangeWatch(window_->winId(), [this] { fitX11Frame(); }, this);
            break;
        }
        fitToFrame();
        break;
    case QEvent::Move:
    case QEvent::Resize:
        fitToFrame();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The client sized for the frame the window manager announces, so that the
// window appears at its outer size. The place stays the frame's corner.
void OuterFrameKeeper::fitBeforeMapping()
{
    const WId id = window_->winId();
    std::optional<QMargins> extents = x11frame::extents(id);
    if (!extents)
        extents = x11frame::requestExtents(id, kFrameAnswerWait);
    if (!extents)
        return;
    resizeForExtents(*extents);
}

// The client sized for the frame's extents, and the frame's corner asked
// for at the place. A resize of the created window makes Qt
// ask for the client's corner there: the frame's is asked for again.
void OuterFrameKeeper::resizeForExtents(const QMargins &extents)
{
    // Each side in logical pixels as Qt takes it, rounded on its own: the
    // client then stays as large as Qt measures it, and no strip of it goes
    // undrawn where the window manager rounds its size down to its steps.
    const qreal ratio = window_->devicePixelRatioF();
    const auto logical = [ratio](int device) { return qRound(device / ratio); };
    const QSize frameExtra(logical(extents.left()) + logical(extents.right()),
                           logical(extents.top()) + logical(extents.bottom()));
    window_->resize(outerBounds_.size() - frameExtra);
    if (QWindow *handle = window_->windowHandle())
        handle->setFramePosition(outerBounds_.topLeft());
}

void OuterFrameKeeper::fitX11Frame()
{
    if (fitted_ || !window_->isVisible())
        return;
    const WId id = window_->winId();
    if (!x11frame::managed(id))
        return; // not framed and placed yet, or no window manager at all
    const std::optional<QMargins> extents = x11frame::extents(id);
    if (!extents) {
        // A window manager that does not name its frame: Qt's measure of it.
        fitToFrame();
        return;
    }
    const std::optional<QRect> client = x11frame::clientBounds(id);
    if (!client)
        return;
    const qreal ratio = window_->devicePixelRatioF();
    const QRect wanted(devicePixels(outerBounds_.x(), ratio), devicePixels(outerBounds_.y(), ratio),
                       devicePixels(outerBounds_.width(), ratio),
                       devicePixels(outerBounds_.height(), ratio));
    // Where the window manager sizes the client in steps of the scale (as
    // Qt asks it to), the frame may stay up to a step off.
    const QRect frame = client->marginsAdded(*extents);
    const int slack = ratio > 1 ? int(std::ceil(ratio)) : 0;
    if (std::abs(frame.left() - wanted.left()) <= slack
        && std::abs(frame.top() - wanted.top()) <= slack
        && std::abs(frame.right() - wanted.right()) <= slack
        && std::abs(frame.bottom() - wanted.bottom()) <= slack) {
        fitted_ = true;
        return;
    }
    if (x11Fits_ >= kMaxX11Fits)
        return;
    ++x11Fits_;
    resizeForExtents(*extents);
}

void OuterFrameKeeper::fitToFrame()
{
    if (!window_->isVisible())
        return;
    const QRect frame = window_->frameGeometry();
    const QRect client = window_->geometry();
    if (frame == client)
        return; // no frame known yet, or none at all
    fitted_ = true;
    const QSize frameExtra = frame.size() - client.size();
    window_->resize(outerBounds_.size() - frameExtra);
    window_->move(outerBounds_.topLeft());
}
