// SPDX-License-Identifier: MIT
#include "desktop/icon/windowicon.h"

#include "desktop/icon/windowiconpixels.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cstdint>

namespace windowicon {

namespace {

// The image's pixels, unpacked from their runs; null if there is no memory.
QImage unpacked(const windowiconpixels::Image &image)
{
    QImage pixels(image.side, image.side, QImage::Format_ARGB32);
    if (pixels.isNull())
        return pixels;
    // Rows of 32-bit pixels follow each other without padding.
    auto *out = reinterpret_cast<std::uint32_t *>(pixels.bits());
    auto *const end = out + std::ptrdiff_t(image.side) * image.side;
    for (std::size_t run = 0; run < image.runPixels.size() && out != end; ++run)
        out = std::fill_n(out, std::min<std::ptrdiff_t>(image.runLengths[run], end - out),
                          image.runPixels[run]);
    std::fill(out, end, 0u); // runs that fell short leave the rest transparent
    return pixels;
}

// The image that draws best in a square of side pixels: the smallest that
// is at least as large, or else the largest.
const windowiconpixels::Image *bestImageFor(const QSize &size)
{
    const int side = std::min(size.width(), size.height());
    const windowiconpixels::Image *best = nullptr;
    for (const windowiconpixels::Image &image : windowiconpixels::images()) {
        // Too small, any larger image is better; large enough, a smaller one
        // that is still large enough.
        if (!best || (best->side < side ? image.side > best->side
                                        : image.side >= side && image.side < best->side))
            best = &image;
    }
    return best;
}

// An icon that unpacks its pixels when asked for them. Qt asks for each size
// once, when it hands the icon to the window system; pixmaps made up front
// would stay in memory for the whole run.
class CompiledInIconEngine final : public QIconEngine {
public:
    QSize actualSize(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const windowiconpixels::Image *image = bestImageFor(size);
        return image ? QSize(image->side, image->side).boundedTo(size) : QSize();
    }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        const windowiconpixels::Image *image = bestImageFor(size);
        if (!image)
            return {};
        QImage pixels = unpacked(*image);
        if (image->side > size.width() || image->side > size.height())
            pixels = pixels.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // Kept as they are: the X server takes the icon in this very format,
        // so no pixel is converted on the way there and back.
        return QPixmap::fromImage(std::move(pixels), Qt::NoFormatConversion);
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const windowiconpixels::Image &image : windowiconpixels::images())
            sizes.append(QSize(image.side, image.side));
        return sizes;
    }

    QIconEngine *clone() const override { return new CompiledInIconEngine; }
    QString key() const override { return QStringLiteral("zorvi-compiled-in"); }
};

} // namespace

QIcon icon()
{
    // Pixels compiled in: decoding PNGs at start-up would cost more than the
    // rest of making the window's icon, and the SVG would need Qt's plugins.
    return QIcon(new CompiledInIconEngine);
}

} // namespace windowicon
