// SPDX-License-Identifier: MIT
#include "desktop/icon/windowicon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

using namespace Qt::StringLiterals;

namespace windowicon {

QIcon icon()
{
    QIcon icon;
    for (int side : {16, 24, 32, 48, 64}) {
        // The format named and fixed: a reader left to guess it, as QIcon's
        // own is, loads every image-format plugin installed.
        QImageReader reader(u":/icon/zorvi-%1.png"_s.arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        // Kept as they are read, ARGB32 not premultiplied: the X server
        // takes the icon in this very format, so no pixel is converted on
        // the way there (a round trip through premultiplied pixels changes
        // some of the half-transparent ones).
        icon.addPixmap(QPixmap::fromImage(reader.read(), Qt::NoFormatConversion));
    }
    return icon;
}

} // namespace windowicon
