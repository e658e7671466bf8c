// SPDX-License-Identifier: MIT
// A click on the main window while a modal box is open gives the keyboard
// back to the box, so that Enter still closes it. The offscreen platform
// activates a window it is asked to, as a Wayland compositor activates the
// window that is clicked.
#include "desktop/modalkeyboard.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

class TestModalKeyboard : public QObject {
    Q_OBJECT

private slots:
    void clickedWindowGivesTheKeyboardBack();
};

void TestModalKeyboard::clickedWindowGivesTheKeyboardBack()
{
    ModalKeyboardReturn keyboardReturn;
    QWidget window;
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QMessageBox box(QMessageBox::Critical, u"zorvi"_s, u"File not found."_s, QMessageBox::Ok,
                    &window);
    bool keyboardCameBack = false;
    QTimer::singleShot(0, &box, [&] {
        QVERIFY(QTest::qWaitForWindowActive(&box));
        // What the compositor does on a click on the main window.
        window.windowHandle()->requestActivate();
        keyboardCameBack =
            QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == box.windowHandle(); });
        // Enter goes to the box's focused button, OK, and closes it.
        if (QWidget *focused = QApplication::focusWidget())
            QTest::keyClick(focused, Qt::Key_Return);
    });
    QTimer::singleShot(5000, &box, [&box] { box.done(-1); });
    const int answer = box.exec();
    QVERIFY2(keyboardCameBack, "the main window kept the keyboard while the box was open");
    QCOMPARE(answer, int(QMessageBox::Ok));
}

QTEST_MAIN(TestModalKeyboard)
#include "tst_modalkeyboard.moc"
