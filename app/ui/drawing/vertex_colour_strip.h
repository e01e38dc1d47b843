#pragma once

#include <QColor>
#include <QRgb>
#include <QPointF>
#include <QSGGeometry>

#include <vector>

// Vertex-coloured triangles kept as one triangle strip: strips added one after another are
// joined by zero-area triangles. Qt Quick draws its own rectangles as strips, so everything
// drawn this way shares their pipeline and merges into their batches.
class VertexColourStrip {
public:
    using Vertex = QSGGeometry::ColoredPoint2D;

    // A straight (not premultiplied) colour. Both throw std::length_error past 16-bit indices.
    quint16 addVertex(QPointF at, const QColor &colour);
    quint16 addPremultipliedVertex(QPointF at, QRgb colour);
    void addStrip(const std::vector<quint16> &strip);

    [[nodiscard]] const std::vector<Vertex> &vertices() const { return m_vertices; }
    // Every three indices in a row make a triangle.
    [[nodiscard]] const std::vector<quint16> &indices() const { return m_indices; }
    // Copies the strip into geometry of QSGGeometry::defaultAttributes_ColoredPoint2D().
    void fill(QSGGeometry &geometry) const;

private:
    std::vector<Vertex> m_vertices;
    std::vector<quint16> m_indices;
};
