#include "app/desktopidentity.h"

#include "app/windowiconpixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace desktopidentity {

QIcon windowIcon()
{
    // Pixels compiled in: decoding PNGs at start-up would cost more than the
    // rest of making the window's icon, and the SVG would need Qt's plugins.
    QIcon icon;
    for (const windowiconpixels::Image &image : windowiconpixels::images()) {
        const QImage pixels(reinterpret_cast<const uchar *>(image.pixels), image.side, image.side,
                            image.side * int(sizeof *image.pixels),
                            QImage::Format_ARGB32_Premultiplied);
        icon.addPixmap(QPixmap::fromImage(pixels));
    }
    return icon;
}

void apply()
{
    QGuiApplication::setWindowIcon(windowIcon());
    QGuiApplication::setDesktopFileName(QStringLiteral(ZORVI_APP_ID));
}

} // namespace desktopidentity
