#include "app/errordisplay.h"

#include "app/copyablemessagebox.h"
#include "app/exceptiondescription.h"
#include "app/form1.h"
#include "app/title.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

#include <cstdio>

void ErrorDisplay::show(const std::exception_ptr &failure) noexcept
{
    try {
        showBox(boxText(describeException(failure).message));
    } catch (...) {
        // Showing the box failed as well (out of memory, most likely): the
        // terminal is the last place left to tell.
        std::fputs("zorvi: an error occurred and could not be shown\n", stderr);
    }
}

QString ErrorDisplay::boxText(const std::string &message)
{
    QString text = QString::fromLatin1(message.data(), qsizetype(message.size()));
    if (!message.empty() && static_cast<unsigned char>(message.back()) > 0x2E)
        text += u'.';
    return text;
}

void ErrorDisplay::showBox(const QString &text)
{
    // No drag or pressed state may survive the box.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();

    // The control to give the keyboard back to afterwards. Right after an
    // earlier box the window may not be active again yet; its focus child
    // is still known.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (!focused && Form1)
        focused = Form1->focusWidget();
    CopyableMessageBox::showStop(title::current(), text, Form1);

    if (focused) {
        focused->activateWindow();
        focused->setFocus(Qt::ActiveWindowFocusReason);
    }
}
