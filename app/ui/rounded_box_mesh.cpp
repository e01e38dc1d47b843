#include "ui/rounded_box_mesh.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

QPointF along(QPointF from, QPointF to, qreal fraction)
{
    return from + (to - from) * fraction;
}

} // namespace

RoundedBoxMesh::RoundedBoxMesh(const QRectF &box, qreal radius, qreal finestStep) :
    m_box(box),
    m_radius(std::clamp<qreal>(radius, 0, std::min(box.width(), box.height()) / 2))
{
    const qreal r = m_radius;
    const qreal step = std::max(finestStep, std::max(box.width(), box.height()) / 64);
    const int cornerSteps = r > 0 ? std::clamp(int(std::ceil(r / 2)), 3, 16) : 1;
    const qreal straight = box.height() - 2 * r;
    const int straightSteps = std::max(1, int(std::ceil(straight / step)));
    m_columns = std::max(1, int(std::ceil(box.width() / step)));

    const auto cornerRow = [&](double angle, bool top) {
        const double across = std::sin(angle);
        const double down = top ? -std::cos(angle) : std::cos(angle);
        const qreal y = top ? box.top() + r + r * down : box.bottom() - r + r * down;
        return Row{{{box.left() + r - r * across, y}, {-across, down}},
                   {{box.right() - r + r * across, y}, {across, down}}};
    };
    for (int k = 0; k <= cornerSteps; ++k) {
        m_rows.push_back(cornerRow(std::numbers::pi / 2 * k / cornerSteps, true));
    }
    for (int j = 1; j < straightSteps; ++j) {
        const qreal y = box.top() + r + straight * j / straightSteps;
        m_rows.push_back(Row{{{box.left(), y}, {-1, 0}}, {{box.right(), y}, {1, 0}}});
    }
    for (int k = cornerSteps; k >= 0; --k) {
        m_rows.push_back(cornerRow(std::numbers::pi / 2 * k / cornerSteps, false));
    }
}

std::vector<RoundedBoxMesh::EdgePoint> RoundedBoxMesh::outline() const
{
    std::vector<EdgePoint> points;
    const Row &first = m_rows.front();
    const Row &last = m_rows.back();
    for (int c = 0; c <= m_columns; ++c) {
        points.push_back({along(first.left.at, first.right.at, qreal(c) / m_columns), {0, -1}});
    }
    for (size_t i = 1; i + 1 < m_rows.size(); ++i) {
        points.push_back(m_rows[i].right);
    }
    for (int c = m_columns; c >= 0; --c) {
        points.push_back({along(last.left.at, last.right.at, qreal(c) / m_columns), {0, 1}});
    }
    for (size_t i = m_rows.size() - 2; i >= 1; --i) {
        points.push_back(m_rows[i].left);
    }
    return points;
}

void RoundedBoxMesh::addInside(qreal offset, const Colouring &colour)
{
    const auto firstIndex = quint16(m_strip.vertices().size());
    const int perRow = m_columns + 1;
    for (const Row &row : m_rows) {
        const QPointF left = row.left.at + row.left.normal * offset;
        const QPointF right = row.right.at + row.right.normal * offset;
        for (int c = 0; c <= m_columns; ++c) {
            const QPointF at = along(left, right, qreal(c) / m_columns);
            m_strip.addVertex(at, colour(at));
        }
    }
    std::vector<quint16> strip;
    for (size_t i = 0; i + 1 < m_rows.size(); ++i) {
        strip.clear();
        for (int c = 0; c <= m_columns; ++c) {
            const auto above = quint16(firstIndex + i * perRow + c);
            strip.insert(strip.end(), {above, quint16(above + perRow)});
        }
        m_strip.addStrip(strip);
    }
}

void RoundedBoxMesh::addBand(qreal innerOffset, const Colouring &innerColour, qreal outerOffset,
                             const Colouring &outerColour)
{
    addBands({{innerOffset, innerColour}, {outerOffset, outerColour}});
}

void RoundedBoxMesh::addBands(const std::vector<Ring> &rings)
{
    const std::vector<EdgePoint> edge = outline();
    const auto firstIndex = quint16(m_strip.vertices().size());
    for (const Ring &ring : rings) {
        for (const EdgePoint &point : edge) {
            const QPointF at = point.at + point.normal * ring.offset;
            m_strip.addVertex(at, ring.colour(at));
        }
    }
    // Each band goes round between its two rings and back to where it began.
    const size_t count = edge.size();
    std::vector<quint16> strip;
    for (size_t ring = 0; ring + 1 < rings.size(); ++ring) {
        strip.clear();
        for (size_t i = 0; i <= count; ++i) {
            const auto inner = quint16(firstIndex + ring * count + i % count);
            strip.insert(strip.end(), {inner, quint16(inner + count)});
        }
        m_strip.addStrip(strip);
    }
}

RoundedBoxMesh::Colouring linearGradient(QPointF start, QPointF end, QGradientStops stops)
{
    if (stops.isEmpty()) {
        stops.append({0, Qt::transparent});
    }
    return [start, span = end - start, stops = std::move(stops)](QPointF at) {
        const qreal length = QPointF::dotProduct(span, span);
        const qreal t = length > 0 ? std::clamp(QPointF::dotProduct(at - start, span) / length, 0.0, 1.0) : 0;
        const auto after =
            std::find_if(stops.begin(), stops.end(), [t](const QGradientStop &stop) { return stop.first > t; });
        if (after == stops.begin()) {
            return stops.front().second;
        }
        if (after == stops.end()) {
            return stops.back().second;
        }
        const QGradientStop &before = *(after - 1);
        const qreal fraction = (t - before.first) / (after->first - before.first);
        const auto mix = [fraction](float from, float to) { return from + (to - from) * float(fraction); };
        const QColor &a = before.second;
        const QColor &b = after->second;
        return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                                mix(a.alphaF(), b.alphaF()));
    };
}

qreal linearGradientFinestStep(const QGradientStops &stops)
{
    // Between two stops at the ends the colour changes evenly along the gradient, and so across
    // the box; once premultiplied it still does only if the opacity stays the same.
    const bool evenly = stops.size() < 2 || (stops.size() == 2 && stops.front().first <= 0 && stops.back().first >= 1 &&
                                             stops.front().second.alpha() == stops.back().second.alpha());
    return evenly ? RoundedBoxMesh::evenColourStep : RoundedBoxMesh::linearGradientStep;
}

double blurredEdgeCoverage(double distance, double deviation)
{
    return 0.5 * std::erfc(distance / (std::max(deviation, 1e-6) * std::numbers::sqrt2));
}
