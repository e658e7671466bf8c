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

// How often, and for how long after the window manager took the window
// on, the frame is fitted again.
constexpr int kMaxX11Fits = 6;
constexpr std::chrono::milliseconds kX11FitPeriod(5000);
// How long the frame stands at its place before it counts as fitted: some
// window managers put the window back where it was first asked for once
// their frame is drawn.
constexpr std::chrono::milliseconds kX11Settle(1000);
// How long a request may go unanswered before it is made again.
constexpr std::chrono::milliseconds kX11Retry(300);

// How long a window whose frame Qt draws late stands still before it is
// fitted to that frame.
constexpr std::chrono::milliseconds kLateFrameSettle(250);

int devicePixels(int logical, qreal ratio)
{
    return int(std::lround(logical * ratio));
}

} // namespace

QRect movedInside(const QRect &bounds, const QRect &area)
{
    const int left =
        std::max(area.left(), std::min(bounds.left(), area.right() + 1 - bounds.width()));
    const int top =
        std::max(area.top(), std::min(bounds.top(), area.bottom() + 1 - bounds.height()));
    return QRect(QPoint(std::min(left, bounds.left()), std::min(top, bounds.top())), bounds.size());
}

OuterFrameKeeper::OuterFrameKeeper(QWidget *window, const QRect &outerBounds)
    : QObject(window), window_(window), outerBounds_(outerBounds)
{
    x11Recheck_.setSingleShot(true);
    connect(&x11Recheck_, &QTimer::timeout, this, &OuterFrameKeeper::fitX11Frame);
    lateFrameSettle_.setSingleShot(true);
    lateFrameSettle_.setInterval(kLateFrameSettle);
    connect(&lateFrameSettle_, &QTimer::timeout, this, &OuterFrameKeeper::fitToLateFrame);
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
    if (fitted_ || x11Watch_) // once fitted, or where the X server's events say more
        return QObject::eventFilter(watched, event);
    if (watched == lateFrameWatched_) {
        // Once the window has stood still for a moment: Qt 6.11 draws a
        // window resized while the compositor still settles its first
        // frame without room for the frame.
        if (event->type() == QEvent::Expose || event->type() == QEvent::Resize)
            lateFrameSettle_.start();
        return QObject::eventFilter(watched, event);
    }
    if (watched != window_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Show:
        // Sent before the window is mapped.
        if (x11frame::available()) {
            fitBeforeMapping();
            x11Watch_ = new x11frame::ChangeWatch(
                window_->winId(), [this] { fitX11Frame(); }, this);
            break;
        }
        fitToFrame();
        if (!fitted_ && !lateFrameWatched_) {
            lateFrameWatched_ = window_->windowHandle();
            if (lateFrameWatched_)
                lateFrameWatched_->installEventFilter(this);
        }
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
    if (!managedFor_.isValid())
        managedFor_.start();
    const std::optional<QMargins> extents = x11frame::extents(id);
    if (!extents) {
        // A window manager that does not name its frame: Qt's measure of it.
        // Extents that no window manager could mean are taken as unknown
        // (Qt's measure is made from them too): nothing to fit to, until
        // they change.
        if (!x11frame::extentsSet(id))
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
    const auto near = [slack](int a, int b) { return std::abs(a - b) <= slack; };
    const bool sized = near(frame.width(), wanted.width()) && near(frame.height(), wanted.height());
    const bool placed = near(frame.left(), wanted.left()) && near(frame.top(), wanted.top());

    if (sized && placed && !extents->isNull()) {
        // At its place with its frame drawn: fitted once it stays there.
        if (!atPlaceFor_.isValid())
            atPlaceFor_.start();
        if (atPlaceFor_.elapsed() >= kX11Settle.count()) {
            endX11Fitting();
            return;
        }
        x11Recheck_.start(int(kX11Settle.count() - atPlaceFor_.elapsed()));
        return;
    }
    const bool stoodAtPlace = atPlaceFor_.isValid();
    atPlaceFor_.invalidate();
    if (sized && !placed && stoodAtPlace) {
        endX11Fitting(); // moved at its fitted size: by the user, or by the window manager's will
        return;
    }
    if (managedFor_.elapsed() >= kX11FitPeriod.count()) {
        endX11Fitting();
        return;
    }
    if (sized && placed) {
        // Where it belongs, but the frame not drawn yet (or never drawn).
        x11Recheck_.start(kX11Retry);
        return;
    }
    askX11Fit(frame, *extents);
}

// Asks for the fit, unless the same request still waits for its answer.
void OuterFrameKeeper::askX11Fit(const QRect &frame, const QMargins &extents)
{
    const bool unanswered = sinceAsked_.isValid() && frame == frameWhenAsked_
                            && sinceAsked_.elapsed() < kX11Retry.count();
    if (!unanswered) {
        if (x11Fits_ >= kMaxX11Fits) {
            endX11Fitting();
            return;
        }
        ++x11Fits_;
        frameWhenAsked_ = frame;
        sinceAsked_.start();
        resizeForExtents(extents);
        const qreal ratio = window_->devicePixelRatioF();
        x11frame::requestClientSize(
            window_->winId(),
            QSize(devicePixels(window_->width(), ratio), devicePixels(window_->height(), ratio)));
    }
    x11Recheck_.start(kX11Retry);
}

void OuterFrameKeeper::endX11Fitting()
{
    fitted_ = true;
    x11Recheck_.stop();
    if (x11Watch_)
        x11Watch_->deleteLater(); // it may be calling back right now
    x11Watch_ = nullptr;
}

// Where Qt draws the frame itself, Qt 6.11 makes it only as the shown window
// is first exposed, and the widget never learns of it: its frame stays its
// client. The window's own margins tell. The place is the compositor's
// alone there, and that Qt does not pretend to know.
void OuterFrameKeeper::fitToLateFrame()
{
    if (fitted_ || !lateFrameWatched_ || !lateFrameWatched_->isExposed()
        || window_->frameGeometry() != window_->geometry())
        return; // the widget knows its frame: fitted by its own events
    const QMargins frame = lateFrameWatched_->frameMargins();
    if (frame.isNull())
        return; // no frame yet, or one the compositor draws
    fitted_ = true;
    window_->resize(outerBounds_.size()
                    - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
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
