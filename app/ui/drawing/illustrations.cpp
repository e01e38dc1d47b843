#include "ui/drawing/illustrations.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <numbers>

namespace {

// Draws with the painter rotated by degrees about the centre of rect.
template <typename Draw>
void rotated(QPainter &painter, const QRectF &rect, double degrees, Draw draw)
{
    painter.save();
    painter.translate(rect.center());
    painter.rotate(degrees);
    painter.translate(-rect.center());
    draw();
    painter.restore();
}

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

QPen roundPen(const QColor &color, double width)
{
    QPen pen(color, width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    return pen;
}

void paintCardContent(QPainter &painter, const QRectF &card, const QColor &lineColor)
{
    const double cw = card.width();
    const double ch = card.height();
    const double r = 0.16 * ch;
    const QPointF disc(card.left() + 0.16 * cw + r, card.top() + 0.16 * cw + r);
    QLinearGradient avatar(disc.x() - r, disc.y(), disc.x() + r, disc.y());
    avatar.setColorAt(0, QColor(0x2F6FED));
    avatar.setColorAt(1, QColor(0x7A5AF8));
    painter.setPen(Qt::NoPen);
    painter.setBrush(avatar);
    painter.drawEllipse(disc, r, r);

    const double startX = card.left() + 0.16 * cw + 2 * r + 0.1 * cw;
    const double endX = card.right() - 0.16 * cw;
    const double firstY = disc.y() - 0.35 * r;
    painter.setPen(roundPen(withAlpha(lineColor, 0.4), 1.2));
    painter.drawLine(QPointF(startX, firstY), QPointF(endX, firstY));
    const double secondY = firstY + 0.75 * r;
    painter.drawLine(QPointF(startX, secondY), QPointF(startX + (endX - startX) * 0.62, secondY));
}

} // namespace

TavrolinLogo::TavrolinLogo(QQuickItem *parent) : PixelPictureItem(parent) {}

void TavrolinLogo::paint(QPainter *painter)
{
    const double s = width();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);

    QLinearGradient background(0, 0, s, s);
    background.setColorAt(0, QColor(0x08C5AA));
    background.setColorAt(1, QColor(0x50D078));
    painter->setBrush(background);
    painter->drawRoundedRect(QRectF(0, 0, s, s), 0.23 * s, 0.23 * s);

    const QColor fur(0xF3FFFC);
    painter->setBrush(fur);
    painter->drawRoundedRect(QRectF(0.30 * s, 0.10 * s, 0.18 * s, 0.45 * s), 0.10 * s, 0.10 * s);
    painter->drawRoundedRect(QRectF(0.57 * s, 0.10 * s, 0.18 * s, 0.45 * s), 0.10 * s, 0.10 * s);
    painter->drawEllipse(QRectF(QPointF(0.14 * s, 0.38 * s), QPointF(0.84 * s, 0.87 * s)));
    painter->setBrush(QColor(0x10A88E));
    painter->drawEllipse(QRectF(QPointF(0.22 * s, 0.45 * s), QPointF(0.78 * s, 0.79 * s)));
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(QRectF(0.37 * s, 0.52 * s, 0.09 * s, 0.16 * s), 0.045 * s, 0.045 * s);
    painter->drawRoundedRect(QRectF(0.58 * s, 0.50 * s, 0.09 * s, 0.16 * s), 0.045 * s, 0.045 * s);

    const QPointF badge(0.76 * s, 0.76 * s);
    painter->setBrush(QColor(0x2474E8));
    painter->setPen(QPen(QColor(0xEAF3FF), 0.025 * s));
    painter->drawEllipse(badge, 0.17 * s, 0.17 * s);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(roundPen(Qt::white, 0.055 * s));
    const double r = 0.095 * s;
    const QRectF arcBox(badge.x() - r, badge.y() - r, 2 * r, 2 * r);
    // QPainter counts angles counter-clockwise in 1/16 degree; the drawing's are clockwise.
    for (const double start : {194.4, 14.4}) {
        painter->drawArc(arcBox, qRound(-start * 16), qRound(-129.6 * 16));
    }
}

AccountEmptyIllustration::AccountEmptyIllustration(QQuickItem *parent) : PixelPictureItem(parent)
{
    setImplicitSize(104, 83.2);
}

void AccountEmptyIllustration::setColor(QColor &member, const QColor &color)
{
    if (member != color) {
        member = color;
        Q_EMIT colorsChanged();
        update();
    }
}

