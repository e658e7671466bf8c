// SPDX-License-Identifier: MIT
// The yardstick for zorvi's start-up: the least Qt program that shows a window
// like zorvi's, titled "Form1", 928x480 at 232,362, holding two push buttons
// and a text edit at the same places. startup.sh times both the same way.

#include <QApplication>
#include <QPushButton>
#include <QTextEdit>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Form1"));
    window.setGeometry(232, 362, 928, 480);

    QPushButton read(QStringLiteral("Read"), &window);
    read.setGeometry(32, 24, 75, 25);
    QTextEdit view(&window);
    view.setGeometry(160, 24, 449, 337);
    QPushButton display(QStringLiteral("Display"), &window);
    display.setGeometry(32, 72, 75, 25);

    window.show();
    return app.exec();
}
