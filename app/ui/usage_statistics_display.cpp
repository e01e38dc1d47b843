#include "ui/usage_statistics_display.h"

#include "ui/account_display.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace UsageStatisticsDisplay {

namespace {

// n / unit with one decimal, the decimal rounded with halves upward; n is not negative.
QString oneDecimal(qint64 n, qint64 unit, QLatin1StringView suffix)
{
    const qint64 tenth = unit / 10;
    const qint64 tenths = n / tenth + ((n % tenth) * 2 >= tenth ? 1 : 0);
    return QString::number(tenths / 10) + QLatin1Char('.') + QString::number(tenths % 10) + suffix;
}

double valueOf(const DailyUsage &day, bool showsTokens)
{
    return showsTokens ? static_cast<double>(day.tokens) : day.credits;
}

bool inMonth(QDate date, QDate month)
{
    return date.year() == month.year() && date.month() == month.month();
}

int sign(int value)
{
    return (value > 0) - (value < 0);
}

// Between neighbouring day cells.
constexpr double cellGap = 4;

} // namespace

QString formatCredits(double credits)
{
    // A sum that is not finite still shows a figure placeholder rather than garbage digits.
    return AccountDisplay::creditsText(credits);
}

QString formatTokens(qint64 tokens)
{
    if (tokens < 1'000) {
        return QString::number(tokens);
    }
    if (tokens < 10'000) {
        return oneDecimal(tokens, 1'000, QLatin1StringView("K"));
    }
    if (tokens < 100'000'000) {
        return oneDecimal(tokens, 10'000, QLatin1StringView("W"));
    }
    return oneDecimal(tokens, 100'000'000, QLatin1StringView("E"));
}

QString compactValue(double value, bool showsTokens)
{
    return showsTokens ? formatTokens(std::llround(value)) : formatCredits(value);
}

QString exactValue(double value, bool showsTokens)
{
    return showsTokens ? QString::number(std::llround(value)) : formatCredits(value);
}

QString isoDate(QDate date)
{
    return QStringLiteral("%1-%2-%3")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QDate monthOf(const QDateTime &time)
{
    const QDate date = time.toLocalTime().date();
    return QDate(date.year(), date.month(), 1);
}

QDate changeMonth(QDate month, int step)
{
    int year = month.year();
    int number = month.month() + step;
    while (number < 1) {
        number += 12;
        --year;
    }
    while (number > 12) {
        number -= 12;
        ++year;
    }
    return QDate(year, number, 1);
}

namespace {

// A date in a translated QDate format: the Chinese ones hold no names ("yyyy年M月"), the
// English ones take the C locale's ("MMMM yyyy").
QString dateText(QDate date, const char *format)
{
    return QLocale::c().toString(date, QCoreApplication::translate("UsageStatisticsDisplay", format));
}

// "2025年3月14日".
QString fullDateText(QDate date)
{
    return dateText(date, QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "yyyy年M月d日"));
}

} // namespace

QString monthTitle(QDate month)
{
    return dateText(month, QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "yyyy年M月"));
}

QDate dateOf(const DailyUsage &day)
{
    return day.day.toLocalTime().date();
}

QMap<int, double> valuesForVisibleMonth(const QList<DailyUsage> &days, bool showsTokens, QDate month)
{
    QMap<int, double> sums;
    for (const DailyUsage &entry : days) {
        const QDate date = dateOf(entry);
        if (inMonth(date, month)) {
            sums[date.day()] += valueOf(entry, showsTokens);
        }
    }
    return sums;
}

double monthMaximum(const QMap<int, double> &values)
{
    double maximum = 0;
    for (const double value : values) {
        maximum = std::max(maximum, value);
    }
    return maximum;
}

std::optional<Peak> peakForVisibleMonth(const QList<DailyUsage> &days, bool showsTokens, QDate month, QDate today)
{
    // Sums kept in the order their days were first met.
    std::vector<Peak> sums;
    for (const DailyUsage &entry : days) {
        const QDate date = dateOf(entry);
        if (!inMonth(date, month) || date > today) {
            continue;
        }
        const auto found = std::find_if(sums.begin(), sums.end(), [&](const Peak &p) { return p.day == date.day(); });
        if (found == sums.end()) {
            sums.push_back({date.day(), valueOf(entry, showsTokens)});
        } else {
            found->value += valueOf(entry, showsTokens);
        }
    }
    std::optional<Peak> best;
    for (const Peak &sum : sums) {
        const Peak counted{sum.day, std::max(0.0, sum.value)};
        if (!best || counted.value > best->value) {
            best = counted;
        }
    }
    return best;
}

QString busiestDayText(const std::optional<Peak> &peak, QDate month, bool showsTokens)
{
    if (!peak || !(peak->value > 0)) {
        return QCoreApplication::translate("UsageStatisticsDisplay", "最高单日 暂无记录");
    }
    const QDate day(month.year(), month.month(), peak->day);
    return QCoreApplication::translate("UsageStatisticsDisplay", "最高单日 %1 · %2")
        .arg(dateText(day, QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "M月d日")),
             compactValue(peak->value, showsTokens));
}

double boardWidth(double availableWidth)
{
    return std::max(0.0, std::min(availableWidth, boardMaxWidth));
}

