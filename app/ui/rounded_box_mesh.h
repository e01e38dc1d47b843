#pragma once

#include "ui/vertex_colour_strip.h"

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <limits>
#include <vector>

// A rounded box as a strip of vertex-coloured triangles: its inside as a grid of rows (so
// that a gradient with several stops stays smooth) and bands along its edge at signed
// distances from it (for anti-aliased edges, borders and soft shadows). Nothing is drawn
// into an image, so no texture is made.
class RoundedBoxMesh {
public:
    // The colour at a point, straight (not premultiplied).
    using Colouring = std::function<QColor(QPointF)>;

    // How far apart the inside's rows and columns may be for a linear gradient's middle
    // stops to stay in place.
    static constexpr qreal linearGradientStep = 32;
    // A colouring that changes evenly across the box (one colour, or a linear gradient from one
    // colour to another of the same opacity) needs no rows or columns inside: the triangles
    // between the outline's own points blend it exactly.
    static constexpr qreal evenColourStep = std::numeric_limits<qreal>::infinity();

    // An outline at a distance from the box's (negative: inwards), coloured along it.
    struct Ring {
        qreal offset;
        Colouring colour;
    };

    // The radius is clamped to half the shorter side, as QPainter does. The inside's rows and
    // columns are at most finestStep apart, or a 64th of the longer side on a large box; a
    // colouring that bends faster than a linear gradient needs a finer step.
    RoundedBoxMesh(const QRectF &box, qreal radius, qreal finestStep = linearGradientStep);

    // The inside of the outline at distance `offset` (negative: inwards).
    void addInside(qreal offset, const Colouring &colour);
    // The band between the outlines at two distances, coloured at each and blended across.
    void addBand(qreal innerOffset, const Colouring &innerColour, qreal outerOffset, const Colouring &outerColour);
    // The bands between consecutive rings, which share each ring's vertices.
    void addBands(const std::vector<Ring> &rings);

    // The corner radius drawn, after clamping.
    [[nodiscard]] qreal radius() const { return m_radius; }
    [[nodiscard]] const VertexColourStrip &strip() const { return m_strip; }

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

    QRectF m_box;
    qreal m_radius = 0;
    std::vector<Row> m_rows;
    int m_columns = 1;
    VertexColourStrip m_strip;
};

// The colour of a linear gradient from `start` to `end` at a point, as QLinearGradient paints it.
RoundedBoxMesh::Colouring linearGradient(QPointF start, QPointF end, QGradientStops stops);
// The finest step a box filled with a linear gradient of these stops needs, from its start to
// its end corner.
qreal linearGradientFinestStep(const QGradientStops &stops);

// How much of a gaussian-blurred edge's colour is left at a signed distance from the edge.
double blurredEdgeCoverage(double distance, double deviation);
