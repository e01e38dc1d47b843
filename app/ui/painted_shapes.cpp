#include "ui/painted_shapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

TiltGlow::TiltGlow(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &TiltGlow::appearanceChanged, this, [this] { update(); });
}

void TiltGlow::paint(QPainter *painter)
{
    const QRectF box(0, 0, width(), height());
    const QPointF centre((m_origin.x() + 1) / 2 * box.width(), (m_origin.y() + 1) / 2 * box.height());
    QRadialGradient spot(centre, 0.9 * std::min(box.width(), box.height()));
    spot.setColorAt(0, Qt::white);
    spot.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath clip;
    clip.addRoundedRect(box, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipPath(clip);
    painter->fillRect(box, spot);
}
