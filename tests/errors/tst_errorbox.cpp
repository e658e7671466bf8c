// SPDX-License-Identifier: MIT
// The error box as failures reach it: from a click handler or from any event
// handler, shown again for every failure, and the program going on after it.
#include "errors/errordisplay.h"
#include "errors/guarded.h"
#include "lines/exceptions.h"
#include "tests/support/boxwatch.h"
#include "tests/support/guitestmain.h"

#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Zorvitest"_s;

// An object whose handler for one event type throws the failure it is given,
// and which counts the other events it is sent.
class ThrowingReceiver : public QObject {
public:
    static constexpr QEvent::Type kThrowing = QEvent::User;
    static constexpr QEvent::Type kCalm = QEvent::Type(QEvent::User + 1);

    explicit ThrowingReceiver(std::exception_ptr failure) : failure_(std::move(failure)) {}

    int calmEvents = 0;

protected:
    void customEvent(QEvent *event) override
    {
        if (event->type() == kThrowing)
            std::rethrow_exception(failure_);
        ++calmEvents;
    }

private:
    std::exception_ptr failure_;
};

// Where the failure comes from: an event handler that Qt calls directly,
// under no guarded() (the application object's net catches it), or a click
// handler in a guarded().
enum class Source { EventHandler, ClickHandler };

class ButtonPicturesStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

int distance(const QPoint &a, const QPoint &b)
{
    return (a - b).manhattanLength();
}

} // namespace

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(std::exception_ptr)

class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failureIsShownAndTheProgramGoesOn_data();
    void failureIsShownAndTheProgramGoesOn();
    void oneBoxShownAgainForEveryFailure_data();
    void oneBoxShownAgainForEveryFailure();
    void failureWhileTheBoxIsOpenGetsABoxOfItsOwn();
    void okCarriesItsLabelAlone();

private:
    std::unique_ptr<QWidget> window_;
    QPushButton *button_ = nullptr;
};

void TestErrorBox::initTestCase()
{
    dropSizeHintWarnings();
    QCoreApplication::setApplicationName(kTitle);
}

void TestErrorBox::init()
{
    window_ = std::make_unique<QWidget>();
    window_->setGeometry(200, 150, 600, 400);
    button_ = new QPushButton(u"Read"_s, window_.get());
    new QPushButton(u"Display"_s, window_.get());
    window_->show();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    button_->setFocus(Qt::TabFocusReason);
}

void TestErrorBox::cleanup()
{
    window_.reset();
}

void TestErrorBox::failureIsShownAndTheProgramGoesOn_data()
{
    QTest::addColumn<Source>("source");
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");

    QTest::newRow("event handler, the program's exception")
        << Source::EventHandler << std::make_exception_ptr(Exception("Disk gone"))
        << u"Disk gone."_s;
    QTest::newRow("event handler, out of memory")
        << Source::EventHandler << std::make_exception_ptr(std::bad_alloc()) << u"Out of memory."_s;
    QTest::newRow("click handler, out of memory")
        << Source::ClickHandler << std::make_exception_ptr(std::bad_alloc()) << u"Out of memory."_s;
    QTest::newRow("click handler, an array too long for memory")
        << Source::ClickHandler << std::make_exception_ptr(std::bad_array_new_length())
        << u"Out of memory."_s;
}

void TestErrorBox::failureIsShownAndTheProgramGoesOn()
{
    QFETCH(Source, source);
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);

    BoxWatch watch;
    ThrowingReceiver receiver(failure);
    if (source == Source::EventHandler) {
        // Through the event loop, as a queued event would reach its object.
        QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kThrowing));
        QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kCalm));
        QTRY_COMPARE(receiver.calmEvents, 1);
    } else {
        guarded(window_.get(), [&failure] { std::rethrow_exception(failure); })();
    }

    QCOMPARE(watch.seen().size(), 1);
    const SeenBox &shown = watch.seen().front();
    QCOMPARE(shown.text, text);
    QCOMPARE(shown.caption, kTitle);
    QCOMPARE(shown.parent.data(), window_.get());

    // The loop goes on: later events arrive and raise no box.
    QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kCalm));
    QTRY_COMPARE(receiver.calmEvents, source == Source::EventHandler ? 2 : 1);
    QTRY_COMPARE(QApplication::activeWindow(), window_.get());
    QCOMPARE(watch.seen().size(), 1);
}

