#pragma once

#include "ui/drawing/drawn_item.h"
#include "ui/drawing/vertex_colour_strip.h"

#include <QImage>

#include <optional>

class QPainter;

// A picture's pixels as vertex-coloured quads. A quad draws a run of pixels in a row whose
// colour stays the same or changes evenly and gently (its edges' colours blend across it,
// within two steps of 255 of each pixel), together with the runs under it that have the same
// ends and go on changing evenly from row to row; fully transparent pixels make none. Sized
// in the image's device-independent pixels. None when the picture needs more quads than
// 16-bit indices reach.
std::optional<VertexColourStrip> pixelStrip(const QImage &image);

// An item painted with QPainter, as a QQuickPaintedItem is, whose pixels go to the scene
// graph as vertex-coloured quads instead of a texture: a small picture (an icon, the logo)
// then keeps no image, makes no texture and needs no pipeline of its own. Emit
// appearanceChanged() when what it paints changes.
class PixelPictureItem : public DrawnItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    using DrawnItem::DrawnItem;

    // Paints the picture at the item's size, in item coordinates.
    virtual void paint(QPainter *painter) = 0;

protected:
    QSGNode *drawnNode(QSGNode *old) override;
};
