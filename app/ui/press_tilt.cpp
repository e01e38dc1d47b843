#include "ui/press_tilt.h"

#include <algorithm>
#include <cmath>

namespace PressTilt {

Look lookOf(bool enabled, bool reduceMotion, bool hovered, bool pressed)
{
    const bool active = enabled && !reduceMotion;
    if (active && pressed) {
        return Look::pressed;
    }
    return active && hovered ? Look::hovered : Look::rest;
}

Values valuesFor(Look look, double tiltX, double tiltY, bool reduceMotion)
{
    // The shadow of a lifted card, hovered or pressed: its blur and how far it drops.
    constexpr double blur = ThemeController::tiltShadowBlurLifted();
    constexpr double drop = ThemeController::tiltShadowOffsetLifted();
    Values values;
    switch (look) {
    case Look::pressed:
        values = {-tiltY * 0.03, tiltX * 0.036, 0.985, 0, 0.16, 0.16, blur, drop, 90, QEasingCurve::OutCubic};
        break;
    case Look::hovered:
        values = {-tiltY * 0.018, tiltX * 0.022, 1.006, -2, 0.09, 0.14, blur, drop, 145, QEasingCurve::OutCubic};
        break;
    case Look::rest:
        break;
    }
    if (reduceMotion) {
        values.durationMs = 0;
    }
    return values;
}

std::optional<QPointF> tiltAt(QPointF position, QSizeF size)
{
    if (!(size.width() > 0) || !(size.height() > 0)) {
        return std::nullopt;
    }
    return QPointF(std::clamp(2 * position.x() / size.width() - 1, -1.0, 1.0),
                   std::clamp(2 * position.y() / size.height() - 1, -1.0, 1.0));
}

QMatrix4x4 transform(double rotationX, double rotationY, QSizeF size)
{
    // Flat, the perspective changes nothing on the card's plane; a plain identity lets the
    // renderer batch a resting card with everything else instead of drawing it on its own.
    if (rotationX == 0 && rotationY == 0) {
        return {};
    }
    const auto c = [](double angle) { return static_cast<float>(std::cos(angle)); };
    const auto s = [](double angle) { return static_cast<float>(std::sin(angle)); };
    QMatrix4x4 perspective;
    perspective(3, 2) = 0.0012f;
    const QMatrix4x4 aboutX(1, 0, 0, 0,                        //
                            0, c(rotationX), -s(rotationX), 0, //
                            0, s(rotationX), c(rotationX), 0,  //
                            0, 0, 0, 1);
    const QMatrix4x4 aboutY(c(rotationY), 0, s(rotationY), 0,  //
                            0, 1, 0, 0,                        //
                            -s(rotationY), 0, c(rotationY), 0, //
                            0, 0, 0, 1);
    const QVector3D centre(static_cast<float>(size.width() / 2), static_cast<float>(size.height() / 2), 0);
    QMatrix4x4 result;
    result.translate(centre);
    result *= perspective * aboutX * aboutY;
    result.translate(-centre);
    return result;
}

} // namespace PressTilt

void PressTiltState::setEnabled(bool enabled)
{
    if (m_enabled != enabled) {
        m_enabled = enabled;
        Q_EMIT changed();
    }
}

void PressTiltState::setReduceMotion(bool reduceMotion)
{
    if (m_reduceMotion != reduceMotion) {
        m_reduceMotion = reduceMotion;
        Q_EMIT changed();
    }
}

void PressTiltState::setSize(QSizeF size)
{
    if (m_size != size) {
        m_size = size;
        Q_EMIT changed();
    }
}

QString PressTiltState::lookName() const
{
    switch (look()) {
    case PressTilt::Look::pressed:
        return QStringLiteral("pressed");
    case PressTilt::Look::hovered:
        return QStringLiteral("hovered");
    case PressTilt::Look::rest:
        break;
    }
    return QStringLiteral("rest");
}

void PressTiltState::enter(QPointF position)
{
    if (m_enabled) {
        m_hovered = true;
        follow(position);
        Q_EMIT changed();
    }
}

void PressTiltState::hover(QPointF position)
{
    if (m_enabled) {
        follow(position);
        Q_EMIT changed();
    }
}

void PressTiltState::leave()
{
    if (m_hovered) {
        m_hovered = false;
        if (!m_pressed) {
            reset();
        }
        Q_EMIT changed();
    }
}

void PressTiltState::press(int pointerId, int buttons, QPointF position)
{
    if (m_enabled && !m_pointer && buttons == Qt::LeftButton) {
        m_pointer = pointerId;
        m_pressed = true;
        follow(position);
        Q_EMIT changed();
    }
}

void PressTiltState::move(int pointerId, QPointF position)
{
    if (m_pointer == pointerId) {
        follow(position);
        Q_EMIT changed();
    }
}

void PressTiltState::release(int pointerId)
{
    if (m_pointer == pointerId) {
        m_pointer.reset();
        m_pressed = false;
        if (!m_hovered) {
            reset();
        }
        Q_EMIT changed();
    }
}

QMatrix4x4 PressTiltState::transform(double rotationX, double rotationY) const
{
    return PressTilt::transform(rotationX, rotationY, m_size);
}

PressTilt::Look PressTiltState::look() const
{
    return PressTilt::lookOf(m_enabled, m_reduceMotion, m_hovered, m_pressed);
}

PressTilt::Values PressTiltState::values() const
{
    return PressTilt::valuesFor(look(), m_tilt.x(), m_tilt.y(), m_reduceMotion);
}

void PressTiltState::follow(QPointF position)
{
    if (const auto tilt = PressTilt::tiltAt(position, m_size)) {
        m_tilt = *tilt;
        m_glowOrigin = *tilt;
    }
}

void PressTiltState::reset()
{
    m_tilt = QPointF();
    m_glowOrigin = QPointF();
}
