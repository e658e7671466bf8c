// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <deque>
#include <functional>

class QWidget;

// The window's commands (Read, Display), run one at a time in the order they
// came. A command that waits (a read waiting for its file, or the error box
// it raised) runs the event loop, in which the user may give more commands:
// they wait here, and run once it has returned. So nothing depends on how a
// command was given (mouse, key, screen reader) or on which window is modal.
//
// The queue is also the commands' one guard (guarded()): no exception leaves
// a command for Qt's frames; a failure ends the command and is shown by the
// error display over the window before the next one runs, so that the
// commands given while its box is open wait for it as well.
class CommandQueue {
public:
    using Command = std::function<void()>;
    enum class Kind { Read, Other };
    // Counts the commands given so far: a point in the order of commands.
    using Mark = std::uint64_t;

    // window: the one whose commands these are; it owns the error box.
    explicit CommandQueue(QWidget *window) noexcept : window_(window) {}

    // Runs command now, or, while another one runs, after it and after the
    // ones that came before. Its failure, or the queue's failure to take
    // it, is shown by the error display and the program goes on.
    void run(Command command, Kind kind = Kind::Other) noexcept;

    // The point reached: the commands given from now on come after it.
    Mark mark() const noexcept { return given_; }

    // The Reads given after the mark that still wait never run; the other
    // commands keep their order.
    void dropReadsGivenAfter(Mark mark) noexcept;

    // The program is ending: commands still waiting never run.
    void dropWaiting() noexcept;

    bool running() const noexcept { return running_; }

private:
    struct Waiting {
        Command command;
        Kind kind;
        Mark given; // its place in the order of commands
    };

    QWidget *window_;
    bool running_ = false;
    Mark given_ = 0;
    std::deque<Waiting> waiting_;
};
