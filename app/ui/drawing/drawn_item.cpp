#include "ui/drawing/drawn_item.h"

#include "ui/drawing/vertex_colour_strip.h"

#include <QPainter>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

#include <memory>

DrawnItem::DrawnItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
    connect(this, &DrawnItem::appearanceChanged, this, &QQuickItem::update);
}

void DrawnItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size()) {
        update();
    }
}

void DrawnItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemVisibleHasChanged) {
        update();
    }
}

QSGNode *DrawnItem::updatePaintNode(QSGNode *old, UpdatePaintNodeData * /*data*/)
{
    if (!isVisible() || width() <= 0 || height() <= 0) {
        delete old;
        return nullptr;
    }
    return drawnNode(old);
}

QSGNode *showStrip(QSGNode *old, const VertexColourStrip &strip)
{
    auto *node = static_cast<QSGGeometryNode *>(old);
    if (node != nullptr && dynamic_cast<QSGImageNode *>(node) != nullptr) {
        delete node;
        node = nullptr;
    }
    if (node == nullptr) {
        auto owned = std::make_unique<QSGGeometryNode>();
        owned->setGeometry(
            new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedShortType));
        owned->setMaterial(new QSGVertexColorMaterial);
        owned->setFlags(QSGNode::OwnsGeometry | QSGNode::OwnsMaterial);
        node = owned.release();
    }
    strip.fill(*node->geometry());
    node->markDirty(QSGNode::DirtyGeometry);
    return node;
}

QSGNode *showImage(QSGNode *old, QQuickItem &item, const QImage &image)
{
    QQuickWindow *window = item.window();
    auto *node = dynamic_cast<QSGImageNode *>(old);
    if (node == nullptr) {
        delete old;
        node = window->createImageNode();
        node->setOwnsTexture(true);
    }
    node->setTexture(window->createTextureFromImage(image));
    node->setRect(item.boundingRect());
    return node;
}

QImage paintedImage(const QQuickItem &item, const std::function<void(QPainter &)> &paint)
{
    const qreal scale = item.window() != nullptr ? item.window()->effectiveDevicePixelRatio() : 1;
    QImage image((item.size() * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter);
    return image;
}

bool drawsGeometry(const QQuickWindow *window)
{
    return window == nullptr || window->rendererInterface()->graphicsApi() != QSGRendererInterface::Software;
}
