#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

// What a modal message box showed when it came up.
struct SeenBox {
    QString caption;
    QString text;
    Qt::TextFormat textFormat = Qt::AutoText;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList buttons;
    Qt::WindowModality modality = Qt::NonModal;
    QPointer<QWidget> parent;
    bool parentVisible = false;
};

// Answers the modal message boxes that come up while it lives: records what
// each one shows, lets the test look at it, and presses its OK button, as a
// user would. Boxes run their own event loop, so the polling timer fires
// while a box is open.
class ModalBoxCloser : public QObject {
public:
    using Inspect = std::function<void(QMessageBox &)>;

    explicit ModalBoxCloser(Inspect inspect = {}) : inspect_(std::move(inspect))
    {
        connect(&poll_, &QTimer::timeout, this, &ModalBoxCloser::answerOpenBox);
        poll_.start(5);
    }

    const QList<SeenBox> &seen() const { return seen_; }

private:
    void answerOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A user answers a box once it is up and has the keyboard.
        if (!box || !box->isActiveWindow() || box->property(kAnswered).toBool())
            return;
        box->setProperty(kAnswered, true);

        SeenBox seen;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.textFormat = box->textFormat();
        seen.icon = box->icon();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text().remove(u'&');
        seen.modality = box->windowModality();
        seen.parent = box->parentWidget();
        seen.parentVisible = box->parentWidget() && box->parentWidget()->isVisible();
        seen_ << seen;

        if (inspect_)
            inspect_(*box);
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            QTest::mouseClick(ok, Qt::LeftButton);
        else
            box->reject();
    }

    static constexpr const char *kAnswered = "answeredByTest";
    Inspect inspect_;
    QTimer poll_;
    QList<SeenBox> seen_;
};
