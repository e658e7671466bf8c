// SPDX-License-Identifier: MIT
// The choice of window system before Qt starts, over made-up facts: which
// variables are set, which displays open, which platform plugins are
// installed, the X server's resolution and screen size, and the Wayland
// outputs' scales and modes; and which of them the choice asks for.
#include "desktop/displayplatform.h"

#include <QSize>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Variables = std::map<std::string, std::string>;
using Displays = std::set<std::string>;
using Scales = std::vector<int>;

// How large the X server's screen is: as the outputs' modes in device
// pixels (XWayland drawing X11 windows unstretched), as their logical size
// (the compositor stretching X11 windows by the scale), or unknown.
enum class XScreen { DevicePixels, LogicalPixels, Unknown };

// Each output's mode in device pixels.
constexpr displayplatform::PixelSize kMode{2400, 1800};

// How the desktop scales: the X server's Xft.dpi (0: none set), the
// Wayland outputs' scales (empty: they cannot be learnt) and the X screen's
// size; and which platform plugins are installed.
struct Desktop {
    double x11DotsPerInch = 0;
    Scales waylandScales{1};
    Displays plugins{"xcb", "wayland"};
    XScreen x11Screen = XScreen::DevicePixels;
    bool modesKnown = true;
};

std::optional<std::string> valueOf(const Variables &variables, const char *name)
{
    const auto found = variables.find(name);
    return found == variables.end() ? std::nullopt : std::optional(found->second);
}

// The probes answered from made-up facts, each one asked noted in turn: what
// it checks, and of which display or platform.
class RecordingProbes final : public displayplatform::Probes {
public:
    Displays x11Open;
    Displays waylandOpen;
    Displays plugins;
    std::vector<displayplatform::WaylandOutput> outputs;
    displayplatform::X11Scale x11;

    // The probes as asked, in turn.
    const QStringList &asked() const { return asked_; }

    bool x11DisplayOpens(const std::string &display) const override
    {
        note(u"X11 display opens"_s, display);
        return x11Open.count(display) > 0;
    }
    bool waylandDisplayOpens(const std::string &display) const override
    {
        note(u"Wayland display opens"_s, display);
        return waylandOpen.count(display) > 0;
    }
    bool pluginInstalled(const std::string &platform) const override
    {
        note(u"plugin installed"_s, platform);
        // One plugin serves every Wayland platform.
        return plugins.count(displayplatform::isWayland(platform) ? "wayland" : platform) > 0;
    }
    std::vector<displayplatform::WaylandOutput>
    waylandOutputs(const std::string &display) const override
    {
        note(u"Wayland outputs"_s, display);
        return outputs;
    }
    displayplatform::X11Scale x11Scale(const std::string &display) const override
    {
        note(u"X11 scale"_s, display);
        return x11;
    }

private:
    void note(const QString &check, const std::string &name) const
    {
        asked_.append(check + u' ' + QString::fromStdString(name));
    }

    mutable QStringList asked_;
};

struct Outcome {
    displayplatform::Decision decision;
    QStringList probes; // as asked, in turn
};

// The choice where the variables are set, the displays named open and the
// desktop scales as said, each probe answered from them.
Outcome decideFor(const Variables &variables, const Displays &x11Open, const Displays &waylandOpen,
                  const Desktop &desktop = {})
{
    displayplatform::Environment environment;
    environment.chosenPlatforms = valueOf(variables, "QT_QPA_PLATFORM");
    environment.x11Display = valueOf(variables, "DISPLAY");
    environment.waylandDisplay = valueOf(variables, "WAYLAND_DISPLAY");
    environment.waylandSocket = valueOf(variables, "WAYLAND_SOCKET");

    RecordingProbes probes;
    probes.x11Open = x11Open;
    probes.waylandOpen = waylandOpen;
    probes.plugins = desktop.plugins;
    for (const int scale : desktop.waylandScales)
        probes.outputs.push_back(
            {scale, desktop.modesKnown ? kMode : displayplatform::PixelSize{}});
    if (desktop.x11DotsPerInch > 0)
        probes.x11.dotsPerInch = desktop.x11DotsPerInch;
    if (desktop.x11Screen != XScreen::Unknown) {
        // The outputs side by side: as wide as they are together.
        displayplatform::PixelSize screen;
        for (const int scale : desktop.waylandScales) {
            const int divisor = desktop.x11Screen == XScreen::LogicalPixels ? scale : 1;
            screen.width += kMode.width / divisor;
            screen.height = std::max(screen.height, kMode.height / divisor);
        }
        probes.x11.screenSize = screen;
    }

    Outcome outcome;
    outcome.decision = displayplatform::decide(environment, probes);
    outcome.probes = probes.asked();
    return outcome;
}

} // namespace