void TestErrorBox::oneBoxShownAgainForEveryFailure_data()
{
    QTest::addColumn<Qt::Key>("key");

    QTest::newRow("Enter") << Qt::Key_Return;
    QTest::newRow("Escape") << Qt::Key_Escape;
    QTest::newRow("Space") << Qt::Key_Space;
}

void TestErrorBox::oneBoxShownAgainForEveryFailure()
{
    QFETCH(Qt::Key, key);
    BoxWatch watch(key);
    const QStringList messages{u"One"_s, u"Two"_s, u"Six"_s};
    const QList<QPoint> places{{200, 150}, {520, 480}, {40, 60}};

    for (int i = 0; i < messages.size(); ++i) {
        // The window moved since the last box: the next one comes up over it.
        window_->move(places[i]);
        QTRY_COMPARE(window_->pos(), places[i]);
        const std::string message = messages[i].toStdString();
        guarded(window_.get(), [&message] { throw Exception(message); })();

        QCOMPARE(watch.seen().size(), i + 1);
        QTRY_COMPARE(QApplication::activeWindow(), window_.get());
        QCOMPARE(QApplication::focusWidget(), button_);
    }

    const QList<SeenBox> &showings = watch.seen();
    for (int i = 0; i < showings.size(); ++i) {
        const SeenBox &shown = showings[i];
        QCOMPARE(shown.box, showings.front().box);
        QCOMPARE(shown.text, messages[i] + u'.');
        QCOMPARE(shown.caption, kTitle);
        QCOMPARE(shown.icon, QMessageBox::Critical);
        QCOMPARE(shown.iconSize, QSize(32, 32));
        QCOMPARE(shown.buttons, QStringList{u"OK"_s});
        QCOMPARE(shown.modality, Qt::ApplicationModal);
        QCOMPARE(shown.parent.data(), window_.get());
        QVERIFY2(shown.keyboardOnOk, "the keyboard is on OK");
        QVERIFY2(shown.closedByKey, "the key closed the box");
        // Over the window wherever it is (where exactly the platform puts a
        // new box over a window is its own).
        const QRect window(places[i], window_->size());
        QVERIFY2(window.contains(shown.frame), "the box is over the window");
        const QPoint offset = shown.frame.center() - window.center();
        const QPoint firstOffset =
            showings.front().frame.center() - QRect(places[0], window_->size()).center();
        QVERIFY2(distance(offset, firstOffset) <= 4, "the box moved with the window");
    }
}

void TestErrorBox::failureWhileTheBoxIsOpenGetsABoxOfItsOwn()
{
    // An event that the open box's own loop delivers fails as well.
    BoxWatch watch;
    ThrowingReceiver receiver(std::make_exception_ptr(Exception("Second")));
    guarded(window_.get(), [&receiver] {
        QCoreApplication::postEvent(&receiver, new QEvent(ThrowingReceiver::kThrowing));
        throw Exception("First");
    })();

    QCOMPARE(watch.seen().size(), 2);
    QCOMPARE(watch.seen().at(0).text, u"Second."_s);
    QCOMPARE(watch.seen().at(1).text, u"First."_s);
    QCOMPARE_NE(watch.seen().at(0).box, watch.seen().at(1).box);

    // The box kept for the window still serves the next failure.
    guarded(window_.get(), [] { throw Exception("Third"); })();
    QCOMPARE(watch.seen().size(), 3);
    QCOMPARE(watch.seen().at(2).box, watch.seen().at(1).box);
    QTRY_COMPARE(QApplication::activeWindow(), window_.get());
}

void TestErrorBox::okCarriesItsLabelAlone()
{
    // Under a desktop style that puts a picture on every dialog button, as
    // KDE's does: beside the OK label it would touch the text on a dense
    // screen, where the style's gap between the two stays 4 pixels.
    const QString desktopStyle = QApplication::style()->name();
    QApplication::setStyle(new ButtonPicturesStyle);
    BoxWatch watch;
    guarded(window_.get(), [] { throw Exception("Disk gone"); })();
    QApplication::setStyle(desktopStyle);

    QCOMPARE(watch.seen().size(), 1);
    QVERIFY(!watch.seen().front().okHasPicture);
}

ZORVI_GUI_TEST_MAIN(TestErrorBox, 96)
#include "tst_errorbox.moc"
