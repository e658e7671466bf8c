// SPDX-License-Identifier: MIT
#include "desktop/desktopidentity.h"

#include "desktop/icon/windowicon.h"

#include <QGuiApplication>

namespace desktopidentity {

void apply()
{
    QGuiApplication::setWindowIcon(windowicon::icon());
    QGuiApplication::setDesktopFileName(QStringLiteral(ZORVI_APP_ID));
}

} // namespace desktopidentity
