// The window icon: several sizes, each drawn for its size, made without Qt
// loading an image-format plugin to guess what the images are.
#include "app/desktopidentity.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The image-format plugins mapped into this process.
QStringList loadedImageFormatPlugins()
{
    QFile maps(u"/proc/self/maps"_s);
    if (!maps.open(QIODevice::ReadOnly))
        return {u"(cannot read /proc/self/maps)"_s};
    QStringList plugins;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.contains("/imageformats/"))
            plugins.append(QString::fromLocal8Bit(line.mid(path)));
    }
    plugins.removeDuplicates();
    return plugins;
}

} // namespace

class TestWindowIcon : public QObject {
    Q_OBJECT

private slots:
    // In this order: the plugin check sees a clean process first.
    void madeWithoutImageFormatPlugins();
    void pluginCheckSeesAGuessedFormat();
    void severalSizesEachDrawnForItself();
};

void TestWindowIcon::madeWithoutImageFormatPlugins()
{
    const QIcon icon = desktopidentity::windowIcon();
    QVERIFY(!icon.isNull());
    for (const QSize &size : icon.availableSizes())
        QVERIFY(!icon.pixmap(size).isNull());
    const QStringList plugins = loadedImageFormatPlugins();
    QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(u", "_s)));
}

// The check above can fail: reading an image whose format Qt has to guess
// loads the plugins.
void TestWindowIcon::pluginCheckSeesAGuessedFormat()
{
    QByteArray bytes("neither of the built-in formats");
    QBuffer data(&bytes);
    QImageReader guessing(&data);
    QVERIFY(guessing.read().isNull());
    if (QImageReader::supportedImageFormats().contains("jpeg"))
        QVERIFY(!loadedImageFormatPlugins().isEmpty());
    else
        QSKIP("no image-format plugins installed");
}

// A panel at one and two times the usual scale (16 and 32 px, 32 and 64 px)
// finds an image of its own size instead of a blurred scaled one.
void TestWindowIcon::severalSizesEachDrawnForItself()
{
    const QIcon icon = desktopidentity::windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int side : {16, 24, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(side, side)), qPrintable(u"no %1 px image"_s.arg(side)));
    for (const QSize &size : sizes) {
        const QImage image = icon.pixmap(size).toImage();
        QCOMPARE(image.size(), size);
        // Drawn, not empty: the sheet's outline reaches into the image.
        int opaque = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                opaque += qAlpha(image.pixel(x, y)) == 255;
        QVERIFY2(opaque > image.width() * image.height() / 4,
                 qPrintable(u"%1 px: %2 opaque pixels"_s.arg(size.width()).arg(opaque)));
    }
}

QTEST_MAIN(TestWindowIcon)
#include "tst_app_windowicon.moc"
