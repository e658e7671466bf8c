// SPDX-License-Identifier: MIT
#include "reading/commandqueue.h"

#include "errors/errordisplay.h"
#include "errors/failure.h"

#include <algorithm>
#include <optional>
#include <utility>

void CommandQueue::run(Command command, Kind kind) noexcept
{
    const bool runsHere = !running_;
    running_ = true;
    ++given_;
    const std::optional<Failure> failure = failureOf([this, runsHere, &command, kind] {
        if (!runsHere) {
            waiting_.push_back({std::move(command), kind, given_});
            return;
        }
        command();
        while (!waiting_.empty()) {
            const Command next = std::move(waiting_.front().command);
            waiting_.pop_front();
            next();
        }
    });
    if (runsHere)
        running_ = false;
    // Shown once the queue is free: the box runs an event loop of its own, in
    // which the user may give commands.
    if (failure)
        errordisplay::show(*failure);
}

void CommandQueue::dropReadsGivenAfter(Mark mark) noexcept
{
    std::erase_if(waiting_, [mark](const Waiting &waiting) {
        return waiting.kind == Kind::Read && waiting.given > mark;
    });
}

void CommandQueue::dropWaiting() noexcept
{
    waiting_.clear();
}
