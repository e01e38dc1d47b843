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

// One appearance of the app: the colours the screens take from the theme that differ between
// light and dark. Text sizes, spacing and radii are the same in both.
struct AppTheme {
    bool dark = false;
    QColor primary;
    QColor error;
    QColor surface;
    QColor onSurface;
    QColor outline;
    QColor windowBackground;
    // body small: secondary text
    QColor secondaryText;
    QColor disabled;
    QColor progress;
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
//
// It holds what several screens share: the colours of the appearance, the font, the type
// and spacing scales, the radii and a few shared colours and sizes. A value that one screen
// alone uses lives in that screen's QML file. Colours that differ between light and dark stay
// here so that they blend together; a screen's own colour that only switches with the
// appearance picks by `dark`.
class ThemeController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Theme)
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY darkChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY reduceMotionChanged)

    // The appearance's colours; they blend when it changes. Primary: the accent of controls
    // and of the current account. On surface: text on surfaces and the window. Outline:
    // borders on surfaces.
    Q_PROPERTY(QColor primary READ primary NOTIFY colorsChanged)
    Q_PROPERTY(QColor error READ error NOTIFY colorsChanged)
    Q_PROPERTY(QColor surface READ surface NOTIFY colorsChanged)
    Q_PROPERTY(QColor onSurface READ onSurface NOTIFY colorsChanged)
    Q_PROPERTY(QColor outline READ outline NOTIFY colorsChanged)
    Q_PROPERTY(QColor windowBackground READ windowBackground NOTIFY colorsChanged)
    Q_PROPERTY(QColor secondaryText READ secondaryText NOTIFY colorsChanged)
    Q_PROPERTY(QColor disabled READ disabled NOTIFY colorsChanged)
    Q_PROPERTY(QColor progress READ progress NOTIFY colorsChanged)
    Q_PROPERTY(QColor focusRing READ focusRing NOTIFY colorsChanged)
    Q_PROPERTY(QColor contentGradientStart READ contentGradientStart NOTIFY colorsChanged)
    Q_PROPERTY(QColor contentGradientEnd READ contentGradientEnd NOTIFY colorsChanged)
    // The fill of a disabled filled control; it blends along.
    Q_PROPERTY(QColor disabledFill READ disabledFill NOTIFY colorsChanged)

    // The same in both appearances. Card ink: text and icons on the tinted cards. On accent:
    // text and icons on accent fills (gradients, primary and error buttons, badges). The
    // accounts gradient: the accounts section's badge and the add card's icon circle. The
    // plain card gradient: a card without colours of its own (the add card, the unsaved
    // account). Card border: the frosted edge of a raised card.
    Q_PROPERTY(QColor cardInk READ cardInk CONSTANT)
    Q_PROPERTY(QColor onAccent READ onAccent CONSTANT)
    Q_PROPERTY(QVariantList accountsGradient READ accountsGradient CONSTANT)
    Q_PROPERTY(QVariantList plainCardGradient READ plainCardGradient CONSTANT)
    Q_PROPERTY(QColor cardBorder READ cardBorder CONSTANT)
    // The version label at the foot of the sidebar.

    // The wait before a tooltip shows, in milliseconds.
    Q_PROPERTY(int toolTipDelayMs READ toolTipDelayMs CONSTANT)

    // The family every text is set in (AppText sets it), its weights through fontWeight().
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)

    // Sizes, in logical pixels. Their values are in the getters below, in the same groups,
    // constexpr so that the layout rules in C++ take the very values the screens draw with.

    // Type scale: text sizes by role. Micro: the heat map's weekdays and day numbers. Caption:
    // chips, the version label, a note beside a title, the popover's date. Small: subtitles,
    // labels above a figure, the month. Label: buttons, the popover's value. Body: running
    // text, navigation entries, an avatar's letter. Heading: a section, card, empty state or
    // account name. Title: a dialog. Page title: the section's title at the top. A size off
    // the scale (a figure, the app's name) is the screen's own.
    Q_PROPERTY(int fontMicro READ fontMicro CONSTANT)
    Q_PROPERTY(int fontCaption READ fontCaption CONSTANT)
    Q_PROPERTY(int fontSmall READ fontSmall CONSTANT)
    Q_PROPERTY(int fontLabel READ fontLabel CONSTANT)
    Q_PROPERTY(int fontBody READ fontBody CONSTANT)
    Q_PROPERTY(int fontHeading READ fontHeading CONSTANT)
    Q_PROPERTY(int fontTitle READ fontTitle CONSTANT)
    Q_PROPERTY(int fontPageTitle READ fontPageTitle CONSTANT)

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
    // navigation entries and icon badges. Round shapes take half their size.
    Q_PROPERTY(qreal radiusSmall READ radiusSmall CONSTANT)
    Q_PROPERTY(qreal radiusControl READ radiusControl CONSTANT)
    Q_PROPERTY(qreal radiusCard READ radiusCard CONSTANT)

    // Window and page: the window's first and smallest size (the host's, see
    // window_placement.h); the room on either side of the content column; the inset that
    // keeps the cards' shadows and focus rings inside the scrolled area, which the header and
    // banners keep too so that their edges line up with the cards; the start-up error state.
    Q_PROPERTY(int windowWidth READ windowWidth CONSTANT)
    Q_PROPERTY(int windowHeight READ windowHeight CONSTANT)
    Q_PROPERTY(int windowMinimumWidth READ windowMinimumWidth CONSTANT)
    Q_PROPERTY(int windowMinimumHeight READ windowMinimumHeight CONSTANT)
    Q_PROPERTY(qreal pagePadding READ pagePadding CONSTANT)
    Q_PROPERTY(qreal contentInset READ contentInset CONSTANT)

    // Controls: a button with a label (the dialogs' and the empty state's), the icon beside a
    // button's label or in a badge, an account's avatar (and the add card's icon circle,
    // which matches it).
    Q_PROPERTY(qreal buttonHeight READ buttonHeight CONSTANT)
    Q_PROPERTY(qreal buttonPaddingVertical READ buttonPaddingVertical CONSTANT)
    Q_PROPERTY(qreal buttonPaddingHorizontal READ buttonPaddingHorizontal CONSTANT)
    Q_PROPERTY(qreal controlIconSize READ controlIconSize CONSTANT)
    Q_PROPERTY(qreal avatarSize READ avatarSize CONSTANT)

