#include "ui/pixel_picture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An icon-like picture at twice the device pixel ratio: anti-aliased strokes, a gradient
// disc and empty space around them.
QImage iconPicture()
{
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 24, 24);
    gradient.setColorAt(0, QColor(0x08C5AA));
    gradient.setColorAt(1, QColor(0x2474E8));
    painter.setBrush(gradient);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(8, 8), 6, 6);
    painter.setPen(QPen(QColor(20, 30, 40, 160), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(4, 20), QPointF(21, 13.5));
    return image;
}

int paintedPixels(const QImage &picture)
{
    int painted = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            painted += qAlpha(picture.pixel(x, y)) != 0 ? 1 : 0;
        }
    }
    return painted;
}

} // namespace

TEST(PixelPictureTest, QuadsRedrawEveryPixelOnceInItsColour)
{
    const QImage picture = iconPicture();
    const std::optional<VertexColourStrip> strip = pixelStrip(picture);
    ASSERT_TRUE(strip.has_value());
    const auto &vertices = strip->vertices();
    ASSERT_EQ(vertices.size() % 4, 0U);

    // Each run's four corners, in device pixels, painted back into an empty picture.
    QImage redrawn(picture.size(), QImage::Format_ARGB32_Premultiplied);
    redrawn.fill(Qt::transparent);
    const double scale = picture.devicePixelRatio();
    for (size_t run = 0; run < vertices.size(); run += 4) {
        const auto &topLeft = vertices[run];
        const auto &bottomRight = vertices[run + 3];
        const int y = int(std::lround(topLeft.y * scale));
        ASSERT_EQ(std::lround(bottomRight.y * scale), y + 1);
        for (int x = int(std::lround(topLeft.x * scale)); x < std::lround(bottomRight.x * scale); ++x) {
            ASSERT_EQ(qAlpha(redrawn.pixel(x, y)), 0) << "pixel " << x << "," << y << " drawn twice";
            redrawn.setPixel(x, y, qRgba(topLeft.r, topLeft.g, topLeft.b, topLeft.a));
        }
    }
    EXPECT_EQ(redrawn, picture.convertToFormat(QImage::Format_ARGB32_Premultiplied).copy());
    EXPECT_LT(vertices.size() / 4, size_t(paintedPixels(picture))) << "equal neighbours share a quad";
}

TEST(PixelPictureTest, TheStripCoversThePaintedPixelsAndNothingElse)
{
    const QImage picture = iconPicture();
    const VertexColourStrip strip = *pixelStrip(picture);
    const auto &vertices = strip.vertices();
    const auto &indices = strip.indices();
    double area = 0;
    for (size_t i = 0; i + 2 < indices.size(); ++i) {
        const auto &a = vertices[indices[i]];
        const auto &b = vertices[indices[i + 1]];
        const auto &c = vertices[indices[i + 2]];
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    EXPECT_NEAR(area, paintedPixels(picture) / 4.0, 1e-6);
}

TEST(PixelPictureTest, APictureWithTooManyRunsHasNoStrip)
{
    QImage noise(200, 200, QImage::Format_ARGB32_Premultiplied);
    QRandomGenerator random(7);
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            noise.setPixel(x, y, qRgba(0, 0, int(random.bounded(200)), 255));
        }
    }
    EXPECT_FALSE(pixelStrip(noise).has_value());

    QImage empty(200, 200, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    ASSERT_TRUE(pixelStrip(empty).has_value());
    EXPECT_TRUE(pixelStrip(empty)->vertices().empty());
}
