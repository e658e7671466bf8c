#include "app/copyablemessagebox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

void CopyableMessageBox::showStop(const QString &caption, const QString &text, QWidget *parent)
{
    CopyableMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
}

QString CopyableMessageBox::clipboardText(const QString &caption, const QString &text,
                                          const QStringList &buttonLabels)
{
    const QString rule = QStringLiteral("---------------------------\n");
    return rule + caption + u'\n' + rule + text + u'\n' + rule
           + buttonLabels.join(QStringLiteral("   ")) + u'\n' + rule;
}

void CopyableMessageBox::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(clipboardText(windowTitle(), text(), buttonLabels()));
        event->accept();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

QStringList CopyableMessageBox::buttonLabels() const
{
    QStringList labels;
    for (QAbstractButton *button : buttons())
        labels << button->text().remove(u'&');
    return labels;
}
