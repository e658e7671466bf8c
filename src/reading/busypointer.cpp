// SPDX-License-Identifier: MIT
#include "reading/busypointer.h"

#include <QCursor>
#include <QGuiApplication>

BusyPointer::BusyPointer(Qt::CursorShape shape)
{
    QGuiApplication::setOverrideCursor(QCursor(shape));
}

BusyPointer::~BusyPointer()
{
    QGuiApplication::restoreOverrideCursor();
}

void BusyPointer::change(Qt::CursorShape shape)
{
    QGuiApplication::changeOverrideCursor(QCursor(shape));
}
