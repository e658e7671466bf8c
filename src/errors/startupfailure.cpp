// SPDX-License-Identifier: MIT
#include "errors/startupfailure.h"

#include "errors/copyablemessagebox.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace startupfailure {

QString boxText(const std::string &className, const QString &moduleName, std::uint32_t position,
                const std::string &message)
{
    const QString period =
        !message.empty() && message.back() != '.' ? QStringLiteral(".") : QString();
    // One arg() call fills every field at once, so a "%1" inside the message
    // stays as it is.
    return QStringLiteral("Exception %1 in module %2 at %3.\r\n%4%5\r\n")
        .arg(QString::fromLatin1(className.data(), qsizetype(className.size())), moduleName,
             QStringLiteral("%1").arg(position, 8, 16, QLatin1Char('0')).toUpper(),
             QString::fromLatin1(message.data(), qsizetype(message.size())), period);
}

void show(const Failure &failure, std::uint32_t position) noexcept
{
    try {
        const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        CopyableMessageBox::showStop(QString::fromLatin1(kCaption),
                                     boxText(failure.kind, module, position, failure.message));
    } catch (...) {
        std::fputs("zorvi: start-up failed\n", stderr);
    }
}

} // namespace startupfailure
