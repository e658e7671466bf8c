#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class QScreen;

// The scale a user asks Qt programs for through the environment. The program
// takes these settings over: Qt itself would scale device pixels, which moves
// and grows the window that keeps its stored place and outer size. Taken
// here, they reach the window as a resolution instead: its font follows the
// effective dots per inch, and its controls follow the font.
//
//   QT_SCALE_FACTOR          a factor for every screen
//   QT_SCREEN_SCALE_FACTORS  "f1;f2;..." by screen position, or
//                            "name=f;..." by screen name; times the above
//   QT_FONT_DPI              replaces the screen's own resolution (Xft.dpi)
//   QT_ENABLE_HIGHDPI_SCALING, QT_AUTO_SCREEN_SCALE_FACTOR
//                            ask Qt to follow the screen's resolution, which
//                            the window always does; they add no factor
class ScaleSettings {
public:
    // Reads an environment variable; empty when it is not set.
    using Lookup = std::function<std::optional<QByteArray>(const char *name)>;

    // Default settings: no factor, the screen's own resolution.
    ScaleSettings() = default;

    // The settings that lookup finds. Values that are not positive numbers
    // are left out, as Qt leaves them out.
    static ScaleSettings read(const Lookup &lookup);

    // Reads the settings from the process environment and removes them from
    // it, then turns Qt's own device-pixel scaling off; current() returns
    // them from then on. Must run before the application object is made.
    static void takeFromEnvironment();

    // The settings taken at start; default ones if none were taken.
    static const ScaleSettings &current();

    // The factor asked for a screen, by its name and its position among the
    // screens.
    double factorFor(const QString &screenName, int screenPosition) const;

    // The resolution the window is scaled to on a screen whose own logical
    // resolution is screenDotsPerInch.
    double dotsPerInch(double screenDotsPerInch, const QString &screenName,
                       int screenPosition) const;

    // The same for one of the application's screens.
    double dotsPerInchFor(const QScreen &screen) const;

    // Whether the settings change anything.
    bool isDefault() const;

private:
    double factor_ = 1.0;
    QList<std::pair<QString, double>> screenFactors_; // name, or position as a number
    std::optional<int> fontDotsPerInch_;
};
