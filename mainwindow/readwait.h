// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

class QWidget;
class ReadJob;

// Waits on the GUI thread for a read job to end, as a click handler that ran
// the read itself would, but without freezing: the windows keep painting and
// answering the desktop, while the user's input is held back and delivered
// once the read has ended. A read that lasts long enough to be seen shows
// the busy pointer; a longer one, a box with its progress and Cancel.
class ReadWait {
public:
    enum class Outcome {
        Ended,      // the read has ended: its result is ready
        Cancelled,  // the user gave the read up
        LoopEnded,  // the application's loop was told to end (a signal)
    };

    static constexpr std::chrono::milliseconds kBusyPointerAfter{200};
    static constexpr std::chrono::milliseconds kProgressBoxAfter{500};

    ReadWait(ReadJob &job, QWidget *window) : job_(job), window_(window) {}

    Outcome run();

private:
    ReadJob &job_;
    QWidget *window_;
};
