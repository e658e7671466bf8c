// SPDX-License-Identifier: MIT
// The main window and the error box under high-contrast desktop palettes: the
// colours come from the palette, and every text stands out from what is behind
// it.
#include "mainwindow/contrastratio.h"
#include "mainwindow/form1.h"
#include "tests/support/guitestmain.h"
#include "tests/support/boxwatch.h"

#include <QDir>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>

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

// The high-contrast palettes, a row each, for a table with a "palette" column.
void addHighContrastRows()
{
    QTest::newRow("white on black") << highContrast(Qt::black, Qt::white, Qt::cyan);
    QTest::newRow("yellow on black") << highContrast(Qt::black, Qt::yellow, Qt::green);
    QTest::newRow("black on white") << highContrast(Qt::white, Qt::black, Qt::blue);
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
        if (contrastRatio(colour, inking.background) > contrastRatio(inking.ink, inking.background))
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
        addHighContrastRows();
    }

    // The measure of every check here, at values the rules give.
    void contrastRatioOfKnownPairs()
    {
        QCOMPARE(contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(contrastRatio(Qt::white, Qt::black), 21.0);
        QCOMPARE(contrastRatio(QColor(0x77, 0x77, 0x77), QColor(0x77, 0x77, 0x77)), 1.0);
        QCOMPARE(qRound(contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) * 100), 454);
    }

    void windowAndBoxAreReadable()
    {
        QFETCH(QPalette, palette);
        const std::unique_ptr<TForm1> form = shownUnder(palette, "Some text to read");
        QVERIFY(form);
        const QImage window = form->grab().toImage();

        // The client area has the colour of a button face, the view that of
        // the desktop's text fields.
        const QPoint betweenButtonAndView =
            form->btnRead->mapTo(form.get(), QPoint(form->btnRead->width() + 8, 4));
        QCOMPARE(window.pixelColor(betweenButtonAndView), palette.color(QPalette::Button));
        QCOMPARE(inkingOf(window, insideOf(*form->redt1, *form)).background,
                 palette.color(QPalette::Base));

        for (QWidget *control :
             {static_cast<QWidget *>(form->btnRead), static_cast<QWidget *>(form->redt1),
              static_cast<QWidget *>(form->btnDisplay)}) {
            const Inking inking = inkingOf(window, insideOf(*control, *form));
            QVERIFY2(contrastRatio(inking.ink, inking.background) >= 4.5,
                     qPrintable(control->objectName() + u": "_s + inking.ink.name() + u" on "_s
                                + inking.background.name()));
        }

        BoxWatch closer([&palette](QMessageBox &box) {
            const QImage shot = box.grab().toImage();
            const auto *message = box.findChild<QLabel *>(u"qt_msgbox_label"_s);
            QVERIFY(message);
            const Inking inking = inkingOf(shot, insideOf(*message, box).adjusted(-3, -3, 3, 3));
            QCOMPARE(inking.background, palette.color(QPalette::Window));
            QVERIFY2(contrastRatio(inking.ink, inking.background) >= 4.5,
                     qPrintable(inking.ink.name() + u" on "_s + inking.background.name()));
        });
        QTest::mouseClick(form->btnRead, Qt::LeftButton);
        QCOMPARE(closer.seen().size(), 1);
    }

    // The focused button's ring, found from the pixels at the middle of its
    // edges, stands at least 3:1 against the window around it and the face
    // inside it, under light, dark and high-contrast palettes, on all four
    // sides; and it goes with the focus: the button that loses the focus
    // loses its ring.
    void focusRingStandsOut_data()
    {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light") << QApplication::style()->standardPalette();
        QTest::newRow("dark") << darkPalette();
        addHighContrastRows();
    }

    void focusRingStandsOut()
    {
        QFETCH(QPalette, palette);
        const std::unique_ptr<TForm1> form = shownUnder(palette);
        QVERIFY(form);
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_VERIFY(form->btnRead->hasFocus());
        const QImage readFocused = form->grab().toImage();
        const QList<EdgePixels> readRing = edgesOf(readFocused, *form->btnRead, *form);
        // Measured on the top edge, where every style's face is plain; the
        // other edges show the same ring.
        const EdgePixels &top = readRing.front();
        QVERIFY2(contrastRatio(top.ring, top.outside) >= 3.0
                     && contrastRatio(top.ring, top.inside) >= 3.0,
                 qPrintable(u"ring %1: %2:1 against %3 around it, %4:1 against %5 inside"_s
                                .arg(top.ring.name())
                                .arg(contrastRatio(top.ring, top.outside), 0, 'f', 2)
                                .arg(top.outside.name())
                                .arg(contrastRatio(top.ring, top.inside), 0, 'f', 2)
                                .arg(top.inside.name())));
        for (const EdgePixels &edge : readRing) {
            QVERIFY2(edge.ring == top.ring && contrastRatio(edge.ring, edge.outside) >= 3.0,
                     qPrintable(edge.side + u" edge: "_s + edge.ring.name() + u" against "_s
                                + edge.outside.name() + u" around it"_s));
        }

        form->btnDisplay->setFocus();
        QTRY_VERIFY(form->btnDisplay->hasFocus());
        const QImage displayFocused = form->grab().toImage();
        const QList<EdgePixels> readWithout = edgesOf(displayFocused, *form->btnRead, *form);
        const QList<EdgePixels> displayRing = edgesOf(displayFocused, *form->btnDisplay, *form);
        for (qsizetype side = 0; side < readRing.size(); ++side) {
            QVERIFY2(readWithout.at(side).ring != readRing.at(side).ring,
                     qPrintable(readRing.at(side).side + u" edge of Read keeps its ring"_s));
            QCOMPARE(displayRing.at(side).ring, readRing.at(side).ring);
        }
    }

