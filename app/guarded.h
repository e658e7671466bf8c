#pragma once

#include "app/errordisplay.h"

#include <exception>
#include <utility>

// Wraps a handler that Qt calls (a click, the window's creation) so that no
// exception unwinds into Qt's frames: a failure ends the handler and is shown
// by the error display, and the caller goes on.
template <class Handler>
auto guarded(Handler handler)
{
    return [handler = std::move(handler)]() noexcept {
        std::exception_ptr failure;
        try {
            handler();
        } catch (...) {
            failure = std::current_exception();
        }
        // Shown outside the catch block: the box runs an event loop of its own.
        if (failure)
            ErrorDisplay::show(failure);
    };
}
