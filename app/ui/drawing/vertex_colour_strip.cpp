#include "ui/drawing/vertex_colour_strip.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

quint16 VertexColourStrip::addVertex(QPointF at, const QColor &colour)
{
    const double alpha = colour.alphaF();
    const auto premultiplied = [alpha](int channel) { return int(std::lround(channel * alpha)); };
    return addPremultipliedVertex(at, qRgba(premultiplied(colour.red()), premultiplied(colour.green()),
                                            premultiplied(colour.blue()), colour.alpha()));
}

quint16 VertexColourStrip::addPremultipliedVertex(QPointF at, QRgb colour)
{
    if (m_vertices.size() > std::numeric_limits<quint16>::max()) {
        throw std::length_error("a drawing needs more vertices than 16-bit indices reach");
    }
    Vertex vertex{};
    vertex.set(float(at.x()), float(at.y()), uchar(qRed(colour)), uchar(qGreen(colour)), uchar(qBlue(colour)),
               uchar(qAlpha(colour)));
    m_vertices.push_back(vertex);
    return quint16(m_vertices.size() - 1);
}

void VertexColourStrip::addStrip(const std::vector<quint16> &strip)
{
    // Two repeated indices make zero-area triangles that join this strip to the one before.
    if (!m_indices.empty() && !strip.empty()) {
        m_indices.insert(m_indices.end(), {m_indices.back(), strip.front()});
    }
    m_indices.insert(m_indices.end(), strip.begin(), strip.end());
}

void VertexColourStrip::fill(QSGGeometry &geometry) const
{
    geometry.allocate(int(m_vertices.size()), int(m_indices.size()));
    geometry.setDrawingMode(QSGGeometry::DrawTriangleStrip);
    std::copy(m_vertices.begin(), m_vertices.end(), geometry.vertexDataAsColoredPoint2D());
    std::copy(m_indices.begin(), m_indices.end(), geometry.indexDataAsUShort());
}