private:
    // The colours at the middle of one edge of a button: on the edge, two
    // pixels outside it and three inside it.
    struct EdgePixels {
        QString side;
        QColor ring;
        QColor outside;
        QColor inside;
    };

    static QList<EdgePixels> edgesOf(const QImage &window, const QWidget &button,
                                     const QWidget &form)
    {
        const QRect edges(button.mapTo(&form, QPoint(0, 0)), button.size());
        const QPoint middle = edges.center();
        const auto at = [&window](int x, int y) { return window.pixelColor(x, y); };
        return {
            {u"top"_s, at(middle.x(), edges.top()), at(middle.x(), edges.top() - 2),
             at(middle.x(), edges.top() + 3)},
            {u"bottom"_s, at(middle.x(), edges.bottom()), at(middle.x(), edges.bottom() + 2),
             at(middle.x(), edges.bottom() - 3)},
            {u"left"_s, at(edges.left(), middle.y()), at(edges.left() - 2, middle.y()),
             at(edges.left() + 3, middle.y())},
            {u"right"_s, at(edges.right(), middle.y()), at(edges.right() + 2, middle.y()),
             at(edges.right() - 3, middle.y())},
        };
    }

    // The main window under a palette, with the given text in its view, shown;
    // null if it never shows.
    static std::unique_ptr<TForm1> shownUnder(const QPalette &palette, const std::string &text = {})
    {
        QApplication::setPalette(palette);
        std::unique_ptr<TForm1> form = createForm1();
        if (!text.empty())
            form->redt1->Lines().Add(text);
        form->show();
        if (!QTest::qWaitForWindowExposed(form.get()))
            return nullptr;
        return form;
    }

    // A dark desktop palette: light text on dark grey, the button face a
    // shade lighter than the window.
    static QPalette darkPalette()
    {
        QPalette palette(QColor(0x31, 0x31, 0x31));
        palette.setColor(QPalette::Window, QColor(0x2e, 0x2e, 0x2e));
        palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
        palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
        palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        palette.setColor(QPalette::Highlight, QColor(0x30, 0x4a, 0x6a));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        return palette;
    }

    QPalette desktopPalette_;
    QTemporaryDir workDir_;
    QString startDir_;
};

ZORVI_GUI_TEST_MAIN(ContrastTest, 96)

#include "tst_mainwindow_contrast.moc"
