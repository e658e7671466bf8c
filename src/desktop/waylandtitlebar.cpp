// SPDX-License-Identifier: MIT
#include "desktop/waylandtitlebar.h"

#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QWidget>

#include <algorithm>

namespace {

// Qt's title bar writes the caption in the application's font at 14 pixels.
constexpr int kCaptionPixelSize = 14;
// What Qt's title bar keeps clear on each side of the centred caption: its
// three buttons of 18 pixels with 5 between them, 8 to the right edge, the
// 3-pixel frame and a gap before the first button.
constexpr int kButtonsWidth = 3 * 18 + 2 * 5 + 8 + 3 + 5;

} // namespace

WaylandTitleBarFit::WaylandTitleBarFit(QObject *parent) : QObject(parent) {}

int WaylandTitleBarFit::widthForCaption(const QString &caption)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(kCaptionPixelSize);
    return QFontMetrics(font).horizontalAdvance(caption) + 2 * kButtonsWidth;
}

bool WaylandTitleBarFit::eventFilter(QObject *watched, QEvent *event)
{
    // A box that fixes its own size whenever it lays itself out (a message
    // box, a dialog with a fixed-size layout): let it, then widen it. Also
    // just before the window is shown, so that it appears at its width:
    // Qt 6.11 may draw a window resized while the compositor settles its
    // first frame at the size it had.
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::ShowToParent && type != QEvent::LayoutRequest)
        return QObject::eventFilter(watched, event);
    auto *window = qobject_cast<QWidget *>(watched);
    if (!window || !window->isWindow() || !hasQtTitleBar(*window))
        return QObject::eventFilter(watched, event);
    // The layout has fixed the size before Show; the event goes on to the
    // window's own watchers.
    const bool goesOn = type == QEvent::Show;
    if (!goesOn)
        static_cast<QObject *>(window)->event(event);
    const int needed = widthForCaption(window->windowTitle());
    if (window->width() < needed) {
        window->setMaximumWidth(std::max(window->maximumWidth(), needed));
        window->setMinimumWidth(needed);
    }
    return !goesOn;
}

bool WaylandTitleBarFit::hasQtTitleBar(const QWidget &window)
{
    switch (window.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
        return !window.windowFlags().testFlag(Qt::FramelessWindowHint);
    default:
        return false; // pop-ups, tool tips, splash screens: no title bar
    }
}
