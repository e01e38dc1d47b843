#include "ui/pixel_picture.h"

#include "support/strip_area.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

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
    const QImage picture = iconPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::optional<VertexColourStrip> strip = pixelStrip(picture);
    ASSERT_TRUE(strip.has_value());
    const auto &vertices = strip->vertices();
    ASSERT_EQ(vertices.size() % 4, 0U);

    // Each run's quad, blended from its left edge's colour to its right edge's at the pixel
    // centres as the rasteriser does, must give back every painted pixel, once.
    std::vector<int> drawn(size_t(picture.width() * picture.height()), 0);
    const double scale = picture.devicePixelRatio();
    for (size_t run = 0; run < vertices.size(); run += 4) {
        const auto &left = vertices[run];
        const auto &right = vertices[run + 3];
        const int y = int(std::lround(left.y * scale));
        const int from = int(std::lround(left.x * scale));
        const int to = int(std::lround(right.x * scale));
        ASSERT_EQ(std::lround(right.y * scale), y + 1);
        for (int x = from; x < to; ++x) {
            ++drawn[size_t(y * picture.width() + x)];
            const double t = (x + 0.5 - from) / (to - from);
            const QRgb pixel = picture.pixel(x, y);
            const auto blend = [t](uchar a, uchar b) { return a + (b - a) * t; };
            EXPECT_NEAR(blend(left.r, right.r), qRed(pixel), 2.0) << x << "," << y;
            EXPECT_NEAR(blend(left.g, right.g), qGreen(pixel), 2.0) << x << "," << y;
            EXPECT_NEAR(blend(left.b, right.b), qBlue(pixel), 2.0) << x << "," << y;
            EXPECT_NEAR(blend(left.a, right.a), qAlpha(pixel), 2.0) << x << "," << y;
        }
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            EXPECT_EQ(drawn[size_t(y * picture.width() + x)], qAlpha(picture.pixel(x, y)) != 0 ? 1 : 0)
                << x << "," << y;
        }
    }
    EXPECT_LT(vertices.size() / 4, size_t(paintedPixels(picture))) << "some pixels share a quad";
}

TEST(PixelPictureTest, AGentleGradientIsOneQuadARowAndASharpEdgeIsNot)
{
    // A soft gradient across 60 pixels, then a hard step to another colour.
    QImage picture(80, 4, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 60, 0);
    gradient.setColorAt(0, QColor(0x08C5AA));
    gradient.setColorAt(1, QColor(0x50D078));
    painter.fillRect(QRectF(0, 0, 60, 4), gradient);
    painter.fillRect(QRectF(60, 0, 20, 4), QColor(0x2474E8));
    painter.end();

    const std::optional<VertexColourStrip> strip = pixelStrip(picture);
    ASSERT_TRUE(strip.has_value());
    EXPECT_EQ(strip->vertices().size(), size_t(4 * 2 * 4)) << "two quads in each of four rows";
}

TEST(PixelPictureTest, TheStripCoversThePaintedPixelsAndNothingElse)
{
    const QImage picture = iconPicture();
    EXPECT_NEAR(stripArea(*pixelStrip(picture)), paintedPixels(picture) / 4.0, 1e-6);
}

TEST(PixelPictureTest, APictureWithTooManyRunsHasNoStrip)
{
    QImage noise(300, 300, QImage::Format_ARGB32_Premultiplied);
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
