// SPDX-License-Identifier: MIT
// The main window at 96 dots per inch: its layout, keys, scrolling and the
// errors of its handlers as the user meets them.
#include "errors/errordisplay.h"
#include "errors/guarded.h"
#include "mainwindow/form1.h"
#include "errors/startupfailure.h"
#include "lines/exceptions.h"
#include "designedbounds.h"
#include "tests/support/viewlines.h"
#include "tests/support/boxwatch.h"
#include "tests/support/failingcreateform.h"
#include "tests/support/guitestmain.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QString kTitle = u"Zorvitest"_s;

enum class Control { Read, View, Display };

QWidget *control(TForm1 &form, Control which)
{
    switch (which) {
    case Control::Read:
        return form.btnRead;
    case Control::View:
        return form.redt1;
    case Control::Display:
        return form.btnDisplay;
    }
    return nullptr;
}

void writeDataFile(const QByteArray &bytes)
{
    QFile file(u"zorvi.txt"_s);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

class FailingConstructionForm : public TForm1 {
public:
    FailingConstructionForm() { throw Exception("Layout missing"); }
};

} // namespace

Q_DECLARE_METATYPE(Control)
Q_DECLARE_METATYPE(std::exception_ptr)

class TestMainWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void startsAsDesigned();
    void backgroundIsTheButtonFace_data();
    void backgroundIsTheButtonFace();
    void controlBounds_data();
    void controlBounds();
    void tabCyclesThroughTheControls_data();
    void tabCyclesThroughTheControls();
    void enterRightAfterStartReads();
    void keyClicksTheFocusedButton_data();
    void keyClicksTheFocusedButton();
    void keyRunsNoHandler_data();
    void keyRunsNoHandler();
    void scrollBarsWhenSmallerThanTheControls_data();
    void scrollBarsWhenSmallerThanTheControls();
    void errorFromEachButton_data();
    void errorFromEachButton();
    void formCreateFailureIsShownBeforeTheWindow();
    void constructionFailureEmptiesForm1();
    void anyExceptionIsShown_data();
    void anyExceptionIsShown();
    void ctrlCCopiesTheBox_data();
    void ctrlCCopiesTheBox();

private:
    void showActive();

    std::unique_ptr<QTemporaryDir> workDir_;
    QString startDir_;
    std::unique_ptr<TForm1> form_;
};

void TestMainWindow::initTestCase()
{
    dropSizeHintWarnings();
    QCoreApplication::setApplicationName(kTitle);
    startDir_ = QDir::currentPath();
}

void TestMainWindow::init()
{
    // Each case reads its own zorvi.txt from a fresh working directory.
    workDir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir_->isValid());
    QVERIFY(QDir::setCurrent(workDir_->path()));
    form_ = createForm1();
}

void TestMainWindow::cleanup()
{
    form_.reset();
    QVERIFY(QDir::setCurrent(startDir_));
    workDir_.reset();
}

