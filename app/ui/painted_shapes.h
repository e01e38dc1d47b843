#pragma once

#include "ui/app_theme.h"

#include <QColor>
#include <QPointF>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QVariantList>

// A rounded box with a linear gradient along one of three directions and an optional border.
class GradientBox : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantList colors MEMBER m_colors NOTIFY appearanceChanged)
    Q_PROPERTY(QVariantList stops MEMBER m_stops NOTIFY appearanceChanged)
    Q_PROPERTY(Direction direction MEMBER m_direction NOTIFY appearanceChanged)
    Q_PROPERTY(qreal radius MEMBER m_radius NOTIFY appearanceChanged)
    Q_PROPERTY(QColor borderColor MEMBER m_borderColor NOTIFY appearanceChanged)
    Q_PROPERTY(qreal borderWidth MEMBER m_borderWidth NOTIFY appearanceChanged)

public:
    enum Direction { Vertical, Horizontal, Diagonal };
    Q_ENUM(Direction)

    explicit GradientBox(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

Q_SIGNALS:
    void appearanceChanged();

private:
    QVariantList m_colors;
    QVariantList m_stops;
    Direction m_direction = Diagonal;
    qreal m_radius = 0;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
};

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
