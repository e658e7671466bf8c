// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

class QWidget;
class ReadJob;

// Waits on the GUI thread for a read job to end, as a click handler that ran
// the read itself would, but without freezing: the windows keep painting,
// answering the desktop and taking the user's typing (the window's commands
// wait in their queue). A read that lasts long enough to be seen shows the
// busy pointer; a longer one, a box with its progress and Cancel, which
// leaves the keyboard where it was. Escape in the window cancels as well.
class ReadWait {
public:
    enum class Outcome {
        Ended,     // the read has ended: its result is ready
        Cancelled, // the user gave the read up
        LoopEnded, // the application's loop was told to end (a signal)
    };

    static constexpr std::chrono::milliseconds kBusyPointerAfter{200};
    static constexpr std::chrono::milliseconds kProgressBoxAfter{500};

    ReadWait(ReadJob &job, QWidget *window) : job_(job), window_(window) {}

    Outcome run();

private:
    ReadJob &job_;
    QWidget *window_;
};