void TestMainWindow::showActive()
{
    form_->show();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestMainWindow::startsAsDesigned()
{
    QCOMPARE(Form1, form_.get());
    QVERIFY(!form_->isVisible());
    showActive();

    QCOMPARE(form_->windowTitle(), u"Form1"_s);
    QCOMPARE(form_->frameGeometry(), QRect(232, 362, 928, 480));
    QCOMPARE(form_->windowHandle()->devicePixelRatio(), 1.0);
    QCOMPARE(form_->font().pixelSize(), 11);
    QCOMPARE(form_->btnRead->text(), u"Read"_s);
    QCOMPARE(form_->btnDisplay->text(), u"Display"_s);
    QVERIFY2(form_->redt1->toPlainText().isEmpty(), "the creation handler empties the view");
    QCOMPARE(QApplication::focusWidget(), form_->btnRead);
}

void TestMainWindow::backgroundIsTheButtonFace_data()
{
    QTest::addColumn<QColor>("firstButtonFace");
    QTest::addColumn<QColor>("laterButtonFace");
    // Palettes whose window and button colours differ, as in most schemes.
    QTest::newRow("light to dark") << QColor(0xe0, 0xe0, 0xe0) << QColor(0x31, 0x36, 0x3b);
    QTest::newRow("dark to light") << QColor(0x31, 0x36, 0x3b) << QColor(0xef, 0xf0, 0xf1);
}

// The client area shows the desktop's button face, also after the desktop
// switches its colours while the program runs (the buttons follow as well).
void TestMainWindow::backgroundIsTheButtonFace()
{
    QFETCH(QColor, firstButtonFace);
    QFETCH(QColor, laterButtonFace);
    const QPalette original = QApplication::palette();
    const auto restore = qScopeGuard([&original] { QApplication::setPalette(original); });
    const auto paletteWithButtonFace = [&original](const QColor &buttonFace) {
        QPalette palette = original;
        palette.setColor(QPalette::Window, buttonFace.darker(150));
        palette.setColor(QPalette::Button, buttonFace);
        return palette;
    };
    const auto backgroundShown = [this] {
        const QPoint besideRead =
            form_->btnRead->mapTo(form_.get(), QPoint(form_->btnRead->width() + 8, 4));
        const QPoint belowDisplay =
            form_->btnDisplay->mapTo(form_.get(), QPoint(4, form_->btnDisplay->height() + 8));
        const QImage window = form_->grab().toImage();
        const QColor colour = window.pixelColor(besideRead);
        return colour == window.pixelColor(belowDisplay) ? colour : QColor();
    };

    QApplication::setPalette(paletteWithButtonFace(firstButtonFace));
    form_ = createForm1();
    showActive();
    QCOMPARE(backgroundShown(), firstButtonFace);

    QApplication::setPalette(paletteWithButtonFace(laterButtonFace));
    QTRY_COMPARE(backgroundShown(), laterButtonFace);
    QCOMPARE(form_->btnRead->palette().color(QPalette::Button), laterButtonFace);
}

void TestMainWindow::controlBounds_data()
{
    addControlBoundsRows(96);
}

void TestMainWindow::controlBounds()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);
    showActive();

    // At this resolution the window font, DejaVu Sans at 11 pixels, measures
    // 13, and the controls keep their designed bounds exactly. Any other
    // height means the window did not get its font.
    const int textHeight = QFontMetrics(form_->font()).height();
    QVERIFY2(textHeight == 13,
             qPrintable(u"the window font measures %1, not 13 (fonts-dejavu-core installs "
                        "DejaVu Sans)"_s.arg(textHeight)));
    auto *widget = form_->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(boundsIn(*form_, *widget), expected);
    QCOMPARE(widget->font(), form_->font());
}

void TestMainWindow::tabCyclesThroughTheControls_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QList<Control>>("visits");

    QTest::newRow("Tab") << Qt::Key_Tab
                         << QList<Control>{Control::View, Control::Display, Control::Read,
                                           Control::View};
    QTest::newRow("Shift+Tab") << Qt::Key_Backtab
                               << QList<Control>{Control::Display, Control::View, Control::Read,
                                                 Control::Display};
}

