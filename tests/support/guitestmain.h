// SPDX-License-Identifier: MIT
#pragma once

#include "app/application.h"
#include "desktop/fontresolution.h"
#include "tests/support/boxwatch.h"
#include "tests/support/testdeadline.h"

#include <QByteArray>
#include <QSize>
#include <QTemporaryFile>
#include <QTest>

// The offscreen platform warns on every window it shows that it cannot pass
// size hints on; that says nothing about the program. QTest::qExec installs a
// message handler of its own that passes nothing on, so a test installs this
// filter in front of it from its initTestCase; qExec puts back the handler it
// found when the run ends.
namespace sizehintwarnings {

inline QtMessageHandler next = nullptr;

inline void filter(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("does not support propagateSizeHints")))
        next(type, context, message);
}

} // namespace sizehintwarnings

inline void dropSizeHintWarnings()
{
    const QtMessageHandler previous = qInstallMessageHandler(sizehintwarnings::filter);
    if (previous != sizehintwarnings::filter)
        sizehintwarnings::next = previous;
}

// How long a test function (a data row) of a GUI test may run: the slowest
// take a few seconds, and every wait of their own ends within ten, on a
// fast machine; a sanitized build on two busy cores takes many times that.
// A hung one still fails long before CTest's 300 s.
inline constexpr std::chrono::seconds kGuiTestFunctionDeadline{60};

// Runs a GUI test class in the program's own application object, made as
// the start-up makes it (the font resolution taken over first), on the
// offscreen platform, with one screen of the given resolution and size in
// device pixels (1280 by 1024 unless given) and windows without frames, so
// that a window's outer bounds are its client area.
inline int runGuiTest(QObject &test, int argc, char **argv, int dotsPerInch,
                      QSize screenSize = QSize(1280, 1024))
{
    QTemporaryFile config;
    if (!config.open())
        qFatal("cannot write the offscreen platform's configuration");
    config.write(QByteArrayLiteral(R"({"windowFrameMargins": false, "screens": [{"name": "screen",)"
                                   R"( "x": 0, "y": 0, "width": )")
                 + QByteArray::number(screenSize.width()) + QByteArrayLiteral(R"(, "height": )")
                 + QByteArray::number(screenSize.height())
                 + QByteArrayLiteral(R"(, "logicalDpi": )") + QByteArray::number(dotsPerInch)
                 + QByteArrayLiteral("}]}"));
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());

    fontresolution::takeFromEnvironment();
    ZorviApplication application(argc, argv);
    // A box no BoxWatch answers, or a function that overruns, fails the test
    // at once, saying what it waited for.
    answerBoxesNoTestExpects();
    const testdeadline::Watchdog watchdog(kGuiTestFunctionDeadline);
    return QTest::qExec(&test, argc, argv);
}

#define ZORVI_GUI_TEST_MAIN(TestClass, dotsPerInch)                                                \
    int main(int argc, char **argv)                                                                \
    {                                                                                              \
        TestClass test;                                                                            \
        return runGuiTest(test, argc, argv, dotsPerInch);                                          \
    }
