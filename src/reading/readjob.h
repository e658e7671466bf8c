// SPDX-License-Identifier: MIT
#pragma once

#include "errors/failure.h"
#include "lines/linestore.h"
#include "lines/textfile.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

// One read of the data file on a thread of its own, so that a slow or hung
// file system never holds the GUI thread.
//
// The store is written by one thread at a time. The job takes the window's
// five slots when it starts (moved, not copied: a slot's memory is reused as
// before) and the worker alone writes them while the read runs. Each line
// the reader reports finished is handed over to the GUI's side, under a
// mutex. When the read ends, the GUI takes the whole store back; on Cancel
// it takes only the lines handed over, and the worker, which may still be blocked in read(2), never
// touches them or the window again: it owns nothing but the job's own state, and ends the read,
// closing the file, as soon as its call returns.
class ReadJob {
public:
    struct Progress {
        std::uint64_t bytesRead = 0;
        std::uint64_t size = 0; // the size the open reported; 0 when unknown
    };

    // Starts the read of the data file into the slots of lines, through
    // fileSystem, which must outlive the worker (a read that is given up
    // may still be running in it).
    ReadJob(arrstr &lines, lines::FileSystem &fileSystem);
    // Gives the read up if it has not ended yet.
    ~ReadJob();

    ReadJob(const ReadJob &) = delete;
    ReadJob &operator=(const ReadJob &) = delete;

    // Becomes readable once the read has ended: for a socket notifier.
    int endedDescriptor() const;
    bool ended() const;
    Progress progress() const;

    // After the read has ended: puts the store back as the reader left it,
    // and returns its failure, if any, as the worker described it.
    std::optional<Failure> takeResult(arrstr &lines, LineCount &lineCount);
    // Gives the read up at once, whether or not its system call returns:
    // the lines the reader finished so far go back into lines, slots 1 to
    // lineCount; the slots above are left empty (their text was never
    // shown). So it is also when the read has just ended: a line that its
    // failure cut short is not kept. Any failure is dropped.
    void abandon(arrstr &lines, LineCount &lineCount);

    // How many workers still run, abandoned ones included. A process that
    // ends while one runs must not run static destructors under it.
    static int workersRunning();

private:
    struct State;
    class WorkerFileSystem;
    class HandOver;

    static void work(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};
