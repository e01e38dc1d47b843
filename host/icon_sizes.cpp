// tavrolin-icon-sizes: draws the application icon from its SVG at the sizes macOS asks for.
//   tavrolin-icon-sizes icns <svg> <icns>       the bundle's AppIcon.icns, 16 to 1024 px
//   tavrolin-icon-sizes png <svg> <size> <png>  one size as a PNG (the window's icon)
// Every size is drawn from the vector, none scaled from another picture.
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QString>
#include <QSvgRenderer>
#include <QtEndian>

#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>

namespace {

enum class Encoding {
    Png,       // the picture as a PNG file
    PackedRgb, // red, green and blue planes, each run-length packed; needs its mask
    Mask,      // the alpha plane, one byte a pixel
};

struct IcnsEntry {
    const char *type;
    int pixels;
    Encoding encoding;
};

// The 1x sizes up to 48 px are colour + mask pairs, which every macOS draws in an app's icon
// (PNG at those sizes, icp4 and icp5, is younger and less sure); every larger and every Retina
// size is a PNG. ic10, 512 pt @2x, is the 1024 px one.
constexpr std::array<IcnsEntry, 14> icnsEntries{{
    {"is32", 16, Encoding::PackedRgb},
    {"s8mk", 16, Encoding::Mask},
    {"il32", 32, Encoding::PackedRgb},
    {"l8mk", 32, Encoding::Mask},
    {"ih32", 48, Encoding::PackedRgb},
    {"h8mk", 48, Encoding::Mask},
    {"ic11", 32, Encoding::Png},   // 16 pt @2x
    {"ic12", 64, Encoding::Png},   // 32 pt @2x
    {"ic07", 128, Encoding::Png},  // 128 pt
    {"ic13", 256, Encoding::Png},  // 128 pt @2x
    {"ic08", 256, Encoding::Png},  // 256 pt
    {"ic14", 512, Encoding::Png},  // 256 pt @2x
    {"ic09", 512, Encoding::Png},  // 512 pt
    {"ic10", 1024, Encoding::Png}, // 512 pt @2x
}};

constexpr int largestSize = 4096;

// An argument as it may be shown on a terminal: control bytes escaped.
std::string printable(const char *text)
{
    std::string shown;
    for (const char *c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte < 0x20 || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
        } else {
            shown += *c;
        }
    }
    return shown;
}

void fail(const char *what, const char *detail)
{
    std::fprintf(stderr, "tavrolin-icon-sizes: %s %s\n", what, printable(detail).c_str());
}

// The drawing at size × size, straight (not premultiplied) alpha.
QImage render(QSvgRenderer &svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    svg.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

QByteArray pngBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    return image.save(&buffer, "PNG") ? bytes : QByteArray();
}

// The icns run-length packing: a control byte below 0x80 is followed by that many bytes plus
// one, taken as they are; one from 0x80 by a byte to repeat (control - 0x80 + 3) times.
QByteArray packBits(const QByteArray &plane)
{
    constexpr qsizetype longestRun = 130;
    constexpr qsizetype longestLiteral = 128;
    const auto runAt = [&](qsizetype at) {
        qsizetype length = 1;
        while (at + length < plane.size() && length < longestRun && plane[at + length] == plane[at]) {
            ++length;
        }
        return length;
    };
    QByteArray packed;
    qsizetype at = 0;
    while (at < plane.size()) {
        const qsizetype run = runAt(at);
        if (run >= 3) {
            packed.append(static_cast<char>(0x80 + run - 3));
            packed.append(plane[at]);
            at += run;
            continue;
        }
        const qsizetype start = at;
        while (at < plane.size() && at - start < longestLiteral && runAt(at) < 3) {
            ++at;
        }
        packed.append(static_cast<char>(at - start - 1));
        packed.append(plane.mid(start, at - start));
    }
    return packed;
}

QByteArray plane(const QImage &image, int (*channel)(QRgb))
{
    QByteArray bytes;
    bytes.reserve(qsizetype(image.width()) * image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            bytes.append(static_cast<char>(channel(line[x])));
        }
    }
    return bytes;
}

QByteArray encode(const QImage &image, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Png:
        return pngBytes(image);
    case Encoding::PackedRgb:
        return packBits(plane(image, qRed)) + packBits(plane(image, qGreen)) + packBits(plane(image, qBlue));
    case Encoding::Mask:
        return plane(image, qAlpha);
    }
    return {};
}

QByteArray bigEndian32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// 'icns', the file's length, then each entry as its type, its length and its data; both
// lengths count their own 8-byte header.
std::optional<QByteArray> icnsFile(QSvgRenderer &svg)
{
    std::map<int, QImage> drawn;
    QByteArray entries;
    for (const IcnsEntry &entry : icnsEntries) {
        auto [image, _] = drawn.try_emplace(entry.pixels, render(svg, entry.pixels));
        const QByteArray data = encode(image->second, entry.encoding);
        if (data.isEmpty()) {
            fail("cannot encode", entry.type);
            return std::nullopt;
        }
        entries += QByteArray(entry.type, 4) + bigEndian32(quint32(data.size() + 8)) + data;
    }
    return QByteArray("icns", 4) + bigEndian32(quint32(entries.size() + 8)) + entries;
}

bool writeFile(const char *path, const QByteArray &bytes)
{
    QSaveFile file(QString::fromLocal8Bit(path));
    if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        fail("cannot write", path);
        return false;
    }
    return true;
}

std::optional<int> parseSize(const char *text)
{
    bool ok = false;
    const int size = QByteArray(text).toInt(&ok);
    if (!ok || size <= 0 || size > largestSize) {
        fail("not a size in pixels:", text);
        return std::nullopt;
    }
    return size;
}

int usage()
{
    std::fprintf(stderr, "usage: tavrolin-icon-sizes icns <svg> <icns>\n"
                         "       tavrolin-icon-sizes png <svg> <size> <png>\n");
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    const QByteArray mode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    const bool icns = mode == "icns" && argc == 4;
    const bool png = mode == "png" && argc == 5;
    if (!icns && !png) {
        return usage();
    }
    QSvgRenderer svg(QString::fromLocal8Bit(argv[2]));
    if (!svg.isValid()) {
        fail("cannot read the drawing", argv[2]);
        return 1;
    }
    if (icns) {
        const std::optional<QByteArray> file = icnsFile(svg);
        return file && writeFile(argv[3], *file) ? 0 : 1;
    }
    const std::optional<int> size = parseSize(argv[3]);
    return size && writeFile(argv[4], pngBytes(render(svg, *size))) ? 0 : 1;
}
