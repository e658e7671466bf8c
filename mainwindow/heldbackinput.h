// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>
#include <vector>

class QEvent;
class QWidget;

// While it lives, the user's input to the application's windows (keys,
// clicks, the wheel, touch, a close from the window manager) reaches no
// control and no handler: it is held back, in order, and delivered when this
// ends, as if the GUI thread had been busy all along. Everything else goes
// on: painting, timers, the desktop's pings. One window may be let through,
// the box that offers to cancel what the others wait for.
class HeldBackInput : public QObject {
    Q_OBJECT

public:
    HeldBackInput();
    // Delivers what was held back, in the order it came.
    ~HeldBackInput() override;

    void letThrough(QWidget *window) { letThrough_ = window; }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    struct Held {
        QPointer<QObject> receiver;
        std::unique_ptr<QEvent> event;
    };

    bool isForLetThrough(QObject *receiver) const;

    QPointer<QWidget> letThrough_;
    std::vector<Held> held_;
};
