// SPDX-License-Identifier: MIT
#pragma once

#include "errors/failure.h"

#include <QString>

#include <string>

class QWidget;

// Shows a failure that ended an event handler: a modal box with the message,
// the application's title as caption, an OK button and the stop icon, owned
// by the window whose handler failed. The application goes on afterwards.
// (A failed start-up has a box of its own, startupfailure.h.)
namespace errordisplay {

// Shows the failure and returns once the user has dismissed the box; the
// keyboard then goes back to the control that had it. owner: the window
// whose handler failed; with none, the active window owns the box. Never
// throws: it is called where Qt called our code.
void show(const Failure &failure, QWidget *owner = nullptr) noexcept;

// The box's text for a message: its bytes as Latin-1, with a "." added
// when the last byte sorts after "." (above 0x2E).
QString boxText(const std::string &message);

} // namespace errordisplay
