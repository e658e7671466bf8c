#pragma once

#include "mainwindow/form1layout.h"

#include <QRect>
#include <QTest>
#include <QWidget>

#include <array>

// The window's controls with their designed bounds, from the program's layout.
inline constexpr std::array kDesignedControls{form1layout::kBtnRead, form1layout::kRedt1,
                                              form1layout::kBtnDisplay};

// One row a control: its object name ("name") and designed bounds ("designed").
inline void addDesignedControlRows()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("designed");
    for (const form1layout::Control &control : kDesignedControls)
        QTest::newRow(control.name) << QString::fromLatin1(control.name) << control.bounds;
}

// A designed length as a window shows it whose font measures textHeight: the
// length scaled by textHeight over the designed 13, rounded.
inline int scaledLength(int designed, int textHeight)
{
    return qRound(double(designed) * textHeight / 13.0);
}

inline QRect scaledBounds(const QRect &designed, int textHeight)
{
    return QRect(scaledLength(designed.x(), textHeight), scaledLength(designed.y(), textHeight),
                 scaledLength(designed.width(), textHeight),
                 scaledLength(designed.height(), textHeight));
}

// A child's place in window's client area, and its size.
inline QRect boundsIn(const QWidget &window, const QWidget &child)
{
    return QRect(child.mapTo(&window, QPoint(0, 0)), child.size());
}
