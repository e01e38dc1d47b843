#include "ui/drawing/pixel_picture.h"

#include "support/strip_area.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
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

// Every quad, blended from its corners' colours at the pixel centres as the rasteriser does
// (two triangles split from its bottom left to its top right corner), must give back every
// painted pixel of the picture, once, within two steps of 255.
void expectQuadsRedraw(const QImage &picture, const VertexColourStrip &strip)
{
    const auto &vertices = strip.vertices();
    ASSERT_EQ(vertices.size() % 4, 0U);
    std::vector<int> drawn(size_t(picture.width() * picture.height()), 0);
    const double scale = picture.devicePixelRatio();
    for (size_t quad = 0; quad < vertices.size(); quad += 4) {
        const auto &topLeft = vertices[quad];
        const auto &bottomLeft = vertices[quad + 1];
        const auto &topRight = vertices[quad + 2];
        const auto &bottomRight = vertices[quad + 3];
        const int top = int(std::lround(topLeft.y * scale));
        const int bottom = int(std::lround(bottomRight.y * scale));
        const int from = int(std::lround(topLeft.x * scale));
        const int to = int(std::lround(bottomRight.x * scale));
        ASSERT_EQ(std::lround(bottomLeft.x * scale), from);
        ASSERT_EQ(std::lround(topRight.y * scale), top);
        for (int y = top; y < bottom; ++y) {
            const double v = (y + 0.5 - top) / (bottom - top);
            for (int x = from; x < to; ++x) {
                ++drawn[size_t(y * picture.width() + x)];
                const double u = (x + 0.5 - from) / (to - from);
                const auto blend = [u, v](uchar tl, uchar bl, uchar tr, uchar br) {
                    return u + v <= 1 ? tl + (tr - tl) * u + (bl - tl) * v
                                      : br + (bl - br) * (1 - u) + (tr - br) * (1 - v);
                };
                const QRgb pixel = picture.pixel(x, y);
                EXPECT_NEAR(blend(topLeft.r, bottomLeft.r, topRight.r, bottomRight.r), qRed(pixel), 2.0)
                    << x << "," << y;
                EXPECT_NEAR(blend(topLeft.g, bottomLeft.g, topRight.g, bottomRight.g), qGreen(pixel), 2.0)
                    << x << "," << y;
                EXPECT_NEAR(blend(topLeft.b, bottomLeft.b, topRight.b, bottomRight.b), qBlue(pixel), 2.0)
                    << x << "," << y;
                EXPECT_NEAR(blend(topLeft.a, bottomLeft.a, topRight.a, bottomRight.a), qAlpha(pixel), 2.0)
                    << x << "," << y;
            }
        }
    }
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            EXPECT_EQ(drawn[size_t(y * picture.width() + x)], qAlpha(picture.pixel(x, y)) != 0 ? 1 : 0)
                << x << "," << y;
        }
    }
}

} // namespace

TEST(PixelPictureTest, QuadsRedrawEveryPixelOnceInItsColour)
{
    const QImage picture = iconPicture().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::optional<VertexColourStrip> strip = pixelStrip(picture);
    ASSERT_TRUE(strip.has_value());
    expectQuadsRedraw(picture, *strip);
    EXPECT_LT(strip->vertices().size() / 4, size_t(paintedPixels(picture))) << "some pixels share a quad";
}

TEST(PixelPictureTest, RowsThatChangeEvenlyDownwardsShareAQuad)
{
    // A diagonal gradient square: every row is one even run, and each row's colours go on
    // from the row above's, so it is one quad; then a disc whose rows all differ in ends.
    QImage picture(64, 40, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, 40, 40);
    gradient.setColorAt(0, QColor(0x08C5AA));
    gradient.setColorAt(1, QColor(0x2474E8));
    painter.fillRect(QRectF(0, 0, 40, 40), gradient);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0x2474E8));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(44, 0, 20, 20));
    painter.end();

    const std::optional<VertexColourStrip> strip = pixelStrip(picture);
    ASSERT_TRUE(strip.has_value());
    expectQuadsRedraw(picture, *strip);
    const auto square = std::count_if(strip->vertices().begin(), strip->vertices().end(),
                                      [](const VertexColourStrip::Vertex &vertex) { return vertex.x <= 40; });
    EXPECT_EQ(square, 4) << "the gradient square is one quad";
}

TEST(PixelPictureTest, AGentleGradientIsOneQuadAndASharpEdgeStartsAnother)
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
    EXPECT_EQ(strip->vertices().size(), size_t(2 * 4)) << "two quads, each four rows high";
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
