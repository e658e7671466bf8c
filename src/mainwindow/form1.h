// SPDX-License-Identifier: MIT
#pragma once

#include "lines/linestore.h"
#include "lines/textfile.h"
#include "lineview/richedit.h"
#include "reading/reading.h"

#include <QWidget>

#include <memory>

class QPushButton;
class QScreen;

// The main window: "Read" fills the line store from the data file, "Display"
// appends the stored lines to the text view.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window, hidden, from its fixed layout. Form1 refers to it
    // from the start. The creation handler runs later, from createForm1(),
    // once every constructor has finished.
    // The data file is read through dataFileSystem, which must outlive
    // every read (a read that the user gave up may still run in it).
    explicit TForm1(QWidget *parent = nullptr,
                    lines::FileSystem &dataFileSystem = lines::FileSystem::posix());
    ~TForm1() override;

    QPushButton *btnRead = nullptr;
    TRichEdit *redt1 = nullptr;
    QPushButton *btnDisplay = nullptr;

    // Empties the text view and the five line slots. Virtual so that a test
    // can make creation fail.
    virtual void FormCreate(QObject *Sender);
    void btnReadClick(QObject *Sender);
    void btnDisplayClick(QObject *Sender);

    // Runs FormCreate; a failure is shown and construction goes on.
    void runCreateHandler();

private:
    // Each read opens the data file afresh on a thread of its own, which
    // holds the file while the read runs; Read and Display wait for it.
    reading::Reading dataReading;
    LineCount lineCount = 0;
    arrstr lineArr;

    void ReadLines(arrstr &lines);
    void ShowLines(arrstr &lines);

    // For the screen the window opens on; null when there is none.
    void buildControls(const QScreen *screen);
    // The fields and click handlers of the controls built on page.
    void bindControls(const QWidget &page);
};

// The main window, filled while it is being built; empty before and after.
extern TForm1 *Form1;

// Makes the main window of class Form (TForm1 or a class derived from it):
// constructs it, then runs its creation handler. If construction fails,
// Form1 is reset to empty and the exception travels on.
template <class Form = TForm1>
std::unique_ptr<Form> createForm1()
{
    try {
        auto form = std::make_unique<Form>();
        form->runCreateHandler();
        return form;
    } catch (...) {
        Form1 = nullptr;
        throw;
    }
}
