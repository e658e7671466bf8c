// The choice of window system before Qt starts, over made-up surroundings:
// which variables are set and which displays open.
#include "desktop/displayplatform.h"

#include <QTest>

#include <map>
#include <set>

using namespace Qt::StringLiterals;

namespace {

using Variables = std::map<std::string, std::string>;
using Displays = std::set<std::string>;

displayplatform::Decision decideFor(const Variables &variables, const Displays &x11Open,
                                    const Displays &waylandOpen)
{
    return displayplatform::decide({
        [&variables](const char *name) -> std::optional<std::string> {
            const auto found = variables.find(name);
            return found == variables.end() ? std::nullopt : std::optional(found->second);
        },
        [&x11Open](const std::string &display) { return x11Open.count(display) > 0; },
        [&waylandOpen](const std::string &display) { return waylandOpen.count(display) > 0; },
    });
}

} // namespace

Q_DECLARE_METATYPE(Variables)
Q_DECLARE_METATYPE(Displays)

class TestPlatformChoice : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
};

void TestPlatformChoice::choice_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<Displays>("x11Open");
    QTest::addColumn<Displays>("waylandOpen");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("failure");

    const Displays none;
    const Displays x0{":0"};
    const Displays wayland0{"wayland-0"};

    // Nothing chosen: X11 wherever an X display opens, so the window can
    // take its place; Wayland only without one.
    QTest::newRow("X11 session") << Variables{{"DISPLAY", ":0"}} << x0 << none << u"xcb"_s
                                 << QString();
    QTest::newRow("Wayland session with XWayland")
        << Variables{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"},
                     {"XDG_SESSION_TYPE", "wayland"}}
        << x0 << wayland0 << u"xcb"_s << QString();
    QTest::newRow("Wayland session, XWayland not answering")
        << Variables{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}} << none << wayland0
        << u"wayland"_s << QString();
    QTest::newRow("Wayland session without XWayland")
        << Variables{{"WAYLAND_DISPLAY", "wayland-0"}} << none << wayland0 << u"wayland"_s
        << QString();
    QTest::newRow("socket handed over") << Variables{{"WAYLAND_SOCKET", "5"}} << none << none
                                        << u"wayland"_s << QString();
    QTest::newRow("an empty variable counts as unset")
        << Variables{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}} << x0
        << wayland0 << u"xcb"_s << QString();

    // No display: one line that names it.
    QTest::newRow("X display does not open") << Variables{{"DISPLAY", ":9"}} << x0 << wayland0
                                             << QString() << u"zorvi: cannot open display \":9\""_s;
    QTest::newRow("no display at all")
        << Variables{} << x0 << wayland0 << QString()
        << u"zorvi: cannot open an X display: DISPLAY is not set"_s;
    QTest::newRow("neither opens")
        << Variables{{"DISPLAY", ":9"}, {"WAYLAND_DISPLAY", "wayland-9"}} << x0 << wayland0
        << QString()
        << u"zorvi: cannot open display \":9\"; cannot open Wayland display \"wayland-9\""_s;

    // The user's choice stands; only a chosen platform whose display does
    // not open ends the start.
    QTest::newRow("Wayland chosen") << Variables{{"QT_QPA_PLATFORM", "wayland"}, {"DISPLAY", ":0"}}
                                    << x0 << wayland0 << QString() << QString();
    QTest::newRow("Wayland chosen, compositor not answering")
        << Variables{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-1"},
                     {"DISPLAY", ":0"}}
        << x0 << wayland0 << QString() << u"zorvi: cannot open Wayland display \"wayland-1\""_s;
    QTest::newRow("X11 chosen with an option, display does not open")
        << Variables{{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":9"}} << x0 << wayland0
        << QString() << u"zorvi: cannot open display \":9\""_s;
    QTest::newRow("list chosen, the second opens")
        << Variables{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}} << x0 << none
        << QString() << QString();
    QTest::newRow("list chosen, none opens")
        << Variables{{"QT_QPA_PLATFORM", "wayland-egl;xcb"}, {"DISPLAY", ":9"}} << x0 << none
        << QString() << u"zorvi: cannot open Wayland display \"wayland-0\""_s;
    QTest::newRow("offscreen needs no display")
        << Variables{{"QT_QPA_PLATFORM", "offscreen"}} << none << none << QString() << QString();
}

void TestPlatformChoice::choice()
{
    QFETCH(Variables, variables);
    QFETCH(Displays, x11Open);
    QFETCH(Displays, waylandOpen);
    QFETCH(QString, platform);
    QFETCH(QString, failure);

    const displayplatform::Decision decision = decideFor(variables, x11Open, waylandOpen);
    QCOMPARE(QString::fromStdString(decision.platform), platform);
    QCOMPARE(QString::fromStdString(decision.failure), failure);
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_displayplatform.moc"
