#include "desktop/scaleenvironment.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace {

constexpr const char *kScaleFactor = "QT_SCALE_FACTOR";
constexpr const char *kScreenScaleFactors = "QT_SCREEN_SCALE_FACTORS";
constexpr const char *kFontDotsPerInch = "QT_FONT_DPI";
constexpr const char *kEnableHighDpiScaling = "QT_ENABLE_HIGHDPI_SCALING";
constexpr const char *kAutoScreenScaleFactor = "QT_AUTO_SCREEN_SCALE_FACTOR";

std::optional<double> positiveNumber(QByteArrayView text)
{
    bool ok = false;
    const double value = QString::fromLatin1(text).trimmed().toDouble(&ok);
    if (!ok || !(value > 0.0))
        return std::nullopt;
    return value;
}

ScaleSettings &taken()
{
    static ScaleSettings settings;
    return settings;
}

} // namespace

ScaleSettings ScaleSettings::read(const Lookup &lookup)
{
    ScaleSettings settings;
    if (const auto text = lookup(kScaleFactor))
        settings.factor_ = positiveNumber(*text).value_or(1.0);

    if (const auto text = lookup(kScreenScaleFactors)) {
        // Entries are separated by ';'. One without a name belongs to the
        // screen at its own position in the list.
        const QList<QByteArray> entries = text->split(';');
        for (qsizetype position = 0; position < entries.size(); ++position) {
            const QByteArray &entry = entries[position];
            const qsizetype equals = entry.lastIndexOf('=');
            const QString screen = equals < 0
                                       ? QString::number(position)
                                       : QString::fromLocal8Bit(entry.left(equals)).trimmed();
            if (const auto factor = positiveNumber(entry.mid(equals + 1)))
                settings.screenFactors_.append({screen, *factor});
        }
    }

    if (const auto text = lookup(kFontDotsPerInch)) {
        bool ok = false;
        const int dotsPerInch = text->trimmed().toInt(&ok);
        if (ok && dotsPerInch > 0)
            settings.fontDotsPerInch_ = dotsPerInch;
    }
    return settings;
}

void ScaleSettings::takeFromEnvironment()
{
    taken() = read([](const char *name) -> std::optional<QByteArray> {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    });
    for (const char *name : {kScaleFactor, kScreenScaleFactors, kFontDotsPerInch,
                             kAutoScreenScaleFactor})
        qunsetenv(name);
    // Read by Qt when the application object is made: device pixels stay 1:1.
    qputenv(kEnableHighDpiScaling, "0");
}

const ScaleSettings &ScaleSettings::current()
{
    return taken();
}

double ScaleSettings::factorFor(const QString &screenName, int screenPosition) const
{
    double factor = factor_;
    const QString position = QString::number(screenPosition);
    for (const auto &[screen, screenFactor] : screenFactors_) {
        if (screen == screenName || screen == position) {
            factor *= screenFactor;
            break;
        }
    }
    return factor;
}

double ScaleSettings::dotsPerInch(double screenDotsPerInch, const QString &screenName,
                                  int screenPosition) const
{
    const double base = fontDotsPerInch_ ? double(*fontDotsPerInch_) : screenDotsPerInch;
    return base * factorFor(screenName, screenPosition);
}

double ScaleSettings::dotsPerInchFor(const QScreen &screen) const
{
    const int position = int(QGuiApplication::screens().indexOf(&screen));
    return dotsPerInch(screen.logicalDotsPerInch(), screen.name(), position);
}

bool ScaleSettings::isDefault() const
{
    return factor_ == 1.0 && screenFactors_.isEmpty() && !fontDotsPerInch_;
}
