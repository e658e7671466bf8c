// SPDX-License-Identifier: MIT
#pragma once

#include "mainwindow/form1.h"

#include <QString>
#include <QStringList>

// The lines the window's view shows, without the empty ones.
inline QStringList viewLines(const TForm1 &form)
{
    return form.redt1->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}