void AccountEmptyIllustration::paint(QPainter *painter)
{
    const double w = width();
    const double h = height();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF back(0.06 * w, 0.04 * h, 0.46 * w, 0.60 * h);
    rotated(*painter, back, -4, [&] {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(QPen(withAlpha(m_accent, 0.35), 1.6));
        painter->drawRoundedRect(back.adjusted(0.8, 0.8, -0.8, -0.8), 10, 10);
    });

    const QRectF front(0.36 * w, 0.26 * h, 0.48 * w, 0.62 * h);
    rotated(*painter, front, 3, [&] {
        const QRectF inset = front.adjusted(0.8, 0.8, -0.8, -0.8);
        // A soft shadow of elevation 2.2: a few widening translucent outlines below the card.
        painter->setBrush(Qt::NoBrush);
        for (int step = 1; step <= 3; ++step) {
            painter->setPen(QPen(QColor(0, 0, 0, 20 / step), step * 1.4));
            painter->drawRoundedRect(inset.translated(0, 2.2 * 0.5), 10, 10);
        }
        painter->setBrush(m_surface);
        painter->setPen(QPen(m_outline, 1.6));
        painter->drawRoundedRect(inset, 10, 10);
        paintCardContent(*painter, front, m_secondaryText);
    });

    const QPointF centre(0.82 * w, 0.84 * h);
    const double radius = 0.115 * w;
    painter->setBrush(m_accent);
    painter->setPen(QPen(m_surface, 1.6));
    painter->drawEllipse(centre, radius, radius);
    painter->setPen(roundPen(Qt::white, 1.8));
    const double arm = 0.44 * radius;
    painter->drawLine(centre - QPointF(arm, 0), centre + QPointF(arm, 0));
    painter->drawLine(centre - QPointF(0, arm), centre + QPointF(0, arm));
}

AppIcon::AppIcon(QQuickItem *parent) : PixelPictureItem(parent)
{
    setImplicitSize(18, 18);
}

