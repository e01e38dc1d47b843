#pragma once

#include "ui/app_theme.h"

#include <QColor>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// The light spot of a tilting card: white fading out from an origin given in -1..+1
// card coordinates, over 0.9 of the shorter side, clipped to the rounded card.
class TiltGlow : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QPointF origin MEMBER m_origin NOTIFY appearanceChanged)
    Q_PROPERTY(qreal radius MEMBER m_radius NOTIFY appearanceChanged)

public:
    explicit TiltGlow(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    QPointF m_origin;
    qreal m_radius = ThemeController::radiusCard();
};
