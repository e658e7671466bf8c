// SPDX-License-Identifier: MIT
#include "desktop/fontresolution.h"

#include <QScreen>
#include <QByteArray>

#include <optional>

namespace fontresolution {
namespace {

constexpr const char *kFontDotsPerInch = "QT_FONT_DPI";
constexpr qreal kDefaultDotsPerInch = 96.0;

std::optional<int> &taken()
{
    static std::optional<int> dotsPerInch;
    return dotsPerInch;
}

qreal screenDotsPerInch(const QScreen *screen)
{
    if (screen && screen->logicalDotsPerInch() > 0)
        return screen->logicalDotsPerInch();
    return kDefaultDotsPerInch;
}

// A positive whole number, else nothing: Qt, too, leaves out what is not one.
std::optional<int> parse(const QByteArray &text)
{
    bool ok = false;
    const int dotsPerInch = text.trimmed().toInt(&ok);
    if (!ok || dotsPerInch <= 0)
        return std::nullopt;
    return dotsPerInch;
}

} // namespace

void takeFromEnvironment()
{
    if (!qEnvironmentVariableIsSet(kFontDotsPerInch))
        return;
    taken() = parse(qgetenv(kFontDotsPerInch));
    qunsetenv(kFontDotsPerInch);
}

qreal dotsPerInchFor(const QScreen *screen)
{
    if (taken())
        return qreal(*taken());
    return screenDotsPerInch(screen);
}

qreal growthOverScreen(const QScreen *screen)
{
    return dotsPerInchFor(screen) / screenDotsPerInch(screen);
}

} // namespace fontresolution
