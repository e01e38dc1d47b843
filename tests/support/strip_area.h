#pragma once

#include "ui/drawing/vertex_colour_strip.h"

#include <cmath>

// The area a triangle strip covers, counting overlaps twice: every three indices in a row make
// a triangle, and the joins between strips have none.
inline double stripArea(const VertexColourStrip &strip)
{
    const auto &vertices = strip.vertices();
    const auto &indices = strip.indices();
    double area = 0;
    for (size_t i = 0; i + 2 < indices.size(); ++i) {
        const auto &a = vertices[indices[i]];
        const auto &b = vertices[indices[i + 1]];
        const auto &c = vertices[indices[i + 2]];
        area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
    }
    return area;
}
