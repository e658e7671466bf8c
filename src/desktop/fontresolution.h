// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

class QScreen;

// The resolution the program's fonts are made for, in dots per logical inch.
//
// Qt scales the whole program by the desktop's scale (a Wayland output's
// scale, Xft.dpi over 96, QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS), so that
// the layout's pixels are logical pixels; that needs nothing of the program.
// QT_FONT_DPI is another thing: it asks for larger or smaller text, while Qt
// would take it as the screen's resolution and scale the whole program by it
// over 96. The program takes it over before Qt starts, so that it reaches the
// fonts alone: the main window keeps its outer size and its controls follow
// the text's measured height.
namespace fontresolution {

// Reads QT_FONT_DPI and removes it from the environment; must run before
// the application object is made.
void takeFromEnvironment();

// The font resolution on a screen: QT_FONT_DPI as taken, else the screen's
// logical resolution (96 unless a rounding of Qt's scale leaves another),
// else 96.
qreal dotsPerInchFor(const QScreen *screen);

// The same over the screen's own logical resolution: how much larger the
// text is asked to be than Qt makes it by itself.
qreal growthOverScreen(const QScreen *screen);

} // namespace fontresolution
