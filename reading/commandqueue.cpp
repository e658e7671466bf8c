// SPDX-License-Identifier: MIT
#include "reading/commandqueue.h"

#include "errors/errordisplay.h"
#include "errors/failure.h"

#include <optional>
#include <utility>

void CommandQueue::run(Command command) noexcept
{
    const bool runsHere = !running_;
    running_ = true;
    const std::optional<Failure> failure = failureOf([this, runsHere, &command] {
        if (!runsHere) {
            waiting_.push_back(std::move(command));
            return;
        }
        command();
        while (!waiting_.empty()) {
            const Command next = std::move(waiting_.front());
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

void CommandQueue::dropWaiting() noexcept
{
    waiting_.clear();
}
