#include "ui/app_theme.h"

#include "ui/reduce_motion.h"

#include <QApplicationStateChangeEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>

#include <algorithm>
#include <optional>

namespace {

// How long the colours take to follow a change of the system appearance.
constexpr int appearanceBlendMs = 200;

AppTheme buildTheme(bool dark)
{
    AppTheme theme;
    theme.dark = dark;
    theme.primary = QColor(0x246BFD);
    theme.error = dark ? QColor(0xFF6961) : QColor(0xD92D20);
    theme.surface = dark ? QColor(0x20242A) : QColor(Qt::white);
    theme.onSurface = dark ? QColor(0xF2F4F7) : QColor(0x20242A);
    theme.outline = dark ? QColor(0x353B44) : QColor(0xDCE3EB);
    theme.windowBackground = dark ? QColor(0x15191E) : QColor(0xF3F6FA);
    theme.secondaryText = dark ? QColor(0xA9B1BC) : QColor(0x6C7480);
    theme.disabled = theme.onSurface;
    theme.disabled.setAlphaF(0.38f);
    theme.progress = QColor(0x246BFD);
    // The primary blue, lightened in dark so that it stands out on dark surfaces.
    theme.focusRing = dark ? QColor(0x7DA9FF) : QColor(0x246BFD);
    theme.contentGradientStart = dark ? QColor(0x15191E) : QColor(0xF8FAFD);
    theme.contentGradientEnd = dark ? QColor(0x1B2028) : QColor(0xF1F5FA);
    return theme;
}

QColor mix(const QColor &from, const QColor &to, double t)
{
    const auto channel = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(channel(from.redF(), to.redF()), channel(from.greenF(), to.greenF()),
                            channel(from.blueF(), to.blueF()), channel(from.alphaF(), to.alphaF()));
}

bool systemIsDark()
{
    return isDarkWindowColor(QGuiApplication::palette().color(QPalette::Window));
}

} // namespace

AppTheme buildLightTheme()
{
    return buildTheme(false);
}

AppTheme buildDarkTheme()
{
    return buildTheme(true);
}

QStringList themeFontFamilies()
{
    QStringList families = {QFontDatabase::systemFont(QFontDatabase::GeneralFont).family(),
                            QStringLiteral(".AppleSystemUIFont"), QStringLiteral("PingFang SC"),
                            QStringLiteral("Microsoft YaHei")};
    // On macOS the system font is the second one.
    families.removeDuplicates();
    return families;
}

void useFontFallbacks(const QStringList &families)
{
    if (families.size() > 1) {
        QFont::insertSubstitutions(families.constFirst(), families.mid(1));
    }
}

std::vector<int> fontWeights(const QString &family)
{
    // An alias such as "Sans Serif" has no faces of its own: those of the family it matches count.
    const QString matched = QFontInfo(QFont(family)).family();
    std::vector<int> weights;
    for (const QString &style : QFontDatabase::styles(matched)) {
        weights.push_back(QFontDatabase::weight(matched, style));
    }
    std::sort(weights.begin(), weights.end());
    weights.erase(std::unique(weights.begin(), weights.end()), weights.end());
    return weights;
}

int nearestFontWeight(const std::vector<int> &weights, int asked)
{
    const auto heavier = std::lower_bound(weights.begin(), weights.end(), asked);
    const std::optional<int> above = heavier != weights.end() ? std::optional(*heavier) : std::nullopt;
    const std::optional<int> below = heavier != weights.begin() ? std::optional(*(heavier - 1)) : std::nullopt;
    if (above && (!below || *above - asked < asked - *below)) {
        return *above;
    }
    if (below && (!above || asked - *below < *above - asked)) {
        return *below;
    }
    return asked;
}

bool isDarkWindowColor(const QColor &window)
{
    return window.lightnessF() < 0.5f;
}

QColor withAlpha(const QColor &color, double alpha)
{
    QColor result = color;
    result.setAlphaF(static_cast<float>(std::clamp(alpha, 0.0, 1.0)));
    return result;
}