Q_DECLARE_METATYPE(Variables)
Q_DECLARE_METATYPE(Displays)
Q_DECLARE_METATYPE(Desktop)

// A mode as a Wayland output lists it: the event's flags and its size.
struct ListedMode {
    std::uint32_t flags;
    int width;
    int height;
};
using ListedModes = std::vector<ListedMode>;
Q_DECLARE_METATYPE(ListedModes)

class TestPlatformChoice : public QObject {
    Q_OBJECT

private slots:
    void choice_data();
    void choice();
    void scaledOrIncompleteDesktops_data();
    void scaledOrIncompleteDesktops();
    void probesOnlyAsNeeded_data();
    void probesOnlyAsNeeded();
    void resolutionInXResources_data();
    void resolutionInXResources();
    void currentWaylandMode_data();
    void currentWaylandMode();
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
    QTest::newRow("Wayland session with XWayland") << Variables{{"DISPLAY", ":0"},
                                                                {"WAYLAND_DISPLAY", "wayland-0"},
                                                                {"XDG_SESSION_TYPE", "wayland"}}
                                                   << x0 << wayland0 << u"xcb"_s << QString();
    QTest::newRow("Wayland session, XWayland not answering")
        << Variables{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}} << none << wayland0
        << u"wayland"_s << QString();
    QTest::newRow("Wayland session without XWayland")
        << Variables{{"WAYLAND_DISPLAY", "wayland-0"}} << none << wayland0 << u"wayland"_s
        << QString();
    QTest::newRow("socket handed over")
        << Variables{{"WAYLAND_SOCKET", "5"}} << none << none << u"wayland"_s << QString();
    QTest::newRow("an empty variable counts as unset")
        << Variables{{"QT_QPA_PLATFORM", ""}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", ""}} << x0
        << wayland0 << u"xcb"_s << QString();

    // No display: one line that names it.
    QTest::newRow("X display does not open") << Variables{{"DISPLAY", ":9"}} << x0 << wayland0
                                             << QString() << u"zorvi: cannot open display \":9\""_s;
    QTest::newRow("no display at all") << Variables{} << x0 << wayland0 << QString()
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
        << Variables{{"QT_QPA_PLATFORM", "wayland"},
                     {"WAYLAND_DISPLAY", "wayland-1"},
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

    const displayplatform::Decision decision = decideFor(variables, x11Open, waylandOpen).decision;
    QCOMPARE(QString::fromStdString(decision.platform), platform);
    QCOMPARE(QString::fromStdString(decision.failure), failure);
}

void TestPlatformChoice::scaledOrIncompleteDesktops_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("failure");

    const Variables session{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}};
    const Variables waylandOnly{{"WAYLAND_DISPLAY", "wayland-0"}};
    const Displays xcbOnly{"xcb"};

    // X11 through XWayland only where the compositor lets X11 programs draw
    // at the outputs' scale (its X screen then has the outputs' device
    // pixels) and the X server's resolution says that scale.
    QTest::newRow("scale 2, X at 192 dpi (GNOME, KWin scaling X11 itself)")
        << session << Desktop{192, {2}} << u"xcb"_s << QString();
    QTest::newRow("scale 2, X at 192 dpi, X screen of logical size (sway, KWin stretching X11)")
        << session << Desktop{192, {2}, {"xcb", "wayland"}, XScreen::LogicalPixels} << u"wayland"_s
        << QString();
    QTest::newRow("scale 2, X at 192 dpi, X screen's size unknown")
        << session << Desktop{192, {2}, {"xcb", "wayland"}, XScreen::Unknown} << u"wayland"_s
        << QString();
    QTest::newRow("scale 2, X at 192 dpi, outputs' modes unknown")
        << session << Desktop{192, {2}, {"xcb", "wayland"}, XScreen::DevicePixels, false}
        << u"wayland"_s << QString();
    QTest::newRow("two outputs at scale 2, X at 192 dpi, X screen of device size")
        << session << Desktop{192, {2, 2}} << u"xcb"_s << QString();
    QTest::newRow("scale 1, X screen's size unknown")
        << session << Desktop{96, {1}, {"xcb", "wayland"}, XScreen::Unknown} << u"xcb"_s
        << QString();
    QTest::newRow("scale 1.5 in X, 2 in Wayland")
        << session << Desktop{144, {2}} << u"wayland"_s << QString();
    QTest::newRow("scale 2, X at 96 dpi (sway, KWin stretching X11)")
        << session << Desktop{96, {2}} << u"wayland"_s << QString();
    QTest::newRow("scale 2, X without Xft.dpi")
        << session << Desktop{0, {2}} << u"wayland"_s << QString();
    QTest::newRow("scale 1, X at 96 dpi") << session << Desktop{96, {1}} << u"xcb"_s << QString();
    QTest::newRow("outputs of two scales")
        << session << Desktop{192, {2, 1}} << u"wayland"_s << QString();
    QTest::newRow("outputs' scales unknown")
        << session << Desktop{0, {}} << u"wayland"_s << QString();
    QTest::newRow("socket handed over, X display at hand")
        << Variables{{"DISPLAY", ":0"}, {"WAYLAND_SOCKET", "5"}} << Desktop{} << u"wayland"_s
        << QString();

    // A platform without its plugin is never chosen.
    QTest::newRow("scale 2 without the Wayland plugin: X11 all the same")
        << session << Desktop{96, {2}, xcbOnly} << u"xcb"_s << QString();
    QTest::newRow("no X display, no Wayland plugin")
        << waylandOnly << Desktop{0, {1}, xcbOnly} << QString()
        << u"zorvi: cannot open an X display: DISPLAY is not set; "
           "Qt's Wayland platform is not installed (package qt6-wayland)"_s;
    QTest::newRow("Wayland chosen without its plugin")
        << Variables{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}
        << Desktop{0, {1}, xcbOnly} << QString()
        << u"zorvi: Qt's Wayland platform is not installed (package qt6-wayland)"_s;
    QTest::newRow("wayland-egl chosen without its plugin")
        << Variables{{"QT_QPA_PLATFORM", "wayland-egl"}, {"WAYLAND_DISPLAY", "wayland-0"}}
        << Desktop{0, {1}, xcbOnly} << QString()
        << u"zorvi: Qt's Wayland platform is not installed (package qt6-wayland)"_s;
    QTest::newRow("X11 session without the X11 plugin")
        << Variables{{"DISPLAY", ":0"}} << Desktop{0, {1}, {"wayland"}} << QString()
        << u"zorvi: Qt's platform plugin \"xcb\" is not installed"_s;
}

