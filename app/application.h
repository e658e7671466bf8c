#pragma once

#include <QApplication>

// The application object. It takes the user's scale settings over before Qt
// starts and turns Qt's own device-pixel scaling off (the main window adapts
// its layout to the resolution itself and must not be scaled a second time);
// the other windows' default font follows those settings. It is also the last
// net for an exception that escaped an event handler: the error display shows
// it and the loop goes on.
class ZorviApplication : public QApplication {
    Q_OBJECT

public:
    ZorviApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    static int &withScaleSettingsTaken(int &argc);
    static void scaleDefaultFont();
};
