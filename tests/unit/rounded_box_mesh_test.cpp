#include "ui/drawing/rounded_box_mesh.h"

#include "support/strip_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace {

// Signed distance from a rounded box's outline: negative inside.
double distanceFromOutline(const QRectF &box, double radius, QPointF at)
{
    const QPointF centre = box.center();
    const double qx = std::abs(at.x() - centre.x()) - (box.width() / 2 - radius);
    const double qy = std::abs(at.y() - centre.y()) - (box.height() / 2 - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double coveredArea(const RoundedBoxMesh &mesh)
{
    return stripArea(mesh.strip());
}

struct Box {
    const char *name;
    QRectF rect;
    qreal radius;
    qreal clampedRadius;
};

const Box boxes[] = {
    {"sharp", {3, 5, 100, 40}, 0, 0},           {"card", {0, 0, 330, 190}, 8, 8},
    {"circle", {10, 10, 40, 40}, 20, 20},       {"radius past half the side", {0, 0, 60, 30}, 100, 15},
    {"window-sized", {0, 0, 2400, 1500}, 0, 0},
};

// A gradient's grid of rows and columns, one colour's bare outline, and the outline cut along
// a gradient's middle stops.
std::vector<std::pair<std::string, RoundedBoxMesh::Pieces>> piecesFor(const QRectF &box)
{
    return {{"grid", RoundedBoxMesh::linearGradientStep},
            {"outline", RoundedBoxMesh::evenColourStep},
            {"cut along lines", StopLines{box.topLeft(), box.bottomRight(), {0.003, 0.3, 0.52}}}};
}

} // namespace

TEST(RoundedBoxMeshTest, InsideCoversTheBoxOnceAndStaysWithinIt)
{
    for (const Box &box : boxes) {
        for (const auto &[name, pieces] : piecesFor(box.rect)) {
            SCOPED_TRACE(std::string(box.name) + ", " + name);
            RoundedBoxMesh mesh(box.rect, box.radius, pieces);
            mesh.addInside(0, [](QPointF) { return QColor(Qt::red); });
            const double r = box.clampedRadius;
            const double exact = box.rect.width() * box.rect.height() - (4 - std::numbers::pi) * r * r;
            EXPECT_NEAR(coveredArea(mesh), exact, exact * 0.005);
            for (const auto &vertex : mesh.strip().vertices()) {
                EXPECT_LE(distanceFromOutline(box.rect, r, {vertex.x, vertex.y}), 1e-3);
            }
        }
    }
}

TEST(RoundedBoxMeshTest, BandsFollowTheOutlineAtTheirDistances)
{
    for (const Box &box : boxes) {
        for (const auto &[name, pieces] : piecesFor(box.rect)) {
            SCOPED_TRACE(std::string(box.name) + ", " + name);
            const double r = box.clampedRadius;
            // Inwards only as far as the corners stay round.
            const double inner = r >= 2 ? -2 : 0;
            // Two bands sharing the ring between them; each ring's colour tells it apart.
            RoundedBoxMesh mesh(box.rect, box.radius, pieces);
            mesh.addBands({{inner, [](QPointF) { return QColor(Qt::blue); }},
                           {1, [](QPointF) { return QColor(Qt::red); }},
                           {3, [](QPointF) { return QColor(Qt::white); }}});
            ASSERT_FALSE(mesh.strip().vertices().empty());
            // The outline's straight parts are exact; its arcs are polygons of short chords, and a
            // line crossing an arc adds a point on a chord, a little inside the arc.
            const double tolerance = std::holds_alternative<StopLines>(pieces) ? 0.1 : 1e-3;
            for (const auto &vertex : mesh.strip().vertices()) {
                const double expected = vertex.g == 255 ? 3 : vertex.r == 255 ? 1 : inner;
                EXPECT_NEAR(distanceFromOutline(box.rect, r, {vertex.x, vertex.y}), expected, tolerance);
            }
            // The bands' triangles cover the ring between the outermost outlines once.
            const auto outlineArea = [&](double offset) {
                const QRectF grown = box.rect.adjusted(-offset, -offset, offset, offset);
                const double radius = r + offset;
                return grown.width() * grown.height() - (4 - std::numbers::pi) * radius * radius;
            };
            const double ring = outlineArea(3) - outlineArea(inner);
            EXPECT_NEAR(coveredArea(mesh), ring, ring * 0.02);
        }
    }
}

TEST(RoundedBoxMeshTest, VerticesCarryPremultipliedColour)
{
    RoundedBoxMesh mesh({0, 0, 10, 10}, 0);
    mesh.addInside(0, [](QPointF) { return QColor(200, 100, 50, 128); });
    const auto &vertex = mesh.strip().vertices().front();
    EXPECT_EQ(vertex.a, 128);
    EXPECT_EQ(vertex.r, 100);
    EXPECT_EQ(vertex.g, 50);
    EXPECT_EQ(vertex.b, 25);
}

TEST(RoundedBoxMeshTest, LinearGradientFollowsItsStopsAcrossTheDiagonal)
{
    const auto colour =
        linearGradient({0, 0}, {100, 100}, {{0, QColor(0, 0, 0)}, {0.5, QColor(200, 0, 0)}, {1, QColor(200, 200, 0)}});
    EXPECT_EQ(colour({0, 0}), QColor(0, 0, 0));
    EXPECT_EQ(colour({-50, -20}), QColor(0, 0, 0));
    EXPECT_EQ(colour({50, 50}), QColor(200, 0, 0));
    // Colour is constant across the direction, as QLinearGradient paints it.
    EXPECT_EQ(colour({100, 0}), QColor(200, 0, 0));
    EXPECT_EQ(colour({25, 25}), QColor(100, 0, 0));
    EXPECT_EQ(colour({75, 75}), QColor(200, 100, 0));
    EXPECT_EQ(colour({300, 300}), QColor(200, 200, 0));
}

TEST(RoundedBoxMeshTest, GradientsOfOneOpacityBlendExactlyFromTheCutOutline)
{
    const QRectF box(0, 0, 755, 660);
    const QColor teal(0x08BFA5);
    const QColor blue(0x397CF4);
    const QColor peach(0xFFD9B8);
    const struct {
        const char *name;
        QGradientStops stops;
    } cases[] = {
        {"two colours", {{0, teal}, {1, blue}}},
        {"a middle stop, as on a card", {{0, teal}, {0.52, peach}, {1, blue}}},
        {"stops short of both ends", {{0.2, teal}, {0.35, peach}, {0.7, blue}}},
    };
    for (const auto &gradient : cases) {
        SCOPED_TRACE(gradient.name);
        const auto colouring = linearGradient(box.topLeft(), box.bottomRight(), gradient.stops);
        RoundedBoxMesh mesh(box, 18, linearGradientPieces(box.topLeft(), box.bottomRight(), gradient.stops));
        mesh.addInside(0, colouring);

        // Every triangle, blended from its corners as the rasteriser blends it, paints the gradient.
        const auto &vertices = mesh.strip().vertices();
        const auto &indices = mesh.strip().indices();
        int blended = 0;
        for (size_t i = 0; i + 2 < indices.size(); ++i) {
            const auto &a = vertices[indices[i]];
            const auto &b = vertices[indices[i + 1]];
            const auto &c = vertices[indices[i + 2]];
            if (std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) < 1e-6) {
                continue; // a join between strips
            }
            for (const std::pair<double, double> &weights :
                 {std::pair{1.0 / 3, 1.0 / 3}, {0.8, 0.1}, {0.1, 0.8}, {0.1, 0.1}}) {
                // Plain names: Apple clang before 16 does not let a lambda capture a structured binding.
                const double u = weights.first;
                const double v = weights.second;
                const double w = 1 - u - v;
                const auto mix = [&](double from, double via, double to) { return w * from + u * via + v * to; };
                const QColor expected = colouring({mix(a.x, b.x, c.x), mix(a.y, b.y, c.y)});
                EXPECT_NEAR(mix(a.r, b.r, c.r), expected.red(), 1.0);
                EXPECT_NEAR(mix(a.g, b.g, c.g), expected.green(), 1.0);
                EXPECT_NEAR(mix(a.b, b.b, c.b), expected.blue(), 1.0);
                ++blended;
            }
        }
        EXPECT_GT(blended, 0);

        RoundedBoxMesh grid(box, 18, RoundedBoxMesh::linearGradientStep);
        grid.addInside(0, colouring);
        EXPECT_LT(vertices.size() * 4, grid.strip().vertices().size());
    }
}

