#pragma once

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QRectF>
#include <QSGGeometry>

#include <functional>
#include <vector>

// One strip of vertex-coloured triangles that draws a rounded box on the scene graph: its
// inside as a grid of rows (so that a gradient with several stops stays smooth) and bands
// along its edge at signed distances from it (for anti-aliased edges, borders and soft
// shadows). Nothing is drawn into an image, so no texture is made. Strips, like the ones
// Qt Quick's own rectangles are drawn with, let every box share their pipeline.
class RoundedBoxMesh {
public:
    using Vertex = QSGGeometry::ColoredPoint2D;
    // The colour at a point, straight (not premultiplied).
    using Colouring = std::function<QColor(QPointF)>;

    // The radius is clamped to half the shorter side, as QPainter does.
    RoundedBoxMesh(const QRectF &box, qreal radius);

    // The inside of the outline at distance `offset` (negative: inwards).
    void addInside(qreal offset, const Colouring &colour);
    // The band between the outlines at two distances, coloured at each and blended across.
    void addBand(qreal innerOffset, const Colouring &innerColour, qreal outerOffset, const Colouring &outerColour);

    // The corner radius drawn, after clamping.
    [[nodiscard]] qreal radius() const { return m_radius; }
    [[nodiscard]] const std::vector<Vertex> &vertices() const { return m_vertices; }
    // A triangle strip: every three indices in a row make a triangle.
    [[nodiscard]] const std::vector<quint16> &indices() const { return m_indices; }
    // Copies the strip into geometry of QSGGeometry::defaultAttributes_ColoredPoint2D().
    void fill(QSGGeometry &geometry) const;

private:
    struct EdgePoint {
        QPointF at;
        QPointF normal; // outwards, unit length
    };
    struct Row {
        EdgePoint left;
        EdgePoint right;
    };

    [[nodiscard]] std::vector<EdgePoint> outline() const;
    quint16 addVertex(QPointF at, const QColor &colour);
    void addStrip(const std::vector<quint16> &strip);

    QRectF m_box;
    qreal m_radius = 0;
    std::vector<Row> m_rows;
    int m_columns = 1;
    std::vector<Vertex> m_vertices;
    std::vector<quint16> m_indices;
};

// The colour of a linear gradient from `start` to `end` at a point, as QLinearGradient paints it.
RoundedBoxMesh::Colouring linearGradient(QPointF start, QPointF end, QGradientStops stops);

// How much of a gaussian-blurred edge's colour is left at a signed distance from the edge.
double blurredEdgeCoverage(double distance, double deviation);
