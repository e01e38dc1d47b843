#pragma once

#include "ui/app_theme.h"

#include <QEasingCurve>
#include <QMatrix4x4>
#include <QObject>
#include <QPointF>
#include <QQmlEngine>
#include <QSizeF>

#include <optional>

// How a wrapped card answers the pointer: it leans toward the pointer while hovered,
// more while pressed, and settles back with a small overshoot.
namespace PressTilt {

enum class Look { rest, hovered, pressed };

struct Values {
    double rotationX = 0; // radians about the horizontal axis
    double rotationY = 0; // radians about the vertical axis
    double scale = 1;
    double offsetY = 0; // logical pixels, negative is up
    double glowOpacity = 0;
    double shadowOpacity = 0.05;
    double shadowBlur = ThemeController::tiltShadowBlur();
    double shadowOffset = ThemeController::tiltShadowOffset();
    int durationMs = 340;
    QEasingCurve::Type curve = QEasingCurve::OutBack;
};

// Pressed and hovered only count while the card is active (enabled, motion allowed).
Look lookOf(bool enabled, bool reduceMotion, bool hovered, bool pressed);
Values valuesFor(Look look, double tiltX, double tiltY, bool reduceMotion);
// The pointer position as -1..+1 per axis, clamped; none for a card without a size.
std::optional<QPointF> tiltAt(QPointF position, QSizeF size);
// Perspective (0.0012) times the rotations about x then y, about the card's centre; the
// identity when flat.
QMatrix4x4 transform(double rotationX, double rotationY, QSizeF size);

} // namespace PressTilt

// Pointer state of one tilting card, fed by the card's pointer handlers.
class PressTiltState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY changed)
    Q_PROPERTY(QSizeF size READ size WRITE setSize NOTIFY changed)
    Q_PROPERTY(bool hovered READ hovered NOTIFY changed)
    Q_PROPERTY(bool pressed READ pressed NOTIFY changed)
    Q_PROPERTY(double tiltX READ tiltX NOTIFY changed)
    Q_PROPERTY(double tiltY READ tiltY NOTIFY changed)
    Q_PROPERTY(QPointF glowOrigin READ glowOrigin NOTIFY changed)
    Q_PROPERTY(QString look READ lookName NOTIFY changed)
    Q_PROPERTY(double rotationX READ rotationX NOTIFY changed)
    Q_PROPERTY(double rotationY READ rotationY NOTIFY changed)
    Q_PROPERTY(double scale READ scale NOTIFY changed)
    Q_PROPERTY(double offsetY READ offsetY NOTIFY changed)
    Q_PROPERTY(double glowOpacity READ glowOpacity NOTIFY changed)
    Q_PROPERTY(double shadowOpacity READ shadowOpacity NOTIFY changed)
    Q_PROPERTY(double shadowBlur READ shadowBlur NOTIFY changed)
    Q_PROPERTY(double shadowOffset READ shadowOffset NOTIFY changed)
    Q_PROPERTY(int duration READ duration NOTIFY changed)
    Q_PROPERTY(int curve READ curve NOTIFY changed)

public:
    using QObject::QObject;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduceMotion);
    [[nodiscard]] QSizeF size() const { return m_size; }
    void setSize(QSizeF size);
    [[nodiscard]] bool hovered() const { return m_hovered; }
    [[nodiscard]] bool pressed() const { return m_pressed; }
    [[nodiscard]] double tiltX() const { return m_tilt.x(); }
    [[nodiscard]] double tiltY() const { return m_tilt.y(); }
    [[nodiscard]] QPointF glowOrigin() const { return m_glowOrigin; }
    [[nodiscard]] QString lookName() const;
    [[nodiscard]] double rotationX() const { return values().rotationX; }
    [[nodiscard]] double rotationY() const { return values().rotationY; }
    [[nodiscard]] double scale() const { return values().scale; }
    [[nodiscard]] double offsetY() const { return values().offsetY; }
    [[nodiscard]] double glowOpacity() const { return values().glowOpacity; }
    [[nodiscard]] double shadowOpacity() const { return values().shadowOpacity; }
    [[nodiscard]] double shadowBlur() const { return values().shadowBlur; }
    [[nodiscard]] double shadowOffset() const { return values().shadowOffset; }
    [[nodiscard]] int duration() const { return values().durationMs; }
    [[nodiscard]] int curve() const { return values().curve; }

    Q_INVOKABLE void enter(QPointF position);
    Q_INVOKABLE void hover(QPointF position);
    Q_INVOKABLE void leave();
    Q_INVOKABLE void press(int pointerId, int buttons, QPointF position);
    Q_INVOKABLE void move(int pointerId, QPointF position);
    Q_INVOKABLE void release(int pointerId);
    Q_INVOKABLE QMatrix4x4 transform(double rotationX, double rotationY) const;

Q_SIGNALS:
    void changed();

private:
    [[nodiscard]] PressTilt::Look look() const;
    [[nodiscard]] PressTilt::Values values() const;
    void follow(QPointF position);
    void reset();

    bool m_enabled = true;
    bool m_reduceMotion = false;
    QSizeF m_size;
    bool m_hovered = false;
    bool m_pressed = false;
    std::optional<int> m_pointer;
    QPointF m_tilt;
    QPointF m_glowOrigin;
};
