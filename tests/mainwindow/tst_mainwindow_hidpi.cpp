// SPDX-License-Identifier: MIT
// The main window on a scaled desktop and with a font resolution of the
// user's own. One program, run once for each environment (see
// CMakeLists.txt): the desktop's scale (QT_SCALE_FACTOR,
// QT_SCREEN_SCALE_FACTORS, or a screen whose resolution is over 96, as
// Xft.dpi gives one) makes the whole window larger, drawn at the device's
// resolution, with every place and size the same in logical pixels;
// QT_FONT_DPI makes the text larger inside a window of the same outer size,
// and the controls follow the text.
//
// ZORVI_TEST_SCREEN_DPI and ZORVI_TEST_SCREEN_SIZE ("WxH", device pixels)
// describe the offscreen screen; 96 and 2560x2048 unless set.
#include "errors/errordisplay.h"
#include "mainwindow/form1.h"
#include "tests/support/boxwatch.h"
#include "designedbounds.h"
#include "tests/support/guitestmain.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace {

// What the run's environment asks for, read before the program starts.
struct Asked {
    int screenDotsPerInch = 96;
    QSize screenSize{2560, 2048};
    double scale = 1.0;            // the desktop's scale, all factors together
    double fontDotsPerInch = 96.0; // in logical pixels
};

Asked asked;

double numberAfterName(const QByteArray &setting)
{
    // "2" or "screen=2"
    return setting.mid(setting.lastIndexOf('=') + 1).toDouble();
}

Asked readAsked()
{
    Asked result;
    if (qEnvironmentVariableIsSet("ZORVI_TEST_SCREEN_DPI"))
        result.screenDotsPerInch = qEnvironmentVariableIntValue("ZORVI_TEST_SCREEN_DPI");
    if (qEnvironmentVariableIsSet("ZORVI_TEST_SCREEN_SIZE")) {
        const QList<QByteArray> sides = qgetenv("ZORVI_TEST_SCREEN_SIZE").split('x');
        result.screenSize = QSize(sides.value(0).toInt(), sides.value(1).toInt());
    }
    result.scale = result.screenDotsPerInch / 96.0;
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
        result.scale *= qgetenv("QT_SCALE_FACTOR").toDouble();
    if (qEnvironmentVariableIsSet("QT_SCREEN_SCALE_FACTORS"))
        result.scale *= numberAfterName(qgetenv("QT_SCREEN_SCALE_FACTORS"));
    // A resolution that is not a positive number is no resolution: the
    // fonts stay as they are without one.
    if (qEnvironmentVariableIntValue("QT_FONT_DPI") > 0)
        result.fontDotsPerInch = qEnvironmentVariableIntValue("QT_FONT_DPI");
    return result;
}

bool textGrew()
{
    return asked.fontDotsPerInch > 96.0;
}

} // namespace

class TestScaledDesktop : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowIsAsLargeAsTheScale();
    void controlsFollowTheText_data();
    void controlsFollowTheText();
    void scrollBarsOnlyWhereTheTextGrew();
    void messageBoxFontFollowsTheFontResolution();
    void errorBoxIconKeepsItsSizeAgainstTheText();

private:
    std::unique_ptr<TForm1> form_;
};

void TestScaledDesktop::initTestCase()
{
    dropSizeHintWarnings();
    qInfo("scale %g, font resolution %g dpi, screen %dx%d at %d dpi", asked.scale,
          asked.fontDotsPerInch, asked.screenSize.width(), asked.screenSize.height(),
          asked.screenDotsPerInch);
}

void TestScaledDesktop::init()
{
    form_ = createForm1();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
}

void TestScaledDesktop::cleanup()
{
    form_.reset();
}