TEST(RoundedBoxMeshTest, GradientsThatBendKeepTheirGrid)
{
    const QColor teal(0x08BFA5);
    const QColor blue(0x397CF4);
    const QPointF start(0, 0);
    const QPointF end(300, 200);
    const auto lines = [&](std::vector<qreal> positions) {
        return RoundedBoxMesh::Pieces(StopLines{start, end, std::move(positions)});
    };
    const RoundedBoxMesh::Pieces grid = RoundedBoxMesh::linearGradientStep;
    const struct {
        const char *name;
        QGradientStops stops;
        RoundedBoxMesh::Pieces pieces;
    } cases[] = {
        {"one colour", {{0, teal}}, lines({})},
        {"two colours", {{0, teal}, {1, blue}}, lines({})},
        {"a middle stop", {{0, teal}, {0.52, blue}, {1, teal}}, lines({0.52})},
        {"a stop short of the end", {{0, teal}, {0.6, blue}}, lines({0.6})},
        {"opacity changing", {{0, teal}, {1, QColor(0x39, 0x7C, 0xF4, 0x40)}}, grid},
        {"a hard edge", {{0, teal}, {0.5, teal}, {0.5, blue}, {1, blue}}, grid},
    };
    for (const auto &gradient : cases) {
        SCOPED_TRACE(gradient.name);
        const RoundedBoxMesh::Pieces pieces = linearGradientPieces(start, end, gradient.stops);
        ASSERT_EQ(pieces.index(), gradient.pieces.index());
        if (const auto *cut = std::get_if<StopLines>(&pieces)) {
            EXPECT_EQ(cut->start, start);
            EXPECT_EQ(cut->end, end);
            EXPECT_EQ(cut->positions, std::get<StopLines>(gradient.pieces).positions);
        } else {
            EXPECT_EQ(std::get<qreal>(pieces), RoundedBoxMesh::linearGradientStep);
        }
    }
}

TEST(RoundedBoxMeshTest, BlurredEdgeFadesFromFullToNothing)
{
    EXPECT_NEAR(blurredEdgeCoverage(0, 3), 0.5, 1e-9);
    EXPECT_NEAR(blurredEdgeCoverage(-12, 3), 1, 1e-4);
    EXPECT_NEAR(blurredEdgeCoverage(12, 3), 0, 1e-4);
    EXPECT_NEAR(blurredEdgeCoverage(3, 3) + blurredEdgeCoverage(-3, 3), 1, 1e-9);
    EXPECT_GT(blurredEdgeCoverage(1, 3), blurredEdgeCoverage(2, 3));
}
