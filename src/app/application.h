// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// The application object. Qt's own high-DPI scaling stays on: the desktop's
// scale makes the whole program larger, as it makes every other Qt program.
// A font resolution asked for with QT_FONT_DPI, taken over before Qt starts
// (fontresolution::takeFromEnvironment(), a step of the start-up), makes the
// default font of every window larger or smaller instead.
class ZorviApplication : public QApplication {
    Q_OBJECT

public:
    ZorviApplication(int &argc, char **argv);

    // The net under the handlers that Qt calls directly, without a guarded()
    // between: an overridden event handler (a key press, a paint, a timer),
    // an event filter. A failure there is shown by the error display over
    // the receiver's window, the event counts as not handled, and the loop
    // goes on. The window's commands and its creation handler are guarded
    // and never reach this net.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    static void followFontResolution();
};