void AppIcon::paint(QPainter *painter)
{
    // Drawn on a 24-unit grid, scaled to the item.
    const double s = std::min(width(), height());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate((width() - s) / 2, (height() - s) / 2);
    painter->scale(s / 24.0, s / 24.0);
    painter->setPen(roundPen(m_color, 2.0));
    painter->setBrush(Qt::NoBrush);

    const auto disc = [&](QPointF centre, double r) {
        painter->save();
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawEllipse(centre, r, r);
        painter->restore();
    };
    const auto arrowHead = [&](QPointF tip, QPointF a, QPointF b) { painter->drawPolyline(QPolygonF({a, tip, b})); };

    if (m_name == QLatin1String("person") || m_name == QLatin1String("manage-accounts")) {
        painter->drawEllipse(QPointF(m_name == QLatin1String("person") ? 12 : 10, 8), 4, 4);
        QPainterPath body;
        const double x = m_name == QLatin1String("person") ? 12 : 10;
        body.moveTo(x - 7, 20);
        body.cubicTo(x - 7, 14, x + 7, 14, x + 7, 20);
        painter->drawPath(body);
        if (m_name == QLatin1String("manage-accounts")) {
            painter->drawEllipse(QPointF(19, 17), 2.6, 2.6);
            painter->setPen(roundPen(m_color, 1.6));
            for (int i = 0; i < 6; ++i) {
                painter->save();
                painter->translate(19, 17);
                painter->rotate(i * 60);
                painter->drawLine(QPointF(0, 3.4), QPointF(0, 4.6));
                painter->restore();
            }
        }
    } else if (m_name == QLatin1String("settings")) {
        painter->drawEllipse(QPointF(12, 12), 2.8, 2.8);
        painter->drawEllipse(QPointF(12, 12), 6.5, 6.5);
        painter->setPen(roundPen(m_color, 2.6));
        for (int i = 0; i < 8; ++i) {
            painter->save();
            painter->translate(12, 12);
            painter->rotate(i * 45);
            painter->drawLine(QPointF(0, 7.4), QPointF(0, 8.6));
            painter->restore();
        }
    } else if (m_name == QLatin1String("bar-chart")) {
        painter->drawLine(QPointF(6, 20), QPointF(6, 11));
        painter->drawLine(QPointF(12, 20), QPointF(12, 5));
        painter->drawLine(QPointF(18, 20), QPointF(18, 14));
    } else if (m_name == QLatin1String("data-usage")) {
        painter->drawArc(QRectF(4, 4, 16, 16), 90 * 16, 270 * 16);
        painter->setPen(roundPen(m_color, 3.0));
        painter->drawArc(QRectF(4, 4, 16, 16), 90 * 16, -90 * 16);
    } else if (m_name == QLatin1String("error-outline")) {
        painter->drawEllipse(QPointF(12, 12), 9, 9);
        painter->drawLine(QPointF(12, 7.5), QPointF(12, 13));
        disc(QPointF(12, 16.5), 1.3);
    } else if (m_name == QLatin1String("check-circle")) {
        painter->drawEllipse(QPointF(12, 12), 9, 9);
        painter->drawPolyline(QPolygonF({QPointF(8, 12.5), QPointF(11, 15.5), QPointF(16.5, 9)}));
    } else if (m_name == QLatin1String("check")) {
        painter->drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19.5, 7)}));
    } else if (m_name == QLatin1String("close")) {
        painter->drawLine(QPointF(6, 6), QPointF(18, 18));
        painter->drawLine(QPointF(18, 6), QPointF(6, 18));
    } else if (m_name == QLatin1String("plus")) {
        painter->drawLine(QPointF(12, 5), QPointF(12, 19));
        painter->drawLine(QPointF(5, 12), QPointF(19, 12));
    } else if (m_name == QLatin1String("delete")) {
        painter->drawLine(QPointF(4.5, 6.5), QPointF(19.5, 6.5));
        painter->drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(14.5, 6.5)}));
        painter->drawPolyline(QPolygonF({QPointF(6.5, 6.5), QPointF(7.5, 20), QPointF(16.5, 20), QPointF(17.5, 6.5)}));
        painter->drawLine(QPointF(10.5, 10), QPointF(10.5, 16.5));
        painter->drawLine(QPointF(13.5, 10), QPointF(13.5, 16.5));
    } else if (m_name == QLatin1String("sync")) {
        painter->drawArc(QRectF(5, 5, 14, 14), 30 * 16, 150 * 16);
        painter->drawArc(QRectF(5, 5, 14, 14), 210 * 16, 150 * 16);
        arrowHead(QPointF(5.9, 8.5), QPointF(3.5, 6.5), QPointF(6.5, 5.5));
        arrowHead(QPointF(18.1, 15.5), QPointF(20.5, 17.5), QPointF(17.5, 18.5));
    } else if (m_name == QLatin1String("bolt")) {
        painter->setBrush(m_color);
        painter->setPen(roundPen(m_color, 1.2));
        painter->drawPolygon(QPolygonF({QPointF(13.5, 2.5), QPointF(5, 13.5), QPointF(11, 13.5), QPointF(10, 21.5),
                                        QPointF(19, 10), QPointF(13, 10)}));
    } else if (m_name == QLatin1String("token")) {
        // A coin seen flat: hexagon rim around a smaller filled hexagon.
        const auto hexagon = [](double radius) {
            QPolygonF points;
            for (int i = 0; i < 6; ++i) {
                const double angle = (60.0 * i - 90.0) * std::numbers::pi / 180.0;
                points.append(QPointF(12 + radius * std::cos(angle), 12 + radius * std::sin(angle)));
            }
            return points;
        };
        painter->drawPolygon(hexagon(9));
        painter->setBrush(m_color);
        painter->setPen(Qt::NoPen);
        painter->drawPolygon(hexagon(4.2));
    } else if (m_name == QLatin1String("chevron-left")) {
        painter->drawPolyline(QPolygonF({QPointF(14.5, 6.5), QPointF(9, 12), QPointF(14.5, 17.5)}));
    } else if (m_name == QLatin1String("chevron-right")) {
        painter->drawPolyline(QPolygonF({QPointF(9.5, 6.5), QPointF(15, 12), QPointF(9.5, 17.5)}));
    } else if (m_name == QLatin1String("hourglass")) {
        painter->drawLine(QPointF(6, 3.5), QPointF(18, 3.5));
        painter->drawLine(QPointF(6, 20.5), QPointF(18, 20.5));
        painter->drawPolyline(QPolygonF({QPointF(7.5, 3.5), QPointF(7.5, 7), QPointF(16.5, 17), QPointF(16.5, 20.5)}));
        painter->drawPolyline(QPolygonF({QPointF(16.5, 3.5), QPointF(16.5, 7), QPointF(7.5, 17), QPointF(7.5, 20.5)}));
    }
}