public:
    explicit ThemeController(QObject *parent = nullptr);

    [[nodiscard]] bool dark() const { return m_target.dark; }
    [[nodiscard]] bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    [[nodiscard]] QColor primary() const { return blend(&AppTheme::primary); }
    [[nodiscard]] QColor error() const { return blend(&AppTheme::error); }
    [[nodiscard]] QColor surface() const { return blend(&AppTheme::surface); }
    [[nodiscard]] QColor onSurface() const { return blend(&AppTheme::onSurface); }
    [[nodiscard]] QColor outline() const { return blend(&AppTheme::outline); }
    [[nodiscard]] QColor windowBackground() const { return blend(&AppTheme::windowBackground); }
    [[nodiscard]] QColor secondaryText() const { return blend(&AppTheme::secondaryText); }
    [[nodiscard]] QColor disabled() const { return blend(&AppTheme::disabled); }
    [[nodiscard]] QColor progress() const { return blend(&AppTheme::progress); }
    [[nodiscard]] QColor focusRing() const { return blend(&AppTheme::focusRing); }
    [[nodiscard]] QColor contentGradientStart() const { return blend(&AppTheme::contentGradientStart); }
    [[nodiscard]] QColor contentGradientEnd() const { return blend(&AppTheme::contentGradientEnd); }
    [[nodiscard]] QColor disabledFill() const;

    [[nodiscard]] static QColor cardInk();
    [[nodiscard]] static QColor onAccent();
    [[nodiscard]] static QVariantList accountsGradient();
    [[nodiscard]] static QVariantList plainCardGradient();
    [[nodiscard]] static QColor cardBorder();

    [[nodiscard]] static int toolTipDelayMs();

    [[nodiscard]] QString fontFamily() const;

    // Type scale
    [[nodiscard]] static constexpr int fontMicro() { return 10; }
    [[nodiscard]] static constexpr int fontCaption() { return 11; }
    [[nodiscard]] static constexpr int fontSmall() { return 12; }
    [[nodiscard]] static constexpr int fontLabel() { return 13; }
    [[nodiscard]] static constexpr int fontBody() { return 14; }
    [[nodiscard]] static constexpr int fontHeading() { return 16; }
    [[nodiscard]] static constexpr int fontTitle() { return 20; }
    [[nodiscard]] static constexpr int fontPageTitle() { return 26; }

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

    // Window and page
    [[nodiscard]] static constexpr int windowWidth() { return WindowPlacement::initialSize.width(); }
    [[nodiscard]] static constexpr int windowHeight() { return WindowPlacement::initialSize.height(); }
    [[nodiscard]] static constexpr int windowMinimumWidth() { return WindowPlacement::minimumSize.width(); }
    [[nodiscard]] static constexpr int windowMinimumHeight() { return WindowPlacement::minimumSize.height(); }
    [[nodiscard]] static constexpr qreal pagePadding() { return 24; }
    [[nodiscard]] static constexpr qreal contentInset() { return 8; }

    // Controls
    [[nodiscard]] static constexpr qreal buttonHeight() { return 36; }
    [[nodiscard]] static constexpr qreal buttonPaddingVertical() { return 6; }
    [[nodiscard]] static constexpr qreal buttonPaddingHorizontal() { return 8; }
    [[nodiscard]] static constexpr qreal controlIconSize() { return 17; }
    [[nodiscard]] static constexpr qreal avatarSize() { return 38; }

    // The shadow of a tilting card at rest and lifted (hovered or pressed), for PressTiltState
    // in C++; no screen reads them.
    [[nodiscard]] static constexpr qreal tiltShadowBlur() { return 7; }
    [[nodiscard]] static constexpr qreal tiltShadowOffset() { return 2; }
    [[nodiscard]] static constexpr qreal tiltShadowBlurLifted() { return 18; }
    [[nodiscard]] static constexpr qreal tiltShadowOffsetLifted() { return 8; }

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
