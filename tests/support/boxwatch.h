// SPDX-License-Identifier: MIT
#pragma once

#include "errors/copyablemessagebox.h"
#include "tests/support/testdeadline.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QTest>

#include <functional>

// What a box showed once it was up and had the keyboard.
struct SeenBox {
    QPointer<QMessageBox> box;
    QString caption;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QSize iconSize;
    QStringList buttons;
    bool okHasPicture = false;
    Qt::WindowModality modality = Qt::NonModal;
    QPointer<QWidget> parent;
    bool parentVisible = false;
    bool keyboardOnOk = false;
    QRect frame;
    // With a key to answer: whether that key closed the box (OK closes it
    // otherwise, so that the test goes on).
    bool closedByKey = false;
};

// Outside a BoxWatch, a box the test did not expect: it fails the test,
// naming the box and what the test waited for, and is answered with OK, so
// that its exec() returns and the test goes on.
inline void answerBoxesNoTestExpects()
{
    CopyableMessageBox::setTestObserver([](CopyableMessageBox &box) {
        const QByteArray message =
            (QStringLiteral("a box the test did not expect, answered with OK: \"")
             + box.windowTitle() + QStringLiteral("\" saying \"") + box.text()
             + QStringLiteral("\", while it waited for ") + testdeadline::waitedFor())
                .toLocal8Bit();
        QTest::qFail(message.constData(), __FILE__, __LINE__);
        return CopyableMessageBox::TestAnswer::Ok;
    });
}

// Stands in for the user at every box the program shows while it lives:
// notes what each one shows, then answers it, through the boxes' own test
// hook, without waiting on a timer.
class BoxWatch {
public:
    using Inspect = std::function<void(QMessageBox &)>;

    // Answers every box with OK.
    BoxWatch() : BoxWatch(Inspect()) {}

    // Presses key on the control that has the keyboard, as a user would.
    explicit BoxWatch(Qt::Key key)
    {
        CopyableMessageBox::setTestObserver([this, key](CopyableMessageBox &box) {
            note(box);
            QWidget *keyboard = QApplication::focusWidget();
            QTest::keyClick(keyboard ? keyboard : &box, key);
            seen_.back().closedByKey = !box.isVisible();
            return CopyableMessageBox::TestAnswer::Ok;
        });
    }

    // Lets inspect look at the open box, and press keys on it, then answers
    // with OK if it is still open.
    explicit BoxWatch(Inspect inspect)
    {
        CopyableMessageBox::setTestObserver(
            [this, inspect = std::move(inspect)](CopyableMessageBox &box) {
                note(box);
                if (inspect)
                    inspect(box);
                return CopyableMessageBox::TestAnswer::Ok;
            });
    }

    ~BoxWatch() { answerBoxesNoTestExpects(); }

    BoxWatch(const BoxWatch &) = delete;
    BoxWatch &operator=(const BoxWatch &) = delete;

    const QList<SeenBox> &seen() const { return seen_; }

private:
    void note(QMessageBox &box)
    {
        SeenBox seen;
        seen.box = &box;
        seen.caption = box.windowTitle();
        seen.text = box.text();
        seen.textFormat = box.textFormat();
        seen.icon = box.icon();
        // In logical pixels: from Qt 6.8 on the pixmap carries the screen's scale.
        seen.iconSize = box.iconPixmap().deviceIndependentSize().toSize();
        for (QAbstractButton *button : box.buttons())
            seen.buttons << button->text().remove(u'&');
        QAbstractButton *ok = box.button(QMessageBox::Ok);
        seen.okHasPicture = ok && !ok->icon().isNull();
        seen.modality = box.windowModality();
        seen.parent = box.parentWidget();
        seen.parentVisible = box.parentWidget() && box.parentWidget()->isVisible();
        seen.keyboardOnOk = ok && QApplication::focusWidget() == ok;
        seen.frame = box.frameGeometry();
        seen_ << seen;
    }

    QList<SeenBox> seen_;
    const testdeadline::WaitingFor waiting_{
        QStringLiteral("the boxes that it expects to come up and be answered")};
};
