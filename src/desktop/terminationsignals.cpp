// SPDX-License-Identifier: MIT
#include "desktop/terminationsignals.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>
#include <QWidget>

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// [0]: read by the event loop; [1]: written by the signal handler.
int signalSocket[2] = {-1, -1};

extern "C" void writeSignalNumber(int number)
{
    const int savedErrno = errno;
    const char byte = static_cast<char>(number);
    // A full socket already holds a request to end; one more byte adds nothing.
    [[maybe_unused]] const ssize_t written = ::write(signalSocket[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

namespace terminationsignals {

bool install()
{
    if (signalSocket[0] >= 0)
        return true;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalSocket) != 0) {
        signalSocket[0] = signalSocket[1] = -1;
        return false;
    }
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : kSignals)
        ::sigaction(number, &action, nullptr);
    return true;
}

} // namespace terminationsignals

TerminationListener::TerminationListener(QObject *parent) : QObject(parent)
{
    if (signalSocket[0] < 0)
        return;
    notifier_ = new QSocketNotifier(signalSocket[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationListener::takeSignals);
}

void TerminationListener::takeSignals()
{
    char buffer[64];
    bool received = false;
    while (::read(signalSocket[0], buffer, sizeof buffer) > 0)
        received = true;
    if (!received)
        return;

    endRequested_ = true;
    closeModalWidgets();
    // Ends every loop that runs now: the application's, and a box's loop that
    // has not returned yet.
    QCoreApplication::exit(0);
}

void TerminationListener::closeModalWidgets()
{
    // Each box closed uncovers the one below it, if any; the bound guards
    // against a widget that does not go away when asked.
    for (int left = 16; left > 0; --left) {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->hide();
    }
}
