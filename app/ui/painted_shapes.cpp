#include "ui/painted_shapes.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>

GradientBox::GradientBox(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &GradientBox::appearanceChanged, this, [this] { update(); });
}

void GradientBox::paint(QPainter *painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, width(), height());
    const QPointF end = m_direction == Vertical     ? box.bottomLeft()
                        : m_direction == Horizontal ? box.topRight()
                                                    : box.bottomRight();
    QLinearGradient gradient(box.topLeft(), end);
    const qsizetype count = m_colors.size();
    for (qsizetype i = 0; i < count; ++i) {
        const double at = i < m_stops.size() ? m_stops.at(i).toDouble() : (count > 1 ? double(i) / (count - 1) : 0);
        gradient.setColorAt(at, m_colors.at(i).value<QColor>());
    }
    const double inset = m_borderWidth / 2;
    const QRectF shape = box.adjusted(inset, inset, -inset, -inset);
    const double radius = std::max(0.0, m_radius - inset);
    painter->setBrush(gradient);
    painter->setPen(m_borderWidth > 0 ? QPen(m_borderColor, m_borderWidth) : QPen(Qt::NoPen));
    painter->drawRoundedRect(shape, radius, radius);
}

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
