// SPDX-License-Identifier: MIT
// The window icon: several sizes, each drawn for its size, made without Qt
// loading an image-format plugin to guess what the images are.
#include "desktop/icon/windowicon.h"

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
    void pixelsAreTheRenderedImages_data();
    void pixelsAreTheRenderedImages();
    void otherSizesComeFromTheNextLarger_data();
    void otherSizesComeFromTheNextLarger();
};

void TestWindowIcon::madeWithoutImageFormatPlugins()
{
    const QIcon icon = windowicon::icon();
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
    const QIcon icon = windowicon::icon();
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

// The pixels the program carries are, to the last one, those rendered from
// the icon's drawing at that size.
void TestWindowIcon::pixelsAreTheRenderedImages_data()
{
    QTest::addColumn<int>("side");
    for (int side : {16, 24, 32, 48, 64})
        QTest::addRow("%d px", side) << side;
}

void TestWindowIcon::pixelsAreTheRenderedImages()
{
    QFETCH(int, side);
    QImageReader reader(u"%1/zorvi-%2.png"_s.arg(QStringLiteral(ZORVI_ICON_DIR)).arg(side), "png");
    reader.setAutoDetectImageFormat(false);
    const QImage rendered = reader.read().convertToFormat(QImage::Format_ARGB32);
    QVERIFY2(!rendered.isNull(), qPrintable(reader.errorString()));

    const QImage carried = windowicon::icon()
                               .pixmap(QSize(side, side))
                               .toImage()
                               .convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(carried.size(), rendered.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (carried.pixel(x, y) != rendered.pixel(x, y))
                QFAIL(qPrintable(u"pixel %1,%2 is %3, rendered %4"_s.arg(x).arg(y).arg(
                    QString::number(carried.pixel(x, y), 16),
                    QString::number(rendered.pixel(x, y), 16))));
}

// A size the icon does not carry is drawn from the next larger image, made
// smaller; past the largest, the largest is given as it is, never blown up.
void TestWindowIcon::otherSizesComeFromTheNextLarger_data()
{
    QTest::addColumn<int>("asked");
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("drawnFrom");
    QTest::newRow("22 px, from 24") << 22 << 22 << 24;
    QTest::newRow("40 px, from 48") << 40 << 40 << 48;
    QTest::newRow("8 px, from 16") << 8 << 8 << 16;
    QTest::newRow("128 px, the 64 as it is") << 128 << 64 << 64;
}

void TestWindowIcon::otherSizesComeFromTheNextLarger()
{
    QFETCH(int, asked);
    QFETCH(int, given);
    QFETCH(int, drawnFrom);
    const QIcon icon = windowicon::icon();
    QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(given, given));
    const QImage image = icon.pixmap(QSize(asked, asked)).toImage();
    QCOMPARE(image.size(), QSize(given, given));
    const QImage expected =
        icon.pixmap(QSize(drawnFrom, drawnFrom))
            .toImage()
            .scaled(given, given, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             expected.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QTEST_MAIN(TestWindowIcon)
#include "tst_windowicon.moc"
