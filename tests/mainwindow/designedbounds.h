// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QTest>
#include <QWidget>

// The window's controls and where the user sees them in its client area, in
// logical pixels, at the two font resolutions tested. At 96 dots per inch,
// the design resolution, the window font (DejaVu Sans at 11 pixels) measures
// 13 and each control has its designed bounds; at 144 the font, at 17
// pixels, measures 20, and each place and size is 20/13 of the designed one,
// rounded. A desktop's scale changes neither: it scales the window whole.
struct ControlBounds {
    const char *name;
    QRect at96;
    QRect at144;
};

inline constexpr ControlBounds kControlBounds[] = {
    {"btnRead", {32, 24, 75, 25}, {49, 37, 115, 38}},
    {"redt1", {160, 24, 449, 337}, {246, 37, 691, 518}},
    {"btnDisplay", {32, 72, 75, 25}, {49, 111, 115, 38}},
};

// One row a control: its object name ("name") and its bounds at the font
// resolution ("expected").
inline void addControlBoundsRows(int fontDotsPerInch)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("expected");
    for (const ControlBounds &control : kControlBounds)
        QTest::newRow(control.name) << QString::fromLatin1(control.name)
                                    << (fontDotsPerInch == 144 ? control.at144 : control.at96);
}

// A child's place in window's client area, and its size.
inline QRect boundsIn(const QWidget &window, const QWidget &child)
{
    return QRect(child.mapTo(&window, QPoint(0, 0)), child.size());
}
