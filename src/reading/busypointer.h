// SPDX-License-Identifier: MIT
#pragma once

#include <Qt>

// While it lives, the pointer over the application's windows shows that the
// program is busy.
class BusyPointer {
public:
    explicit BusyPointer(Qt::CursorShape shape = Qt::WaitCursor);
    ~BusyPointer();

    // A box that can still be answered takes the pointer that says so.
    void change(Qt::CursorShape shape);

    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};
