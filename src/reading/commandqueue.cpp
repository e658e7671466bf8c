// SPDX-License-Identifier: MIT
#include "reading/commandqueue.h"

#include "errors/guarded.h"

#include <algorithm>
#include <utility>

void CommandQueue::run(Command command, Kind kind) noexcept
{
    ++given_;
    if (running_) {
        guarded(window_, [&] { waiting_.push_back({std::move(command), kind, given_}); })();
        return;
    }
    // The guard refers to each command rather than copying it: a copy may
    // need memory, and nothing here may throw.
    running_ = true;
    guarded(window_, [&command] { command(); })();
    while (!waiting_.empty()) {
        const Command next = std::move(waiting_.front().command);
        waiting_.pop_front();
        guarded(window_, [&next] { next(); })();
    }
    running_ = false;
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
