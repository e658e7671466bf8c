#include "app/copyablemessagebox.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QProxyStyle>

namespace {

// How much larger the font is than at the 96 dots per inch its point size
// was chosen for: its measured height against the same font at 96 dpi.
qreal growthOverDesign(const QFont &font)
{
    if (font.pointSizeF() <= 0)
        return 1.0; // a size in pixels does not follow the resolution
    QFont design = font;
    design.setPixelSize(qRound(font.pointSizeF() * 96.0 / 72.0));
    const qreal designHeight = QFontMetricsF(design).height();
    return designHeight > 0 ? QFontMetricsF(font).height() / designHeight : 1.0;
}

} // namespace

// The application's style with the box's icon, margins and spacing grown by
// the box font's growth, since the style gives them in fixed pixels.
class CopyableMessageBox::FontFollowingStyle : public QProxyStyle {
public:
    qreal growth = 1.0;

    int pixelMetric(PixelMetric metric, const QStyleOption *option,
                    const QWidget *widget) const override
    {
        const int value = QProxyStyle::pixelMetric(metric, option, widget);
        switch (metric) {
        case PM_MessageBoxIconSize:
        case PM_LayoutLeftMargin:
        case PM_LayoutTopMargin:
        case PM_LayoutRightMargin:
        case PM_LayoutBottomMargin:
        case PM_LayoutHorizontalSpacing:
        case PM_LayoutVerticalSpacing:
            return grown(value);
        default:
            return value;
        }
    }

    int layoutSpacing(QSizePolicy::ControlType control1, QSizePolicy::ControlType control2,
                      Qt::Orientation orientation, const QStyleOption *option,
                      const QWidget *widget) const override
    {
        return grown(
            QProxyStyle::layoutSpacing(control1, control2, orientation, option, widget));
    }

private:
    // Negative values mean "ask elsewhere" and stay as they are.
    int grown(int value) const { return value > 0 ? qRound(value * growth) : value; }
};

CopyableMessageBox::CopyableMessageBox(QWidget *parent)
    : QMessageBox(QMessageBox::Critical, QString(), QString(), QMessageBox::Ok, parent),
      style_(new FontFollowingStyle)
{
    style_->setParent(this);
    setStyle(style_);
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
    startAfresh();
    setWindowTitle(caption);
    setText(text);
    followFont();
    exec();
}

void CopyableMessageBox::startAfresh()
{
    // Tags that others hung on the box for one showing go with it.
    for (const QByteArray &name : dynamicPropertyNames())
        setProperty(name.constData(), QVariant());
}

void CopyableMessageBox::followFont()
{
    const qreal growth = growthOverDesign(font());
    if (qFuzzyCompare(growth, style_->growth) && !iconPixmap().isNull())
        return;
    style_->growth = growth;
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
