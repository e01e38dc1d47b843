#include "ui/pixel_picture.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int verticesPerRun = 4;
// How far (of 255) a blended pixel may come out from the painted one: less than shows.
constexpr double blendTolerance = 2.0;
// The steepest change (of 255 per pixel) a run blends across. A picture placed half a pixel
// off the pixel grid shifts every blend by half a step; a gentle gradient's half step does
// not show, a sharp anti-aliased edge's would. Runs of equal pixels have no step at all.
constexpr double gentlestStep = 4.0;

// Pixels of a row that one quad draws: its colour is given at its left and right edges and
// blended across, so that an even change (a gradient) is one run as well as an even colour.
struct Run {
    int y;
    int from;
    int to; // past the last pixel
    QRgb left;
    QRgb right;
};

std::array<int, 4> channels(QRgb colour)
{
    return {qRed(colour), qGreen(colour), qBlue(colour), qAlpha(colour)};
}

// The edge colours that put the first and the last pixel's colours at their centres; none
// when the change between them is too steep to blend.
std::optional<std::pair<QRgb, QRgb>> edgeColours(QRgb first, QRgb last, int length)
{
    const std::array<int, 4> a = channels(first);
    const std::array<int, 4> b = channels(last);
    std::array<int, 4> left{};
    std::array<int, 4> right{};
    for (size_t c = 0; c < 4; ++c) {
        const double step = length > 1 ? double(b[c] - a[c]) / (length - 1) : 0;
        if (std::abs(step) > gentlestStep) {
            return std::nullopt;
        }
        left[c] = std::clamp(int(std::lround(a[c] - step / 2)), 0, 255);
        right[c] = std::clamp(int(std::lround(b[c] + step / 2)), 0, 255);
    }
    // Premultiplied: no colour channel above alpha.
    for (size_t c = 0; c < 3; ++c) {
        left[c] = std::min(left[c], left[3]);
        right[c] = std::min(right[c], right[3]);
    }
    return std::pair(qRgba(left[0], left[1], left[2], left[3]), qRgba(right[0], right[1], right[2], right[3]));
}

// Whether blending from left to right across the pixels gives each of them closely enough.
bool blendsInto(const QRgb *line, int from, int to, QRgb left, QRgb right)
{
    const std::array<int, 4> a = channels(left);
    const std::array<int, 4> b = channels(right);
    for (int x = from; x < to; ++x) {
        const double t = (x + 0.5 - from) / (to - from);
        const std::array<int, 4> pixel = channels(line[x]);
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(a[c] + (b[c] - a[c]) * t - pixel[c]) > blendTolerance) {
                return false;
            }
        }
    }
    return true;
}

// The runs, left to right and top to bottom; fully transparent pixels are in none.
std::vector<Run> runsOf(const QImage &image)
{
    std::vector<Run> runs;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        int x = 0;
        while (x < image.width()) {
            if (qAlpha(line[x]) == 0) {
                ++x;
                continue;
            }
            Run run{y, x, x + 1, line[x], line[x]};
            while (run.to < image.width() && qAlpha(line[run.to]) != 0) {
                const auto edges = edgeColours(line[run.from], line[run.to], run.to + 1 - run.from);
                if (!edges || !blendsInto(line, run.from, run.to + 1, edges->first, edges->second)) {
                    break;
                }
                run.to += 1;
                std::tie(run.left, run.right) = *edges;
            }
            runs.push_back(run);
            x = run.to;
        }
    }
    return runs;
}

} // namespace

std::optional<VertexColourStrip> pixelStrip(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<Run> runs = runsOf(pixels);
    if (runs.size() * verticesPerRun > size_t(std::numeric_limits<quint16>::max()) + 1) {
        return std::nullopt;
    }
    const qreal scale = pixels.devicePixelRatio();
    VertexColourStrip strip;
    for (const Run &run : runs) {
        const qreal top = run.y / scale;
        const qreal bottom = (run.y + 1) / scale;
        const qreal left = run.from / scale;
        const qreal right = run.to / scale;
        strip.addStrip({strip.addPremultipliedVertex({left, top}, run.left),
                        strip.addPremultipliedVertex({left, bottom}, run.left),
                        strip.addPremultipliedVertex({right, top}, run.right),
                        strip.addPremultipliedVertex({right, bottom}, run.right)});
    }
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
