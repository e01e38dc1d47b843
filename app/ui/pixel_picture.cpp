#include "ui/pixel_picture.h"

#include <QPainter>
#include <QSGNode>
#include <QQuickWindow>

#include <limits>

namespace {

constexpr int verticesPerRun = 4;

// Calls run(y, from, to, colour) for each run of equal, not fully transparent pixels.
template <typename Run>
void forEachRun(const QImage &image, Run run)
{
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            const QRgb colour = line[x];
            int end = x + 1;
            while (end < image.width() && line[end] == colour) {
                ++end;
            }
            if (qAlpha(colour) != 0) {
                run(y, x, end, colour);
            }
            x = end;
        }
    }
}

} // namespace

std::optional<VertexColourStrip> pixelStrip(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    qsizetype runs = 0;
    forEachRun(pixels, [&runs](int, int, int, QRgb) { ++runs; });
    if (runs * verticesPerRun > qsizetype(std::numeric_limits<quint16>::max()) + 1) {
        return std::nullopt;
    }
    const qreal scale = pixels.devicePixelRatio();
    VertexColourStrip strip;
    forEachRun(pixels, [&strip, scale](int y, int from, int to, QRgb colour) {
        const qreal top = y / scale;
        const qreal bottom = (y + 1) / scale;
        const qreal left = from / scale;
        const qreal right = to / scale;
        strip.addStrip({strip.addPremultipliedVertex({left, top}, colour),
                        strip.addPremultipliedVertex({left, bottom}, colour),
                        strip.addPremultipliedVertex({right, top}, colour),
                        strip.addPremultipliedVertex({right, bottom}, colour)});
    });
    return strip;
}

QSGNode *PixelPictureItem::drawnNode(QSGNode *old)
{
    const QImage picture = paintedImage(*this, [this](QPainter &painter) { paint(&painter); });
    if (drawsGeometry(window())) {
        if (const std::optional<VertexColourStrip> strip = pixelStrip(picture)) {
            return showStrip(old, *strip);
        }
    }
    return showImage(old, *this, picture);
}
