// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>

// The main window's layout, fixed data of the program. Places and sizes are
// in logical pixels (the desktop's scale makes them larger) as designed at
// 96 dots per inch with a text height of 13.
namespace form1layout {

inline constexpr const char *kCaption = "Form1";

// Screen place and outer size, frame and title bar included. Not scaled by
// the font; the place moves only where the window would not fit.
inline constexpr QRect kOuterBounds{232, 362, 928, 480};

// The window's font: 11 pixels high at the design resolution. DejaVu Sans
// stands in for the designed face; its "0" measures 13 pixels at that size.
inline constexpr const char *kFontFamily = "DejaVu Sans";
inline constexpr int kFontPixelSize = 11;

inline constexpr int kDesignDotsPerInch = 96;
inline constexpr int kDesignTextHeight = 13;

struct Control {
    enum class Kind { Button, TextView };

    Kind kind;
    const char *name;    // the object name, and the window's field of that name
    const char *caption; // empty for the text view
    QRect bounds;        // in the window's client area, before scaling
    int tabOrder;        // the lowest takes the first focus
};

// The controls, in creation order.
inline constexpr Control kControls[] = {
    {Control::Kind::Button, "btnRead", "Read", {32, 24, 75, 25}, 0},
    {Control::Kind::TextView, "redt1", "", {160, 24, 449, 337}, 1},
    {Control::Kind::Button, "btnDisplay", "Display", {32, 72, 75, 25}, 2},
};

// The view's one line as built; the creation handler removes it.
inline constexpr const char *kInitialViewLine = "redt1";

} // namespace form1layout
