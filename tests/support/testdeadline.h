// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

// A test function that overruns fails by itself, saying what it waited for,
// instead of hanging until CTest's timeout with its last PASS line the only
// hint.
namespace testdeadline {

// What the test waits for while one lives, for the message of a function
// that overruns; nested waits are named outermost first.
inline QStringList &waits()
{
    static QStringList named;
    return named;
}

class WaitingFor {
public:
    explicit WaitingFor(QString what) : depth_(waits().size()) { waits() << std::move(what); }
    ~WaitingFor()
    {
        while (waits().size() > depth_)
            waits().removeLast();
    }
    WaitingFor(const WaitingFor &) = delete;
    WaitingFor &operator=(const WaitingFor &) = delete;

private:
    qsizetype depth_;
};

inline QString waitedFor()
{
    return waits().isEmpty() ? QStringLiteral("nothing it named")
                             : waits().join(QStringLiteral(", within that "));
}

// The modal boxes open now, named by their caption and text; each is closed,
// so that the exec() that shows it returns.
inline QStringList closeModalBoxes()
{
    QStringList closed;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(widget);
        if (!dialog || !dialog->isVisible() || dialog->windowModality() == Qt::NonModal)
            continue;
        QString name = u'"' + dialog->windowTitle() + u'"';
        if (auto *box = qobject_cast<QMessageBox *>(dialog))
            name += QStringLiteral(" saying \"") + box->text() + u'"';
        closed << name;
        dialog->done(QDialog::Rejected);
    }
    return closed;
}

// Watches the test functions from the event loops they run (every wait of a
// GUI test runs one: QTRY_*, a box's exec(), a read's wait). A function, or
// a data row, still running after limit fails, naming what it waited for
// and the modal boxes it closed (a box that exec()s would hold it forever);
// the run ends once the function has returned, or grace later.
class Watchdog {
public:
    explicit Watchdog(std::chrono::milliseconds limit,
                      std::chrono::milliseconds grace = std::chrono::seconds(3))
        : limit_(limit), grace_(grace)
    {
        QObject::connect(&tick_, &QTimer::timeout, [this] { check(); });
        tick_.start(100);
    }

private:
    static QByteArray current()
    {
        const char *function = QTest::currentTestFunction();
        const char *tag = QTest::currentDataTag();
        if (!function)
            return {};
        return QByteArray(function) + (tag ? QByteArray("(") + tag + ')' : QByteArray("()"));
    }

    void check()
    {
        const QByteArray now = current();
        // After an overrun the run ends, once the function has had grace to
        // fail on its own: what follows would start from what it left.
        if (!message_.isEmpty()
            && (now != running_ || std::chrono::milliseconds(since_.elapsed()) > limit_ + grace_)) {
            std::fprintf(stdout, "FAIL!  : the run ends here: %s %s\n", running_.constData(),
                         message_.constData());
            std::fflush(stdout);
            std::fflush(stderr);
            std::_Exit(EXIT_FAILURE);
        }
        if (!message_.isEmpty())
            return;
        if (now != running_) {
            running_ = now;
            since_.start();
            return;
        }
        if (running_.isEmpty() || std::chrono::milliseconds(since_.elapsed()) <= limit_)
            return;
        const QStringList boxes = closeModalBoxes();
        QString message = QStringLiteral("did not end within %1 s; it waited for %2")
                              .arg(std::chrono::duration_cast<std::chrono::seconds>(limit_).count())
                              .arg(waitedFor());
        if (!boxes.isEmpty())
            message += QStringLiteral("; closed the modal boxes still open: ")
                       + boxes.join(QStringLiteral(", "));
        message_ = message.toLocal8Bit();
        QTest::qFail(message_.constData(), __FILE__, __LINE__);
    }

    std::chrono::milliseconds limit_;
    std::chrono::milliseconds grace_;
    QTimer tick_;
    QByteArray running_;
    QElapsedTimer since_;
    QByteArray message_;
};

} // namespace testdeadline
