// What the busy pointer adds to a click on "Read" with a five-line zorvi.txt:
// the read alone, the read through the file system that shows the pointer
// once a read runs long, the same with the pointer set around every read (the
// cost a pointer shown at once would have), and the whole guarded handler, each
// with the main window shown. Run it on a real X server, where setting the
// pointer is a request to the server.

#include "app/application.h"
#include "mainwindow/busyfilesystem.h"
#include "mainwindow/form1.h"
#include "errors/guarded.h"
#include "lines/readlines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

struct Store {
    BusyWhenLongFileSystem fileSystem;
    TextFile file{TextFile::kDefaultBufferSize, fileSystem};
    arrstr lines;
    LineCount count = 0;
};

void readLines(benchmark::State &state)
{
    TextFile file;
    arrstr lines;
    LineCount count = 0;
    for (auto _ : state)
        ReadLines(file, lines, count);
}

void readLinesBusyWhenLong(benchmark::State &state)
{
    Store store;
    for (auto _ : state)
        ReadLines(store.file, store.lines, store.count);
}

void readLinesUnderBusyPointer(benchmark::State &state)
{
    Store store;
    for (auto _ : state) {
        const BusyPointer busy;
        ReadLines(store.file, store.lines, store.count);
    }
}

void guardedReadHandler(benchmark::State &state)
{
    Store store;
    auto handler = guarded(Form1, [&store] { ReadLines(store.file, store.lines, store.count); });
    for (auto _ : state)
        handler();
}

} // namespace

BENCHMARK(readLines);
BENCHMARK(readLinesBusyWhenLong);
BENCHMARK(readLinesUnderBusyPointer);
BENCHMARK(guardedReadHandler);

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
