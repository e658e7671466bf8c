// SPDX-License-Identifier: MIT
#include "reading/readprogressbox.h"

#include "reading/typingpassthrough.h"
#include "lines/readlines.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The bar counts in thousandths: an int range cannot hold a file's bytes.
constexpr int kBarSteps = 1000;

// How wide a box must be for a window manager's title bar to show its
// caption whole: besides the caption (in a bold face, as most write it),
// the bar holds the window's icon and up to three buttons, each about as
// wide as the bar is high, and many centre the caption between them.
int widthForCaption(const QWidget &box)
{
    QFont captionFont = box.font();
    captionFont.setBold(true);
    const QFontMetrics metrics(captionFont);
    const int button = metrics.height() + 6;
    constexpr int kIconAndButtons = 4;
    return metrics.horizontalAdvance(box.windowTitle()) + 2 * kIconAndButtons * button;
}

// 1048576 -> "1,048,576", as the reader's messages write numbers.
QString withSeparators(std::uint64_t value)
{
    return QString::fromStdString(lines::withThousandsSeparators(value));
}

} // namespace

ReadProgressBox::ReadProgressBox(QWidget *window) : QDialog(window)
{
    setObjectName(QStringLiteral("readProgress"));
    setWindowTitle(QCoreApplication::applicationName());
    // A box over the window, without the window manager's help button.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *what =
        new QLabel(tr("Reading %1...").arg(QString::fromLatin1(lines::kDataFileName)), this);
    bytes_ = new QLabel(this);
    bytes_->setObjectName(QStringLiteral("bytesRead"));
    bar_ = new QProgressBar(this);
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    bar_->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(bytes_);
    layout->addWidget(bar_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The box's size is its contents': they are made wide enough for the
    // caption.
    const QMargins margins = layout->contentsMargins();
    what->setMinimumWidth(widthForCaption(*this) - margins.left() - margins.right());

    // Shown without taking the keyboard; where the window system activates
    // it all the same, the typing still reaches the window.
    new TypingPassThrough(this, window);

    showProgress(0, 0);
}

void ReadProgressBox::showProgress(std::uint64_t bytesRead, std::uint64_t size)
{
    if (size == 0) {
        bytes_->setText(tr("%1 bytes read").arg(withSeparators(bytesRead)));
        return;
    }
    bytes_->setText(tr("%1 of %2 bytes read").arg(withSeparators(bytesRead), withSeparators(size)));
    // A file may grow while it is read: the bar then stays full.
    const double done = std::min(1.0, double(bytesRead) / double(size));
    bar_->setValue(int(done * kBarSteps));
    bar_->show();
}

QString ReadProgressBox::bytesText() const
{
    return bytes_->text();
}
