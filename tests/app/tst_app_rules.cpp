// SPDX-License-Identifier: MIT
// The application shell's text rules: the application's name, what a caught
// exception is told as, the error box's period rule and the start-up failure
// box's text.
#include "errors/errordisplay.h"
#include "errors/failure.h"
#include "errors/startupfailure.h"
#include "app/applicationname.h"
#include "lines/exceptions.h"

#include <QTest>

#include <functional>
#include <new>
#include <stdexcept>

using namespace Qt::StringLiterals;

class TestAppRules : public QObject {
    Q_OBJECT

private slots:
    void titleFromExecutablePath_data();
    void titleFromExecutablePath();
    void failureTellsWhatEndedTheWork_data();
    void failureTellsWhatEndedTheWork();
    void errorBoxText_data();
    void errorBoxText();
    void startupFailureText_data();
    void startupFailureText();
};

void TestAppRules::titleFromExecutablePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    QTest::newRow("extension dropped, rest lower case") << u"/opt/app/MyApp.exe"_s << u"Myapp"_s;
    QTest::newRow("cut at the first dot") << u"/opt/app/REPORT.V2.EXE"_s << u"Report"_s;
    QTest::newRow("no dot, first letter kept small") << u"aBC"_s << u"abc"_s;
    QTest::newRow("leading dot gives nothing") << u"/usr/bin/.tool.exe"_s << QString();
    QTest::newRow("dot in a directory is not the name's")
        << u"/home/user/build.dir/Zorvi"_s << u"Zorvi"_s;
    QTest::newRow("plain program name") << u"/usr/bin/zorvi"_s << u"zorvi"_s;
    QTest::newRow("letters beyond ASCII") << u"/opt/ÉCOLE.bin"_s << u"École"_s;
    QTest::newRow("lower case by Unicode's rules") << u"/opt/ÄRGER.EXE"_s << u"Ärger"_s;
    QTest::newRow("Greek and Cyrillic") << u"/opt/ΣΟΦΙΑ-ДОМ.exe"_s << u"Σοφια-дом"_s;
}

void TestAppRules::titleFromExecutablePath()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(applicationname::fromExecutablePath(path), title);
}

using Work = std::function<void()>;
Q_DECLARE_METATYPE(Work)

void TestAppRules::failureTellsWhatEndedTheWork_data()
{
    QTest::addColumn<Work>("work");
    QTest::addColumn<QString>("kind"); // empty: no failure
    QTest::addColumn<QString>("message");

    QTest::newRow("nothing thrown") << Work([] {}) << QString() << QString();
    QTest::newRow("the program's own, by its own name")
        << Work([] { throw EInOutError::fromCode(InOutCode::FileNotFound); }) << u"EInOutError"_s
        << u"File not found"_s;
    QTest::newRow("a standard exception, with its what()")
        << Work([] { throw std::out_of_range("index 7"); }) << u"std::out_of_range"_s
        << u"index 7"_s;
    QTest::newRow("out of memory")
        << Work([] { throw std::bad_alloc(); }) << u"std::bad_alloc"_s << u"Out of memory"_s;
    QTest::newRow("an array too long for memory")
        << Work([] { throw std::bad_array_new_length(); }) << u"std::bad_array_new_length"_s
        << u"Out of memory"_s;
    QTest::newRow("no exception class")
        << Work([] { throw 42; }) << u"int"_s << u"Unknown exception"_s;
}

void TestAppRules::failureTellsWhatEndedTheWork()
{
    QFETCH(Work, work);
    QFETCH(QString, kind);
    QFETCH(QString, message);

    const std::optional<Failure> failure = failureOf(work);
    QCOMPARE(failure.has_value(), !kind.isEmpty());
    if (failure) {
        QCOMPARE(QString::fromStdString(failure->kind), kind);
        QCOMPARE(QString::fromStdString(failure->message), message);
    }
}

void TestAppRules::errorBoxText_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("letter") << "File not found"_ba << u"File not found."_s;
    QTest::newRow("period") << "Done."_ba << u"Done."_s;
    QTest::newRow("exclamation") << "Stop!"_ba << u"Stop!"_s;
    QTest::newRow("closing parenthesis") << "(code 5)"_ba << u"(code 5)"_s;
    QTest::newRow("hyphen, 0x2D") << "a-"_ba << u"a-"_s;
    QTest::newRow("space") << "trailing "_ba << u"trailing "_s;
    QTest::newRow("slash, 0x2F, just above the period") << "a/"_ba << u"a/."_s;
    QTest::newRow("question mark") << "Why?"_ba << u"Why?."_s;
    QTest::newRow("digit") << "I/O error 5"_ba << u"I/O error 5."_s;
    QTest::newRow("colon") << "Reason:"_ba << u"Reason:."_s;
    QTest::newRow("byte above 0x7F, shown as Latin-1") << "caf\xE9"_ba << u"café."_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestAppRules::errorBoxText()
{
    QFETCH(QByteArray, message);
    QFETCH(QString, text);
    QCOMPARE(errordisplay::boxText(message.toStdString()), text);
}

void TestAppRules::startupFailureText_data()
{
    QTest::addColumn<QByteArray>("className");
    QTest::addColumn<QString>("module");
    QTest::addColumn<quint32>("position");
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("text");

    QTest::newRow("period added")
        << "EInOutError"_ba << u"zorvi"_s << 0x1A2Bu << "File not found"_ba
        << u"Exception EInOutError in module zorvi at 00001A2B.\r\nFile not found.\r\n"_s;
    QTest::newRow("message ending in a period")
        << "Exception"_ba << u"zorvi"_s << 0u << "Done."_ba
        << u"Exception Exception in module zorvi at 00000000.\r\nDone.\r\n"_s;
    QTest::newRow("other punctuation still gets one")
        << "EOutOfResources"_ba << u"zorvi"_s << 0xABCDEF12u << "Stop!"_ba
        << u"Exception EOutOfResources in module zorvi at ABCDEF12.\r\nStop!.\r\n"_s;
    QTest::newRow("empty message")
        << "std::bad_alloc"_ba << u"My.App"_s << 0x10u << QByteArray()
        << u"Exception std::bad_alloc in module My.App at 00000010.\r\n\r\n"_s;
    QTest::newRow("placeholders in the message stay")
        << "Exception"_ba << u"zorvi"_s << 0x1u << "100% %1 %2"_ba
        << u"Exception Exception in module zorvi at 00000001.\r\n100% %1 %2.\r\n"_s;
    QTest::newRow("byte above 0x7F")
        << "Exception"_ba << u"zorvi"_s << 0x1u << "\xFC"_ba
        << u"Exception Exception in module zorvi at 00000001.\r\nü.\r\n"_s;
}

void TestAppRules::startupFailureText()
{
    QFETCH(QByteArray, className);
    QFETCH(QString, module);
    QFETCH(quint32, position);
    QFETCH(QByteArray, message);
    QFETCH(QString, text);
    QCOMPARE(
        startupfailure::boxText(className.toStdString(), module, position, message.toStdString()),
        text);
}

QTEST_APPLESS_MAIN(TestAppRules)
#include "tst_app_rules.moc"
