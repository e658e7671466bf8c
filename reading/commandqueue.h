// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>

// The window's commands (Read, Display), run one at a time in the order they
// came. A command that waits (a read waiting for its file, or the error box
// it raised) runs the event loop, in which the user may give more commands:
// they wait here, and run once it has returned. So nothing depends on how a
// command was given (mouse, key, screen reader) or on which window is modal.
class CommandQueue {
public:
    using Command = std::function<void()>;

    // Runs command now, or, while another one runs, after it and after the
    // ones that came before. A command must not throw (the window guards
    // each); if one does, or the queue cannot take it, the error display
    // shows the failure.
    void run(Command command) noexcept;

    // The program is ending: commands still waiting never run.
    void dropWaiting() noexcept;

    bool running() const noexcept { return running_; }

private:
    bool running_ = false;
    std::deque<Command> waiting_;
};
