// SPDX-License-Identifier: MIT
#include "errors/copyablemessagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>

#include <utility>

namespace {

// The stop icon's size at 96 dots per inch, the resolution box fonts are
// chosen for.
constexpr int kDesignIconSize = 32;

CopyableMessageBox::TestObserver testObserver;

// How much larger the font is than the desktop's font at 96 dots per inch:
// its measured height against that one's. The screen's resolution and the
// user's scale settings both reach the box's font, so both count.
qreal growthOverDesign(const QFont &font)
{
    QFont design = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (design.pointSizeF() > 0)
        design.setPixelSize(qRound(design.pointSizeF() * 96.0 / 72.0));
    const qreal designHeight = QFontMetricsF(design).height();
    return designHeight > 0 ? QFontMetricsF(font).height() / designHeight : 1.0;
}

} // namespace

// The application's style, with the box's icon as large against the text as
// at 96 dpi, and no picture on the OK button: the style's fixed gap between
// a button's picture and its label stays 4 px at any resolution, so on a
// dense screen the two would touch. The style's margins and spacing already
// follow the resolution.
class CopyableMessageBox::FontFollowingStyle : public QProxyStyle {
public:
    int iconSize = kDesignIconSize;

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        if (metric == PM_MessageBoxIconSize)
            return iconSize;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_DialogButtonBox_ButtonsHaveIcons)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        QIcon icon = QProxyStyle::standardIcon(which, option, widget);
        if (which != SP_MessageBoxCritical || icon.isNull())
            return icon;
        // Icons are not drawn larger than their largest image: grow it.
        const QPixmap largest = icon.pixmap(QSize(iconSize, iconSize));
        if (largest.width() < iconSize)
            icon.addPixmap(
                largest.scaled(iconSize, iconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        return icon;
    }
};

CopyableMessageBox::CopyableMessageBox(QWidget *parent)
    : QMessageBox(parent), style_(new FontFollowingStyle)
{
    style_->setParent(this);
    setStyle(style_);
    // A widget's style reaches none of its children, and whether the OK
    // button shows a picture is asked by the button box that Qt made inside
    // the message box: it takes the style as well.
    if (auto *buttonBox = findChild<QDialogButtonBox *>())
        buttonBox->setStyle(style_);
    setStandardButtons(QMessageBox::Ok);
    setIcon(QMessageBox::Critical);
    // A screen reader names the stop icon before the text: "Error. File not
    // found."
    if (auto *iconLabel = findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label")))
        iconLabel->setAccessibleName(QStringLiteral("Error"));
    setTextFormat(Qt::PlainText);
    setWindowModality(Qt::ApplicationModal);
}

void CopyableMessageBox::showStop(const QString &caption, const QString &text, QWidget *parent)
{
    // Made on the heap: a parent that goes away while the box is open takes
    // the box with it.
    QPointer<CopyableMessageBox> box = new CopyableMessageBox(parent);
    box->execStop(caption, text);
    delete box;
}

void CopyableMessageBox::execStop(const QString &caption, const QString &text)
{
    setWindowTitle(caption);
    setText(text);
    followFont();
    const QPointer<CopyableMessageBox> alive(this);
    exec();
    // Closed, the box loses its platform window while it still has the
    // focus, and Qt's focus bookkeeping then leaves one signal connection on
    // its window object that is never taken down: one more every showing.
    // The window object goes now and comes anew with the next showing,
    // taking that connection with it.
    if (alive)
        destroy();
}

void CopyableMessageBox::followFont()
{
    const int iconSize = qRound(kDesignIconSize * growthOverDesign(font()));
    if (iconSize == style_->iconSize)
        return;
    style_->iconSize = iconSize;
    // The icon is drawn at the size the style gives when it is set.
    setIcon(QMessageBox::Critical);
}

QString CopyableMessageBox::clipboardText(const QString &caption, const QString &text,
                                          const QStringList &buttonLabels)
{
    const QString rule = QStringLiteral("---------------------------\n");
    return rule + caption + u'\n' + rule + text + u'\n' + rule
           + buttonLabels.join(QStringLiteral("   ")) + u'\n' + rule;
}

void CopyableMessageBox::setTestObserver(TestObserver observer)
{
    testObserver = std::move(observer);
}

bool CopyableMessageBox::event(QEvent *event)
{
    const bool handled = QMessageBox::event(event);
    if (event->type() == QEvent::Show)
        testObserverDue_ = bool(testObserver);
    // After the activation has given the keyboard to the box's control.
    if (event->type() == QEvent::WindowActivate && testObserverDue_)
        QMetaObject::invokeMethod(this, &CopyableMessageBox::callTestObserver,
                                  Qt::QueuedConnection);
    return handled;
}

void CopyableMessageBox::callTestObserver()
{
    // Once a showing, and only while this box is the one the user faces: a
    // box opened over it first is answered first.
    if (!testObserverDue_ || !isVisible() || !isActiveWindow()
        || QApplication::activeModalWidget() != this)
        return;
    testObserverDue_ = false;
    // A copy: the observer may set another one.
    const TestObserver observer = testObserver;
    if (!observer)
        return;
    const QPointer<CopyableMessageBox> alive(this);
    if (observer(*this) == TestAnswer::Ok && alive && isVisible())
        button(QMessageBox::Ok)->click();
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