void TestScaledDesktop::windowIsAsLargeAsTheScale()
{
    // 928x480 logical at the stored place, moved up and left only as far as
    // the screen's logical area needs; drawn on 928s x 480s device pixels.
    QCOMPARE(form_->windowHandle()->devicePixelRatio(), asked.scale);
    const QSize logicalScreen(qRound(asked.screenSize.width() / asked.scale),
                              qRound(asked.screenSize.height() / asked.scale));
    const QPoint place(std::clamp(logicalScreen.width() - 928, 0, 232),
                       std::clamp(logicalScreen.height() - 480, 0, 362));
    QCOMPARE(form_->frameGeometry(), QRect(place, QSize(928, 480)));

    const QPixmap drawn = form_->grab();
    QCOMPARE(drawn.devicePixelRatio(), asked.scale);
    QCOMPARE(drawn.size(), QSize(qRound(928 * asked.scale), qRound(480 * asked.scale)));
}

void TestScaledDesktop::controlsFollowTheText_data()
{
    addControlBoundsRows(qRound(asked.fontDotsPerInch));
}

void TestScaledDesktop::controlsFollowTheText()
{
    QFETCH(QString, name);
    QFETCH(QRect, expected);

    // 11 pixels at 96 dpi, in logical pixels; the controls follow the
    // measured height of "0" against 13, which is 13 at 96 dpi whatever the
    // desktop's scale.
    QCOMPARE(form_->font().pixelSize(), qRound(11 * asked.fontDotsPerInch / 96.0));
    QCOMPARE(QFontMetrics(form_->font()).height() > 13, textGrew());

    auto *widget = form_->findChild<QWidget *>(name);
    QVERIFY(widget);
    QCOMPARE(boundsIn(*form_, *widget), expected);
    QCOMPARE(widget->font(), form_->font());
}

void TestScaledDesktop::scrollBarsOnlyWhereTheTextGrew()
{
    // At a pure scale everything fits as at 96 dpi; grown text makes the
    // view reach past the window, which keeps its outer size.
    auto *area = form_->findChild<QScrollArea *>();
    QVERIFY(area);
    QTRY_COMPARE(area->horizontalScrollBar()->isVisible(), textGrew());
    QTRY_COMPARE(area->verticalScrollBar()->isVisible(), textGrew());
    if (textGrew()) {
        const QRect view = boundsIn(*form_, *form_->redt1);
        QCOMPARE(area->horizontalScrollBar()->maximum(),
                 view.right() + 1 - area->viewport()->width());
    }
}

void TestScaledDesktop::messageBoxFontFollowsTheFontResolution()
{
    // The boxes have the application's font: the system font, grown by the
    // font resolution asked for; Qt's scale makes it larger on the device
    // by itself.
    const double growth = asked.fontDotsPerInch / 96.0;
    const QFont system = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    const QFont application = QApplication::font();
    if (system.pixelSize() > 0)
        QCOMPARE(application.pixelSize(), qRound(system.pixelSize() * growth));
    else
        QCOMPARE(application.pointSizeF(), system.pointSizeF() * growth);
}

void TestScaledDesktop::errorBoxIconKeepsItsSizeAgainstTheText()
{
    // 32 logical pixels at 96 dpi, larger with grown text, in logical pixels
    // at any scale. The OK button carries its label alone.
    BoxWatch watch;
    errordisplay::show(Failure{"Exception", "File not found"}, form_.get());

    QCOMPARE(watch.seen().size(), 1);
    const SeenBox &shown = watch.seen().front();
    QCOMPARE(shown.icon, QMessageBox::Critical);
    const int side = shown.iconSize.width();
    QCOMPARE(shown.iconSize, QSize(side, side));
    const double expected = 32 * asked.fontDotsPerInch / 96.0;
    QVERIFY2(std::abs(side - expected) <= 1.0,
             qPrintable(QStringLiteral("icon %1, expected about %2").arg(side).arg(expected)));
    QVERIFY(!shown.okHasPicture);
}

int main(int argc, char **argv)
{
    asked = readAsked();
    TestScaledDesktop test;
    return runGuiTest(test, argc, argv, asked.screenDotsPerInch, asked.screenSize);
}

#include "tst_mainwindow_hidpi.moc"
