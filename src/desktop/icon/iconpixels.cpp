// SPDX-License-Identifier: MIT
// Build tool: turns PNG images into C++ arrays of ARGB32 pixels (not
// premultiplied, as the X server takes a window icon), so that the program
// makes its window icon from pixels compiled in. Decoding PNGs at start-up
// would bring in the code and buffers of the PNG decoder, about 0.2 MB of
// peak memory (docs/benchmarks.md, "Machinery weighed").
// Usage: iconpixels OUTPUT.cpp IMAGE.png...
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

void writeArray(QTextStream &out, const QString &declaration, const QStringList &items, int perLine)
{
    out << declaration << " = {";
    for (qsizetype i = 0; i < items.size(); ++i)
        out << (i % perLine == 0 ? "\n    " : " ") << items[i] << ',';
    out << "\n};\n\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: iconpixels OUTPUT.cpp IMAGE.png...\n", stderr);
        return 2;
    }
    QString code;
    QTextStream out(&code);
    out << "// Generated from the icon's PNGs by iconpixels; do not edit.\n"
           "#include \"desktop/icon/windowiconpixels.h\"\n\n"
           "#include <array>\n#include <cstdint>\n\n"
           "namespace windowiconpixels {\n\nnamespace {\n\n";
    QStringList entries;
    for (int i = 2; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
        if (image.isNull() || image.width() != image.height()) {
            std::fprintf(stderr, "iconpixels: %s: %s\n", argv[i],
                         image.isNull() ? qPrintable(reader.errorString()) : "not square");
            return 1;
        }
        const int side = image.width();
        QStringList values;
        const auto *pixels = reinterpret_cast<const QRgb *>(image.constBits());
        const qsizetype count = qsizetype(side) * side; // rows of 32-bit pixels have no padding
        for (qsizetype at = 0; at < count; ++at)
            values << u"0x"_s + QString::number(pixels[at], 16).rightJustified(8, u'0') + u'u';
        writeArray(out, u"const std::uint32_t pixels%1[]"_s.arg(side), values, 6);
        entries << u"    Image{%1, pixels%1},\n"_s.arg(side);
    }
    out << "const std::array kImages{\n"
        << entries.join(QString()) << "};\n\n"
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
