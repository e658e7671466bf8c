// SPDX-License-Identifier: MIT
#pragma once

#include "mainwindow/form1.h"
#include "lines/exceptions.h"

// A main window whose creation handler fails after doing its work: the view
// and the store are emptied, then it throws.
class FailingCreateForm : public TForm1 {
public:
    bool form1WasThis = false; // Form1 already named this window in the handler

    void FormCreate(QObject *Sender) override
    {
        form1WasThis = Form1 == this;
        TForm1::FormCreate(Sender);
        throw Exception("Creation failed");
    }
};