double cellSize(double boardWidth)
{
    return std::max(0.0, (boardWidth - 6 * cellGap) / 7);
}

double gridHeight(double boardWidth)
{
    return gridRows * cellSize(boardWidth) + (gridRows - 1) * cellGap;
}

Cell cellOf(QDate month, int day)
{
    const int position = day + month.dayOfWeek() - 2;
    return {position / 7, position % 7};
}

QPointF cellOrigin(Cell cell, double cellSize)
{
    return {cell.column * (cellSize + cellGap), cell.row * (cellSize + cellGap)};
}

double intensity(double value, double maximum)
{
    if (!(value > 0) || !(maximum > 0)) {
        return 0;
    }
    return std::log1p(value) / std::log1p(maximum);
}

QColor cellFill(const QColor &accent, double value, double intensity, bool future)
{
    if (future) {
        return QColor::fromRgbF(1, 1, 1, 0.22f);
    }
    if (!(value > 0)) {
        return QColor::fromRgbF(1, 1, 1, 0.5f);
    }
    QColor from = accent;
    from.setAlphaF(0.24f);
    const QColor &to = accent;
    const float t = static_cast<float>(std::clamp(0.28 + 0.72 * intensity, 0.0, 1.0));
    const auto mix = [t](float a, float b) { return a + (b - a) * t; };
    return QColor::fromRgbF(mix(from.redF(), to.redF()), mix(from.greenF(), to.greenF()), mix(from.blueF(), to.blueF()),
                            mix(from.alphaF(), to.alphaF()));
}

QColor dayNumberColor(double intensity, bool future)
{
    if (future) {
        QColor faded(0x667085);
        faded.setAlphaF(0.38f);
        return faded;
    }
    return intensity > 0.52 ? QColor(Qt::white) : QColor(0x4B5565);
}

bool dayNumberShadowed(double intensity, bool future)
{
    return !future && intensity > 0.52;
}

double emphasisTarget(Cell cell, std::optional<Cell> hovered, bool future)
{
    if (future || !hovered) {
        return 0;
    }
    const int distance = std::max(std::abs(cell.row - hovered->row), std::abs(cell.column - hovered->column));
    return distance == 0 ? 1.0 : distance == 1 ? 0.34 : 0.0;
}

QPoint moveDirection(Cell cell, std::optional<Cell> hovered)
{
    if (!hovered) {
        return {};
    }
    return {sign(cell.column - hovered->column), sign(cell.row - hovered->row)};
}

bool emphasised(double target)
{
    return target > 0.8;
}

PopoverPlacement popoverPlacement(QPointF anchor, double availableWidth)
{
    PopoverPlacement placement;
    placement.width = std::min(availableWidth - 16, 216.0);
    placement.left =
        std::clamp(anchor.x() - placement.width / 2, 8.0, std::max(availableWidth - placement.width - 8, 8.0));
    placement.top = std::max(anchor.y() > 102 ? anchor.y() - 96 : anchor.y() + 18, 8.0);
    return placement;
}

QString cellLabel(QDate date, const QString &exactValue, const QString &title)
{
    return QCoreApplication::translate("UsageStatisticsDisplay", "%1，%2%3").arg(fullDateText(date), exactValue, title);
}

QString popoverDateLine(QDate date)
{
    static constexpr std::array<const char *, 7> weekdays = {
        QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期一"), QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期二"),
        QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期三"), QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期四"),
        QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期五"), QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期六"),
        QT_TRANSLATE_NOOP("UsageStatisticsDisplay", "星期日"),
    };
    return QCoreApplication::translate("UsageStatisticsDisplay", "%1 · %2")
        .arg(fullDateText(date),
             QCoreApplication::translate("UsageStatisticsDisplay", weekdays.at(date.dayOfWeek() - 1)));
}

QString popoverValueLine(const QString &exactValue, const QString &title)
{
    return exactValue + QLatin1Char(' ') + title;
}

double summaryGridWidth(double innerWidth)
{
    return std::clamp(innerWidth * 0.29, 176.0, 206.0);
}

TileLook tileLook(bool hovered, bool pressed, const QColor &accent, bool reduceMotion)
{
    const auto tinted = [](QColor color, float alpha) {
        color.setAlphaF(alpha);
        return color;
    };
    TileLook look;
    look.shadow = Qt::transparent;
    look.label = hovered ? accent : QColor(0x5A6577);
    if (pressed) {
        look.scale = 0.975;
        look.background = tinted(accent, 0.10f);
        look.border = tinted(accent, 0.42f);
        look.barOpacity = 0.92;
        look.durationMs = 80;
        look.scaleCurve = QEasingCurve::OutCubic;
    } else if (hovered) {
        look.scale = 1.025;
        look.background = QColor::fromRgbF(1, 1, 1, 0.62f);
        look.border = tinted(accent, 0.24f);
        look.shadow = tinted(accent, 0.14f);
    } else {
        look.background = QColor::fromRgbF(1, 1, 1, 0.42f);
        look.border = QColor::fromRgbF(1, 1, 1, 0.48f);
    }
    if (hovered) {
        look.barWidth = 27;
    }
    if (reduceMotion) {
        look.durationMs = 0;
    }
    return look;
}

} // namespace UsageStatisticsDisplay
