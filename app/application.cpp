#include "app/application.h"

#include "app/errordisplay.h"

#include <exception>

ZorviApplication::ZorviApplication(int &argc, char **argv)
    : QApplication(withDevicePixelScalingOff(argc), argv)
{
}

int &ZorviApplication::withDevicePixelScalingOff(int &argc)
{
    // Read by Qt when the application object is made, so it is set first.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    return argc;
}

bool ZorviApplication::notify(QObject *receiver, QEvent *event)
{
    std::exception_ptr failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        failure = std::current_exception();
    }
    ErrorDisplay::show(failure);
    return false;
}
