#pragma once

#include "ui/window_placement.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>
#include <QVariantAnimation>

#include <vector>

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
// The weights of the faces a font family is drawn with, lightest first.
std::vector<int> fontWeights(const QString &family);
// Of those weights, the one nearest to `asked`: the face Qt draws text asked at that weight
// with. `asked` itself when there are none, or two are equally near.
int nearestFontWeight(const std::vector<int> &weights, int asked);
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

    // Everything below is the same in both appearances. The values of the colours and
    // durations are in app_theme.cpp, in the same groups.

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

    // Sizes, in logical pixels. Their values are in the getters below, in the same groups,
    // constexpr so that the layout rules in C++ take the very values the screens draw with.

    // Type scale: text sizes by role. Micro: the heat map's weekdays and day numbers. Caption:
    // chips, the version label, a note beside a title, the popover's date. Small: subtitles,
    // labels above a figure, the month. Label: buttons, the popover's value. Body: running
    // text, navigation entries, an avatar's letter. Heading: a section, card, empty state or
    // account name. Title: a dialog. Page title: the section's title at the top.
    Q_PROPERTY(int fontMicro READ fontMicro CONSTANT)
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontSmall READ fontSmall CONSTANT)
    Q_PROPERTY(int fontLabel READ fontLabel CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontHeading READ fontHeading CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int fontPageTitle READ fontPageTitle CONSTANT)
    // Off the scale: the app's name in the sidebar; an account's credits (smaller on compact
    // cards); a summary tile's total, which shrinks to fit down to the minimum.
    Q_PROPERTY(int fontBrand READ fontBrand CONSTANT)
    Q_PROPERTY(int fontFigureLarge READ fontFigureLarge CONSTANT)
    Q_PROPERTY(int fontFigureLargeCompact READ fontFigureLargeCompact CONSTANT)
    Q_PROPERTY(int fontFigure READ fontFigure CONSTANT)
    Q_PROPERTY(int fontFigureMinimum READ fontFigureMinimum CONSTANT)

    // Spacing scale: gaps between neighbours in a row or column. Lines: the lines of one text
    // group (a title and its subtitle, a label and its figure). Tiny: the rows of a summary
    // tile. Tight: an icon and its button's label, chips, a name and its chips. Small: buttons,
    // tiles, entries of a list. Medium: an icon and the text it leads. Large: a badge or avatar
    // and its text, the parts of an empty or error state. Blocks: the blocks of a card, dialog
    // or page.
    Q_PROPERTY(qreal spacingLines READ spacingLines CONSTANT)
    Q_PROPERTY(qreal spacingTiny READ spacingTiny CONSTANT)
    Q_PROPERTY(qreal spacingTight READ spacingTight CONSTANT)
    Q_PROPERTY(qreal spacingSmall READ spacingSmall CONSTANT)
    Q_PROPERTY(qreal spacingMedium READ spacingMedium CONSTANT)
    Q_PROPERTY(qreal spacingLarge READ spacingLarge CONSTANT)
    Q_PROPERTY(qreal spacingBlocks READ spacingBlocks CONSTANT)

    // Corner radii: chips and heat-map days; buttons and banners; cards, tiles, the popover,
    // navigation entries and icon badges; the dialog. Round shapes take half their size.
    Q_PROPERTY(qreal radiusSmall READ radiusSmall CONSTANT)
    Q_PROPERTY(qreal radiusControl READ radiusControl CONSTANT)
    Q_PROPERTY(qreal radiusCard READ radiusCard CONSTANT)
    Q_PROPERTY(qreal radiusDialog READ radiusDialog CONSTANT)

    // Window and page: the window's first and smallest size (the host's, see
    // window_placement.h); the content column, at most pageMaxWidth wide with pagePadding on
    // either side, its room above and below the section header (less on a compact page); the
    // inset that keeps the cards' shadows and focus rings inside the scrolled area, which the
    // header and banners keep too so that their edges line up with the cards; the busy bar;
    // the section badge; the empty accounts and start-up error states.
    Q_PROPERTY(int windowWidth READ windowWidth CONSTANT)
    Q_PROPERTY(int windowHeight READ windowHeight CONSTANT)
    Q_PROPERTY(int windowMinimumWidth READ windowMinimumWidth CONSTANT)
    Q_PROPERTY(int windowMinimumHeight READ windowMinimumHeight CONSTANT)
    Q_PROPERTY(qreal pageMaxWidth READ pageMaxWidth CONSTANT)
    Q_PROPERTY(qreal pagePadding READ pagePadding CONSTANT)
    Q_PROPERTY(qreal pageTopPadding READ pageTopPadding CONSTANT)
    Q_PROPERTY(qreal pageTopPaddingCompact READ pageTopPaddingCompact CONSTANT)
    Q_PROPERTY(qreal pageHeaderBottomMargin READ pageHeaderBottomMargin CONSTANT)
    Q_PROPERTY(qreal pageHeaderBottomMarginCompact READ pageHeaderBottomMarginCompact CONSTANT)
    Q_PROPERTY(qreal contentInset READ contentInset CONSTANT)
    Q_PROPERTY(qreal busyBarHeight READ busyBarHeight CONSTANT)
    Q_PROPERTY(qreal sectionBadgeSize READ sectionBadgeSize CONSTANT)
    Q_PROPERTY(qreal sectionBadgeIconSize READ sectionBadgeIconSize CONSTANT)
    Q_PROPERTY(qreal emptyStateMaxWidth READ emptyStateMaxWidth CONSTANT)
    Q_PROPERTY(qreal emptyIllustrationWidth READ emptyIllustrationWidth CONSTANT)
    Q_PROPERTY(qreal emptyIllustrationHeight READ emptyIllustrationHeight CONSTANT)
    Q_PROPERTY(qreal startupErrorMaxWidth READ startupErrorMaxWidth CONSTANT)
    Q_PROPERTY(qreal startupErrorIconSize READ startupErrorIconSize CONSTANT)

    // Sidebar: its padding (more at the top), the room below the logo and name, the logo.
    // Navigation entries: height, padding before the icon, icon, the selected one's shadow.
    Q_PROPERTY(qreal sidebarPadding READ sidebarPadding CONSTANT)
    Q_PROPERTY(qreal sidebarTopPadding READ sidebarTopPadding CONSTANT)
    Q_PROPERTY(qreal sidebarBrandBottomMargin READ sidebarBrandBottomMargin CONSTANT)
    Q_PROPERTY(qreal sidebarLogoSize READ sidebarLogoSize CONSTANT)
    Q_PROPERTY(qreal navigationItemHeight READ navigationItemHeight CONSTANT)
    Q_PROPERTY(qreal navigationItemPadding READ navigationItemPadding CONSTANT)
    Q_PROPERTY(qreal navigationIconSize READ navigationIconSize CONSTANT)
    Q_PROPERTY(qreal navigationShadowOffset READ navigationShadowOffset CONSTANT)
    Q_PROPERTY(qreal navigationShadowBlur READ navigationShadowBlur CONSTANT)

    // Controls: a button with a label (the dialog's and the empty state's), the icon beside a
    // button's label or in a badge, the round icon button and its icon, the keyboard's focus
    // ring (its line and its gap to the control) and the account chips.
    Q_PROPERTY(qreal buttonHeight READ buttonHeight CONSTANT)
    Q_PROPERTY(qreal buttonPaddingVertical READ buttonPaddingVertical CONSTANT)
    Q_PROPERTY(qreal buttonPaddingHorizontal READ buttonPaddingHorizontal CONSTANT)
    Q_PROPERTY(qreal controlIconSize READ controlIconSize CONSTANT)
    Q_PROPERTY(qreal iconButtonSize READ iconButtonSize CONSTANT)
    Q_PROPERTY(qreal iconButtonIconSize READ iconButtonIconSize CONSTANT)
    Q_PROPERTY(qreal focusRingWidth READ focusRingWidth CONSTANT)
    Q_PROPERTY(qreal focusRingGap READ focusRingGap CONSTANT)
    Q_PROPERTY(qreal chipHeight READ chipHeight CONSTANT)
    Q_PROPERTY(qreal chipMaxWidth READ chipMaxWidth CONSTANT)
    Q_PROPERTY(qreal chipPadding READ chipPadding CONSTANT)

    // Banners: height at least that of the close button in its padding; padding before the
    // icon; the icon; the close button's icon.
    Q_PROPERTY(qreal bannerMinHeight READ bannerMinHeight CONSTANT)
    Q_PROPERTY(qreal bannerPadding READ bannerPadding CONSTANT)
    Q_PROPERTY(qreal bannerClosePadding READ bannerClosePadding CONSTANT)
    Q_PROPERTY(qreal bannerIconSize READ bannerIconSize CONSTANT)
    Q_PROPERTY(qreal bannerCloseIconSize READ bannerCloseIconSize CONSTANT)

    // The dialog: width, least room to the window's edges, padding, and its glow below.
    Q_PROPERTY(qreal dialogMaxWidth READ dialogMaxWidth CONSTANT)
    Q_PROPERTY(qreal dialogWindowMargin READ dialogWindowMargin CONSTANT)
    Q_PROPERTY(qreal dialogPadding READ dialogPadding CONSTANT)
    Q_PROPERTY(qreal dialogShadowOffset READ dialogShadowOffset CONSTANT)
    Q_PROPERTY(qreal dialogShadowBlur READ dialogShadowBlur CONSTANT)

    // Account cards (each also in a compact form, for a low window): height and the gap
    // between them; padding; the room above the credits; the current account's border; the
    // avatar (and the add card's icon circle, which matches it); the current badge; the add
    // card's icon; the switch button; the shadow of the tilt at rest and lifted (hovered or
    // pressed).
    Q_PROPERTY(qreal accountCardHeight READ accountCardHeight CONSTANT)
    Q_PROPERTY(qreal accountCardHeightCompact READ accountCardHeightCompact CONSTANT)
    Q_PROPERTY(qreal accountCardSpacing READ accountCardSpacing CONSTANT)
    Q_PROPERTY(qreal accountCardSpacingCompact READ accountCardSpacingCompact CONSTANT)
    Q_PROPERTY(qreal accountCardPadding READ accountCardPadding CONSTANT)
    Q_PROPERTY(qreal accountCardTopPaddingCompact READ accountCardTopPaddingCompact CONSTANT)
    Q_PROPERTY(qreal accountCardBottomPadding READ accountCardBottomPadding CONSTANT)
    Q_PROPERTY(qreal accountCardBottomPaddingCompact READ accountCardBottomPaddingCompact CONSTANT)
    Q_PROPERTY(qreal accountCardFooterGap READ accountCardFooterGap CONSTANT)
    Q_PROPERTY(qreal accountCardFooterGapCompact READ accountCardFooterGapCompact CONSTANT)
    Q_PROPERTY(qreal currentCardBorderWidth READ currentCardBorderWidth CONSTANT)
    Q_PROPERTY(qreal avatarSize READ avatarSize CONSTANT)
    Q_PROPERTY(qreal currentBadgeSize READ currentBadgeSize CONSTANT)
    Q_PROPERTY(qreal addCardIconSize READ addCardIconSize CONSTANT)
    Q_PROPERTY(qreal switchButtonHeight READ switchButtonHeight CONSTANT)
    Q_PROPERTY(qreal switchButtonLeadingPadding READ switchButtonLeadingPadding CONSTANT)
    Q_PROPERTY(qreal switchButtonTrailingPadding READ switchButtonTrailingPadding CONSTANT)
    Q_PROPERTY(qreal tiltShadowBlur READ tiltShadowBlur CONSTANT)
    Q_PROPERTY(qreal tiltShadowOffset READ tiltShadowOffset CONSTANT)
    Q_PROPERTY(qreal tiltShadowBlurLifted READ tiltShadowBlurLifted CONSTANT)
    Q_PROPERTY(qreal tiltShadowOffsetLifted READ tiltShadowOffsetLifted CONSTANT)

    // Statistics cards: padding; the gap between them side by side and stacked; the room below
    // the last; their shadow; the icon tile and its icon; the band between the summary tiles
    // and the heat map, with the divider in its middle.
    Q_PROPERTY(qreal statisticCardPadding READ statisticCardPadding CONSTANT)
    Q_PROPERTY(qreal statisticCardSpacing READ statisticCardSpacing CONSTANT)
    Q_PROPERTY(qreal statisticCardStackSpacing READ statisticCardStackSpacing CONSTANT)
    Q_PROPERTY(qreal statisticsBottomPadding READ statisticsBottomPadding CONSTANT)
    Q_PROPERTY(qreal statisticCardShadowOffset READ statisticCardShadowOffset CONSTANT)
    Q_PROPERTY(qreal statisticCardShadowBlur READ statisticCardShadowBlur CONSTANT)
    Q_PROPERTY(qreal statisticIconTileSize READ statisticIconTileSize CONSTANT)
    Q_PROPERTY(qreal statisticIconSize READ statisticIconSize CONSTANT)
    Q_PROPERTY(qreal statisticBodyGap READ statisticBodyGap CONSTANT)

    // The settings card: widest it grows, and its padding.
    Q_PROPERTY(qreal settingsCardMaxWidth READ settingsCardMaxWidth CONSTANT)
    Q_PROPERTY(qreal settingsCardPadding READ settingsCardPadding CONSTANT)

    // Summary tiles: width over height; padding, and at least the minimum above the content,
    // which is centred by its usual height; the hovered tile's shadow; the accent bar below
    // the total, longer while hovered.
    Q_PROPERTY(qreal summaryTileAspectRatio READ summaryTileAspectRatio CONSTANT)
    Q_PROPERTY(qreal summaryTilePadding READ summaryTilePadding CONSTANT)
    Q_PROPERTY(qreal summaryTileMinTopPadding READ summaryTileMinTopPadding CONSTANT)
    Q_PROPERTY(qreal summaryTileContentHeight READ summaryTileContentHeight CONSTANT)
    Q_PROPERTY(qreal summaryTileShadowOffset READ summaryTileShadowOffset CONSTANT)
    Q_PROPERTY(qreal summaryTileShadowBlur READ summaryTileShadowBlur CONSTANT)
    Q_PROPERTY(qreal summaryTileBarHeight READ summaryTileBarHeight CONSTANT)
    Q_PROPERTY(qreal summaryTileBarWidth READ summaryTileBarWidth CONSTANT)
    Q_PROPERTY(qreal summaryTileBarWidthHovered READ summaryTileBarWidthHovered CONSTANT)

    // Heat map: the gap between day cells; the month row, its buttons and the month's width;
    // the room below the month row and below the weekdays; the hovered day's shadow and
    // border; the shadow of a day's number on dark cells; the popover's padding, line
    // spacing, the accent dot and its gap to the value, and the popover's shadow.
    Q_PROPERTY(qreal heatmapCellGap READ heatmapCellGap CONSTANT)
    Q_PROPERTY(qreal heatmapHeaderHeight READ heatmapHeaderHeight CONSTANT)
    Q_PROPERTY(qreal heatmapMonthButtonSize READ heatmapMonthButtonSize CONSTANT)
    Q_PROPERTY(qreal heatmapMonthTitleWidth READ heatmapMonthTitleWidth CONSTANT)
    Q_PROPERTY(qreal heatmapHeaderGap READ heatmapHeaderGap CONSTANT)
    Q_PROPERTY(qreal heatmapWeekdayGap READ heatmapWeekdayGap CONSTANT)
    Q_PROPERTY(qreal heatmapCellShadowOffset READ heatmapCellShadowOffset CONSTANT)
    Q_PROPERTY(qreal heatmapCellShadowBlur READ heatmapCellShadowBlur CONSTANT)
    Q_PROPERTY(qreal heatmapCellBorderWidthEmphasised READ heatmapCellBorderWidthEmphasised CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverPaddingHorizontal READ heatmapPopoverPaddingHorizontal CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverPaddingVertical READ heatmapPopoverPaddingVertical CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverLineSpacing READ heatmapPopoverLineSpacing CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverDotSize READ heatmapPopoverDotSize CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverDotGap READ heatmapPopoverDotGap CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverShadowOffset READ heatmapPopoverShadowOffset CONSTANT)
    Q_PROPERTY(qreal heatmapPopoverShadowBlur READ heatmapPopoverShadowBlur CONSTANT)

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

    // Type scale
    [[nodiscard]] static constexpr int fontMicro() { return 10; }
    [[nodiscard]] static constexpr int fontCaption() { return 11; }
    [[nodiscard]] static constexpr int fontSmall() { return 12; }
    [[nodiscard]] static constexpr int fontLabel() { return 13; }
    [[nodiscard]] static constexpr int fontBody() { return 14; }
    [[nodiscard]] static constexpr int fontHeading() { return 16; }
    [[nodiscard]] static constexpr int fontTitle() { return 20; }
    [[nodiscard]] static constexpr int fontPageTitle() { return 26; }
    [[nodiscard]] static constexpr int fontBrand() { return 17; }
    [[nodiscard]] static constexpr int fontFigureLarge() { return 20; }
    [[nodiscard]] static constexpr int fontFigureLargeCompact() { return 18; }
    [[nodiscard]] static constexpr int fontFigure() { return 16; }
    [[nodiscard]] static constexpr int fontFigureMinimum() { return 8; }

    // Spacing scale
    [[nodiscard]] static constexpr qreal spacingLines() { return 2; }
    [[nodiscard]] static constexpr qreal spacingTiny() { return 4; }
    [[nodiscard]] static constexpr qreal spacingTight() { return 6; }
    [[nodiscard]] static constexpr qreal spacingSmall() { return 8; }
    [[nodiscard]] static constexpr qreal spacingMedium() { return 10; }
    [[nodiscard]] static constexpr qreal spacingLarge() { return 12; }
    [[nodiscard]] static constexpr qreal spacingBlocks() { return 16; }

    // Corner radii
    [[nodiscard]] static constexpr qreal radiusSmall() { return 5; }
    [[nodiscard]] static constexpr qreal radiusControl() { return 6; }
    [[nodiscard]] static constexpr qreal radiusCard() { return 8; }
    [[nodiscard]] static constexpr qreal radiusDialog() { return 10; }

    // Window and page
    [[nodiscard]] static constexpr int windowWidth() { return WindowPlacement::initialSize.width(); }
    [[nodiscard]] static constexpr int windowHeight() { return WindowPlacement::initialSize.height(); }
    [[nodiscard]] static constexpr int windowMinimumWidth() { return WindowPlacement::minimumSize.width(); }
    [[nodiscard]] static constexpr int windowMinimumHeight() { return WindowPlacement::minimumSize.height(); }
    [[nodiscard]] static constexpr qreal pageMaxWidth() { return 1240; }
    [[nodiscard]] static constexpr qreal pagePadding() { return 24; }
    [[nodiscard]] static constexpr qreal pageTopPadding() { return 28; }
    [[nodiscard]] static constexpr qreal pageTopPaddingCompact() { return 18; }
    [[nodiscard]] static constexpr qreal pageHeaderBottomMargin() { return 8; }
    [[nodiscard]] static constexpr qreal pageHeaderBottomMarginCompact() { return 2; }
    [[nodiscard]] static constexpr qreal contentInset() { return 8; }
    [[nodiscard]] static constexpr qreal busyBarHeight() { return 2; }
    [[nodiscard]] static constexpr qreal sectionBadgeSize() { return 38; }
    [[nodiscard]] static constexpr qreal sectionBadgeIconSize() { return 21; }
    [[nodiscard]] static constexpr qreal emptyStateMaxWidth() { return 360; }
    [[nodiscard]] static constexpr qreal emptyIllustrationWidth() { return 104; }
    [[nodiscard]] static constexpr qreal emptyIllustrationHeight() { return 83.2; }
    [[nodiscard]] static constexpr qreal startupErrorMaxWidth() { return 460; }
    [[nodiscard]] static constexpr qreal startupErrorIconSize() { return 32; }

    // Sidebar and navigation
    [[nodiscard]] static constexpr qreal sidebarPadding() { return 16; }
    [[nodiscard]] static constexpr qreal sidebarTopPadding() { return 22; }
    [[nodiscard]] static constexpr qreal sidebarBrandBottomMargin() { return 18; }
    [[nodiscard]] static constexpr qreal sidebarLogoSize() { return 32; }
    [[nodiscard]] static constexpr qreal navigationItemHeight() { return 44; }
    [[nodiscard]] static constexpr qreal navigationItemPadding() { return 14; }
    [[nodiscard]] static constexpr qreal navigationIconSize() { return 19; }
    [[nodiscard]] static constexpr qreal navigationShadowOffset() { return 3; }
    [[nodiscard]] static constexpr qreal navigationShadowBlur() { return 10; }

    // Controls
    [[nodiscard]] static constexpr qreal buttonHeight() { return 36; }
    [[nodiscard]] static constexpr qreal buttonPaddingVertical() { return 6; }
    [[nodiscard]] static constexpr qreal buttonPaddingHorizontal() { return 8; }
    [[nodiscard]] static constexpr qreal controlIconSize() { return 17; }
    [[nodiscard]] static constexpr qreal iconButtonSize() { return 34; }
    [[nodiscard]] static constexpr qreal iconButtonIconSize() { return 18; }
    [[nodiscard]] static constexpr qreal focusRingWidth() { return 2; }
    [[nodiscard]] static constexpr qreal focusRingGap() { return 3; }
    [[nodiscard]] static constexpr qreal chipHeight() { return 22; }
    [[nodiscard]] static constexpr qreal chipMaxWidth() { return 112; }
    [[nodiscard]] static constexpr qreal chipPadding() { return 7; }

    // Banners
    [[nodiscard]] static constexpr qreal bannerMinHeight() { return 42; }
    [[nodiscard]] static constexpr qreal bannerPadding() { return 12; }
    [[nodiscard]] static constexpr qreal bannerClosePadding() { return 4; }
    [[nodiscard]] static constexpr qreal bannerIconSize() { return 20; }
    [[nodiscard]] static constexpr qreal bannerCloseIconSize() { return 16; }

    // Dialog
    [[nodiscard]] static constexpr qreal dialogMaxWidth() { return 420; }
    [[nodiscard]] static constexpr qreal dialogWindowMargin() { return 24; }
    [[nodiscard]] static constexpr qreal dialogPadding() { return 24; }
    [[nodiscard]] static constexpr qreal dialogShadowOffset() { return 8; }
    [[nodiscard]] static constexpr qreal dialogShadowBlur() { return 18; }

    // Account cards
    [[nodiscard]] static constexpr qreal accountCardHeight() { return 178; }
    [[nodiscard]] static constexpr qreal accountCardHeightCompact() { return 158; }
    [[nodiscard]] static constexpr qreal accountCardSpacing() { return 16; }
    [[nodiscard]] static constexpr qreal accountCardSpacingCompact() { return 14; }
    [[nodiscard]] static constexpr qreal accountCardPadding() { return 16; }
    [[nodiscard]] static constexpr qreal accountCardTopPaddingCompact() { return 13; }
    [[nodiscard]] static constexpr qreal accountCardBottomPadding() { return 14; }
    [[nodiscard]] static constexpr qreal accountCardBottomPaddingCompact() { return 11; }
    [[nodiscard]] static constexpr qreal accountCardFooterGap() { return 12; }
    [[nodiscard]] static constexpr qreal accountCardFooterGapCompact() { return 8; }
    [[nodiscard]] static constexpr qreal currentCardBorderWidth() { return 2; }
    [[nodiscard]] static constexpr qreal avatarSize() { return 38; }
    [[nodiscard]] static constexpr qreal currentBadgeSize() { return 30; }
    [[nodiscard]] static constexpr qreal addCardIconSize() { return 20; }
    [[nodiscard]] static constexpr qreal switchButtonHeight() { return 34; }
    [[nodiscard]] static constexpr qreal switchButtonLeadingPadding() { return 12; }
    [[nodiscard]] static constexpr qreal switchButtonTrailingPadding() { return 14; }
    [[nodiscard]] static constexpr qreal tiltShadowBlur() { return 7; }
    [[nodiscard]] static constexpr qreal tiltShadowOffset() { return 2; }
    [[nodiscard]] static constexpr qreal tiltShadowBlurLifted() { return 18; }
    [[nodiscard]] static constexpr qreal tiltShadowOffsetLifted() { return 8; }

    // Statistics cards
    [[nodiscard]] static constexpr qreal statisticCardPadding() { return 18; }
    [[nodiscard]] static constexpr qreal statisticCardSpacing() { return 18; }
    [[nodiscard]] static constexpr qreal statisticCardStackSpacing() { return 16; }
    [[nodiscard]] static constexpr qreal statisticsBottomPadding() { return 16; }
    [[nodiscard]] static constexpr qreal statisticCardShadowOffset() { return 1; }
    [[nodiscard]] static constexpr qreal statisticCardShadowBlur() { return 6; }
    [[nodiscard]] static constexpr qreal statisticIconTileSize() { return 32; }
    [[nodiscard]] static constexpr qreal statisticIconSize() { return 18; }
    [[nodiscard]] static constexpr qreal statisticBodyGap() { return 28; }

    // Settings card
    [[nodiscard]] static constexpr qreal settingsCardMaxWidth() { return 640; }
    [[nodiscard]] static constexpr qreal settingsCardPadding() { return 18; }

    // Summary tiles
    [[nodiscard]] static constexpr qreal summaryTileAspectRatio() { return 1.45; }
    [[nodiscard]] static constexpr qreal summaryTilePadding() { return 10; }
    [[nodiscard]] static constexpr qreal summaryTileMinTopPadding() { return 6; }
    [[nodiscard]] static constexpr qreal summaryTileContentHeight() { return 48; }
    [[nodiscard]] static constexpr qreal summaryTileShadowOffset() { return 5; }
    [[nodiscard]] static constexpr qreal summaryTileShadowBlur() { return 12; }
    [[nodiscard]] static constexpr qreal summaryTileBarHeight() { return 2; }
    [[nodiscard]] static constexpr qreal summaryTileBarWidth() { return 18; }
    [[nodiscard]] static constexpr qreal summaryTileBarWidthHovered() { return 27; }

    // Heat map
    [[nodiscard]] static constexpr qreal heatmapCellGap() { return 4; }
    [[nodiscard]] static constexpr qreal heatmapHeaderHeight() { return 34; }
    [[nodiscard]] static constexpr qreal heatmapMonthButtonSize() { return 30; }
    [[nodiscard]] static constexpr qreal heatmapMonthTitleWidth() { return 82; }
    [[nodiscard]] static constexpr qreal heatmapHeaderGap() { return 8; }
    [[nodiscard]] static constexpr qreal heatmapWeekdayGap() { return 5; }
    [[nodiscard]] static constexpr qreal heatmapCellShadowOffset() { return 4; }
    [[nodiscard]] static constexpr qreal heatmapCellShadowBlur() { return 10; }
    [[nodiscard]] static constexpr qreal heatmapCellBorderWidthEmphasised() { return 1.5; }
    [[nodiscard]] static constexpr qreal heatmapPopoverPaddingHorizontal() { return 12; }
    [[nodiscard]] static constexpr qreal heatmapPopoverPaddingVertical() { return 10; }
    [[nodiscard]] static constexpr qreal heatmapPopoverLineSpacing() { return 5; }
    [[nodiscard]] static constexpr qreal heatmapPopoverDotSize() { return 7; }
    [[nodiscard]] static constexpr qreal heatmapPopoverDotGap() { return 7; }
    [[nodiscard]] static constexpr qreal heatmapPopoverShadowOffset() { return 8; }
    [[nodiscard]] static constexpr qreal heatmapPopoverShadowBlur() { return 18; }

    // For translucent forms whose colour or opacity is only known in the screen, such as a
    // banner's tone or the tilt's animated shadow.
    Q_INVOKABLE QColor withAlpha(const QColor &color, qreal alpha) const;
    // The weight to ask for text of the theme's family: the nearest one it has, whose face Qt
    // draws anyway. Qt keeps glyphs apart per asked weight, so text asked at 600 and at 700 of
    // a family with one bold face would have every glyph rasterised and kept twice.
    Q_INVOKABLE int fontWeight(int asked) const;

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
    std::vector<int> m_fontWeights;
    quint64 m_motionQuery = 0;
};