ThemeController::ThemeController(QObject *parent) :
    QObject(parent),
    m_from(systemIsDark() ? buildDarkTheme() : buildLightTheme()),
    m_target(m_from)
{
    m_change.setDuration(appearanceBlendMs);
    m_change.setStartValue(0.0);
    m_change.setEndValue(1.0);
    connect(&m_change, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        Q_EMIT colorsChanged();
    });
    const QStringList families = themeFontFamilies();
    useFontFallbacks(families);
    m_fontWeights = fontWeights(families.constFirst());
    if (QCoreApplication *app = QCoreApplication::instance()) {
        app->installEventFilter(this);
    }
    querySystemMotion();
}

void ThemeController::setReduceMotion(bool on)
{
    m_reduceMotionSet = true;
    if (m_reduceMotion != on) {
        m_reduceMotion = on;
        Q_EMIT reduceMotionChanged();
    }
}

QString ThemeController::fontFamily() const
{
    return themeFontFamilies().constFirst();
}

QColor ThemeController::withAlpha(const QColor &color, qreal alpha) const
{
    return ::withAlpha(color, alpha);
}

int ThemeController::fontWeight(int asked) const
{
    return nearestFontWeight(m_fontWeights, asked);
}

QColor ThemeController::disabledFill() const
{
    return ::withAlpha(disabled(), 0.12);
}

// The look that is the same in both appearances.

QColor ThemeController::cardInk()
{
    return QColor(0x172033);
}

QColor ThemeController::onAccent()
{
    return Qt::white;
}

QVariantList ThemeController::accountsGradient()
{
    return {QColor(0x08BFA5), QColor(0x397CF4)};
}

QVariantList ThemeController::plainCardGradient()
{
    return {QColor(0xFFFFFF), QColor(0xEAF3FF), QColor(0xE8FAF5)};
}

QColor ThemeController::cardBorder()
{
    return ::withAlpha(Qt::white, 0.7);
}

int ThemeController::toolTipDelayMs()
{
    return 400;
}

bool ThemeController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == QCoreApplication::instance()) {
        if (event->type() == QEvent::ApplicationPaletteChange) {
            followSystem();
        } else if (event->type() == QEvent::ApplicationStateChange &&
                   static_cast<QApplicationStateChangeEvent *>(event)->applicationState() == Qt::ApplicationActive) {
            // Qt reports no change of the motion setting, and coming back to the app is when
            // the user may have just turned it on.
            querySystemMotion();
        }
    }
    return QObject::eventFilter(watched, event);
}

QColor ThemeController::blend(QColor AppTheme::*role) const
{
    return m_progress >= 1.0 ? m_target.*role : mix(m_from.*role, m_target.*role, m_progress);
}

void ThemeController::followSystem()
{
    const bool dark = systemIsDark();
    if (dark == m_target.dark) {
        return;
    }
    // Blend from what is on screen now, so a change during a change stays smooth.
    AppTheme shown = m_target;
    for (QColor AppTheme::*role :
         {&AppTheme::primary, &AppTheme::error, &AppTheme::surface, &AppTheme::onSurface, &AppTheme::outline,
          &AppTheme::windowBackground, &AppTheme::secondaryText, &AppTheme::disabled, &AppTheme::progress,
          &AppTheme::focusRing, &AppTheme::contentGradientStart, &AppTheme::contentGradientEnd}) {
        shown.*role = blend(role);
    }
    m_from = shown;
    m_target = dark ? buildDarkTheme() : buildLightTheme();
    m_progress = 0.0;
    m_change.stop();
    m_change.start();
    Q_EMIT darkChanged();
    Q_EMIT colorsChanged();
}

QCoro::Task<void> ThemeController::querySystemMotion()
{
    const QPointer<ThemeController> self(this);
    const quint64 query = ++m_motionQuery;
    const bool reduce = co_await systemReducesMotion();
    // Only the latest reading counts, and a value set by the owner wins over the system's.
    if (self && query == self->m_motionQuery && !self->m_reduceMotionSet && reduce != self->m_reduceMotion) {
        self->m_reduceMotion = reduce;
        Q_EMIT self->reduceMotionChanged();
    }
}