void TestPlatformChoice::scaledOrIncompleteDesktops()
{
    QFETCH(Variables, variables);
    QFETCH(Desktop, desktop);
    QFETCH(QString, platform);
    QFETCH(QString, failure);

    const displayplatform::Decision decision =
        decideFor(variables, {":0"}, {"wayland-0"}, desktop).decision;
    QCOMPARE(QString::fromStdString(decision.platform), platform);
    QCOMPARE(QString::fromStdString(decision.failure), failure);
}

void TestPlatformChoice::probesOnlyAsNeeded_data()
{
    QTest::addColumn<Variables>("variables");
    QTest::addColumn<Desktop>("desktop");
    QTest::addColumn<QStringList>("probes");

    const Variables session{{"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}};
    const QStringList x11{u"X11 display opens :0"_s, u"plugin installed xcb"_s};
    const QStringList wayland{u"Wayland display opens wayland-0"_s, u"plugin installed wayland"_s};

    // A connection to X and the Wayland outputs cost time at each start:
    // each is asked for only where the choice turns on it.
    QTest::newRow("X11 session: Wayland never asked")
        << Variables{{"DISPLAY", ":0"}} << Desktop{} << x11;
    QTest::newRow("Wayland chosen: X11 never connected")
        << Variables{{"QT_QPA_PLATFORM", "wayland"},
                     {"DISPLAY", ":0"},
                     {"WAYLAND_DISPLAY", "wayland-0"}}
        << Desktop{} << wayland;
    QTest::newRow("list chosen, the first starts: the second not looked into")
        << Variables{{"QT_QPA_PLATFORM", "xcb;wayland"},
                     {"DISPLAY", ":0"},
                     {"WAYLAND_DISPLAY", "wayland-0"}}
        << Desktop{} << x11;
    QTest::newRow("Wayland session: the scales last")
        << session << Desktop{}
        << x11 + wayland + QStringList{u"Wayland outputs wayland-0"_s, u"X11 scale :0"_s};
    QTest::newRow("Wayland session, outputs not learnt: X11's scale not asked")
        << session << Desktop{0, {}} << x11 + wayland + QStringList{u"Wayland outputs wayland-0"_s};
    QTest::newRow("Wayland session, X display not opening: no scales")
        << Variables{{"DISPLAY", ":9"}, {"WAYLAND_DISPLAY", "wayland-0"}} << Desktop{}
        << QStringList{u"X11 display opens :9"_s} + wayland;
    QTest::newRow("socket handed over: neither tested nor asked")
        << Variables{{"DISPLAY", ":0"}, {"WAYLAND_SOCKET", "5"}} << Desktop{}
        << x11 + QStringList{u"plugin installed wayland"_s};
    QTest::newRow("offscreen chosen: nothing probed")
        << Variables{{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ":0"}} << Desktop{}
        << QStringList{};
}

void TestPlatformChoice::probesOnlyAsNeeded()
{
    QFETCH(Variables, variables);
    QFETCH(Desktop, desktop);
    QFETCH(QStringList, probes);

    QCOMPARE(decideFor(variables, {":0"}, {"wayland-0"}, desktop).probes, probes);
}

void TestPlatformChoice::resolutionInXResources_data()
{
    QTest::addColumn<QString>("resources");
    QTest::addColumn<double>("dotsPerInch"); // 0: none
    QTest::addColumn<QString>("platformAtScale1");

    // In a Wayland session at scale 1 the program runs on X11, which keeps
    // its place, unless the X server says it draws at another scale.
    QTest::newRow("no Xft.dpi") << u"Xcursor.size:\t24\n"_s << 0.0 << u"xcb"_s;
    QTest::newRow("96") << u"Xft.dpi:\t96\n"_s << 96.0 << u"xcb"_s;
    QTest::newRow("0") << u"Xft.dpi:\t0\n"_s << 0.0 << u"xcb"_s;
    QTest::newRow("negative") << u"Xft.dpi:\t-96\n"_s << 0.0 << u"xcb"_s;
    QTest::newRow("not a number") << u"Xft.dpi:\tlarge\n"_s << 0.0 << u"xcb"_s;
    QTest::newRow("192 among other resources")
        << u"Xft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"_s << 192.0 << u"wayland"_s;
    QTest::newRow("144, last line unended, no tab")
        << u"Xft.rgba:\trgb\nXft.dpi: 144"_s << 144.0 << u"wayland"_s;
}

// The X server's resolution as the choice reads it from its resources: a
// value that is no resolution counts as none (Qt then draws at 96 dpi).
void TestPlatformChoice::resolutionInXResources()
{
    QFETCH(QString, resources);
    QFETCH(double, dotsPerInch);
    QFETCH(QString, platformAtScale1);
    using namespace displayplatform;

    const std::optional<double> read = xftDotsPerInch(resources.toStdString());
    QCOMPARE(read.value_or(0.0), dotsPerInch);

    Environment environment;
    environment.x11Display = ":0";
    environment.waylandDisplay = "wayland-0";
    RecordingProbes probes;
    probes.x11Open = {":0"};
    probes.waylandOpen = {"wayland-0"};
    probes.plugins = {"xcb", "wayland"};
    probes.outputs = {{1, {1280, 800}}};
    probes.x11 = X11Scale{read, PixelSize{1280, 800}};
    const Decision decision = decide(environment, probes);
    // The choice needed no look beyond these facts.
    const QStringList given{u"X11 display opens :0"_s,
                            u"plugin installed xcb"_s,
                            u"Wayland display opens wayland-0"_s,
                            u"plugin installed wayland"_s,
                            u"Wayland outputs wayland-0"_s,
                            u"X11 scale :0"_s};
    QVERIFY(std::all_of(probes.asked().begin(), probes.asked().end(),
                        [&given](const QString &probe) { return given.contains(probe); }));
    QCOMPARE(QString::fromStdString(decision.platform), platformAtScale1);
}

void TestPlatformChoice::currentWaylandMode_data()
{
    QTest::addColumn<ListedModes>("modes");
    QTest::addColumn<QSize>("mode");

    constexpr std::uint32_t current = displayplatform::kWaylandModeCurrent;
    constexpr std::uint32_t preferred = 0x2; // wl_output's "preferred" flag
    QTest::newRow("one mode") << ListedModes{{current | preferred, 2400, 1800}}
                              << QSize(2400, 1800);
    QTest::newRow("the current mode first of several")
        << ListedModes{{current, 2560, 1600}, {0, 1920, 1200}, {0, 1280, 800}} << QSize(2560, 1600);
    QTest::newRow("the current mode amid others, the preferred one apart")
        << ListedModes{{preferred, 3840, 2400}, {current, 1920, 1200}, {0, 800, 600}}
        << QSize(1920, 1200);
    QTest::newRow("none current") << ListedModes{{preferred, 3840, 2400}, {0, 800, 600}}
                                  << QSize(0, 0);
}

// A monitor may list every mode it can show; the output's mode is the one
// marked current, wherever it comes in the list.
void TestPlatformChoice::currentWaylandMode()
{
    QFETCH(ListedModes, modes);
    QFETCH(QSize, mode);

    displayplatform::WaylandOutput output;
    for (const ListedMode &listed : modes)
        displayplatform::takeWaylandMode(output, listed.flags, listed.width, listed.height);
    QCOMPARE(QSize(output.mode.width, output.mode.height), mode);
}

QTEST_GUILESS_MAIN(TestPlatformChoice)
#include "tst_displayplatform.moc"
