#include "mainwindow/outerframe.h"

#include <QEvent>
#include <QWidget>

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