void TestMainWindow::tabCyclesThroughTheControls()
{
    QFETCH(Qt::Key, key);
    QFETCH(QList<Control>, visits);
    showActive();

    for (Control next : visits) {
        QTest::keyClick(QApplication::focusWidget(), key,
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(QApplication::focusWidget(), control(*form_, next));
    }
}

void TestMainWindow::enterRightAfterStartReads()
{
    writeDataFile("alpha\nbeta\n");
    showActive();

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::mouseClick(form_->btnDisplay, Qt::LeftButton);

    QCOMPARE(viewLines(*form_), (QStringList{u"alpha"_s, u"beta"_s}));
}

void TestMainWindow::keyClicksTheFocusedButton_data()
{
    QTest::addColumn<Control>("button");
    QTest::addColumn<Qt::Key>("key");

    for (const auto &[name, key] :
         {std::pair{"Return", Qt::Key_Return}, std::pair{"keypad Enter", Qt::Key_Enter},
          std::pair{"Space", Qt::Key_Space}}) {
        QTest::addRow("Read, %s", name) << Control::Read << key;
        QTest::addRow("Display, %s", name) << Control::Display << key;
    }
}

void TestMainWindow::keyClicksTheFocusedButton()
{
    QFETCH(Control, button);
    QFETCH(Qt::Key, key);
    writeDataFile("gamma\n");
    showActive();

    // The key does one half of "read, then display", the mouse the other.
    QWidget *target = control(*form_, button);
    target->setFocus(Qt::TabFocusReason);
    if (button == Control::Read) {
        QTest::keyClick(target, key);
        QTest::mouseClick(form_->btnDisplay, Qt::LeftButton);
    } else {
        QTest::mouseClick(form_->btnRead, Qt::LeftButton);
        QTest::keyClick(target, key);
    }

    QCOMPARE(viewLines(*form_), QStringList{u"gamma"_s});
}

void TestMainWindow::keyRunsNoHandler_data()
{
    QTest::addColumn<Control>("focus");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");

    for (const auto &[name, focus] :
         {std::pair{"Read", Control::Read}, std::pair{"view", Control::View},
          std::pair{"Display", Control::Display}}) {
        QTest::addRow("Escape on %s", name)
            << focus << Qt::Key_Escape << Qt::KeyboardModifiers(Qt::NoModifier);
        QTest::addRow("Alt+R on %s", name)
            << focus << Qt::Key_R << Qt::KeyboardModifiers(Qt::AltModifier);
        QTest::addRow("Alt+D on %s", name)
            << focus << Qt::Key_D << Qt::KeyboardModifiers(Qt::AltModifier);
    }
    QTest::newRow("Return in the view")
        << Control::View << Qt::Key_Return << Qt::KeyboardModifiers(Qt::NoModifier);
}

void TestMainWindow::keyRunsNoHandler()
{
    QFETCH(Control, focus);
    QFETCH(Qt::Key, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    showActive();

    // The store holds "stored" while the file says "changed": a read would
    // show in what a later display brings, a display at once.
    writeDataFile("stored\n");
    QTest::mouseClick(form_->btnRead, Qt::LeftButton);
    writeDataFile("changed\n");

    control(*form_, focus)->setFocus(Qt::TabFocusReason);
    BoxWatch closer;
    QTest::keyClick(control(*form_, focus), key, modifiers);
    QVERIFY2(!form_->redt1->toPlainText().contains(u"stored"_s), "the key ran a display");

    QTest::mouseClick(form_->btnDisplay, Qt::LeftButton);
    QVERIFY2(form_->redt1->toPlainText().contains(u"stored"_s), "display works");
    QVERIFY2(!form_->redt1->toPlainText().contains(u"changed"_s), "the key ran a read");
    QVERIFY(closer.seen().isEmpty());
}

void TestMainWindow::scrollBarsWhenSmallerThanTheControls_data()
{
    QTest::addColumn<QSize>("clientSize");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<bool>("vertical");

    QTest::newRow("as designed") << QSize(928, 480) << false << false;
    QTest::newRow("maximised-like") << QSize(1280, 1000) << false << false;
    QTest::newRow("just the controls' extent") << QSize(609, 361) << false << false;
    QTest::newRow("narrower") << QSize(560, 480) << true << false;
    QTest::newRow("lower") << QSize(928, 300) << false << true;
    QTest::newRow("both") << QSize(400, 200) << true << true;
}

void TestMainWindow::scrollBarsWhenSmallerThanTheControls()
{
    QFETCH(QSize, clientSize);
    QFETCH(bool, horizontal);
    QFETCH(bool, vertical);
    showActive();

    form_->resize(clientSize);
    auto *area = form_->findChild<QScrollArea *>();
    QVERIFY(area);
    QTRY_COMPARE(form_->size(), clientSize);
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), horizontal);
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), vertical);

    // Scrolled to the far end, the three controls move together; otherwise
    // they stay at the top left with their sizes.
    area->horizontalScrollBar()->setValue(area->horizontalScrollBar()->maximum());
    area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
    const QPoint shift(-area->horizontalScrollBar()->value(), -area->verticalScrollBar()->value());
    QCOMPARE(shift.x() < 0, horizontal);
    QCOMPARE(shift.y() < 0, vertical);
    for (const ControlBounds &control : kControlBounds) {
        auto *widget = form_->findChild<QWidget *>(QString::fromLatin1(control.name));
        QVERIFY(widget);
        QCOMPARE(widget->mapTo(form_.get(), QPoint(0, 0)), control.at96.topLeft() + shift);
        QCOMPARE(widget->width(), control.at96.width());
    }
}

void TestMainWindow::errorFromEachButton_data()
{
    QTest::addColumn<Control>("button");
    QTest::addColumn<QString>("text");

    QTest::newRow("Read without a data file") << Control::Read << u"File not found."_s;
    QTest::newRow("Display into a full view")
        << Control::Display << u"RichEdit line insertion error."_s;
}

void TestMainWindow::errorFromEachButton()
{
    QFETCH(Control, button);
    QFETCH(QString, text);
    showActive();
    if (button == Control::Display) {
        writeDataFile("a line longer than the view takes\n");
        QTest::mouseClick(form_->btnRead, Qt::LeftButton);
        form_->redt1->setCapacity(8);
    }

    auto *target = qobject_cast<QPushButton *>(control(*form_, button));
    target->setFocus(Qt::TabFocusReason);
    {
        BoxWatch closer;
        QTest::mouseClick(target, Qt::LeftButton); // first box
        QTest::keyClick(target, Qt::Key_Space);    // a second failure, a second box

        QCOMPARE(closer.seen().size(), 2);
        for (const SeenBox &box : closer.seen()) {
            QCOMPARE(box.caption, kTitle);
            QCOMPARE(box.text, text);
            QCOMPARE(box.textFormat, Qt::PlainText);
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.buttons, QStringList{u"OK"_s});
            QCOMPARE(box.modality, Qt::ApplicationModal);
            QCOMPARE(box.parent.data(), form_.get());
        }
    }

    // The window is active again, the focus back on the button, and the
    // buttons work once the cause is gone.
    QTRY_COMPARE(QApplication::activeWindow(), form_.get());
    QCOMPARE(QApplication::focusWidget(), target);
    writeDataFile("fine\n");
    form_->redt1->setCapacity(TRichEdit::kDefaultCapacity);
    form_->redt1->clear();
    BoxWatch noBoxExpected;
    QTest::mouseClick(form_->btnRead, Qt::LeftButton);
    QTest::mouseClick(form_->btnDisplay, Qt::LeftButton);
    QCOMPARE(viewLines(*form_), QStringList{u"fine"_s});
    QVERIFY(noBoxExpected.seen().isEmpty());
}

