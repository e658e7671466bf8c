// SPDX-License-Identifier: MIT
#include "errors/errordisplay.h"

#include "errors/copyablemessagebox.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>

namespace errordisplay {

namespace {

// One box, made at the first failure over the window that failed and shown
// again for every later one, so that a later failure builds no box of its
// own. That is a choice: a box made anew each time would keep no more
// memory, since the box lets its window object go after each showing. Its
// window deletes it with its other children.
QPointer<CopyableMessageBox> reusedBox;

void showBox(const QString &text, QWidget *owner)
{
    if (!owner)
        owner = QApplication::activeWindow();
    if (owner)
        owner = owner->window();

    // The control to give the keyboard back to afterwards. Right after an
    // earlier box the window may not be active again yet; its focus child
    // is still known.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!focused && owner)
        focused = owner->focusWidget();

    // While a modal box is open (a failure from an event that its own loop
    // delivered), the new box goes over it and the keyboard back to it: the
    // windows below take no input until it is answered.
    if (QWidget *modal = QApplication::activeModalWidget()) {
        owner = modal;
        focused = modal->focusWidget() ? modal->focusWidget() : modal;
    }

    if (!owner || (reusedBox && reusedBox->isVisible())) {
        // No window to keep a box with, or the box is open already: a box
        // for this one time.
        CopyableMessageBox::showStop(QCoreApplication::applicationName(), text, owner);
    } else {
        if (!reusedBox)
            reusedBox = new CopyableMessageBox(owner);
        reusedBox->execStop(QCoreApplication::applicationName(), text);
    }

    if (focused) {
        focused->activateWindow();
        focused->setFocus(Qt::ActiveWindowFocusReason);
    }
}

} // namespace

void show(const Failure &failure, QWidget *owner) noexcept
{
    try {
        showBox(boxText(failure.message), owner);
    } catch (...) {
        // Showing the box failed as well (out of memory, most likely): the
        // terminal is the last place left to tell.
        std::fputs("zorvi: an error occurred and could not be shown\n", stderr);
    }
}

QString boxText(const std::string &message)
{
    QString text = QString::fromLatin1(message.data(), qsizetype(message.size()));
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        text += u'.';
    return text;
}

} // namespace errordisplay
