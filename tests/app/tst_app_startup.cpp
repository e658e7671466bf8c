// The real start-up code, run in a program of its own: the title from the
// executable's name, the window's outer bounds with a frame, the exit codes,
// and the box for a start-up failure.
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct ProbeRun {
    int exitCode = -1;
    QMap<QString, QStringList> reports;

    QString value(const QString &key) const { return reports.value(key).value(0); }
};

// Runs the probe in an empty directory (so "zorvi.txt" is missing) on the
// offscreen platform with its default frame of 2 pixels around windows. The
// extra arguments are options Qt would obey if it saw them.
ProbeRun runProbe(const QString &mode)
{
    ProbeRun run;
    QTemporaryDir dir;
    QProcess probe;
    probe.setWorkingDirectory(dir.path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    probe.setProcessEnvironment(environment);
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(QStringLiteral(STARTUP_PROBE),
                {mode, u"-reverse"_s, u"-platform"_s, u"no-such-platform"_s});
    if (!probe.waitForFinished(120000) || probe.exitStatus() != QProcess::NormalExit) {
        probe.kill();
        probe.waitForFinished();
        return run;
    }
    run.exitCode = probe.exitCode();
    const QStringList lines = QString::fromUtf8(probe.readAllStandardOutput()).split(u'\n');
    for (const QString &line : lines) {
        const qsizetype equals = line.indexOf(u'=');
        if (equals > 0)
            run.reports[line.left(equals)] << line.mid(equals + 1);
    }
    return run;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void failedStartShowsTheStartupFailureBox();
    void ordinaryRunEndsWithZero();
    void creationFailureComesBeforeTheWindow();
};

void TestStartup::failedStartShowsTheStartupFailureBox()
{
    const ProbeRun first = runProbe(u"fail"_s);
    QCOMPARE(first.exitCode, 1);
    QCOMPARE(first.reports.value(u"box.caption"_s), QStringList{u"Application Error"_s});
    QCOMPARE(first.value(u"box.owner"_s), u"none"_s);

    static const QRegularExpression format(
        uR"(^Exception EInOutError in module StartupProbe\.bin at ([0-9A-F]{8})\.\\r\\nFile not found\.\\r\\n$)"_s);
    const QRegularExpressionMatch match = format.match(first.value(u"box.text"_s));
    QVERIFY2(match.hasMatch(), qPrintable(first.value(u"box.text"_s)));
    QVERIFY(match.captured(1) != u"00000000"_s);

    // The position is counted from the executable's load address, so it
    // does not change between runs.
    const ProbeRun second = runProbe(u"fail"_s);
    QCOMPARE(second.value(u"box.text"_s), first.value(u"box.text"_s));
}

void TestStartup::ordinaryRunEndsWithZero()
{
    const ProbeRun run = runProbe(u"run"_s);
    QCOMPARE(run.exitCode, 0);

    QCOMPARE(run.value(u"window.title"_s), u"Form1"_s);
    QCOMPARE(run.value(u"app.name"_s), u"Startupprobe"_s);
    // The frame, not the client area, has the stored place and size.
    QCOMPARE(run.value(u"window.frame"_s), u"232,362 928x480"_s);
    QCOMPARE(run.value(u"window.client"_s), u"234,364 924x476"_s);
    QVERIFY2(run.value(u"window.iconSizes"_s).split(u' ').contains(u"32x32"_s),
             qPrintable(run.value(u"window.iconSizes"_s)));
    QCOMPARE(run.value(u"window.layoutDirection"_s), u"ltr"_s);

    // The failing read was shown under the title, and the program went on to
    // close normally.
    QCOMPARE(run.reports.value(u"box.caption"_s), QStringList{u"Startupprobe"_s});
    QCOMPARE(run.value(u"box.text"_s), u"File not found."_s);
    QCOMPARE(run.value(u"box.owner"_s), u"Form1"_s);
}

void TestStartup::creationFailureComesBeforeTheWindow()
{
    const ProbeRun run = runProbe(u"create-fails"_s);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.reports.value(u"box.text"_s), QStringList{u"Creation failed."_s});
    QCOMPARE(run.value(u"box.mainWindowVisible"_s), u"no"_s);
    QCOMPARE(run.value(u"window.shown"_s), u"yes"_s);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_app_startup.moc"