void TestMainWindow::formCreateFailureIsShownBeforeTheWindow()
{
    form_.reset();
    writeDataFile("after all\n");

    BoxWatch closer;
    std::unique_ptr<FailingCreateForm> form = createForm1<FailingCreateForm>();

    QVERIFY(form->form1WasThis);
    QCOMPARE(Form1, form.get());
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, u"Creation failed."_s);
    QVERIFY2(!closer.seen().front().parentVisible, "the box comes before the window");

    // The window then shows and works; what the handler did before failing stays.
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QVERIFY(form->redt1->toPlainText().isEmpty());
    QCOMPARE(QApplication::focusWidget(), form->btnRead);
    QTest::keyClick(form->btnRead, Qt::Key_Return);
    QTest::mouseClick(form->btnDisplay, Qt::LeftButton);
    QCOMPARE(viewLines(*form), QStringList{u"after all"_s});
    QCOMPARE(closer.seen().size(), 1);
}

void TestMainWindow::constructionFailureEmptiesForm1()
{
    form_.reset();
    QVERIFY_THROWS_EXCEPTION(Exception, createForm1<FailingConstructionForm>());
    QCOMPARE(Form1, nullptr);
}

void TestMainWindow::anyExceptionIsShown_data()
{
    QTest::addColumn<std::exception_ptr>("failure");
    QTest::addColumn<QString>("text");

    QTest::newRow("standard exception")
        << std::make_exception_ptr(std::runtime_error("disk on fire")) << u"disk on fire."_s;
    QTest::newRow("not an exception class")
        << std::make_exception_ptr(42) << u"Unknown exception."_s;
    QTest::newRow("empty message") << std::make_exception_ptr(Exception("")) << QString();
}

void TestMainWindow::anyExceptionIsShown()
{
    QFETCH(std::exception_ptr, failure);
    QFETCH(QString, text);
    showActive();

    BoxWatch closer;
    guarded(nullptr, [&failure] { std::rethrow_exception(failure); })();
    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(closer.seen().front().text, text);
    QCOMPARE(closer.seen().front().caption, kTitle);
}

void TestMainWindow::ctrlCCopiesTheBox_data()
{
    QTest::addColumn<bool>("startupFailure");
    QTest::addColumn<QString>("clipboard");

    const QString rule = u"---------------------------\n"_s;
    QTest::newRow("error box") << false
                               << rule + kTitle + u'\n' + rule + u"Access denied.\n"_s + rule
                                      + u"OK\n"_s + rule;
    const QString module = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QTest::newRow("start-up failure box")
        << true
        << rule + u"Application Error\n"_s + rule + u"Exception Exception in module "_s + module
               + u" at 00C0FFEE.\r\nAccess denied.\r\n\n"_s + rule + u"OK\n"_s + rule;
}

void TestMainWindow::ctrlCCopiesTheBox()
{
    QFETCH(bool, startupFailure);
    QFETCH(QString, clipboard);
    showActive();
    QGuiApplication::clipboard()->clear();

    QString copied;
    BoxWatch closer([&copied](QMessageBox &box) {
        QCOMPARE_NE(QApplication::focusWidget(), nullptr);
        QCOMPARE(QApplication::focusWidget()->window(), &box);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_C, Qt::ControlModifier);
        copied = QGuiApplication::clipboard()->text();
    });
    const Failure failure{"Exception", "Access denied"};
    if (startupFailure)
        startupfailure::show(failure, 0xC0FFEE);
    else
        errordisplay::show(failure);

    QCOMPARE(closer.seen().size(), 1);
    QCOMPARE(copied, clipboard);
    if (startupFailure)
        QVERIFY2(!closer.seen().front().parent, "the start-up failure box has no owner");
}

ZORVI_GUI_TEST_MAIN(TestMainWindow, 96)
#include "tst_mainwindow.moc"
