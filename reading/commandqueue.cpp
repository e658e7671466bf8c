// SPDX-License-Identifier: MIT
#include "reading/commandqueue.h"

#include "errors/errordisplay.h"

#include <exception>
#include <utility>

void CommandQueue::run(Command command) noexcept
{
    std::exception_ptr failure;
    bool ranHere = false;
    try {
        if (running_) {
            waiting_.push_back(std::move(command));
            return;
        }
        running_ = ranHere = true;
        command();
        while (!waiting_.empty()) {
            const Command next = std::move(waiting_.front());
            waiting_.pop_front();
            next();
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (ranHere)
        running_ = false;
    // Shown outside the catch block, as the box runs an event loop of its own.
    if (failure)
        errordisplay::show(failure);
}

void CommandQueue::dropWaiting() noexcept
{
    waiting_.clear();
}
