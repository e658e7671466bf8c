// SPDX-License-Identifier: MIT
// What a click on "Read" with a five-line zorvi.txt costs: the read alone,
// the read on a worker thread with the GUI thread waiting for it as the
// window does, and the whole click on the shown main window. The busy
// pointer comes only after 0.2 s, so a read this short never sets it: what
// the wait adds is the thread and the local event loop. Run it on an X
// server, where the window is shown.

#include "app/application.h"
#include "mainwindow/form1.h"
#include "reading/readjob.h"
#include "reading/readwait.h"
#include "lines/readlines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

void readLines(benchmark::State &state)
{
    lines::TextFile file;
    arrstr lines;
    LineCount count = 0;
    for (auto _ : state)
        ReadLines(file, lines, count);
}

void readLinesOnAWorker(benchmark::State &state)
{
    arrstr lines;
    LineCount count = 0;
    for (auto _ : state) {
        ReadJob job(lines, lines::FileSystem::posix());
        if (ReadWait(job, Form1).run() != ReadWait::Outcome::Ended) {
            job.abandon(lines, count);
            state.SkipWithError("the read did not end");
            break;
        }
        job.takeResult(lines, count);
    }
}

void clickOnRead(benchmark::State &state)
{
    for (auto _ : state)
        Form1->btnRead->click();
}

} // namespace

BENCHMARK(readLines);
BENCHMARK(readLinesOnAWorker);
BENCHMARK(clickOnRead);

int main(int argc, char **argv)
{
    int qtArgc = 1;
    ZorviApplication application(qtArgc, argv);
    QTemporaryDir folder;
    QDir::setCurrent(folder.path());
    QFile data(QStringLiteral("zorvi.txt"));
    if (!data.open(QIODevice::WriteOnly))
        return 2;
    data.write("first line\nsecond line\nthird line\nfourth line\nfifth line\n");
    data.close();

    std::unique_ptr<TForm1> form = createForm1();
    form->show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
