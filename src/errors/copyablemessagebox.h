// SPDX-License-Identifier: MIT
#pragma once

#include <QMessageBox>

#include <functional>

// A stop box with one OK button whose caption and text the user can copy with
// Ctrl+C, laid out as desktop message boxes conventionally put them on the
// clipboard:
//
//   ---------------------------
//   <caption>
//   ---------------------------
//   <text>
//   ---------------------------
//   OK
//   ---------------------------
//
// Its icon grows with its font, so that on a screen of high resolution the
// icon keeps its size against the text.
class CopyableMessageBox : public QMessageBox {
    Q_OBJECT

public:
    explicit CopyableMessageBox(QWidget *parent = nullptr);

    // Shows a new modal stop box and returns once it is dismissed.
    static void showStop(const QString &caption, const QString &text, QWidget *parent = nullptr);

    // Shows this box, modal, with the caption and text (plain text: markup in
    // a message is never interpreted), and returns once it is dismissed. A
    // box shown again looks and behaves as a new one would.
    void execStop(const QString &caption, const QString &text);

    // The clipboard text for a box with this caption, text and button labels.
    static QString clipboardText(const QString &caption, const QString &text,
                                 const QStringList &buttonLabels);

    // A test's stand-in for the user. Once set, every box calls it when the
    // box is up and has the keyboard, with the box as it shows. On Answer::Ok
    // the box is then answered with OK at once, as a click on it would; on
    // Answer::LeaveOpen it stays open for the observer's own keys and clicks.
    // An empty observer ends it.
    enum class TestAnswer { Ok, LeaveOpen };
    using TestObserver = std::function<TestAnswer(CopyableMessageBox &box)>;
    static void setTestObserver(TestObserver observer);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QStringList buttonLabels() const;
    void followFont();
    void callTestObserver();

    class FontFollowingStyle;
    FontFollowingStyle *style_ = nullptr;
    bool testObserverDue_ = false;
};
