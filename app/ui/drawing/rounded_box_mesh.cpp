#include "ui/drawing/rounded_box_mesh.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace {

QPointF along(QPointF from, QPointF to, qreal fraction)
{
    return from + (to - from) * fraction;
}

QPointF unit(QPointF vector)
{
    const qreal length = std::hypot(vector.x(), vector.y());
    return length > 0 ? vector / length : vector;
}

} // namespace

qreal StopLines::positionOf(QPointF at) const
{
    const QPointF span = end - start;
    const qreal length = QPointF::dotProduct(span, span);
    return length > 0 ? QPointF::dotProduct(at - start, span) / length : 0;
}

RoundedBoxMesh::RoundedBoxMesh(const QRectF &box, qreal radius, const Pieces &pieces) :
    m_box(box),
    m_radius(std::clamp<qreal>(radius, 0, std::min(box.width(), box.height()) / 2))
{
    const auto *lines = std::get_if<StopLines>(&pieces);
    if (lines != nullptr) {
        m_lines = *lines;
    }
    const qreal finestStep = lines != nullptr ? evenColourStep : std::get<qreal>(pieces);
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
    m_outline = traceOutline();
}

std::vector<RoundedBoxMesh::EdgePoint> RoundedBoxMesh::traceOutline() const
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
    return m_lines.positions.empty() ? points : cutAlongLines(points);
}

// The outline with a point added wherever it crosses a line, so that the pieces between the
// lines and the bands along the edge share their vertices there.
std::vector<RoundedBoxMesh::EdgePoint> RoundedBoxMesh::cutAlongLines(const std::vector<EdgePoint> &points) const
{
    std::vector<EdgePoint> cut;
    std::vector<qreal> crossed;
    for (size_t i = 0; i < points.size(); ++i) {
        const EdgePoint &from = points[i];
        const EdgePoint &to = points[(i + 1) % points.size()];
        cut.push_back(from);
        const qreal a = m_lines.positionOf(from.at);
        const qreal b = m_lines.positionOf(to.at);
        crossed.clear();
        std::copy_if(m_lines.positions.begin(), m_lines.positions.end(), std::back_inserter(crossed),
                     [&](qreal line) { return std::min(a, b) < line && line < std::max(a, b); });
        if (b < a) {
            std::reverse(crossed.begin(), crossed.end());
        }
        for (const qreal line : crossed) {
            const qreal fraction = (line - a) / (b - a);
            cut.push_back({along(from.at, to.at, fraction), unit(along(from.normal, to.normal, fraction))});
        }
    }
    return cut;
}

void RoundedBoxMesh::addInside(qreal offset, const Colouring &colour)
{
    if (!m_lines.positions.empty()) {
        addInsidePieces(offset, colour);
        return;
    }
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

// Each piece between two lines (or a line and the box's end) is the part of the outline
// between them, a convex polygon, drawn as a strip that zig-zags between its two sides.
void RoundedBoxMesh::addInsidePieces(qreal offset, const Colouring &colour)
{
    const std::vector<EdgePoint> &edge = m_outline;
    std::vector<qreal> positions;
    for (const EdgePoint &point : edge) {
        positions.push_back(m_lines.positionOf(point.at));
    }
    // The points added on a line belong to the pieces on both of its sides.
    constexpr qreal onTheLine = 1e-9;
    constexpr qreal beyond = std::numeric_limits<qreal>::infinity();
    std::vector<quint16> corners;
    std::vector<quint16> strip;
    for (size_t piece = 0; piece <= m_lines.positions.size(); ++piece) {
        const qreal from = piece == 0 ? -beyond : m_lines.positions[piece - 1] - onTheLine;
        const qreal to = piece == m_lines.positions.size() ? beyond : m_lines.positions[piece] + onTheLine;
        corners.clear();
        for (size_t i = 0; i < edge.size(); ++i) {
            if (from <= positions[i] && positions[i] <= to) {
                const QPointF at = edge[i].at + edge[i].normal * offset;
                corners.push_back(m_strip.addVertex(at, colour(at)));
            }
        }
        if (corners.size() < 3) {
            continue;
        }
        strip.clear();
        for (size_t front = 0, back = corners.size() - 1; front <= back;) {
            strip.push_back(corners[front++]);
            if (front <= back) {
                strip.push_back(corners[back--]);
            }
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
    const std::vector<EdgePoint> &edge = m_outline;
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
    return [line = StopLines{start, end, {}}, stops = std::move(stops)](QPointF at) {
        const qreal t = std::clamp(line.positionOf(at), 0.0, 1.0);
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

RoundedBoxMesh::Pieces linearGradientPieces(QPointF start, QPointF end, const QGradientStops &stops)
{
    // Between two stops the colour changes evenly along the gradient, and so across the box;
    // once premultiplied it still does only if the opacity stays the same.
    StopLines lines{start, end, {}};
    for (qsizetype i = 0; i < stops.size(); ++i) {
        const QGradientStop &stop = stops.at(i);
        if (i > 0 && (stop.second.alpha() != stops.at(i - 1).second.alpha() || stop.first <= stops.at(i - 1).first)) {
            return RoundedBoxMesh::linearGradientStep;
        }
        if (stop.first > 0 && stop.first < 1) {
            lines.positions.push_back(stop.first);
        }
    }
    return lines;
}

double blurredEdgeCoverage(double distance, double deviation)
{
    return 0.5 * std::erfc(distance / (std::max(deviation, 1e-6) * std::numbers::sqrt2));
}
