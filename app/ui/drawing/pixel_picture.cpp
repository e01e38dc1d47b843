#include "ui/drawing/pixel_picture.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGNode>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr int verticesPerQuad = 4;
// How far (of 255) a blended pixel may come out from the painted one: less than shows.
constexpr double blendTolerance = 2.0;
// The steepest change (of 255 per pixel) a run blends across. A picture placed half a pixel
// off the pixel grid shifts every blend by half a step; a gentle gradient's half step does
// not show, a sharp anti-aliased edge's would. Runs of equal pixels have no step at all.
constexpr double gentlestStep = 4.0;

// Pixels of a row whose colour is given at its left and right edges and blended across, so
// that an even change (a gradient) is one run as well as an even colour.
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

// The change from one colour to another, in each channel.
std::array<double, 4> difference(QRgb from, QRgb to)
{
    const std::array<int, 4> a = channels(from);
    const std::array<int, 4> b = channels(to);
    return {double(b[0] - a[0]), double(b[1] - a[1]), double(b[2] - a[2]), double(b[3] - a[3])};
}

// A colour moved by some steps of a change, rounded and premultiplied (no colour channel
// above alpha).
QRgb shifted(QRgb colour, const std::array<double, 4> &step, double steps)
{
    std::array<int, 4> c = channels(colour);
    for (size_t i = 0; i < 4; ++i) {
        c[i] = std::clamp(int(std::lround(c[i] + step[i] * steps)), 0, 255);
    }
    return qRgba(std::min(c[0], c[3]), std::min(c[1], c[3]), std::min(c[2], c[3]), c[3]);
}

