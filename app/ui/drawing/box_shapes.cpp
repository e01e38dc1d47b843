#include "ui/drawing/box_shapes.h"

#include <QLineF>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QSGNode>

#include <algorithm>
#include <vector>

namespace {

RoundedBoxMesh::Colouring uniform(const QColor &colour)
{
    return [colour](QPointF) { return colour; };
}

// Half a pixel on either side of an edge fades out, which anti-aliases it.
constexpr qreal halfPixel = 0.5;

} // namespace

QSGNode *FilledBoxItem::drawnNode(QSGNode *old)
{
    const QRectF box = boundingRect();
    const std::optional<Fill> filling = fill(box);
    const bool bordered = m_borderWidth > 0 && m_borderColor.alpha() > 0;
    if (!filling && !bordered) {
        delete old;
        return nullptr;
    }
    if (!drawsGeometry(window())) {
        return showImage(old, *this, paintedImage(*this, [&](QPainter &painter) {
                             const qreal inset = m_borderWidth / 2;
                             const QRectF shape = box.adjusted(inset, inset, -inset, -inset);
                             const qreal radius = std::max<qreal>(0, m_radius - inset);
                             painter.setBrush(filling ? filling->brush : QBrush(Qt::NoBrush));
                             painter.setPen(bordered ? QPen(m_borderColor, m_borderWidth) : QPen(Qt::NoPen));
                             painter.drawRoundedRect(shape, radius, radius);
                         }));
    }
    const RoundedBoxMesh::Colouring clear = uniform(Qt::transparent);
    RoundedBoxMesh mesh(box, m_radius, filling ? filling->pieces : RoundedBoxMesh::linearGradientStep);
    if (filling) {
        // As QPainter fills a bordered shape: up to the middle of its border.
        const qreal fillEdge = m_borderWidth > 0 ? -m_borderWidth / 2 : 0;
        mesh.addInside(fillEdge - halfPixel, filling->colour);
        mesh.addBand(fillEdge - halfPixel, filling->colour, fillEdge + halfPixel, clear);
    }
    if (bordered) {
        // Drawn over the fill from the edge inwards, with both of its sides anti-aliased.
        const qreal width = std::max<qreal>(m_borderWidth, 1);
        QColor border = m_borderColor;
        border.setAlphaF(border.alphaF() * std::min<qreal>(m_borderWidth, 1));
        const RoundedBoxMesh::Colouring line = uniform(border);
        mesh.addBands(
            {{-width - halfPixel, clear}, {-width + halfPixel, line}, {-halfPixel, line}, {halfPixel, clear}});
    }
    return showStrip(old, mesh.strip());
}

std::optional<FilledBoxItem::Fill> RoundedBox::fill(const QRectF & /*box*/) const
{
    if (m_color.alpha() == 0) {
        return std::nullopt;
    }
    return Fill{uniform(m_color), QBrush(m_color), RoundedBoxMesh::evenColourStep};
}

QGradientStops GradientBox::gradientStops() const
{
    QGradientStops stops;
    const qsizetype count = m_colors.size();
    for (qsizetype i = 0; i < count; ++i) {
        const double at = i < m_stops.size() ? m_stops.at(i).toDouble() : (count > 1 ? double(i) / (count - 1) : 0);
        stops.append({at, m_colors.at(i).value<QColor>()});
    }
    return stops;
}

std::optional<FilledBoxItem::Fill> GradientBox::fill(const QRectF &box) const
{
    if (m_colors.isEmpty()) {
        return std::nullopt;
    }
    const QPointF end = m_direction == Vertical     ? box.bottomLeft()
                        : m_direction == Horizontal ? box.topRight()
                                                    : box.bottomRight();
    const QGradientStops stops = gradientStops();
    QLinearGradient gradient(box.topLeft(), end);
    gradient.setStops(stops);
    return Fill{linearGradient(box.topLeft(), end, stops), QBrush(gradient),
                linearGradientPieces(box.topLeft(), end, stops)};
}

std::optional<FilledBoxItem::Fill> TiltGlow::fill(const QRectF &box) const
{
    const QPointF centre((m_origin.x() + 1) / 2 * box.width(), (m_origin.y() + 1) / 2 * box.height());
    const qreal reach = 0.9 * std::min(box.width(), box.height());
    const auto glow = [centre, reach](QPointF at) {
        const qreal distance = QLineF(centre, at).length();
        return QColor::fromRgbF(1, 1, 1, float(std::clamp(1 - distance / reach, 0.0, 1.0)));
    };
    QRadialGradient spot(centre, reach);
    spot.setColorAt(0, Qt::white);
    spot.setColorAt(1, QColor(255, 255, 255, 0));
    // The falloff bends around its centre, so it is sampled more finely than a linear gradient.
    constexpr qreal radialStep = 8;
    return Fill{glow, QBrush(spot), radialStep};
}

QSGNode *BoxShadow::drawnNode(QSGNode *old)
{
    const QRectF box = boundingRect().translated(0, m_offsetY);
    // Like a blurred copy of the box, which needs shaders, it has no look in the software renderer.
    if (m_color.alpha() == 0 || !drawsGeometry(window())) {
        delete old;
        return nullptr;
    }
    // The deviation Qt's gaussian blur gives a radius, and the kernel's reach.
    const qreal blur = std::max<qreal>(m_blur, 0);
    const qreal deviation = (blur + 1) / 3.3333;
    const qreal reach = std::max(blur, halfPixel);
    RoundedBoxMesh mesh(box, m_boxRadius, RoundedBoxMesh::evenColourStep);
    // Inwards no further than the corners stay round.
    const qreal inner = -std::min(reach, mesh.radius());
    const auto shade = [this, deviation](qreal distance) {
        QColor colour = m_color;
        colour.setAlphaF(colour.alphaF() * blurredEdgeCoverage(distance, deviation));
        return uniform(colour);
    };
    mesh.addInside(inner, shade(inner));
    constexpr int bands = 10;
    std::vector<RoundedBoxMesh::Ring> rings;
    for (int ring = 0; ring <= bands; ++ring) {
        const qreal offset = inner + (reach - inner) * ring / bands;
        rings.push_back({offset, shade(offset)});
    }
    mesh.addBands(rings);
    return showStrip(old, mesh.strip());
}
