#include "app/form1.h"

#include "app/form1layout.h"
#include "app/guarded.h"
#include "app/outerframe.h"
#include "app/scalesettings.h"
#include "app/scaling.h"
#include "lines/readlines.h"
#include "lineview/showlines.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>

TForm1 *Form1 = nullptr;

namespace {

QPushButton *makeButton(const form1layout::Control &layout, QWidget *parent)
{
    auto *button = new QPushButton(QString::fromLatin1(layout.caption), parent);
    button->setObjectName(QString::fromLatin1(layout.name));
    // Enter and Space click the focused button, which is drawn as the
    // default one while it has the focus; no button is a dialog default.
    button->setAutoDefault(true);
    return button;
}

// What a screen reader says of each control besides its name and kind.
constexpr char kReadDescription[] = "Reads the lines of zorvi.txt";
constexpr char kDisplayDescription[] = "Adds the lines read to the end of the view";
constexpr char kViewName[] = "Lines";
constexpr char kViewDescription[] = "The lines shown so far; editable";

// A plain top-level widget reads as a filler to screen readers; the main
// window is the application's frame.
QAccessibleInterface *frameForMainWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String(TForm1::staticMetaObject.className()) && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

// Must run before the window's first accessible object is made: Qt keeps
// that object for the window's life, and newer Qt (6.8) makes it as soon as
// the window's title is set.
void presentMainWindowsAsFrames()
{
    static const bool installed = [] {
        QAccessible::installFactory(frameForMainWindow);
        return true;
    }();
    Q_UNUSED(installed);
}

void describeForScreenReaders(TForm1 &form)
{
    form.btnRead->setAccessibleDescription(QString::fromLatin1(kReadDescription));
    form.btnDisplay->setAccessibleDescription(QString::fromLatin1(kDisplayDescription));
    form.redt1->setAccessibleName(QString::fromLatin1(kViewName));
    form.redt1->setAccessibleDescription(QString::fromLatin1(kViewDescription));
}

} // namespace

TForm1::TForm1(QWidget *parent) : QWidget(parent)
{
    Form1 = this;

    presentMainWindowsAsFrames();
    setWindowTitle(QString::fromLatin1(form1layout::kCaption));

    // The client area has the colour of a button face.
    QPalette background = palette();
    background.setColor(QPalette::Window, background.color(QPalette::Button));
    setPalette(background);
    setAutoFillBackground(true);

    auto *outerFrame = new OuterFrameKeeper(this, form1layout::kOuterBounds);
    outerFrame->place();

    buildControls();
    describeForScreenReaders(*this);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildControls()
{
    // The font follows the screen's resolution, times any scale the user
    // asked for; the controls follow the font's measured text height. The
    // window's own bounds stay as stored.
    const QScreen *screen = scaling::screenForWindowAt(form1layout::kOuterBounds.topLeft());
    setFont(scaling::windowFont(screen ? ScaleSettings::current().dotsPerInchFor(*screen)
                                       : form1layout::kDesignDotsPerInch));
    const int textHeight = scaling::textHeight(font());

    // The controls sit at fixed places on a page that scrolls when the
    // window is smaller than they are, and stays at the top left otherwise.
    auto *scrollArea = new QScrollArea(this);
    scrollArea->setObjectName(QStringLiteral("clientArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setWidgetResizable(true);
    // Made inside the scroll area, so that the controls take the window font
    // from their birth: text laid out in any other font is laid out twice.
    auto *page = new QWidget(scrollArea->viewport());
    page->setObjectName(QStringLiteral("clientPage"));

    btnRead = makeButton(form1layout::kBtnRead, page);
    btnRead->setGeometry(scaling::scaled(form1layout::kBtnRead.bounds, textHeight));

    redt1 = new TRichEdit(page);
    redt1->setObjectName(QString::fromLatin1(form1layout::kRedt1.name));
    redt1->setGeometry(scaling::scaled(form1layout::kRedt1.bounds, textHeight));
    redt1->Lines().Add(form1layout::kInitialViewLine);

    btnDisplay = makeButton(form1layout::kBtnDisplay, page);
    btnDisplay->setGeometry(scaling::scaled(form1layout::kBtnDisplay.bounds, textHeight));

    QWidget::setTabOrder(btnRead, redt1);
    QWidget::setTabOrder(redt1, btnDisplay);

    QRect extent;
    for (const QWidget *control : std::array<QWidget *, 3>{btnRead, redt1, btnDisplay})
        extent |= control->geometry();
    page->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    scrollArea->setWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea);

    // The first focus, once the window is first activated.
    btnRead->setFocus();

    connect(btnRead, &QPushButton::clicked, this, guarded(this, [this] { btnReadClick(btnRead); }));
    connect(btnDisplay, &QPushButton::clicked, this,
            guarded(this, [this] { btnDisplayClick(btnDisplay); }));
}

void TForm1::runCreateHandler()
{
    guarded(this, [this] { FormCreate(this); })();
}

void TForm1::FormCreate(QObject * /*Sender*/)
{
    redt1->Lines().Clear();
    for (int slot = arrstr::kFirstSlot; slot <= arrstr::kLastSlot; ++slot)
        lineArr[slot].clear();
}

void TForm1::btnReadClick(QObject * /*Sender*/)
{
    ReadLines(lineArr);
}

void TForm1::btnDisplayClick(QObject * /*Sender*/)
{
    ShowLines(lineArr);
}

void TForm1::ReadLines(arrstr &lines)
{
    ::ReadLines(dataFile, lines, lineCount);
}

void TForm1::ShowLines(arrstr &lines)
{
    ::ShowLines(redt1->Lines(), lines, lineCount);
}
