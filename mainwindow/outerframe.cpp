// SPDX-License-Identifier: MIT
#include "mainwindow/outerframe.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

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
    if (watched == window_ && !fitted_) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            fitToFrame();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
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
