// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// A box that the window system may activate on its own when it shows (some
// compositors do, whatever the program asks): until the user turns to it on
// purpose, the keys that reach it go on to the window the user was typing
// in, so that no key is lost and none presses the box's button. Turning to
// the box is a click in it or Tab; Escape always reaches it.
class TypingPassThrough : public QObject {
    Q_OBJECT

public:
    // Watches box and every widget in it; the keys go to window's focus
    // widget (the window itself where it has none).
    TypingPassThrough(QWidget *box, QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool passOn(QEvent *event);

    QPointer<QWidget> window_;
    bool turnedTo_ = false;
};
