#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

// Answers every showing of a message box, also of one box shown again, with
// a key a user would press once the box is up and has the keyboard, and
// records what each showing looked like. Boxes run their own event loop, so
// the polling timer fires while a box is open.
class BoxAnswerer : public QObject {
public:
    struct Showing {
        QPointer<QMessageBox> box;
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QSize iconSize;
        QStringList buttons;
        bool okHasPicture = false;
        Qt::WindowModality modality = Qt::NonModal;
        QPointer<QWidget> parent;
        bool keyboardOnOk = false;
        QRect frame;
        bool busyPointer = false;
    };

    explicit BoxAnswerer(Qt::Key key = Qt::Key_Return) : key_(key)
    {
        qApp->installEventFilter(this);
        connect(&poll_, &QTimer::timeout, this, &BoxAnswerer::answerOpenBox);
        poll_.start(5);
    }

    const QList<Showing> &showings() const { return showings_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            if (auto *box = qobject_cast<QMessageBox *>(watched))
                waiting_ << box;
        return false;
    }

private:
    void answerOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isActiveWindow() || !waiting_.removeOne(box))
            return;

        Showing seen;
        seen.box = box;
        seen.caption = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.iconSize = box->iconPixmap().size();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text().remove(u'&');
        QAbstractButton *ok = box->button(QMessageBox::Ok);
        seen.okHasPicture = ok && !ok->icon().isNull();
        seen.modality = box->windowModality();
        seen.parent = box->parentWidget();
        seen.keyboardOnOk = ok && QApplication::focusWidget() == ok;
        seen.frame = box->frameGeometry();
        seen.busyPointer = QGuiApplication::overrideCursor() != nullptr;
        showings_ << seen;

        QWidget *keyboard = QApplication::focusWidget();
        QTest::keyClick(keyboard ? keyboard : box, key_);
    }

    Qt::Key key_;
    QTimer poll_;
    QList<QPointer<QMessageBox>> waiting_;
    QList<Showing> showings_;
};
