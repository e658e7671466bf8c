#pragma once

#include <QApplication>

// The application object. It turns Qt's own device-pixel scaling off before
// Qt starts (the main window adapts its layout to the screen's resolution
// itself and must not be scaled a second time), and it is the last net for
// an exception that escaped an event handler: the error display shows it and
// the loop goes on.
class ZorviApplication : public QApplication {
    Q_OBJECT

public:
    ZorviApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;

private:
    static int &withDevicePixelScalingOff(int &argc);
};
