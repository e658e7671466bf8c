#include "app/application.h"

#include "errors/errordisplay.h"
#include "desktop/scaleenvironment.h"

#include <QFont>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <exception>

ZorviApplication::ZorviApplication(int &argc, char **argv)
    : QApplication(withScaleSettingsTaken(argc), argv)
{
    scaleDefaultFont();
}

int &ZorviApplication::withScaleSettingsTaken(int &argc)
{
    // Qt reads them when the application object is made, so they go first.
    ScaleSettings::takeFromEnvironment();
    return argc;
}

void ZorviApplication::scaleDefaultFont()
{
    const ScaleSettings &settings = ScaleSettings::current();
    const QScreen *screen = primaryScreen();
    if (settings.isDefault() || !screen || !(screen->logicalDotsPerInch() > 0))
        return;
    const double ratio = settings.dotsPerInchFor(*screen) / screen->logicalDotsPerInch();
    QFont font = QApplication::font();
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * ratio)));
    else
        font.setPointSizeF(font.pointSizeF() * ratio);
    QApplication::setFont(font);
}

bool ZorviApplication::notify(QObject *receiver, QEvent *event)
{
    std::exception_ptr failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        failure = std::current_exception();
    }
    // Over the window of the object whose handler failed, if it has one.
    QWidget *owner =
        receiver && receiver->isWidgetType() ? static_cast<QWidget *>(receiver) : nullptr;
    errordisplay::show(failure, owner);
    return false;
}
