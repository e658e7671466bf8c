// SPDX-License-Identifier: MIT
// Memory over many error boxes: the real main window in a folder without
// zorvi.txt, "Read" clicked again and again, each "File not found." box
// closed with Enter as a user would, once it is up and has the keyboard.
// Prints the resident memory and the heap in use before the first box and
// after every 1,000th, then their growth from the 1,000th box to the last,
// for the error display's box and, with --new-box-each-time, for a box made
// anew for every failure (as the error display did before it kept one).
// Last it prints the time from the click to the box up with the keyboard,
// the median and the 90th percentile of every box after the first.
//
// Usage: bench_errorbox_soak [--new-box-each-time] [CYCLES]   (10,000 boxes)
// Run it on a real X server (bench/errorbox_soak.sh starts one): the
// offscreen platform does not show the growth.

#include "app/application.h"
#include "errors/copyablemessagebox.h"
#include "mainwindow/form1.h"
#include "lines/readlines.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

namespace {

long residentKiB()
{
    long pages = 0, resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapInUseKiB()
{
    return long(mallinfo2().uordblks / 1024);
}

struct Sample {
    long residentKiB;
    long heapKiB;
};

Sample report(int cycle)
{
    const Sample sample{residentKiB(), heapInUseKiB()};
    std::printf("%6d %10ld %10ld\n", cycle, sample.residentKiB, sample.heapKiB);
    std::fflush(stdout);
    return sample;
}

// Since the click, and the time each box took to come up after it.
QElapsedTimer sinceClick;
std::vector<double> boxUpMs;

// Presses Enter on the box, which calls this once it is up and has the
// keyboard, as the user answers it.
CopyableMessageBox::TestAnswer pressEnter(CopyableMessageBox &box)
{
    boxUpMs.push_back(double(sinceClick.nsecsElapsed()) * 1e-6);
    QWidget *target = box.focusWidget() ? box.focusWidget() : &box;
    for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &key);
    }
    return CopyableMessageBox::TestAnswer::LeaveOpen;
}

} // namespace

int main(int argc, char **argv)
{
    bool newBoxEachTime = false;
    int cycles = 10000;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--new-box-each-time") == 0)
            newBoxEachTime = true;
        else
            cycles = std::atoi(argv[i]);
    }

    int qtArgc = 1;
    ZorviApplication application(qtArgc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Zorvi"));
    QTemporaryDir emptyFolder;
    QDir::setCurrent(emptyFolder.path());

    std::unique_ptr<TForm1> form = createForm1();
    form->show();
    form->activateWindow();
    // The first box waits until the window has the keyboard: an activation
    // of the window that came after the box's would leave the box without it.
    const QDeadlineTimer deadline(10000);
    while (!form->isActiveWindow() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);

    // A box made and destroyed for every failure, shown as the error box is.
    arrstr lines;
    LineCount count = 0;
    lines::TextFile file;
    auto readIntoNewBox = [&] {
        try {
            ReadLines(file, lines, count);
        } catch (const std::exception &e) {
            CopyableMessageBox::showStop(QCoreApplication::applicationName(),
                                         QString::fromLatin1(e.what()), form.get());
        }
    };

    CopyableMessageBox::setTestObserver(pressEnter);

    int done = 0;
    Sample atFirstThousand{};
    Sample last{};
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, [&] {
        if (done == 0)
            report(0);
        sinceClick.start();
        if (newBoxEachTime)
            readIntoNewBox();
        else
            form->btnRead->click(); // returns once the box is closed
        ++done;
        if (done % 1000 == 0 || done == cycles)
            last = report(done);
        if (done == 1000)
            atFirstThousand = last;
        if (done == cycles)
            QCoreApplication::quit();
    });
    next.start(0);

    std::printf("cycle    RSS_KiB   heap_KiB\n");
    const int status = application.exec();
    if (cycles > 1000 && atFirstThousand.residentKiB > 0)
        std::printf("from 1,000 to %d boxes: resident %+.2f %%, heap %+ld KiB\n", cycles,
                    100.0 * double(last.residentKiB - atFirstThousand.residentKiB)
                        / double(atFirstThousand.residentKiB),
                    last.heapKiB - atFirstThousand.heapKiB);
    if (boxUpMs.size() > 1) {
        std::vector<double> times(boxUpMs.begin() + 1, boxUpMs.end());
        std::sort(times.begin(), times.end());
        std::printf("click to box up with the keyboard, %zu boxes: median %.3f ms, "
                    "90th percentile %.3f ms\n",
                    times.size(), times[times.size() / 2], times[times.size() * 9 / 10]);
    }
    return status;
}
