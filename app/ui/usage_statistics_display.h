#pragma once

#include "data/models/usage_statistics.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QEasingCurve>
#include <QList>
#include <QMap>
#include <QPoint>
#include <QPointF>
#include <QString>

#include <optional>

// Display rules of the statistics screen: number formats, the month on display, the
// busiest day, heat-map geometry and cell looks, and the day popover.
namespace UsageStatisticsDisplay {

inline constexpr double boardMaxWidth = 274;
inline constexpr int gridRows = 6;
inline constexpr double sideBySideMinWidth = 960;
inline constexpr double cardBodySideBySideMinWidth = 540;

// Rounded half away from zero as plain digits.
QString formatCredits(double credits);
// Plain digits below 1,000 (and when negative); above, one decimal (halves up) with K, W or E.
QString formatTokens(qint64 tokens);
// Tile and header form of a day's value.
QString compactValue(double value, bool showsTokens);
// Popover and accessibility form of a day's value.
QString exactValue(double value, bool showsTokens);

// "2025-03-14".
QString isoDate(QDate date);
// Day 1 of the local month holding time.
QDate monthOf(const QDateTime &time);
// Day 1 of the month step months away; month numbers 0 and 13 roll into the neighbouring year.
QDate changeMonth(QDate month, int step);
// "2025年3月".
QString monthTitle(QDate month);
// The local calendar date of a day entry.
QDate dateOf(const DailyUsage &day);

struct Peak {
    int day = 0;
    double value = 0;
};

// Per-day-of-month sums of the month's entries, without any limit on today.
QMap<int, double> valuesForVisibleMonth(const QList<DailyUsage> &days, bool showsTokens, QDate month);
// The largest sum, negative sums counting as 0; 0 without any.
double monthMaximum(const QMap<int, double> &values);
// The busiest day up to today; the earliest day wins a tie; negative sums count as 0.
std::optional<Peak> peakForVisibleMonth(const QList<DailyUsage> &days, bool showsTokens, QDate month, QDate today);
// "最高单日 3月14日 · 1.3K", or "最高单日 暂无记录" without a peak above 0.
QString busiestDayText(const std::optional<Peak> &peak, QDate month, bool showsTokens);

// Heat-map geometry for the width available to the board.
double boardWidth(double availableWidth);
double cellSize(double boardWidth);
double gridHeight(double boardWidth);
struct Cell {
    int row = 0;
    int column = 0;
};
// Where day d of the month sits: position d + s - 1, s the weekday of day 1 less one.
Cell cellOf(QDate month, int day);
QPointF cellOrigin(Cell cell, double cellSize);

// ln(1 + v) / ln(1 + m) for v, m above 0, else 0.
double intensity(double value, double maximum);
QColor cellFill(const QColor &accent, double value, double intensity, bool future);
QColor dayNumberColor(double intensity, bool future);
bool dayNumberShadowed(double intensity, bool future);
// 1 for the hovered cell, 0.34 for its grid neighbours, otherwise 0; 0 for future days.
double emphasisTarget(Cell cell, std::optional<Cell> hovered, bool future);
// -1, 0 or +1 per axis: away from the hovered cell.
QPoint moveDirection(Cell cell, std::optional<Cell> hovered);
// Only the hovered day's target lies above this.
bool emphasised(double target);

struct PopoverPlacement {
    double left = 0;
    double top = 0;
    double width = 0;
};
// For an anchor in board coordinates and the width available to the board.
PopoverPlacement popoverPlacement(QPointF anchor, double availableWidth);

// "2025年3月14日，12积分".
QString cellLabel(QDate date, const QString &exactValue, const QString &title);
// "2025年3月14日 · 星期五".
QString popoverDateLine(QDate date);
// "1250 Token".
QString popoverValueLine(const QString &exactValue, const QString &title);

// Summary grid width when it stands beside the heat map.
double summaryGridWidth(double innerWidth);

// How a summary tile answers the pointer; pressed wins over hovered.
struct TileLook {
    double scale = 1;
    QColor background;
    QColor border;
    // Transparent when the tile casts no shadow.
    QColor shadow;
    QColor label;
    // The accent bar below the total; longer while hovered.
    double barWidth = 18;
    double barOpacity = 0.62;
    int durationMs = 170;
    QEasingCurve::Type scaleCurve = QEasingCurve::OutBack;
};
TileLook tileLook(bool hovered, bool pressed, const QColor &accent, bool reduceMotion);

} // namespace UsageStatisticsDisplay
