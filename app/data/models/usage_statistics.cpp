#include "data/models/usage_statistics.h"

#include <QCoreApplication>

#include "core/utils/local_time.h"

QString toString(UsagePeriod period)
{
    switch (period) {
    case UsagePeriod::today:
        return QStringLiteral("UsagePeriod.today");
    case UsagePeriod::yesterday:
        return QStringLiteral("UsagePeriod.yesterday");
    case UsagePeriod::week:
        return QStringLiteral("UsagePeriod.week");
    case UsagePeriod::month:
        return QStringLiteral("UsagePeriod.month");
    case UsagePeriod::threeMonths:
        return QStringLiteral("UsagePeriod.threeMonths");
    case UsagePeriod::halfYear:
        return QStringLiteral("UsagePeriod.halfYear");
    case UsagePeriod::year:
        return QStringLiteral("UsagePeriod.year");
    }
    return {};
}

QString usagePeriodLabel(UsagePeriod period)
{
    switch (period) {
    case UsagePeriod::today:
        return QCoreApplication::translate("UsageStatistics", "今日");
    case UsagePeriod::yesterday:
        return QCoreApplication::translate("UsageStatistics", "昨日");
    case UsagePeriod::week:
        return QCoreApplication::translate("UsageStatistics", "本周");
    case UsagePeriod::month:
        return QCoreApplication::translate("UsageStatistics", "本月");
    case UsagePeriod::threeMonths:
        return QCoreApplication::translate("UsageStatistics", "三个月");
    case UsagePeriod::halfYear:
        return QCoreApplication::translate("UsageStatistics", "半年");
    case UsagePeriod::year:
        return QCoreApplication::translate("UsageStatistics", "今年");
    }
    return {};
}

UsageTime DailyUsage::normalizeDay(UsageTime time)
{
    return LocalTime::startOfDay(time);
}

QDateTime DailyUsage::normalizeDay(const QDateTime &time)
{
    // Same rule as the microsecond form, so screen and collection agree on day keys.
    return QDateTime::fromMSecsSinceEpoch(normalizeDay(time.toMSecsSinceEpoch() * 1000) / 1000, Qt::LocalTime);
}

const UsageStatistics &UsageStatistics::empty()
{
    static const UsageStatistics emptyStatistics;
    return emptyStatistics;
}

double UsageStatistics::credits(UsagePeriod period) const
{
    const auto found = creditsByPeriod.find(period);
    return found == creditsByPeriod.end() ? 0.0 : found->second;
}

qint64 UsageStatistics::tokens(UsagePeriod period) const
{
    const auto found = tokensByPeriod.find(period);
    return found == tokensByPeriod.end() ? 0 : found->second;
}

bool UsageStatistics::isEmpty() const
{
    return creditsByPeriod.empty() && tokensByPeriod.empty() && days.isEmpty();
}
