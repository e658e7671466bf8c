// How the scale settings a user gives Qt programs become the resolution the
// main window is laid out for.
#include "desktop/scaleenvironment.h"

#include <QMap>
#include <QTest>

class TestScaleSettings : public QObject {
    Q_OBJECT

private slots:
    void resolutionForAScreen_data();
    void resolutionForAScreen();
};

using Environment = QMap<QByteArray, QByteArray>;
Q_DECLARE_METATYPE(Environment)

void TestScaleSettings::resolutionForAScreen_data()
{
    QTest::addColumn<Environment>("environment");
    QTest::addColumn<double>("screenDotsPerInch");
    QTest::addColumn<QString>("screenName");
    QTest::addColumn<int>("screenPosition");
    QTest::addColumn<double>("expected");

    const auto row = [](const char *name, Environment environment, double screenDotsPerInch,
                        const char *screenName, int position, double expected) {
        QTest::newRow(name) << environment << screenDotsPerInch << QString::fromLatin1(screenName)
                            << position << expected;
    };
    row("nothing set", {}, 96, "DP-1", 0, 96);
    row("the screen's own resolution", {}, 192, "DP-1", 0, 192);
    row("global factor", {{"QT_SCALE_FACTOR", "2"}}, 96, "DP-1", 0, 192);
    row("global factor on a high screen", {{"QT_SCALE_FACTOR", "1.25"}}, 192, "DP-1", 0, 240);
    row("factor by position", {{"QT_SCREEN_SCALE_FACTORS", "2"}}, 96, "DP-1", 0, 192);
    row("factor for another position", {{"QT_SCREEN_SCALE_FACTORS", "1;1.5"}}, 96, "DP-1", 1,
        144);
    row("no factor for this position", {{"QT_SCREEN_SCALE_FACTORS", "2"}}, 96, "DP-2", 1, 96);
    row("factor by name", {{"QT_SCREEN_SCALE_FACTORS", "screen=1.5"}}, 96, "screen", 0, 144);
    row("named factor for another screen", {{"QT_SCREEN_SCALE_FACTORS", "HDMI-1=2;DP-1=1.5"}},
        96, "DP-1", 0, 144);
    row("named factor not for this screen", {{"QT_SCREEN_SCALE_FACTORS", "HDMI-1=2"}}, 96,
        "DP-1", 0, 96);
    row("global and screen factors multiply",
        {{"QT_SCALE_FACTOR", "2"}, {"QT_SCREEN_SCALE_FACTORS", "1.5"}}, 96, "DP-1", 0, 288);
    row("font resolution replaces the screen's", {{"QT_FONT_DPI", "144"}}, 192, "DP-1", 0, 144);
    row("font resolution with a factor", {{"QT_FONT_DPI", "120"}, {"QT_SCALE_FACTOR", "2"}}, 96,
        "DP-1", 0, 240);
    row("scaling switches add no factor",
        {{"QT_ENABLE_HIGHDPI_SCALING", "1"}, {"QT_AUTO_SCREEN_SCALE_FACTOR", "1"}}, 120, "DP-1",
        0, 120);
    row("scaling switched off still follows the screen", {{"QT_ENABLE_HIGHDPI_SCALING", "0"}},
        144, "DP-1", 0, 144);
    row("not a number", {{"QT_SCALE_FACTOR", "big"}, {"QT_FONT_DPI", "x"}}, 96, "DP-1", 0, 96);
    row("zero and negative values", {{"QT_SCALE_FACTOR", "0"},
                                     {"QT_SCREEN_SCALE_FACTORS", "-2"},
                                     {"QT_FONT_DPI", "0"}},
        96, "DP-1", 0, 96);
    row("empty values", {{"QT_SCALE_FACTOR", ""}, {"QT_SCREEN_SCALE_FACTORS", ""}}, 96, "DP-1", 0,
        96);
}

void TestScaleSettings::resolutionForAScreen()
{
    QFETCH(Environment, environment);
    QFETCH(double, screenDotsPerInch);
    QFETCH(QString, screenName);
    QFETCH(int, screenPosition);
    QFETCH(double, expected);

    const ScaleSettings settings =
        ScaleSettings::read([&environment](const char *name) -> std::optional<QByteArray> {
            const auto found = environment.constFind(name);
            if (found == environment.cend())
                return std::nullopt;
            return *found;
        });
    QCOMPARE(settings.dotsPerInch(screenDotsPerInch, screenName, screenPosition), expected);
}

QTEST_APPLESS_MAIN(TestScaleSettings)
#include "tst_scaleenvironment.moc"
