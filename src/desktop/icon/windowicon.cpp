// SPDX-License-Identifier: MIT
#include "desktop/icon/windowicon.h"

#include "desktop/icon/windowiconpixels.h"

#include <QImage>
#include <QPixmap>

namespace windowicon {

QIcon icon()
{
    QIcon icon;
    for (const windowiconpixels::Image &image : windowiconpixels::images()) {
        const QImage pixels(reinterpret_cast<const uchar *>(image.pixels.data()), image.side,
                            image.side, QImage::Format_ARGB32);
        // Kept as they are: the X server takes the icon in this very format,
        // so no pixel is converted on the way there.
        icon.addPixmap(QPixmap::fromImage(pixels, Qt::NoFormatConversion));
    }
    return icon;
}

} // namespace windowicon
