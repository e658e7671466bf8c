// SPDX-License-Identifier: MIT
#include "desktop/modalkeyboard.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

ModalKeyboardReturn::ModalKeyboardReturn(QObject *parent) : QObject(parent)
{
    connect(qApp, &QGuiApplication::focusWindowChanged, this,
            &ModalKeyboardReturn::focusWindowChanged);
}

void ModalKeyboardReturn::focusWindowChanged(QWindow *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!window || !modal || !modal->isVisible())
        return;
    // The box itself, and windows of its own (a menu, a tooltip), keep it.
    for (QWindow *owner = window; owner; owner = owner->transientParent())
        if (owner == modal->windowHandle())
            return;
    // After the activation in progress has ended.
    QTimer::singleShot(0, modal, [box = QPointer<QWidget>(modal)] {
        if (box && box->isVisible())
            box->activateWindow();
    });
}
