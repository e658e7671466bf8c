// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

// The application object. Qt's own high-DPI scaling stays on: the desktop's
// scale makes the whole program larger, as it makes every other Qt program.
// A font resolution asked for with QT_FONT_DPI is taken over before Qt
// starts (Qt would scale everything by it) and makes the default font of
// every window larger or smaller instead. It is also the last net for an
// exception that escaped an event handler: the error display shows it and
// the loop goes on.
class ZorviApplication : public QApplication {
    Q_OBJECT

public:
    ZorviApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    static int &withFontResolutionTaken(int &argc);
    static void followFontResolution();
};
