#include "ui/usage_statistics_view.h"

#include <QRectF>

#include <array>

using namespace UsageStatisticsDisplay;

namespace {

constexpr std::array<UsagePeriod, 4> summaryPeriodOrder = {UsagePeriod::today, UsagePeriod::yesterday,
                                                           UsagePeriod::month, UsagePeriod::year};

// "today" for UsagePeriod.today.
QString periodName(UsagePeriod period)
{
    return toString(period).section(QLatin1Char('.'), 1);
}

} // namespace

UsageStatisticCardModel::UsageStatisticCardModel(QObject *parent) :
    QObject(parent),
    m_visibleMonth(monthOf(QDateTime::currentDateTime()))
{
    update();
}

void UsageStatisticCardModel::setStatistics(const QVariant &statistics)
{
    m_statistics =
        statistics.canConvert<UsageStatistics>() ? statistics.value<UsageStatistics>() : UsageStatistics::empty();
    update();
}

void UsageStatisticCardModel::setShowsTokens(bool showsTokens)
{
    if (showsTokens != m_showsTokens) {
        m_showsTokens = showsTokens;
        update();
    }
}

void UsageStatisticCardModel::setTitle(const QString &title)
{
    if (title != m_title) {
        m_title = title;
        update();
    }
}

void UsageStatisticCardModel::setAccent(const QColor &accent)
{
    if (accent != m_accent) {
        m_accent = accent;
        update();
    }
}

QVariantList UsageStatisticCardModel::summaryPeriods()
{
    QVariantList periods;
    for (const UsagePeriod period : summaryPeriodOrder) {
        periods.append(QVariantMap{{QStringLiteral("name"), periodName(period)},
                                   {QStringLiteral("label"), usagePeriodLabel(period)}});
    }
    return periods;
}

QVariantMap UsageStatisticCardModel::periodTexts() const
{
    QVariantMap texts;
    for (const UsagePeriod period : summaryPeriodOrder) {
        texts.insert(periodName(period), m_showsTokens ? formatTokens(m_statistics.tokens(period))
                                                       : formatCredits(m_statistics.credits(period)));
    }
    return texts;
}

QString UsageStatisticCardModel::busiestDayText() const
{
    return UsageStatisticsDisplay::busiestDayText(m_peak, m_visibleMonth, m_showsTokens);
}

QString UsageStatisticCardModel::monthTitle() const
{
    return UsageStatisticsDisplay::monthTitle(m_visibleMonth);
}

QString UsageStatisticCardModel::visibleMonthText() const
{
    return isoDate(m_visibleMonth);
}

bool UsageStatisticCardModel::nextMonthEnabled() const
{
    return m_visibleMonth < monthOf(QDateTime::currentDateTime());
}

QString UsageStatisticCardModel::popoverDateText() const
{
    return m_hoveredDay ? popoverDateLine(m_visibleMonth.addDays(*m_hoveredDay - 1)) : QString();
}

QString UsageStatisticCardModel::popoverValueText() const
{
    return m_hoveredDay ? popoverValueLine(exactValue(valueOf(*m_hoveredDay), m_showsTokens), m_title) : QString();
}

double UsageStatisticCardModel::emphasisTarget(int day, int hoveredDay) const
{
    return UsageStatisticsDisplay::emphasisTarget(cellOf(m_visibleMonth, day), hoveredCell(hoveredDay), isFuture(day));
}

QPointF UsageStatisticCardModel::moveDirection(int day, int hoveredDay) const
{
    return UsageStatisticsDisplay::moveDirection(cellOf(m_visibleMonth, day), hoveredCell(hoveredDay));
}

QVariantMap UsageStatisticCardModel::emphasisLook(double target, const QColor &accent)
{
    const bool on = emphasised(target);
    QColor shadow = accent;
    shadow.setAlphaF(on ? 0.24f : 0.0f);
    return {
        {QStringLiteral("borderColor"), QColor::fromRgbF(1, 1, 1, on ? 0.94f : 0.56f)},
        {QStringLiteral("borderWidth"), on ? 1.5 : 1.0},
        {QStringLiteral("shadow"), shadow},
        {QStringLiteral("weight"), on ? 800 : 600},
    };
}

