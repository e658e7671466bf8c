// SPDX-License-Identifier: MIT
#include "mainwindow/readwait.h"

#include "mainwindow/busypointer.h"
#include "mainwindow/heldbackinput.h"
#include "mainwindow/readjob.h"
#include "mainwindow/readprogressbox.h"

#include <QEventLoop>
#include <QPointer>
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
    HeldBackInput heldBack;
    std::optional<BusyPointer> busy;

    QSocketNotifier ended(job_.endedDescriptor(), QSocketNotifier::Read);
    QObject::connect(&ended, &QSocketNotifier::activated, &loop, [&loop] { loop.exit(kEnded); });
    // Ended before the loop could see it: nothing to wait for.
    if (job_.ended())
        return Outcome::Ended;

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
        heldBack.letThrough(box);
        if (busy)
            busy->change(Qt::BusyCursor);
        box->show();
        progressTimer.start(kProgressEvery);
    });
    boxTimer.start(kProgressBoxAfter);

    const int code = loop.exec();
    if (box) {
        QObject::disconnect(box, nullptr, &loop, nullptr);
        box->close();
    }
    switch (code) {
    case kEnded: return Outcome::Ended;
    case kCancelled: return Outcome::Cancelled;
    default: return Outcome::LoopEnded;
    }
}
