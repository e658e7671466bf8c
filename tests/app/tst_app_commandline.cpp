// SPDX-License-Identifier: MIT
// --help and --version: answered on standard output before any window or
// display, every other argument ignored; and the real executable answering
// without a display.
#include "app/commandline.h"

#include <QProcess>
#include <QTest>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

enum class Answer { None, Help, Version };

struct Outcome {
    std::optional<int> exitCode;
    QByteArray out;
    QByteArray errors;
};

QByteArray contents(std::FILE *file)
{
    QByteArray text;
    std::rewind(file);
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, file))
        text.append(buffer, qsizetype(got));
    return text;
}

// The answer for the arguments after the program's name, written to out (a
// temporary file when none is given).
Outcome answerFor(const QStringList &arguments, std::FILE *out = nullptr)
{
    std::vector<std::string> storage{"zorvi"};
    for (const QString &argument : arguments)
        storage.push_back(argument.toStdString());
    std::vector<const char *> argv;
    for (const std::string &argument : storage)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);

    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> ownOut(out ? nullptr : std::tmpfile(),
                                                                  &std::fclose);
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> errors(std::tmpfile(), &std::fclose);
    if (!out)
        out = ownOut.get();
    Outcome outcome;
    outcome.exitCode =
        commandline::answerInformationRequest(int(storage.size()), argv.data(), out, errors.get());
    if (ownOut)
        outcome.out = contents(ownOut.get());
    outcome.errors = contents(errors.get());
    return outcome;
}

const QString kVersionLine = u"zorvi " ZORVI_VERSION "\n"_s;

} // namespace

class TestCommandLine : public QObject {
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void unwritableAnswerEndsWithOne();
    void executableAnswersWithoutADisplay_data();
    void executableAnswersWithoutADisplay();
    void executableReportsAFullOutput();
};

void TestCommandLine::answers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Answer>("answer");

    QTest::newRow("none") << QStringList{} << Answer::None;
    QTest::newRow("others are ignored")
        << QStringList{u"-platform"_s, u"offscreen"_s, u"zorvi.txt"_s, u"-h"_s, u"-v"_s}
        << Answer::None;
    QTest::newRow("help") << QStringList{u"--help"_s} << Answer::Help;
    QTest::newRow("version") << QStringList{u"--version"_s} << Answer::Version;
    QTest::newRow("after ignored arguments")
        << QStringList{u"-reverse"_s, u"--version"_s} << Answer::Version;
    QTest::newRow("first of both counts")
        << QStringList{u"--version"_s, u"--help"_s} << Answer::Version;
    QTest::newRow("first of both counts, reversed")
        << QStringList{u"--help"_s, u"--version"_s} << Answer::Help;
    QTest::newRow("after -- only operands") << QStringList{u"--"_s, u"--help"_s} << Answer::None;
    QTest::newRow("no abbreviations") << QStringList{u"--hel"_s, u"--vers"_s} << Answer::None;
    QTest::newRow("no values") << QStringList{u"--help=all"_s} << Answer::None;
}

void TestCommandLine::answers()
{
    QFETCH(QStringList, arguments);
    QFETCH(Answer, answer);

    const Outcome outcome = answerFor(arguments);
    QVERIFY(outcome.errors.isEmpty());
    const QString written = QString::fromLocal8Bit(outcome.out);
    switch (answer) {
    case Answer::None:
        QVERIFY(!outcome.exitCode);
        QVERIFY(written.isEmpty());
        break;
    case Answer::Help:
        QCOMPARE(outcome.exitCode, std::optional<int>(0));
        QVERIFY2(written.startsWith(u"Usage: zorvi "_s), qPrintable(written));
        QVERIFY(written.contains(u"--help"_s) && written.contains(u"--version"_s));
        QVERIFY(written.contains(u"zorvi.txt"_s));
        QVERIFY(written.endsWith(u'\n'));
        break;
    case Answer::Version:
        QCOMPARE(outcome.exitCode, std::optional<int>(0));
        QCOMPARE(written, kVersionLine);
        break;
    }
}

void TestCommandLine::unwritableAnswerEndsWithOne()
{
    // The write itself goes to the buffer; only the flush meets the full device.
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> full(std::fopen("/dev/full", "w"),
                                                                &std::fclose);
    QVERIFY(full);
    const Outcome outcome = answerFor({u"--version"_s}, full.get());
    QCOMPARE(outcome.exitCode, std::optional<int>(1));
    QCOMPARE(outcome.errors, QByteArray("zorvi: cannot write to standard output\n"));
}

void TestCommandLine::executableAnswersWithoutADisplay_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("help") << u"--help"_s;
    QTest::newRow("version") << u"--version"_s;
}

// On the X11 platform without a display, Qt would end the program with an
// error the moment the application object was made.
void TestCommandLine::executableAnswersWithoutADisplay()
{
    QFETCH(QString, option);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"DISPLAY"_s);
    environment.remove(u"WAYLAND_DISPLAY"_s);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    QProcess zorvi;
    zorvi.setProcessEnvironment(environment);
    zorvi.start(QStringLiteral(ZORVI_EXECUTABLE), {option});
    QVERIFY(zorvi.waitForFinished(60000));
    const QByteArray errors = zorvi.readAllStandardError();
    QVERIFY2(zorvi.exitStatus() == QProcess::NormalExit && zorvi.exitCode() == 0,
             errors.constData());
    QVERIFY2(errors.isEmpty(), errors.constData());
    const QString out = QString::fromLocal8Bit(zorvi.readAllStandardOutput());
    if (option == u"--version"_s)
        QCOMPARE(out, kVersionLine);
    else
        QVERIFY2(out.startsWith(u"Usage: zorvi "_s), qPrintable(out));
}

void TestCommandLine::executableReportsAFullOutput()
{
    QProcess zorvi;
    zorvi.setStandardOutputFile(u"/dev/full"_s);
    zorvi.start(QStringLiteral(ZORVI_EXECUTABLE), {u"--help"_s});
    QVERIFY(zorvi.waitForFinished(60000));
    QCOMPARE(zorvi.exitStatus(), QProcess::NormalExit);
    QCOMPARE(zorvi.exitCode(), 1);
    QCOMPARE(zorvi.readAllStandardError(), QByteArray("zorvi: cannot write to standard output\n"));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_app_commandline.moc"
