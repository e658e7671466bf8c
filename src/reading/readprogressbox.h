// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QProgressBar;

// The small box of a long read: how many bytes have been read so far, out of
// how many where the file's size is known (with a bar), and Cancel. Escape
// and the window manager's close cancel as well; cancelling rejects the box.
class ReadProgressBox : public QDialog {
    Q_OBJECT

public:
    explicit ReadProgressBox(QWidget *window);

    void showProgress(std::uint64_t bytesRead, std::uint64_t size);
    QString bytesText() const;

private:
    QLabel *bytes_ = nullptr;
    QProgressBar *bar_ = nullptr;
};
