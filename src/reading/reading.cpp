// SPDX-License-Identifier: MIT
#include "reading/reading.h"

#include "reading/readjob.h"
#include "reading/readwait.h"
#include "lines/readlines.h"

#include <string>

namespace reading {

Failure readsPileUp()
{
    return {"reading::ReadsPileUp",
            std::string(lines::kDataFileName)
                + " cannot be read now: its file system has not answered the last "
                + std::to_string(kMostReadsAtOnce)
                + " reads, which were cancelled. Try again once it answers; a network share "
                  "may need to be connected again"};
}

std::optional<Failure> Reading::readLines(arrstr &lines, LineCount &lineCount)
{
    // No read is in flight here (commands run one at a time): the workers
    // that run are cancelled reads still held by the file system.
    if (ReadJob::workersRunning() >= kMostReadsAtOnce)
        return readsPileUp();
    const CommandQueue::Mark started = commands_.mark();
    ReadJob job(lines, fileSystem_);
    lineCount = 0;
    switch (ReadWait(job, window_).run()) {
    case ReadWait::Outcome::Ended:
        return job.takeResult(lines, lineCount);
    case ReadWait::Outcome::Cancelled:
        // One Cancel gives the window back: a Read given meanwhile would
        // bring the wait, and its box, back at once.
        job.abandon(lines, lineCount);
        commands_.dropReadsGivenAfter(started);
        return std::nullopt;
    case ReadWait::Outcome::LoopEnded:
        // The program is ending (its window closed, or a signal): the read
        // is given up and nothing the user asked for meanwhile runs.
        job.abandon(lines, lineCount);
        commands_.dropWaiting();
        return std::nullopt;
    }
    return std::nullopt;
}

bool workerStillRuns()
{
    return ReadJob::workersRunning() > 0;
}

} // namespace reading
