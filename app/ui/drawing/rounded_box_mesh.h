#pragma once

#include "ui/drawing/vertex_colour_strip.h"

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QRectF>

#include <functional>
#include <limits>
#include <variant>
#include <vector>

// Straight lines across a box, square to the line from `start` to `end`, each at a position
// along it (0 at `start`, 1 at `end`): where a linear gradient's middle stops lie.
struct StopLines {
    QPointF start;
    QPointF end;
    std::vector<qreal> positions; // ascending

    // Where a point lies along the gradient, in the positions' terms (not clamped).
    [[nodiscard]] qreal positionOf(QPointF at) const;
};

// A rounded box as a strip of vertex-coloured triangles: its inside in pieces its triangles
// blend smoothly (a grid of rows for a gradient that bends, the bare outline or a few slices
// of it for one that changes evenly) and bands along its edge at signed distances from it (for
// anti-aliased edges, borders and soft shadows). Nothing is drawn into an image, so no texture
// is made.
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

    // How the inside is cut so that its triangles blend the colouring: into rows and columns at
    // most a step apart, or, for a colouring that changes evenly between straight lines (a
    // linear gradient of one opacity), only along those lines, with the outline cut where
    // it crosses them.
    using Pieces = std::variant<qreal, StopLines>;

    // An outline at a distance from the box's (negative: inwards), coloured along it.
    struct Ring {
        qreal offset;
        Colouring colour;
    };

    // The radius is clamped to half the shorter side, as QPainter does. The inside's rows and
    // columns are at most the step apart, or a 64th of the longer side on a large box; a
    // colouring that bends faster than a linear gradient needs a finer step.
    RoundedBoxMesh(const QRectF &box, qreal radius, const Pieces &pieces = linearGradientStep);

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

    [[nodiscard]] std::vector<EdgePoint> traceOutline() const;
    [[nodiscard]] std::vector<EdgePoint> cutAlongLines(const std::vector<EdgePoint> &points) const;
    void addInsidePieces(qreal offset, const Colouring &colour);

    QRectF m_box;
    qreal m_radius = 0;
    std::vector<Row> m_rows;
    int m_columns = 1;
    StopLines m_lines;
    std::vector<EdgePoint> m_outline; // the rows' ends in order round the box, cut along the lines
    VertexColourStrip m_strip;
};

// The colour of a linear gradient from `start` to `end` at a point, as QLinearGradient paints it.
RoundedBoxMesh::Colouring linearGradient(QPointF start, QPointF end, QGradientStops stops);
// How a box filled with a linear gradient is cut: along its middle stops when its colour,
// premultiplied, changes evenly between them, which needs one opacity and no two stops at one
// place; else into the grid.
RoundedBoxMesh::Pieces linearGradientPieces(QPointF start, QPointF end, const QGradientStops &stops);

// How much of a gaussian-blurred edge's colour is left at a signed distance from the edge.
double blurredEdgeCoverage(double distance, double deviation);
