// SPDX-License-Identifier: MIT
#pragma once

#include <QPushButton>

// A push button whose focus ring stands out at least 3:1 from the window
// background around it and from the button's face, under any palette: the
// style's own ring is drawn in a shade of the highlight colour that a dark
// palette leaves close to the button face. The ring is drawn over the
// button's edge in the highlight colour where that stands out enough, else
// in the button's text colour.
class FocusRingButton : public QPushButton {
    Q_OBJECT

public:
    FocusRingButton(const QString &text, QWidget *parent);

    // The ring's colour for a palette.
    static QColor ringColour(const QPalette &palette);

protected:
    void paintEvent(QPaintEvent *event) override;
};