void UsageStatisticCardModel::showDay(int day, QPointF anchor)
{
    if (day < 1 || day > dayCount() || isFuture(day)) {
        return;
    }
    m_hoveredDay = day;
    m_popoverAnchor = anchor;
    Q_EMIT hoverChanged();
}

void UsageStatisticCardModel::hideDay(int day)
{
    if (m_hoveredDay == day) {
        m_hoveredDay.reset();
        Q_EMIT hoverChanged();
    }
}

void UsageStatisticCardModel::changeMonth(int step)
{
    if (m_hoveredDay) {
        m_hoveredDay.reset();
        Q_EMIT hoverChanged();
    }
    setVisibleMonth(UsageStatisticsDisplay::changeMonth(m_visibleMonth, step));
}

void UsageStatisticCardModel::setVisibleMonth(QDate date)
{
    const QDate month(date.year(), date.month(), 1);
    if (month != m_visibleMonth) {
        m_visibleMonth = month;
        update();
    }
}

QDate UsageStatisticCardModel::today()
{
    return DailyUsage::normalizeDay(QDateTime::currentDateTime()).date();
}

bool UsageStatisticCardModel::isFuture(int day) const
{
    return m_visibleMonth.addDays(day - 1) > today();
}

std::optional<Cell> UsageStatisticCardModel::hoveredCell(int hoveredDay) const
{
    if (hoveredDay < 1 || hoveredDay > dayCount()) {
        return std::nullopt;
    }
    return cellOf(m_visibleMonth, hoveredDay);
}

double UsageStatisticCardModel::valueOf(int day) const
{
    return m_values.value(day, 0.0);
}

void UsageStatisticCardModel::update()
{
    const QDate now = today();
    m_values = valuesForVisibleMonth(m_statistics.days, m_showsTokens, m_visibleMonth);
    m_peak = peakForVisibleMonth(m_statistics.days, m_showsTokens, m_visibleMonth, now);
    m_days.update(heatmapDays(m_visibleMonth, m_values, m_accent, m_title, m_showsTokens, now));
    Q_EMIT contentChanged();
    // The hovered day's value may have changed with the data.
    Q_EMIT hoverChanged();
}

QVariantMap StatisticsLayout::popoverPlacement(QPointF anchor, double availableWidth)
{
    const PopoverPlacement placement = UsageStatisticsDisplay::popoverPlacement(anchor, availableWidth);
    return {
        {QStringLiteral("left"), placement.left},
        {QStringLiteral("top"), placement.top},
        {QStringLiteral("width"), placement.width},
    };
}

void UsageSummaryTileState::setAccent(const QColor &accent)
{
    if (accent != m_accent) {
        m_accent = accent;
        Q_EMIT changed();
    }
}

void UsageSummaryTileState::setReduceMotion(bool reduceMotion)
{
    if (reduceMotion != m_reduceMotion) {
        m_reduceMotion = reduceMotion;
        Q_EMIT changed();
    }
}

void UsageSummaryTileState::enter()
{
    set(true, m_pressed);
}

void UsageSummaryTileState::leave()
{
    set(false, false);
}

void UsageSummaryTileState::press()
{
    set(m_hovered, true);
}

void UsageSummaryTileState::release()
{
    set(m_hovered, false);
}

void UsageSummaryTileState::track(QPointF position, QSizeF size)
{
    if (!QRectF(QPointF(), size).contains(position)) {
        leave();
    }
}

TileLook UsageSummaryTileState::look() const
{
    return tileLook(m_hovered, m_pressed, m_accent, m_reduceMotion);
}

void UsageSummaryTileState::set(bool hovered, bool pressed)
{
    if (hovered != m_hovered || pressed != m_pressed) {
        m_hovered = hovered;
        m_pressed = pressed;
        Q_EMIT changed();
    }
}
