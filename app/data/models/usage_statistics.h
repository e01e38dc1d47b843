#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <array>
#include <map>

// Instants of usage are microseconds since the Unix epoch: the source times are
// milliseconds, and QDateTime would cut off anything finer than that.
using UsageTime = qint64;

enum class UsagePeriod { today, yesterday, week, month, threeMonths, halfYear, year };

inline constexpr std::array<UsagePeriod, 7> allUsagePeriods = {
    UsagePeriod::today,       UsagePeriod::yesterday, UsagePeriod::week, UsagePeriod::month,
    UsagePeriod::threeMonths, UsagePeriod::halfYear,  UsagePeriod::year,
};

// "UsagePeriod.today" and so on.
QString toString(UsagePeriod period);
// The text under which the statistics screen shows the period.
QString usagePeriodLabel(UsagePeriod period);

// One local calendar day of usage; day is the local midnight that starts it.
struct DailyUsage {
    QDateTime day;
    double credits = 0.0;
    qint64 tokens = 0;

    // Local midnight that starts the calendar day holding time; two times on the same local
    // day give equal keys.
    static UsageTime normalizeDay(UsageTime time);
    static QDateTime normalizeDay(const QDateTime &time);

    bool operator==(const DailyUsage &) const = default;
};

// Usage of one account by period and by day (oldest day first, no day without usage).
struct UsageStatistics {
    std::map<UsagePeriod, double> creditsByPeriod;
    std::map<UsagePeriod, qint64> tokensByPeriod;
    QList<DailyUsage> days;

    // The shared value for "no current account": no periods, no days.
    static const UsageStatistics &empty();

    // A period missing from a map reads as zero.
    [[nodiscard]] double credits(UsagePeriod period) const;
    [[nodiscard]] qint64 tokens(UsagePeriod period) const;
    [[nodiscard]] bool isEmpty() const;

    bool operator==(const UsageStatistics &) const = default;
};
