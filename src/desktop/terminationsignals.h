// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM (a logout, a service stop, kill), SIGHUP (the terminal went away)
// and SIGINT (Ctrl+C) end the program as closing the main window does: the
// loop ends and the program shuts down with exit code 0, also while a modal
// box is open.
//
// The signal handler only writes the signal's number into a socket; the
// event loop reads it there and does the rest, so no Qt code runs inside the
// handler.
namespace terminationsignals {

// Routes the three signals into the socket. Called before the application
// object exists, so that a signal that comes during start-up waits in the
// socket instead of killing the process. Returns false if the socket could
// not be made; the signals then keep their default action.
bool install();

} // namespace terminationsignals

// Reads the socket in the event loop (the application object must exist).
// On a signal it closes the open modal boxes, so that their loops return, and
// ends the application's loop with exit code 0.
class TerminationListener : public QObject {
    Q_OBJECT

public:
    explicit TerminationListener(QObject *parent = nullptr);

    // Whether a signal has asked the program to end. A signal taken in a
    // box's loop before the application's loop runs cannot end that loop
    // yet; start-up asks here before running it.
    bool endRequested() const { return endRequested_; }

private:
    void takeSignals();
    static void closeModalWidgets();

    QSocketNotifier *notifier_ = nullptr;
    bool endRequested_ = false;
};
