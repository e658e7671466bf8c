#pragma once

#include <QRect>
#include <QTest>
#include <QWidget>

// The window's controls and where the user sees them in its client area at
// the two resolutions tested. At 96 dots per inch, the design resolution,
// the window font (DejaVu Sans at 11 pixels) measures 13 and each control
// has its designed bounds; at 192 the font, at 22 pixels, measures 25, and
// each place and size is 25/13 of the designed one, rounded.
struct ControlBounds {
    const char *name;
    QRect at96;
    QRect at192;
};

inline constexpr ControlBounds kControlBounds[] = {
    {"btnRead", {32, 24, 75, 25}, {62, 46, 144, 48}},
    {"redt1", {160, 24, 449, 337}, {308, 46, 863, 648}},
    {"btnDisplay", {32, 72, 75, 25}, {62, 138, 144, 48}},
};

// One row a control: its object name ("name") and its bounds at the
// resolution ("expected").
inline void addControlBoundsRows(int dotsPerInch)
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("expected");
    for (const ControlBounds &control : kControlBounds)
        QTest::newRow(control.name) << QString::fromLatin1(control.name)
                                    << (dotsPerInch == 192 ? control.at192 : control.at96);
}

// A child's place in window's client area, and its size.
inline QRect boundsIn(const QWidget &window, const QWidget &child)
{
    return QRect(child.mapTo(&window, QPoint(0, 0)), child.size());
}
