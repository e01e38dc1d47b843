#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantAnimation>

#include <qcoro/qcorotask.h>

// One appearance of the app: the colours and shapes the screens take from the theme.
// Text sizes and weights are the same in both; only colours differ.
struct AppTheme {
    bool dark = false;
    QColor primary;
    QColor secondary;
    QColor tertiary;
    QColor error;
    QColor surface;
    QColor onSurface;
    QColor outline;
    QColor windowBackground;
    // body small: secondary text
    QColor secondaryText;
    QColor disabled;
    QColor progress;
    QColor cardShadow;
    // ring around the control that has the keyboard's focus
    QColor focusRing;
    // diagonal background of the content area
    QColor contentGradientStart;
    QColor contentGradientEnd;

    bool operator==(const AppTheme &) const = default;
};

AppTheme buildLightTheme();
AppTheme buildDarkTheme();
// Font families in order of preference, the system UI font first.
QStringList themeFontFamilies();
// Makes text set in the first of families fall back to the others, in this order, for the
// characters it lacks, before the system's own fallbacks. QML 6.4 takes one family per text.
void useFontFallbacks(const QStringList &families);
// Whether a window colour reads as a dark appearance.
bool isDarkWindowColor(const QColor &window);

// The theme in use, following the system appearance (the application palette) and
// blending over 200 ms when it changes. Also carries the system's reduce-motion setting,
// read at start and again whenever the application becomes active.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondary READ secondary NOTIFY colorsChanged)
    Q_PROPERTY(QColor tertiary READ tertiary NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor disabled READ disabled NOTIFY colorsChanged)
    Q_PROPERTY(QColor progress READ progress NOTIFY colorsChanged)
    Q_PROPERTY(QColor cardShadow READ cardShadow NOTIFY colorsChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY colorsChanged)
    Q_PROPERTY(QColor contentGradientStart READ contentGradientStart NOTIFY colorsChanged)
    Q_PROPERTY(QColor contentGradientEnd READ contentGradientEnd NOTIFY colorsChanged)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    // Fixed in both appearances: the dark ink on the coloured cards and the accounts gradient.
    Q_PROPERTY(QColor cardInk READ cardInk CONSTANT)
    Q_PROPERTY(QVariantList accountsGradient READ accountsGradient CONSTANT)

public:
    explicit ThemeController(QObject *parent = nullptr);

    [[nodiscard]] bool dark() const { return m_target.dark; }
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    [[nodiscard]] QColor primary() const { return blend(&AppTheme::primary); }
    [[nodiscard]] QColor secondary() const { return blend(&AppTheme::secondary); }
    [[nodiscard]] QColor tertiary() const { return blend(&AppTheme::tertiary); }
    [[nodiscard]] QColor error() const { return blend(&AppTheme::error); }
    [[nodiscard]] QColor surface() const { return blend(&AppTheme::surface); }
    [[nodiscard]] QColor onSurface() const { return blend(&AppTheme::onSurface); }
    [[nodiscard]] QColor outline() const { return blend(&AppTheme::outline); }
    [[nodiscard]] QColor windowBackground() const { return blend(&AppTheme::windowBackground); }
    [[nodiscard]] QColor secondaryText() const { return blend(&AppTheme::secondaryText); }
    [[nodiscard]] QColor disabled() const { return blend(&AppTheme::disabled); }
    [[nodiscard]] QColor progress() const { return blend(&AppTheme::progress); }
    [[nodiscard]] QColor cardShadow() const { return blend(&AppTheme::cardShadow); }
    [[nodiscard]] QColor focusRing() const { return blend(&AppTheme::focusRing); }
    [[nodiscard]] QColor contentGradientStart() const { return blend(&AppTheme::contentGradientStart); }
    [[nodiscard]] QColor contentGradientEnd() const { return blend(&AppTheme::contentGradientEnd); }
    [[nodiscard]] QString fontFamily() const;
    [[nodiscard]] static QColor cardInk() { return {0x17, 0x20, 0x33}; }
    [[nodiscard]] static QVariantList accountsGradient()
    {
        return {QColor(0x08, 0xBF, 0xA5), QColor(0x39, 0x7C, 0xF4)};
    }

Q_SIGNALS:
    void darkChanged();
    void reduceMotionChanged();
    void colorsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    [[nodiscard]] QColor blend(QColor AppTheme::*role) const;
    void followSystem();
    QCoro::Task<void> querySystemMotion();

    AppTheme m_from;
    AppTheme m_target;
    QVariantAnimation m_change;
    double m_progress = 1.0;
    bool m_reduceMotion = false;
    bool m_reduceMotionSet = false;
    quint64 m_motionQuery = 0;
};
