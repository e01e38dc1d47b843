#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>

#include <functional>

class QPainter;
class QQuickWindow;
class QSGNode;
class VertexColourStrip;

// An item that draws its own scene-graph content, anew whenever its size or what it shows
// changes. A hidden item draws nothing (Qt Quick asks hidden items for their nodes too, and
// keeps them).
class DrawnItem : public QQuickItem {
    Q_OBJECT
    QML_ANONYMOUS

public:
    explicit DrawnItem(QQuickItem *parent = nullptr);

Q_SIGNALS:
    // What the item shows has changed: the notifier of its subclasses' properties.
    void appearanceChanged();

protected:
    // The node that draws the item, given the one it showed before; none when there is
    // nothing to draw. Asked for only while the item shows and has a size.
    virtual QSGNode *drawnNode(QSGNode *old) = 0;

    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    QSGNode *updatePaintNode(QSGNode *old, UpdatePaintNodeData *data) final;
};

// The nodes drawn items show. Each function takes the node the item showed before (or none)
// and returns the one to show now, made anew when its kind changes; the scene graph owns it.

// Vertex-coloured triangles with Qt Quick's own vertex-colour material.
QSGNode *showStrip(QSGNode *old, const VertexColourStrip &strip);

// An image as a texture over the item's bounds.
QSGNode *showImage(QSGNode *old, QQuickItem &item, const QImage &image);

// The item's size in device pixels, painted anti-aliased on transparent.
QImage paintedImage(const QQuickItem &item, const std::function<void(QPainter &)> &paint);

// Qt Quick's software renderer draws no custom geometry: there an item shows an image.
bool drawsGeometry(const QQuickWindow *window);
