#pragma once

// While it lives, the pointer over the application's windows shows that the
// program is busy: a handler runs on the GUI thread, and the windows take no
// input until it returns.
class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();

    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};
