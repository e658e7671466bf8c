// SPDX-License-Identifier: MIT
#pragma once

#include "errors/errordisplay.h"
#include "errors/failure.h"

#include <optional>
#include <utility>

class QWidget;

// Wraps a handler of the window owner that Qt calls (a command the user
// gives, the window's creation, any event that the application object
// delivers) so that no exception unwinds into Qt's frames: a failure ends the
// handler and is shown by the error display over owner, and the caller goes
// on. The one place that shows what a handler threw.
template <class Handler>
auto guarded(QWidget *owner, Handler handler)
{
    return [owner, handler = std::move(handler)]() noexcept {
        // Shown once the handler's frames are gone, as the box runs an event
        // loop of its own.
        if (const std::optional<Failure> failure = failureOf(handler))
            errordisplay::show(*failure, owner);
    };
}
