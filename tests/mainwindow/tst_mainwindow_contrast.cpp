// The main window and the error box under high-contrast desktop palettes: the
// colours come from the palette, and every text stands out from what is behind
// it.
#include "mainwindow/form1.h"
#include "tests/support/guitestmain.h"
#include "tests/support/boxwatch.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

QPalette highContrast(const QColor &background, const QColor &text, const QColor &highlight)
{
    // Window text, button, light, dark, mid, text, bright text, base, window:
    // edges and frames are drawn in the text colour.
    QPalette palette(text, background, text, text, text, text, text, background, background);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, highlight);
    palette.setColor(QPalette::HighlightedText, background);
    return palette;
}

// Relative luminance and contrast ratio as the web's accessibility rules define
// them; 4.5 is the least ratio they ask of normal text.
double luminance(const QColor &colour)
{
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF())
         + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    return (lighter + 0.05) / (darker + 0.05);
}

// What a region of a picture shows: its most common colour, the background,
// and the colour that stands out from it most, the ink of its text.
struct Inking {
    QColor background;
    QColor ink;
};

Inking inkingOf(const QImage &image, const QRect &region)
{
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    Inking inking;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            inking.background = QColor::fromRgb(it.key());
        }
    }
    inking.ink = inking.background;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QColor colour = QColor::fromRgb(it.key());
        if (contrast(colour, inking.background) > contrast(inking.ink, inking.background))
            inking.ink = colour;
    }
    return inking;
}

// A widget's inside, without the frame or border that its style draws.
QRect insideOf(const QWidget &widget, const QWidget &window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size()).adjusted(4, 4, -4, -4);
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        dropSizeHintWarnings();
        desktopPalette_ = QApplication::palette();
        QVERIFY(workDir_.isValid());
        startDir_ = QDir::currentPath();
        QVERIFY(QDir::setCurrent(workDir_.path())); // no zorvi.txt: Read fails
    }
    void cleanupTestCase() { QDir::setCurrent(startDir_); }
    void cleanup() { QApplication::setPalette(desktopPalette_); }

    void windowAndBoxAreReadable_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("white on black") << highContrast(Qt::black, Qt::white, Qt::cyan);
        QTest::newRow("yellow on black") << highContrast(Qt::black, Qt::yellow, Qt::green);
        QTest::newRow("black on white") << highContrast(Qt::white, Qt::black, Qt::blue);
    }

    void windowAndBoxAreReadable()
    {
        QFETCH(QPalette, palette);
        QApplication::setPalette(palette);

        const std::unique_ptr<TForm1> form = createForm1();
        form->redt1->Lines().Add("Some text to read");
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QImage window = form->grab().toImage();

        // The client area has the colour of a button face, the view that of
        // the desktop's text fields.
        const QPoint betweenButtonAndView =
            form->btnRead->mapTo(form.get(), QPoint(form->btnRead->width() + 8, 4));
        QCOMPARE(window.pixelColor(betweenButtonAndView), palette.color(QPalette::Button));
        QCOMPARE(inkingOf(window, insideOf(*form->redt1, *form)).background,
                 palette.color(QPalette::Base));

        for (QWidget *control : {static_cast<QWidget *>(form->btnRead),
                                 static_cast<QWidget *>(form->redt1),
                                 static_cast<QWidget *>(form->btnDisplay)}) {
            const Inking inking = inkingOf(window, insideOf(*control, *form));
            QVERIFY2(contrast(inking.ink, inking.background) >= 4.5,
                     qPrintable(control->objectName() + u": "_s + inking.ink.name() + u" on "_s
                                + inking.background.name()));
        }

        BoxWatch closer([&palette](QMessageBox &box) {
            const QImage shot = box.grab().toImage();
            const auto *message = box.findChild<QLabel *>(u"qt_msgbox_label"_s);
            QVERIFY(message);
            const Inking inking = inkingOf(shot, insideOf(*message, box).adjusted(-3, -3, 3, 3));
            QCOMPARE(inking.background, palette.color(QPalette::Window));
            QVERIFY2(contrast(inking.ink, inking.background) >= 4.5,
                     qPrintable(inking.ink.name() + u" on "_s + inking.background.name()));
        });
        QTest::mouseClick(form->btnRead, Qt::LeftButton);
        QCOMPARE(closer.seen().size(), 1);
    }

private:
    QPalette desktopPalette_;
    QTemporaryDir workDir_;
    QString startDir_;
};

ZORVI_GUI_TEST_MAIN(ContrastTest, 96)

#include "tst_mainwindow_contrast.moc"
