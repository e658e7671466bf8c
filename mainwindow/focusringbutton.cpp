#include "mainwindow/focusringbutton.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Relative luminance and contrast ratio as the web's accessibility rules
// define them.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
           + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

constexpr double kLeastContrast = 3.0;

} // namespace

FocusRingButton::FocusRingButton(const QString &text, QWidget *parent) : QPushButton(text, parent)
{
}

QColor FocusRingButton::ringColour(const QPalette &palette)
{
    // The window is painted in the button colour, and so is the face.
    const QColor around = palette.color(QPalette::Button);
    const QColor highlight = palette.color(QPalette::Highlight);
    if (contrast(highlight, around) >= kLeastContrast)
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