// The edge colours that put the first and the last pixel's colours at their centres; none
// when the change between them is too steep to blend.
std::optional<std::pair<QRgb, QRgb>> edgeColours(QRgb first, QRgb last, int length)
{
    std::array<double, 4> step = difference(first, last);
    for (double &channel : step) {
        channel = length > 1 ? channel / (length - 1) : 0;
        if (std::abs(channel) > gentlestStep) {
            return std::nullopt;
        }
    }
    return std::pair(shifted(first, step, -0.5), shifted(last, step, 0.5));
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

// Top left, bottom left, top right, bottom right.
using Corners = std::array<QRgb, 4>;

// A rectangle of pixels one quad draws, its colour given at its corners.
struct Quad {
    int from;
    int to; // past the last column
    int top;
    int bottom; // past the last row
    Corners corners;
};

// Runs one under another with the same ends, top to bottom, whose colours stay the same or
// change evenly and gently from row to row: one quad draws them all, as its two triangles
// blend an even change exactly.
using Patch = std::span<const Run>;

// The change per row that takes the top run's edge colours to the bottom run's.
std::array<double, 4> stepDown(Patch patch)
{
    std::array<double, 4> step{};
    if (patch.size() > 1) {
        const std::array<double, 4> left = difference(patch.front().left, patch.back().left);
        const std::array<double, 4> right = difference(patch.front().right, patch.back().right);
        for (size_t c = 0; c < 4; ++c) {
            step[c] = (left[c] + right[c]) / 2 / double(patch.size() - 1);
        }
    }
    return step;
}

// Whether every run's edge colours lie on the even change from the top run's, within their
// own rounding and the top run's, and the change is gentle. (The quad's check is exact.)
bool changesEvenly(Patch patch)
{
    constexpr double edgeRounding = 2.5;
    const std::array<double, 4> step = stepDown(patch);
    for (size_t row = 1; row < patch.size(); ++row) {
        const std::array<double, 4> left = difference(patch.front().left, patch[row].left);
        const std::array<double, 4> right = difference(patch.front().right, patch[row].right);
        for (size_t c = 0; c < 4; ++c) {
            if (std::abs(step[c]) > gentlestStep || std::abs(left[c] - step[c] * double(row)) > edgeRounding ||
                std::abs(right[c] - step[c] * double(row)) > edgeRounding) {
                return false;
            }
        }
    }
    return true;
}

Quad quadOf(Patch patch)
{
    // The runs' colours are at their rows' middles; the quad's edges are half a row away.
    const Run &top = patch.front();
    const std::array<double, 4> step = stepDown(patch);
    const double below = double(patch.size()) - 0.5;
    return {top.from,
            top.to,
            top.y,
            top.y + int(patch.size()),
            {shifted(top.left, step, -0.5), shifted(top.left, step, below), shifted(top.right, step, -0.5),
             shifted(top.right, step, below)}};
}

// Whether the quad's two triangles (split from its bottom left to its top right corner)
// blend every pixel under it from the corners' colours closely enough.
bool blendsInto(const QImage &pixels, const Quad &quad)
{
    std::array<std::array<double, 4>, 4> corner{};
    for (size_t i = 0; i < 4; ++i) {
        const std::array<int, 4> c = channels(quad.corners[i]);
        corner[i] = {double(c[0]), double(c[1]), double(c[2]), double(c[3])};
    }
    const auto &[topLeft, bottomLeft, topRight, bottomRight] = corner;
    for (int y = quad.top; y < quad.bottom; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        const double v = (y + 0.5 - quad.top) / (quad.bottom - quad.top);
        for (int x = quad.from; x < quad.to; ++x) {
            const double u = (x + 0.5 - quad.from) / (quad.to - quad.from);
            const std::array<int, 4> pixel = channels(line[x]);
            for (size_t c = 0; c < 4; ++c) {
                const double blended =
                    u + v <= 1 ? topLeft[c] + (topRight[c] - topLeft[c]) * u + (bottomLeft[c] - topLeft[c]) * v
                               : bottomRight[c] + (bottomLeft[c] - bottomRight[c]) * (1 - u) +
                                     (topRight[c] - bottomRight[c]) * (1 - v);
                if (std::abs(blended - pixel[c]) > blendTolerance) {
                    return false;
                }
            }
        }
    }
    return true;
}

// The patch's quad; when its rounded corners would blend some pixel too far from its
// colour, the quads of its two halves instead.
void addQuads(const QImage &pixels, Patch patch, std::vector<Quad> &quads)
{
    const Quad quad = quadOf(patch);
    if (patch.size() == 1 || blendsInto(pixels, quad)) {
        quads.push_back(quad);
        return;
    }
    addQuads(pixels, patch.first(patch.size() / 2), quads);
    addQuads(pixels, patch.subspan(patch.size() / 2), quads);
}

// The runs gathered into patches, each drawn as a quad.
std::vector<Quad> quadsOf(const QImage &pixels, const std::vector<Run> &runs)
{
    // Each patch's runs, in the order the patches were started.
    std::vector<std::vector<Run>> patches;
    // The patches that reach the row before, left to right, as indices into patches.
    std::vector<size_t> open;
    std::vector<size_t> next;
    for (auto run = runs.begin(); run != runs.end();) {
        const int y = run->y;
        auto above = open.begin();
        for (; run != runs.end() && run->y == y; ++run) {
            while (above != open.end() && patches[*above].front().from < run->from) {
                ++above;
            }
            std::vector<Run> *patch = above != open.end() ? &patches[*above] : nullptr;
            if (patch != nullptr && patch->back().y + 1 == y && patch->front().to == run->to &&
                patch->front().from == run->from) {
                patch->push_back(*run);
                if (changesEvenly(*patch)) {
                    next.push_back(*above++);
                    continue;
                }
                patch->pop_back();
            }
            next.push_back(patches.size());
            patches.push_back({*run});
        }
        open.swap(next);
        next.clear();
    }
    std::vector<Quad> quads;
    for (const std::vector<Run> &patch : patches) {
        addQuads(pixels, patch, quads);
    }
    return quads;
}

} // namespace

std::optional<VertexColourStrip> pixelStrip(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const std::vector<Quad> quads = quadsOf(pixels, runsOf(pixels));
    if (quads.size() * verticesPerQuad > size_t(std::numeric_limits<quint16>::max()) + 1) {
        return std::nullopt;
    }
    const qreal scale = pixels.devicePixelRatio();
    VertexColourStrip strip;
    for (const Quad &quad : quads) {
        const qreal top = quad.top / scale;
        const qreal bottom = quad.bottom / scale;
        const qreal left = quad.from / scale;
        const qreal right = quad.to / scale;
        const auto [topLeft, bottomLeft, topRight, bottomRight] = quad.corners;
        strip.addStrip({strip.addPremultipliedVertex({left, top}, topLeft),
                        strip.addPremultipliedVertex({left, bottom}, bottomLeft),
                        strip.addPremultipliedVertex({right, top}, topRight),
                        strip.addPremultipliedVertex({right, bottom}, bottomRight)});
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
