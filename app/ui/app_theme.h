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
// The colour at the given opacity, clamped to 0..1: the very colour QML's
// Qt.rgba(color.r, color.g, color.b, alpha) makes.
QColor withAlpha(const QColor &color, double alpha);

// The theme in use, following the system appearance (the application palette) and
// blending when it changes. Also carries the system's reduce-motion setting, read at start
// and again whenever the application becomes active.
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

    // Translucent forms of the appearance's colours; they blend along with them.
    // Border of the add card, enabled and disabled.
    Q_PROPERTY(QColor addCardBorder READ addCardBorder NOTIFY colorsChanged)
    Q_PROPERTY(QColor addCardBorderDisabled READ addCardBorderDisabled NOTIFY colorsChanged)
    // Fill of a disabled filled control: the add button, the add card's icon circle.
    Q_PROPERTY(QColor disabledFill READ disabledFill NOTIFY colorsChanged)
    // Hover fill of a text-only button in the primary colour.
    Q_PROPERTY(QColor textButtonHover READ textButtonHover NOTIFY colorsChanged)
    // Glow below the dialog; it switches with the appearance instead of blending.
    Q_PROPERTY(QColor dialogShadow READ dialogShadow NOTIFY darkChanged)

    // Everything below is the same in both appearances. The values are in app_theme.cpp,
    // in the same groups.

    // Shared: the dark ink on the coloured cards, the ink on accent fills (gradients, primary
    // and error buttons, the current badge), the section badges, a round icon button's hover.
    Q_PROPERTY(QColor cardInk READ cardInk CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QVariantList accountsGradient READ accountsGradient CONSTANT)
    Q_PROPERTY(QVariantList statisticsGradient READ statisticsGradient CONSTANT)
    Q_PROPERTY(QColor iconButtonHover READ iconButtonHover CONSTANT)

    // Sidebar: its background from top to bottom, the line between it and the content, the
    // app's name and the version label.
    Q_PROPERTY(QVariantList sidebarGradient READ sidebarGradient CONSTANT)
    Q_PROPERTY(QColor sidebarDivider READ sidebarDivider CONSTANT)
    Q_PROPERTY(QColor sidebarTitle READ sidebarTitle CONSTANT)
    Q_PROPERTY(QColor sidebarVersionText READ sidebarVersionText CONSTANT)

    // Navigation entries in the sidebar: the selected one sits on a gradient with a shadow.
    Q_PROPERTY(QColor navigationText READ navigationText CONSTANT)
    Q_PROPERTY(QColor navigationSelectedText READ navigationSelectedText CONSTANT)
    Q_PROPERTY(QVariantList navigationSelectedGradient READ navigationSelectedGradient CONSTANT)
    Q_PROPERTY(QColor navigationSelectedShadow READ navigationSelectedShadow CONSTANT)
    Q_PROPERTY(QColor navigationHover READ navigationHover CONSTANT)

    // Banners: the success tone (errors use the error colour) and how strongly the tone
    // tints the banner's fill and border.
    Q_PROPERTY(QColor successTone READ successTone CONSTANT)
    Q_PROPERTY(qreal bannerFillAlpha READ bannerFillAlpha CONSTANT)
    Q_PROPERTY(qreal bannerBorderAlpha READ bannerBorderAlpha CONSTANT)

    // Account cards (their gradients come with each account): frosted white details, the
    // credits label, the switch button, the current badge, the shadow of the lifted card
    // (its opacity follows the tilt) and the add card.
    Q_PROPERTY(QColor accountCardBorder READ accountCardBorder CONSTANT)
    Q_PROPERTY(QColor accountCardDivider READ accountCardDivider CONSTANT)
    Q_PROPERTY(QColor accountCardLabel READ accountCardLabel CONSTANT)
    Q_PROPERTY(QColor avatarFill READ avatarFill CONSTANT)
    Q_PROPERTY(QColor avatarBorder READ avatarBorder CONSTANT)
    Q_PROPERTY(QColor switchButtonFill READ switchButtonFill CONSTANT)
    Q_PROPERTY(QColor switchButtonHover READ switchButtonHover CONSTANT)
    Q_PROPERTY(QColor currentBadgeFill READ currentBadgeFill CONSTANT)
    Q_PROPERTY(QColor tiltShadow READ tiltShadow CONSTANT)
    Q_PROPERTY(QVariantList addCardGradient READ addCardGradient CONSTANT)
    Q_PROPERTY(QColor addCardText READ addCardText CONSTANT)

    // Chips on the account cards: account type and subscription type.
    Q_PROPERTY(QColor accountTypeChip READ accountTypeChip CONSTANT)
    Q_PROPERTY(QColor accountTypeChipText READ accountTypeChipText CONSTANT)
    Q_PROPERTY(QColor subscriptionChip READ subscriptionChip CONSTANT)
    Q_PROPERTY(QColor subscriptionChipText READ subscriptionChipText CONSTANT)

    // Statistics cards: each measure's accent and background, and the parts they share.
    Q_PROPERTY(QColor creditsAccent READ creditsAccent CONSTANT)
    Q_PROPERTY(QVariantList creditsGradient READ creditsGradient CONSTANT)
    Q_PROPERTY(QColor tokensAccent READ tokensAccent CONSTANT)
    Q_PROPERTY(QVariantList tokensGradient READ tokensGradient CONSTANT)
    Q_PROPERTY(QColor statisticCardBorder READ statisticCardBorder CONSTANT)
    Q_PROPERTY(QColor statisticIconTile READ statisticIconTile CONSTANT)
    Q_PROPERTY(QColor statisticSummaryText READ statisticSummaryText CONSTANT)
    // The line between the period tiles and the heat map: beside it, or above it.
    Q_PROPERTY(QColor statisticDividerVertical READ statisticDividerVertical CONSTANT)
    Q_PROPERTY(QColor statisticDividerHorizontal READ statisticDividerHorizontal CONSTANT)

    // Heat map: weekday row, the next-month button when there is no next month, the shadow
    // of a day's number on dark cells, and the hovered day's popover.
    Q_PROPERTY(QColor heatmapWeekdayText READ heatmapWeekdayText CONSTANT)
    Q_PROPERTY(QColor heatmapMonthButtonDisabled READ heatmapMonthButtonDisabled CONSTANT)
    Q_PROPERTY(QColor heatmapNumberShadow READ heatmapNumberShadow CONSTANT)
    Q_PROPERTY(QColor heatmapPopoverFill READ heatmapPopoverFill CONSTANT)
    Q_PROPERTY(QColor heatmapPopoverBorder READ heatmapPopoverBorder CONSTANT)
    Q_PROPERTY(QColor heatmapPopoverShadow READ heatmapPopoverShadow CONSTANT)
    Q_PROPERTY(QColor heatmapPopoverDateText READ heatmapPopoverDateText CONSTANT)
    Q_PROPERTY(QColor heatmapPopoverValueText READ heatmapPopoverValueText CONSTANT)

    // Motion, in milliseconds: a heat-map cell's change of look (none under reduce motion),
    // one pass of the busy bar, the wait before a tooltip shows.
    Q_PROPERTY(int cellMotionMs READ cellMotionMs CONSTANT)
    Q_PROPERTY(int busyBarCycleMs READ busyBarCycleMs CONSTANT)
    Q_PROPERTY(int toolTipDelayMs READ toolTipDelayMs CONSTANT)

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

    [[nodiscard]] QColor addCardBorder() const;
    [[nodiscard]] QColor addCardBorderDisabled() const;
    [[nodiscard]] QColor disabledFill() const;
    [[nodiscard]] QColor textButtonHover() const;
    [[nodiscard]] QColor dialogShadow() const;

    [[nodiscard]] static QColor cardInk();
    [[nodiscard]] static QColor onAccent();
    [[nodiscard]] static QVariantList accountsGradient();
    [[nodiscard]] static QVariantList statisticsGradient();
    [[nodiscard]] static QColor iconButtonHover();

    [[nodiscard]] static QVariantList sidebarGradient();
    [[nodiscard]] static QColor sidebarDivider();
    [[nodiscard]] static QColor sidebarTitle();
    [[nodiscard]] static QColor sidebarVersionText();

    [[nodiscard]] static QColor navigationText();
    [[nodiscard]] static QColor navigationSelectedText();
    [[nodiscard]] static QVariantList navigationSelectedGradient();
    [[nodiscard]] static QColor navigationSelectedShadow();
    [[nodiscard]] static QColor navigationHover();

    [[nodiscard]] static QColor successTone();
    [[nodiscard]] static qreal bannerFillAlpha();
    [[nodiscard]] static qreal bannerBorderAlpha();

    [[nodiscard]] static QColor accountCardBorder();
    [[nodiscard]] static QColor accountCardDivider();
    [[nodiscard]] static QColor accountCardLabel();
    [[nodiscard]] static QColor avatarFill();
    [[nodiscard]] static QColor avatarBorder();
    [[nodiscard]] static QColor switchButtonFill();
    [[nodiscard]] static QColor switchButtonHover();
    [[nodiscard]] static QColor currentBadgeFill();
    [[nodiscard]] static QColor tiltShadow();
    [[nodiscard]] static QVariantList addCardGradient();
    [[nodiscard]] static QColor addCardText();

    [[nodiscard]] static QColor accountTypeChip();
    [[nodiscard]] static QColor accountTypeChipText();
    [[nodiscard]] static QColor subscriptionChip();
    [[nodiscard]] static QColor subscriptionChipText();

    [[nodiscard]] static QColor creditsAccent();
    [[nodiscard]] static QVariantList creditsGradient();
    [[nodiscard]] static QColor tokensAccent();
    [[nodiscard]] static QVariantList tokensGradient();
    [[nodiscard]] static QColor statisticCardBorder();
    [[nodiscard]] static QColor statisticIconTile();
    [[nodiscard]] static QColor statisticSummaryText();
    [[nodiscard]] static QColor statisticDividerVertical();
    [[nodiscard]] static QColor statisticDividerHorizontal();

    [[nodiscard]] static QColor heatmapWeekdayText();
    [[nodiscard]] static QColor heatmapMonthButtonDisabled();
    [[nodiscard]] static QColor heatmapNumberShadow();
    [[nodiscard]] static QColor heatmapPopoverFill();
    [[nodiscard]] static QColor heatmapPopoverBorder();
    [[nodiscard]] static QColor heatmapPopoverShadow();
    [[nodiscard]] static QColor heatmapPopoverDateText();
    [[nodiscard]] static QColor heatmapPopoverValueText();

    [[nodiscard]] static int cellMotionMs();
    [[nodiscard]] static int busyBarCycleMs();
    [[nodiscard]] static int toolTipDelayMs();

    // For translucent forms whose colour or opacity is only known in the screen, such as a
    // banner's tone or the tilt's animated shadow.
    Q_INVOKABLE QColor withAlpha(const QColor &color, qreal alpha) const;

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
