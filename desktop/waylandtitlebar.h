// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

// On Wayland, Qt draws the title bar of the program's windows itself: the
// caption centred over the whole width, cut where its three buttons on the
// right begin. A message box is sized for its text alone, so a short
// message cuts the caption down to its first letters. This widens every
// message box, once it is shown, until its caption fits between the buttons.
//
// Installed on the application object on Wayland only; elsewhere the window
// manager draws the title bar.
class WaylandTitleBarFit : public QObject {
    Q_OBJECT

public:
    explicit WaylandTitleBarFit(QObject *parent = nullptr);

    // The outer width a window needs for its caption in Qt's title bar.
    static int widthForCaption(const QString &caption);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
