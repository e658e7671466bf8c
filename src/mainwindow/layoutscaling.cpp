// SPDX-License-Identifier: MIT
#include "mainwindow/layoutscaling.h"

#include "mainwindow/form1layout.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace layoutscaling {

QFont windowFont(qreal logicalDotsPerInch)
{
    QFont font(QString::fromLatin1(form1layout::kFontFamily));
    font.setStyleHint(QFont::SansSerif);
    const double pixels =
        double(form1layout::kFontPixelSize) * logicalDotsPerInch / form1layout::kDesignDotsPerInch;
    font.setPixelSize(std::max(1, int(std::lround(pixels))));
    return font;
}

int textHeight(const QFont &font)
{
    return QFontMetrics(font).height();
}

int scaled(int designed, int textHeight)
{
    if (textHeight == form1layout::kDesignTextHeight)
        return designed;
    return int(std::lround(double(designed) * textHeight / form1layout::kDesignTextHeight));
}

QRect scaled(const QRect &designed, int textHeight)
{
    return QRect(scaled(designed.x(), textHeight), scaled(designed.y(), textHeight),
                 scaled(designed.width(), textHeight), scaled(designed.height(), textHeight));
}

QScreen *screenForWindowAt(const QPoint &position)
{
    if (QScreen *screen = QGuiApplication::screenAt(position))
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace layoutscaling
