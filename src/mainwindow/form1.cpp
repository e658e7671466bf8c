// SPDX-License-Identifier: MIT
#include "mainwindow/form1.h"

#include "mainwindow/form1layout.h"
#include "mainwindow/focusringbutton.h"
#include "errors/errordisplay.h"
#include "errors/guarded.h"
#include "mainwindow/outerframe.h"
#include "desktop/fontresolution.h"
#include "mainwindow/layoutscaling.h"
#include "lineview/showlines.h"
#include "lines/readlines.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <map>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>

TForm1 *Form1 = nullptr;

namespace {

QPushButton *makeButton(const form1layout::Control &layout, QWidget *parent)
{
    auto *button = new FocusRingButton(QString::fromLatin1(layout.caption), parent);
    button->setObjectName(QString::fromLatin1(layout.name));
    // Enter and Space click the focused button, which is drawn as the
    // default one while it has the focus; no button is a dialog default.
    button->setAutoDefault(true);
    return button;
}

TRichEdit *makeTextView(const form1layout::Control &layout, QWidget *parent)
{
    auto *view = new TRichEdit(parent);
    view->setObjectName(QString::fromLatin1(layout.name));
    view->Lines().Add(form1layout::kInitialViewLine);
    return view;
}

QWidget *makeControl(const form1layout::Control &layout, QWidget *parent)
{
    switch (layout.kind) {
    case form1layout::Control::Kind::Button:
        return makeButton(layout, parent);
    case form1layout::Control::Kind::TextView:
        return makeTextView(layout, parent);
    }
    throw std::logic_error("a control of no known kind in the window's layout");
}

// The control of the layout that the window keeps in its field of the same
// name, as the stored layout binds them.
template <class Widget>
Widget *controlNamed(const QWidget &page, const char *name)
{
    auto *control = page.findChild<Widget *>(QString::fromLatin1(name), Qt::FindDirectChildrenOnly);
    if (!control)
        throw std::logic_error(std::string("the window's layout has no control ") + name);
    return control;
}

// What a screen reader says of each control besides its name and kind.
constexpr char kReadDescription[] = "Reads the lines of %1"; // %1: the data file's name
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
    form.btnRead->setAccessibleDescription(
        QString::fromLatin1(kReadDescription).arg(QString::fromLatin1(lines::kDataFileName)));
    form.btnDisplay->setAccessibleDescription(QString::fromLatin1(kDisplayDescription));
    form.redt1->setAccessibleName(QString::fromLatin1(kViewName));
    form.redt1->setAccessibleDescription(QString::fromLatin1(kViewDescription));
}

} // namespace

TForm1::TForm1(QWidget *parent, lines::FileSystem &dataFileSystem)
    : QWidget(parent), dataReading(this, dataFileSystem)
{
    Form1 = this;

    presentMainWindowsAsFrames();
    setWindowTitle(QString::fromLatin1(form1layout::kCaption));

    // The client area has the colour of a button face: drawn in the
    // palette's button role, not in a colour copied from it, so that it
    // follows the desktop's palette when that changes. The client area's
    // widgets take the role from the window.
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);

    // The stored place, moved up and left where the window would not fit on
    // the screen: at a large scale, a screen has fewer logical pixels.
    const QScreen *screen = layoutscaling::screenForWindowAt(form1layout::kOuterBounds.topLeft());
    const QRect outerBounds =
        screen ? movedInside(form1layout::kOuterBounds, screen->availableGeometry())
               : form1layout::kOuterBounds;
    auto *outerFrame = new OuterFrameKeeper(this, outerBounds);
    outerFrame->place();

    buildControls(screen);
    describeForScreenReaders(*this);
}

TForm1::~TForm1()
{
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::buildControls(const QScreen *screen)
{
    // Places and sizes are in logical pixels, which Qt scales by the
    // desktop's scale. The font follows the font resolution in logical
    // pixels (96 unless the user asks for larger or smaller text), and the
    // controls follow the font's measured text height; the window's own
    // outer size stays as stored.
    setFont(layoutscaling::windowFont(fontresolution::dotsPerInchFor(screen)));
    const int textHeight = layoutscaling::textHeight(font());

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

    // Built from the layout's table; the keyboard's focus goes through them
    // in their tab order.
    std::map<int, QWidget *> inTabOrder;
    QRect extent;
    for (const form1layout::Control &layout : form1layout::kControls) {
        QWidget *control = makeControl(layout, page);
        control->setGeometry(layoutscaling::scaled(layout.bounds, textHeight));
        extent |= control->geometry();
        inTabOrder.emplace(layout.tabOrder, control);
    }
    QWidget *previous = nullptr;
    for (QWidget *control : inTabOrder | std::views::values) {
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }

    page->setMinimumSize(extent.right() + 1, extent.bottom() + 1);
    scrollArea->setWidget(page);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea);

    // The first focus, once the window is first activated.
    inTabOrder.begin()->second->setFocus();

    bindControls(*page);
}

void TForm1::bindControls(const QWidget &page)
{
    btnRead = controlNamed<QPushButton>(page, "btnRead");
    redt1 = controlNamed<TRichEdit>(page, "redt1");
    btnDisplay = controlNamed<QPushButton>(page, "btnDisplay");

    // However a button is pressed (mouse, key, screen reader), its handler
    // runs as a command, which guards it: while a read runs, after it.
    connect(btnRead, &QPushButton::clicked, this, [this] {
        dataReading.command([this] { btnReadClick(btnRead); }, CommandQueue::Kind::Read);
    });
    connect(btnDisplay, &QPushButton::clicked, this,
            [this] { dataReading.command([this] { btnDisplayClick(btnDisplay); }); });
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

// The reader runs on a thread of its own, so that a slow or hung file system
// never freezes the window; the window's commands wait for it, so that to
// the user the click runs to its end like any handler. Its failure comes
// back described, and is shown here.
void TForm1::ReadLines(arrstr &lines)
{
    if (const std::optional<Failure> failure = dataReading.readLines(lines, lineCount))
        errordisplay::show(*failure, this);
}

void TForm1::ShowLines(arrstr &lines)
{
    lineview::ShowLines(redt1->Lines(), lines, lineCount);
}
