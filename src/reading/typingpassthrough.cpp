// SPDX-License-Identifier: MIT
#include "reading/typingpassthrough.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

#include <memory>

TypingPassThrough::TypingPassThrough(QWidget *box, QWidget *window) : QObject(box), window_(window)
{
    box->installEventFilter(this);
    for (QWidget *child : box->findChildren<QWidget *>())
        child->installEventFilter(this);
}

bool TypingPassThrough::eventFilter(QObject *watched, QEvent *event)
{
    if (turnedTo_)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        turnedTo_ = true;
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Escape)
            break;
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            if (event->type() == QEvent::KeyPress)
                turnedTo_ = true;
            break;
        }
        return passOn(event);
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

// The key goes where it would have gone had the box not been activated: to
// the widget that has the window's focus, and up from there as usual.
bool TypingPassThrough::passOn(QEvent *event)
{
    if (!window_)
        return false;
    QWidget *target = window_->focusWidget() ? window_->focusWidget() : window_.data();
    const std::unique_ptr<QEvent> copy(event->clone());
    QCoreApplication::sendEvent(target, copy.get());
    return true;
}
