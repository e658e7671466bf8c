// SPDX-License-Identifier: MIT
#pragma once

#include "errors/failure.h"
#include "lines/filesystem.h"
#include "lines/linestore.h"
#include "reading/commandqueue.h"

#include <optional>

class QWidget;

// The read of the data file, as the main window sees it: a read on a thread
// of its own that the window waits for without freezing, and the window's
// commands, which wait while it runs.
namespace reading {

// However often the user reads and cancels while the file system hangs, at
// most this many reads run at once, the cancelled ones that still wait for
// the file system included: a thread and two descriptors each.
inline constexpr int kMostReadsAtOnce = 4;

// A Read refused because the file system has not answered the cancelled
// reads before it.
Failure readsPileUp();

class Reading {
public:
    // Reads through fileSystem, which must outlive every read (a read that
    // the user gave up may still run in it), over window, which shows the
    // busy pointer and owns the progress box.
    Reading(QWidget *window, lines::FileSystem &fileSystem)
        : window_(window), fileSystem_(fileSystem), commands_(window)
    {}

    // Runs a command of the window now, or after the one that runs (a read
    // and any error box it raised) and those given before it; a failure
    // that ends it is shown over the window. A Read is marked as such:
    // Cancel drops the Reads given while the read ran.
    void command(CommandQueue::Command command,
                 CommandQueue::Kind kind = CommandQueue::Kind::Other) noexcept
    {
        commands_.run(std::move(command), kind);
    }

    // Refills the store from the data file and returns when the read has
    // ended, the user has cancelled it, or the program is ending. Returns
    // the read's failure, if any. Cancelled, the store keeps the lines read
    // whole before it, no failure is returned, and the Reads given while it
    // ran are dropped (the other commands given meanwhile still run, in
    // order, on what it kept). Returns readsPileUp(),
    // without touching the store, while kMostReadsAtOnce cancelled reads
    // still wait.
    std::optional<Failure> readLines(arrstr &lines, LineCount &lineCount);

private:
    QWidget *window_;
    lines::FileSystem &fileSystem_;
    CommandQueue commands_;
};

// Whether a read's thread still runs (one given up on a file system that
// does not answer, say): a process that ends then must not run static
// destructors under it.
bool workerStillRuns();

} // namespace reading
