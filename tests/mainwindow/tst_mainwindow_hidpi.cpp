// The main window laid out for 192 dots per inch, the screen's own or a
// screen of 96 with the user's scale settings doubling it: the window keeps
// its place and outer size in device pixels, the font and the controls grow.
#include "errors/errordisplay.h"
#include "mainwindow/form1.h"
#include "lines/exceptions.h"
#include "tests/support/boxwatch.h"
#include "designedbounds.h"
#include "tests/support/guitestmain.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// The screen's own resolution; the settings runs are built with 96.
#ifndef SCREEN_DOTS_PER_INCH
#define SCREEN_DOTS_PER_INCH 192
#endif

class TestHighResolution : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowKeepsItsBounds();
    void controlsGrowWithTheFont_data();
    void controlsGrowWithTheFont();
    void scrollBarsWhereTheControlsNoLongerFit();
    void messageBoxFontFollowsTheSettings();
    void errorBoxIconGrowsWithItsFont();

private:
    std::unique_ptr<TForm1> form_;
};

void TestHighResolution::initTestCase()
{
    dropSizeHintWarnings();
}

void TestHighResolution::init()
{
    form_ = createForm1();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestHighResolution::cleanup()
{
    form_.reset();
}

void TestHighResolution::windowKeepsItsBounds()
{
    // Qt's own scaling would make every pixel two, and the user's settings
    // would turn it on: it must stay off.
    QCOMPARE(form_->windowHandle()->devicePixelRatio(), 1.0);
    QCOMPARE(form_->frameGeometry(), QRect(232, 362, 928, 480));
    QCOMPARE(form_->font().pixelSize(), 22);
}

void TestHighResolution::controlsGrowWithTheFont_data()
{
    addControlBoundsRows(192);
}

void TestHighResolution::controlsGrowWithTheFont()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);

    // Each place and size is scaled by the measured height of "0" over 13,
    // rounded: with DejaVu Sans at 22 pixels that height is 25.
    QCOMPARE(QFontMetrics(form_->font()).height(), 25);

    auto *widget = form_->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(boundsIn(*form_, *widget), expected);
    QCOMPARE(widget->font(), form_->font());
}

void TestHighResolution::scrollBarsWhereTheControlsNoLongerFit()
{
    // The grown view reaches past the unchanged window in both directions.
    const QRect view(form_->redt1->mapTo(form_.get(), QPoint(0, 0)), form_->redt1->size());
    QVERIFY(view.right() >= form_->width());
    QVERIFY(view.bottom() >= form_->height());
    auto *area = form_->findChild<QScrollArea *>();
    QTRY_VERIFY(area->horizontalScrollBar()->isVisible());
    QTRY_VERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(area->horizontalScrollBar()->maximum(),
             view.right() + 1 - area->viewport()->width());
}

void TestHighResolution::messageBoxFontFollowsTheSettings()
{
    // The boxes have the application's font: the system font, grown by the
    // user's scale settings; the screen's own resolution already reaches it.
    const double settingsFactor = 192.0 / SCREEN_DOTS_PER_INCH;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont application = QApplication::font();
    if (system.pixelSize() > 0)
        QCOMPARE(application.pixelSize(), qRound(system.pixelSize() * settingsFactor));
    else
        QCOMPARE(application.pointSizeF(), system.pointSizeF() * settingsFactor);
}

void TestHighResolution::errorBoxIconGrowsWithItsFont()
{
    // At 96 dpi the stop icon is 32 pixels; twice the resolution, twice the
    // text, twice the icon. The OK button carries its label alone, which
    // would touch a picture beside it at this resolution.
    BoxWatch watch;
    errordisplay::show(std::make_exception_ptr(Exception("File not found")), form_.get());

    QCOMPARE(watch.seen().size(), 1);
    const SeenBox &shown = watch.seen().front();
    QCOMPARE(shown.icon, QMessageBox::Critical);
    QCOMPARE(shown.iconSize, QSize(64, 64));
    QVERIFY(!shown.okHasPicture);
}

ZORVI_GUI_TEST_MAIN(TestHighResolution, SCREEN_DOTS_PER_INCH)
#include "tst_mainwindow_hidpi.moc"
