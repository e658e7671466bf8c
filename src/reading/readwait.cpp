// SPDX-License-Identifier: MIT
#include "reading/readwait.h"

#include "reading/busypointer.h"
#include "reading/readjob.h"
#include "reading/readprogressbox.h"

#include <QAccessible>
#include <QEventLoop>
#include <QKeySequence>
#include <QPointer>
#include <QShortcut>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>
#include <optional>

namespace {

constexpr std::chrono::milliseconds kProgressEvery{100};

// The local loop's exit codes; 0 (or -1) comes from the application's end.
constexpr int kEnded = 1;
constexpr int kCancelled = 2;

} // namespace

ReadWait::Outcome ReadWait::run()
{
    QEventLoop loop;
    std::optional<BusyPointer> busy;

    QSocketNotifier ended(job_.endedDescriptor(), QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &loop, [&loop] { loop.exit(kEnded); });
    // Ended before the loop could see it: nothing to wait for.
    if (job_.ended())
        return Outcome::Ended;

    // Escape in the window cancels, as it does in the box.
    QShortcut escape(QKeySequence(Qt::Key_Escape), window_);
    escape.setContext(Qt::WindowShortcut);
    QObject::connect(&escape, &QShortcut::activated, &loop, [&loop] { loop.exit(kCancelled); });

    QTimer busyTimer;
    busyTimer.setSingleShot(true);
    QObject::connect(&busyTimer, &QTimer::timeout, &loop, [&busy] { busy.emplace(); });
    busyTimer.start(kBusyPointerAfter);

    // Deleted with the window if the read outlives it; closed at the end.
    QPointer<ReadProgressBox> box;
    QTimer progressTimer;
    QObject::connect(&progressTimer, &QTimer::timeout, &loop, [this, &box] {
        if (box) {
            const ReadJob::Progress progress = job_.progress();
            box->showProgress(progress.bytesRead, progress.size);
        }
    });
    QTimer boxTimer;
    boxTimer.setSingleShot(true);
    QObject::connect(&boxTimer, &QTimer::timeout, &loop, [&] {
        box = new ReadProgressBox(window_);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QDialog::rejected, &loop, [&loop] { loop.exit(kCancelled); });
        const ReadJob::Progress progress = job_.progress();
        box->showProgress(progress.bytesRead, progress.size);
        if (busy)
            busy->change(Qt::BusyCursor);
        // The keyboard stays where the user types; the box takes it only
        // when the user switches to it. A screen reader announces it.
        box->setAttribute(Qt::WA_ShowWithoutActivating);
        box->show();
        QAccessibleEvent shown(box, QAccessible::Alert);
        QAccessible::updateAccessibility(&shown);
        progressTimer.start(kProgressEvery);
    });
    boxTimer.start(kProgressBoxAfter);

    const int code = loop.exec();
    if (box) {
        QObject::disconnect(box, nullptr, &loop, nullptr);
        box->close();
    }
    switch (code) {
    case kEnded:
        return Outcome::Ended;
    case kCancelled:
        return Outcome::Cancelled;
    default:
        return Outcome::LoopEnded;
    }
}
