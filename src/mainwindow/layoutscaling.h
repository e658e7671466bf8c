// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <QRect>

class QScreen;

// Adapting the designed layout to the screen's resolution: the window font
// follows the screen's logical dots per inch, and the controls grow or shrink
// with the height of the text "0" in that font against the designed 13.
namespace layoutscaling {

// The window font for a screen of the given logical resolution.
QFont windowFont(qreal logicalDotsPerInch);

// Height of the text "0" in font: the line height, ascent plus descent.
int textHeight(const QFont &font);

// A designed value scaled by textHeight / 13, rounded to the nearest pixel.
int scaled(int designed, int textHeight);

// A control's designed bounds, place and size each scaled.
QRect scaled(const QRect &designed, int textHeight);

// The screen the window is placed on by its stored position.
QScreen *screenForWindowAt(const QPoint &position);

} // namespace layoutscaling
