// The bundle's AppIcon.icns as the build makes it: every size macOS asks for, 16 to 1024 px,
// each holding the same drawing; and the window's icon, which is that drawing at 256 px.
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>

void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << "×" << size.height();
}

namespace {

// What Finder, the Dock and Launchpad look for: the 1x sizes up to 48 px as colour + mask,
// the rest (and every Retina size) as PNG.
struct IconSize {
    const char *type;
    const char *mask; // nullptr: a PNG
    int pixels;
};

constexpr IconSize expectedSizes[] = {
    {"is32", "s8mk", 16},   {"il32", "l8mk", 32},   {"ih32", "h8mk", 48},    {"ic11", nullptr, 32},
    {"ic12", nullptr, 64},  {"ic07", nullptr, 128}, {"ic13", nullptr, 256},  {"ic08", nullptr, 256},
    {"ic14", nullptr, 512}, {"ic09", nullptr, 512}, {"ic10", nullptr, 1024},
};

QByteArray readFile(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

quint32 bigEndian32(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

// The entries of an icns file by type; empty when its lengths do not add up.
std::map<QByteArray, QByteArray> readIcns(const QByteArray &file)
{
    if (file.size() < 8 || file.left(4) != "icns" || bigEndian32(file, 4) != quint32(file.size())) {
        ADD_FAILURE() << "not an icns file of its stated length";
        return {};
    }
    std::map<QByteArray, QByteArray> entries;
    qsizetype at = 8;
    while (at < file.size()) {
        const quint32 length = at + 8 <= file.size() ? bigEndian32(file, at + 4) : 0;
        if (length < 8 || length > quint32(file.size() - at)) {
            ADD_FAILURE() << "an entry at " << at << " runs past the file";
            return {};
        }
        entries[file.mid(at, 4)] = file.mid(at + 8, length - 8);
        at += length;
    }
    return entries;
}

// icns run-length packing undone: exactly `length` bytes, or nothing when the data is cut
// short or has bytes left over.
std::optional<QByteArray> unpackBits(const QByteArray &packed, qsizetype length)
{
    QByteArray plain;
    qsizetype at = 0;
    while (plain.size() < length && at < packed.size()) {
        const auto control = static_cast<unsigned char>(packed[at++]);
        if (control < 0x80) {
            plain += packed.mid(at, control + 1);
            at += control + 1;
        } else if (at < packed.size()) {
            plain += QByteArray(control - 0x80 + 3, packed[at++]);
        }
    }
    if (plain.size() != length || at != packed.size()) {
        return std::nullopt;
    }
    return plain;
}

// A colour entry and its mask as one picture.
QImage fromPlanes(int pixels, const QByteArray &packedRgb, const QByteArray &mask)
{
    const qsizetype area = qsizetype(pixels) * pixels;
    const std::optional<QByteArray> rgb = unpackBits(packedRgb, 3 * area);
    if (!rgb || mask.size() != area) {
        return {};
    }
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    for (qsizetype i = 0; i < area; ++i) {
        const auto byte = [&](const QByteArray &bytes, qsizetype at) { return static_cast<unsigned char>(bytes[at]); };
        image.setPixel(int(i % pixels), int(i / pixels),
                       qRgba(byte(*rgb, i), byte(*rgb, area + i), byte(*rgb, 2 * area + i), byte(mask, i)));
    }
    return image;
}

QImage entryImage(const std::map<QByteArray, QByteArray> &entries, const IconSize &size)
{
    const auto data = entries.find(size.type);
    if (data == entries.end()) {
        return {};
    }
    if (size.mask == nullptr) {
        return QImage::fromData(data->second, "PNG");
    }
    const auto mask = entries.find(size.mask);
    return mask == entries.end() ? QImage() : fromPlanes(size.pixels, data->second, mask->second);
}

// The mean difference of two pictures of one size, per channel of premultiplied colour (0-255).
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage left = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage right = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    double total = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb p = left.pixel(x, y);
            const QRgb q = right.pixel(x, y);
            total += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q)) +
                     std::abs(qAlpha(p) - qAlpha(q));
        }
    }
    return total / (4.0 * left.width() * left.height());
}

} // namespace

TEST(BundleIconTest, EverySizeUpTo1024PixelsHoldsTheDrawing)
{
    const std::map<QByteArray, QByteArray> entries = readIcns(readFile(QStringLiteral(TAVROLIN_ICNS)));
    const QImage largest = entryImage(entries, expectedSizes[std::size(expectedSizes) - 1]);
    ASSERT_EQ(largest.size(), QSize(1024, 1024)) << "no 1024 px picture (ic10)";
    for (const IconSize &size : expectedSizes) {
        SCOPED_TRACE(size.type);
        const QImage image = entryImage(entries, size);
        ASSERT_EQ(image.size(), QSize(size.pixels, size.pixels)) << "missing or unreadable";
        // Drawn, and on the icon grid: the corner is the transparent margin, the middle the face.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(size.pixels / 2, size.pixels / 2)), 255);
        // The same picture as the largest one, drawn at this size rather than another icon or
        // a stretched part of it.
        const QImage reference =
            largest.scaled(size.pixels, size.pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        EXPECT_LT(meanDifference(image, reference), 4.0);
    }
}

TEST(BundleIconTest, TheWindowIconIsTheDrawingAt256Pixels)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString drawn = dir.filePath(QStringLiteral("AppIcon.png"));
    QProcess tool;
    tool.start(QStringLiteral(TAVROLIN_ICON_SIZES_PATH),
               {QStringLiteral("png"), QStringLiteral(TAVROLIN_ICON_SVG), QStringLiteral("256"), drawn});
    ASSERT_TRUE(tool.waitForFinished(120000));
    ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();

    const QImage committed(QStringLiteral(TAVROLIN_WINDOW_ICON));
    const QImage expected(drawn);
    ASSERT_EQ(committed.size(), QSize(256, 256));
    ASSERT_EQ(expected.size(), committed.size());
    // Another Qt may smooth edges a little differently; a changed drawing moves far more.
    EXPECT_LT(meanDifference(committed, expected), 0.5)
        << "host/AppIcon.png is not AppIcon.svg at 256 px: build the target tavrolin-app-icon-png";
}

TEST(BundleIconTest, ABadDrawingOrSizeIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString notADrawing = dir.filePath(QStringLiteral("broken.svg"));
    QFile broken(notADrawing);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("<svg");
    broken.close();
    const QString out = dir.filePath(QStringLiteral("out"));
    const struct {
        QStringList arguments;
        int exitCode;
    } cases[] = {
        {{QStringLiteral("icns"), notADrawing, out}, 1},
        {{QStringLiteral("png"), QStringLiteral(TAVROLIN_ICON_SVG), QStringLiteral("0"), out}, 1},
        {{QStringLiteral("png"), QStringLiteral(TAVROLIN_ICON_SVG), QStringLiteral("256px"), out}, 1},
        {{QStringLiteral("icns"), QStringLiteral(TAVROLIN_ICON_SVG)}, 2},
    };
    for (const auto &run : cases) {
        SCOPED_TRACE(run.arguments.join(u' ').toStdString());
        QProcess tool;
        tool.start(QStringLiteral(TAVROLIN_ICON_SIZES_PATH), run.arguments);
        ASSERT_TRUE(tool.waitForFinished(120000));
        EXPECT_EQ(tool.exitCode(), run.exitCode);
        EXPECT_FALSE(tool.readAllStandardError().isEmpty());
        EXPECT_FALSE(QFile::exists(out)) << "a refused run wrote its output";
    }
}
