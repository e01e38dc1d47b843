#include "data/models/usage_statistics.h"

QDateTime DailyUsage::normalizeDay(const QDateTime &time)
{
    return QDateTime(time.toLocalTime().date(), QTime(0, 0), Qt::LocalTime);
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
