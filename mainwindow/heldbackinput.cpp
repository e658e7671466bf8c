// SPDX-License-Identifier: MIT
#include "mainwindow/heldbackinput.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {

bool isUserInput(const QEvent &event)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
        return true;
    case QEvent::Close:
        // The window manager's close; the program's own closes go on.
        return event.spontaneous();
    default:
        return false;
    }
}

// A pointer that only moves, with no button down, changes nothing but the
// hover look: it is not worth keeping.
bool onlyMoves(const QEvent &event)
{
    return event.type() == QEvent::MouseMove
        && static_cast<const QMouseEvent &>(event).buttons() == Qt::NoButton;
}

} // namespace

HeldBackInput::HeldBackInput()
{
    QCoreApplication::instance()->installEventFilter(this);
}

HeldBackInput::~HeldBackInput()
{
    QCoreApplication::instance()->removeEventFilter(this);
    // Posted, so that they come after the handler that waited has returned.
    for (Held &held : held_)
        if (held.receiver)
            QCoreApplication::postEvent(held.receiver, held.event.release());
}

bool HeldBackInput::isForLetThrough(QObject *receiver) const
{
    if (!letThrough_)
        return false;
    if (receiver->isWidgetType())
        return static_cast<QWidget *>(receiver)->window() == letThrough_;
    if (receiver->isWindowType())
        return receiver == letThrough_->windowHandle();
    return false;
}

bool HeldBackInput::eventFilter(QObject *receiver, QEvent *event)
{
    if (!isUserInput(*event) || isForLetThrough(receiver))
        return false;
    // Held once, where it first comes in: at the window, or at the control
    // for input sent to a control directly.
    if (!onlyMoves(*event))
        held_.push_back({receiver, std::unique_ptr<QEvent>(event->clone())});
    return true;
}
