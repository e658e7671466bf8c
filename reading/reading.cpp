// SPDX-License-Identifier: MIT
#include "reading/reading.h"

#include "reading/readjob.h"
#include "reading/readwait.h"

#include <string>

namespace reading {

ReadsPileUp::ReadsPileUp()
    : std::runtime_error("zorvi.txt cannot be read now: its file system has not answered the last "
                         + std::to_string(kMostReadsAtOnce)
                         + " reads, which were cancelled. Try again once it answers; a network "
                           "share may need to be connected again")
{
}

void Reading::readLines(arrstr &lines, LineCount &lineCount)
{
    // No read is in flight here (commands run one at a time): the workers
    // that run are cancelled reads still held by the file system.
    if (ReadJob::workersRunning() >= kMostReadsAtOnce)
        throw ReadsPileUp();
    ReadJob job(lines, fileSystem_);
    lineCount = 0;
    switch (ReadWait(job, window_).run()) {
    case ReadWait::Outcome::Ended:
        if (const std::exception_ptr failure = job.takeResult(lines, lineCount))
            std::rethrow_exception(failure);
        return;
    case ReadWait::Outcome::Cancelled:
        job.abandon(lines, lineCount);
        return;
    case ReadWait::Outcome::LoopEnded:
        // The program is ending (its window closed, or a signal): the read
        // is given up and nothing the user asked for meanwhile runs.
        job.abandon(lines, lineCount);
        commands_.dropWaiting();
        return;
    }
}

bool workerStillRuns()
{
    return ReadJob::workersRunning() > 0;
}

} // namespace reading
