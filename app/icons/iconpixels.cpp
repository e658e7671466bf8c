// Build tool: turns PNG images into C++ arrays of premultiplied ARGB32
// pixels, so that the program makes its window icon from pixels compiled in,
// without decoding an image format at start-up.
// Usage: iconpixels OUTPUT.cpp IMAGE.png...
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: iconpixels OUTPUT.cpp IMAGE.png...\n", stderr);
        return 2;
    }
    QString code;
    QTextStream out(&code);
    out << "// Generated from the icon's PNGs by iconpixels; do not edit.\n"
           "#include \"app/windowiconpixels.h\"\n\n"
           "#include <array>\n#include <cstdint>\n\n"
           "namespace windowiconpixels {\n\nnamespace {\n\n";
    QStringList entries;
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "iconpixels: %s: %s\n", argv[i],
                         image.isNull() ? qPrintable(reader.errorString()) : "not square");
            return 1;
        }
        const int side = image.width();
        out << "const std::uint32_t pixels" << side << "[] = {";
        for (int y = 0; y < side; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            for (int x = 0; x < side; ++x)
                out << ((y * side + x) % 8 == 0 ? "\n    " : " ") << "0x"
                    << QString::number(row[x], 16).rightJustified(8, u'0') << "u,";
        }
        out << "\n};\n\n";
        entries << QStringLiteral("    Image{%1, pixels%1},\n").arg(side);
    }
    out << "const std::array kImages{\n" << entries.join(QString()) << "};\n\n"
        << "} // namespace\n\n"
           "std::span<const Image> images()\n{\n    return kImages;\n}\n\n"
           "} // namespace windowiconpixels\n";
    out.flush();

    QFile file(QFile::decodeName(argv[1]));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(code.toUtf8()) != code.toUtf8().size() || !file.flush()) {
        std::fprintf(stderr, "iconpixels: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
