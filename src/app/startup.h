// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

// Start-up, the message loop and shutdown of the program.
//
// runApplication() makes the application object (handing Qt only the
// program's name, so no command-line option takes effect), derives the name
// from the executable's file name, sets the window icon, creates the main
// window through createMainWindow, shows it and runs the loop until the main
// window is closed. It returns the exit code: 0 at every ordinary end; 1 when
// createMainWindow throws or returns no window, after the start-up failure
// box ("Application Error") has been shown.
//
// A test executable passes a factory that throws to see a failed start-up.
using MainWindowFactory = std::function<std::unique_ptr<QWidget>()>;

int runApplication(int argc, char **argv, const MainWindowFactory &createMainWindow);

// The program itself: the main window is TForm1.
int runApplication(int argc, char **argv);
