#pragma once

#include <QMessageBox>

// A message box whose caption and text the user can copy with Ctrl+C, laid
// out as desktop message boxes conventionally put them on the clipboard:
//
//   ---------------------------
//   <caption>
//   ---------------------------
//   <text>
//   ---------------------------
//   OK
//   ---------------------------
class CopyableMessageBox : public QMessageBox {
    Q_OBJECT

public:
    using QMessageBox::QMessageBox;

    // Shows a modal stop box with one OK button and plain text (markup in a
    // message is never interpreted) and returns once it is dismissed.
    static void showStop(const QString &caption, const QString &text, QWidget *parent = nullptr);

    // The clipboard text for a box with this caption, text and button labels.
    static QString clipboardText(const QString &caption, const QString &text,
                                 const QStringList &buttonLabels);

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList buttonLabels() const;
};
