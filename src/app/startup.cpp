// SPDX-License-Identifier: MIT
#include "app/startup.h"

#include "app/application.h"
#include "desktop/desktopidentity.h"
#include "desktop/displayfacts.h"
#include "desktop/displayplatform.h"
#include "desktop/fontresolution.h"
#include "desktop/modalkeyboard.h"
#include "mainwindow/form1.h"
#include "errors/failure.h"
#include "errors/startupfailure.h"
#include "reading/reading.h"
#include "desktop/terminationsignals.h"
#include "app/applicationname.h"
#include "desktop/waylandtitlebar.h"

#include <QGuiApplication>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

// Kept out of line: its address is the position that the "Application Error"
// box names for a failed start-up.
[[gnu::noinline]] std::unique_ptr<QWidget> createMainWindowStep(const MainWindowFactory &create)
{
    return create();
}

// Where the window-creation step lies in the executable: its offset from
// the image's load base, the same in every run whatever address the image
// was loaded at.
std::uint32_t creationStepPosition()
{
    const auto *step = reinterpret_cast<const void *>(&createMainWindowStep);
    Dl_info info{};
    if (dladdr(step, &info) == 0 || !info.dli_fbase)
        return 0;
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(step)
                                      - reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

// Chooses the window system before Qt starts; false, after one line on
// stderr, when there is no display to open.
bool chooseDisplayPlatform(const displayplatform::Surroundings &surroundings)
{
    const displayplatform::Decision decision = displayplatform::decide(surroundings);
    if (!decision.failure.empty()) {
        std::fprintf(stderr, "%s\n", decision.failure.c_str());
        return false;
    }
    if (!decision.platform.empty())
        qputenv("QT_QPA_PLATFORM", decision.platform.c_str());
    return true;
}

// The command line Qt is given: the program's name alone, as the program
// reads no command line. Qt keeps both for the application object's life.
struct ProgramNameOnly {
    ProgramNameOnly(int argc, char **argv) : name(argc > 0 && argv[0] ? argv[0] : "zorvi") {}
    ProgramNameOnly(const ProgramNameOnly &) = delete;
    ProgramNameOnly &operator=(const ProgramNameOnly &) = delete;

    std::string name;
    int argc = 1;
    char *argv[2] = {name.data(), nullptr};
};

// Whether Qt runs on one of its Wayland platforms, as the platform's choice
// tells them.
bool onWayland()
{
    return displayplatform::isWayland(QGuiApplication::platformName().toStdString());
}

// What the desktop needs beyond Qt's own behaviour.
void installDesktopFixes(QApplication &application)
{
    if (onWayland()) {
        application.installEventFilter(new WaylandTitleBarFit(&application));
        new ModalKeyboardReturn(&application);
    }
}

// The application's name on the desktop (and in X11's WM_CLASS) and the
// error box's caption; the display name stays unset, as Qt would add it to
// every caption.
void nameTheApplication()
{
    QCoreApplication::setApplicationName(
        applicationname::fromExecutablePath(QCoreApplication::applicationFilePath()));
    desktopidentity::apply();
}

// The main window; none, after the start-up failure box, when it could not
// be made.
std::unique_ptr<QWidget> makeMainWindowOrReportWhyNot(const MainWindowFactory &createMainWindow)
{
    std::unique_ptr<QWidget> mainWindow;
    const std::optional<Failure> failure =
        failureOf([&] { mainWindow = createMainWindowStep(createMainWindow); });
    if (failure || !mainWindow) {
        startupfailure::show(failure.value_or(Failure{"unknown", kUnknownExceptionMessage}),
                             creationStepPosition());
        return nullptr;
    }
    return mainWindow;
}

// Shown and made the active window, also where no window manager would give
// it the keyboard: the first focus then goes to its first control. A Wayland
// compositor gives the keyboard to a new window itself and refuses a
// client's request for it.
void showMainWindow(QWidget &mainWindow)
{
    mainWindow.show();
    if (!onWayland())
        mainWindow.activateWindow();
}

int runUntilClosed(int argc, char **argv, const MainWindowFactory &createMainWindow)
{
    // First of all: a signal that comes while the display is still looked
    // at (which may wait on a display server) then waits for the loop.
    terminationsignals::install();
    // Holds the X connection it opened until Qt has connected.
    std::optional<displayplatform::Surroundings> surroundings =
        displayplatform::systemSurroundings();
    if (!chooseDisplayPlatform(*surroundings))
        return 1;
    // Qt reads the font resolution as the application object is made.
    fontresolution::takeFromEnvironment();

    ProgramNameOnly qtCommandLine(argc, argv);
    ZorviApplication application(qtCommandLine.argc, qtCommandLine.argv);
    surroundings.reset();
    const TerminationListener termination;
    installDesktopFixes(application);
    nameTheApplication();

    const std::unique_ptr<QWidget> mainWindow = makeMainWindowOrReportWhyNot(createMainWindow);
    if (!mainWindow)
        return 1;
    // A signal taken while a box of the creation step was open.
    if (termination.endRequested())
        return 0;
    showMainWindow(*mainWindow);
    return application.exec();
}

} // namespace

int runApplication(int argc, char **argv, const MainWindowFactory &createMainWindow)
{
    const int exitCode = runUntilClosed(argc, argv, createMainWindow);
    // A read given up as the program was ended from outside may still run,
    // blocked in read(2) on a file system that does not answer. The window
    // and the application object are gone; the usual exit would now run
    // static destructors under the worker. The process ends here instead,
    // and the kernel ends the worker with it.
    if (reading::workerStillRuns()) {
        std::fflush(nullptr);
        std::_Exit(exitCode);
    }
    return exitCode;
}

int runApplication(int argc, char **argv)
{
    return runApplication(argc, argv, [] { return std::unique_ptr<QWidget>(createForm1()); });
}
