// SPDX-License-Identifier: MIT
#include "app/application.h"

#include "errors/guarded.h"
#include "desktop/fontresolution.h"

#include <QFont>
#include <QScreen>
#include <QWidget>

#include <algorithm>

ZorviApplication::ZorviApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    followFontResolution();
}

void ZorviApplication::followFontResolution()
{
    const double ratio = fontresolution::growthOverScreen(primaryScreen());
    if (ratio == 1.0)
        return;
    QFont font = QApplication::font();
    if (font.pixelSize() > 0)
        font.setPixelSize(std::max(1, qRound(font.pixelSize() * ratio)));
    else
        font.setPointSizeF(font.pointSizeF() * ratio);
    QApplication::setFont(font);
}

bool ZorviApplication::notify(QObject *receiver, QEvent *event)
{
    // Over the window of the object whose handler failed, if it has one.
    QWidget *owner =
        receiver && receiver->isWidgetType() ? static_cast<QWidget *>(receiver) : nullptr;
    bool handled = false;
    guarded(owner, [&] { handled = QApplication::notify(receiver, event); })();
    return handled;
}
