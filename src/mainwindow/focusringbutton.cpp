// SPDX-License-Identifier: MIT
#include "mainwindow/focusringbutton.h"

#include "mainwindow/contrastratio.h"

#include <QPainter>

namespace {

constexpr double kLeastContrast = 3.0;

} // namespace

FocusRingButton::FocusRingButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{}

QColor FocusRingButton::ringColour(const QPalette &palette)
{
    // The window is painted in the button colour, and so is the face.
    const QColor around = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Highlight);
    if (contrastRatio(highlight, around) >= kLeastContrast)
        return highlight;
    return palette.color(QPalette::ButtonText);
}

void FocusRingButton::paintEvent(QPaintEvent *event)
{
    QPushButton::paintEvent(event);
    if (!hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(ringColour(palette()), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 2, 2);
}
