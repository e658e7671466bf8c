// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QWindow;

// While a modal box is open, the windows it blocks take no keys. On
// Wayland the compositor gives the keyboard to whatever window is clicked,
// also to one the box blocks, and Enter then does nothing until the user
// clicks the box. This hands the keyboard back to the open modal box as
// soon as a window it blocks takes it.
//
// Installed on Wayland only; an X11 window manager keeps the keyboard with
// the box itself.
class ModalKeyboardReturn : public QObject {
    Q_OBJECT

public:
    explicit ModalKeyboardReturn(QObject *parent = nullptr);

private:
    void focusWindowChanged(QWindow *window);
};
