#pragma once

#include "ui/drawing/drawn_item.h"
#include "ui/drawing/rounded_box_mesh.h"

#include <QBrush>
#include <QColor>
#include <QPointF>
#include <QVariantList>

#include <optional>

// Rounded boxes drawn as vertex-coloured triangles (see RoundedBoxMesh): no image is
// painted or kept, and a size change only rebuilds a few hundred vertices.

// A filled rounded box with an optional border, drawn as QPainter draws a rounded rectangle:
// the fill up to the middle of the border, the border over it.
class FilledBoxItem : public DrawnItem {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(qreal radius MEMBER m_radius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth NOTIFY appearanceChanged)

public:
    using DrawnItem::DrawnItem;

protected:
    struct Fill {
        RoundedBoxMesh::Colouring colour; // for the scene graph's triangles
        QBrush brush;                     // for the software renderer's image
        RoundedBoxMesh::Pieces pieces = RoundedBoxMesh::linearGradientStep;
    };
    // What fills the box; none when nothing shows inside the border.
    [[nodiscard]] virtual std::optional<Fill> fill(const QRectF &box) const = 0;
    QSGNode *drawnNode(QSGNode *old) override;

private:
    qreal m_radius = 0;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
};

// A rounded box filled with one colour: what a Rectangle with a radius draws, on the same
// pipeline as every other box (a Rectangle with a radius has a material of its own).
class RoundedBox : public FilledBoxItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)

public:
    using FilledBoxItem::FilledBoxItem;

protected:
    [[nodiscard]] std::optional<Fill> fill(const QRectF &box) const override;

private:
    QColor m_color = Qt::white;
};

// A rounded box with a linear gradient along one of three directions.
class GradientBox : public FilledBoxItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors MEMBER m_colors NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList stops MEMBER m_stops NOTIFY appearanceChanged)
    Q_PROPERTY(Direction direction MEMBER m_direction NOTIFY appearanceChanged)

public:
    enum Direction { Vertical, Horizontal, Diagonal };
    Q_ENUM(Direction)

    using FilledBoxItem::FilledBoxItem;

protected:
    [[nodiscard]] std::optional<Fill> fill(const QRectF &box) const override;

private:
    [[nodiscard]] QGradientStops gradientStops() const;

    QVariantList m_colors;
    QVariantList m_stops;
    Direction m_direction = Diagonal;
};

// The light spot of a tilting card: white fading out from an origin given in -1..+1 box
// coordinates, over 0.9 of the shorter side.
class TiltGlow : public FilledBoxItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF origin MEMBER m_origin NOTIFY appearanceChanged)

public:
    using FilledBoxItem::FilledBoxItem;

protected:
    [[nodiscard]] std::optional<Fill> fill(const QRectF &box) const override;

private:
    QPointF m_origin;
};

// The soft shadow under a rounded box of this item's size, as a gaussian blur of the box
// would cast it, moved down by offsetY. It reaches `blur` pixels past the item's edges.
class BoxShadow : public DrawnItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal boxRadius MEMBER m_boxRadius NOTIFY appearanceChanged)
    Q_PROPERTY(qreal blur MEMBER m_blur NOTIFY appearanceChanged)
    Q_PROPERTY(qreal offsetY MEMBER m_offsetY NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)

public:
    using DrawnItem::DrawnItem;

protected:
    QSGNode *drawnNode(QSGNode *old) override;

private:
    qreal m_boxRadius = 0;
    qreal m_blur = 0;
    qreal m_offsetY = 0;
    QColor m_color = Qt::black;
};
