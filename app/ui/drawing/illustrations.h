#pragma once

#include "ui/drawing/pixel_picture.h"

#include <QColor>
#include <QQmlEngine>

// The sidebar's logo, painted in code; it never changes.
class TavrolinLogo : public PixelPictureItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit TavrolinLogo(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;
};

// The empty-state drawing: two tilted account cards and a plus badge, in theme colours.
class AccountEmptyIllustration : public PixelPictureItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor surface MEMBER m_surface WRITE setSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor outlineVariant MEMBER m_outline WRITE setOutlineVariant NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText MEMBER m_secondaryText WRITE setSecondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent MEMBER m_accent WRITE setAccent NOTIFY colorsChanged)

public:
    explicit AccountEmptyIllustration(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

    void setSurface(const QColor &color) { setColor(m_surface, color); }
    void setOutlineVariant(const QColor &color) { setColor(m_outline, color); }
    void setSecondaryText(const QColor &color) { setColor(m_secondaryText, color); }
    void setAccent(const QColor &color) { setColor(m_accent, color); }

Q_SIGNALS:
    void colorsChanged();

private:
    // Repaints only when a colour actually changes.
    void setColor(QColor &member, const QColor &color);

    QColor m_surface = Qt::white;
    QColor m_outline = QColor(0xDCE3EB);
    QColor m_secondaryText = Qt::gray;
    QColor m_accent = QColor(0x246BFD);
};

// The small line icons of the screens, drawn by name in one colour.
class AppIcon : public PixelPictureItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name MEMBER m_name NOTIFY appearanceChanged)
    Q_PROPERTY(QColor color MEMBER m_color NOTIFY appearanceChanged)

public:
    explicit AppIcon(QQuickItem *parent = nullptr);
    void paint(QPainter *painter) override;

private:
    QString m_name;
    QColor m_color = Qt::black;
};
