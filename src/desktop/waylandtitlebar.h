// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWidget;

// On Wayland, Qt draws the title bar of the program's windows itself: the
// caption centred over the whole width, cut where its three buttons on the
// right begin. A box is sized for its contents alone, so a short message or
// a small progress box cuts the caption down to its first letters. This
// widens every window of the program that has a title bar, once it is
// shown and whenever it lays itself out again, until its caption fits
// between the buttons.
//
// Installed on the application object on Wayland only; elsewhere the window
// manager draws the title bar.
class WaylandTitleBarFit : public QObject {
    Q_OBJECT

public:
    explicit WaylandTitleBarFit(QObject *parent = nullptr);

    // The outer width a window needs for its caption in Qt's title bar.
    static int widthForCaption(const QString &caption);

    // Whether Qt draws a title bar on the window: ordinary windows and
    // dialogs that are not frameless.
    static bool hasQtTitleBar(const QWidget &window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
