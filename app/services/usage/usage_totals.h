#pragma once

#include "services/usage/usage_audit_index.h"
#include "services/usage/usage_database.h"
#include "services/usage/workbuddy_usage_service.h"

#include <QByteArray>

#include <memory>
#include <vector>

// The sums of a build: period and day totals from the rows, their logs and the audit times.
namespace UsageBuild {

// The running sums of a build, kept so that a later build can amend them.
struct Totals {
    WorkBuddyUsageService::PeriodTotals periods{};
    WorkBuddyUsageService::DailyTotals days;
};

// Everything a build's result is made of: equal inputs give an equal result.
struct StatisticsInput {
    std::shared_ptr<const DatabaseRows> rows;
    std::shared_ptr<const std::vector<std::shared_ptr<const UsageJson::TokenLog>>> logsByRow;
    std::shared_ptr<const AuditIndex> audit;
    WorkBuddyUsageService::PeriodStarts starts;
    qint64 uuidLimitMillis = 0;
    size_t acceptedUuids = 0; // how many version-7 times the limit accepts
    QByteArray zoneKey;

    // Equal apart from the logs.
    [[nodiscard]] bool sameButLogs(const StatisticsInput &other) const
    {
        return rows == other.rows && audit == other.audit && starts == other.starts &&
               acceptedUuids == other.acceptedUuids && zoneKey == other.zoneKey;
    }
    [[nodiscard]] bool sameAs(const StatisticsInput &other) const
    {
        return sameButLogs(other) && (logsByRow == other.logsByRow || *logsByRow == *other.logsByRow);
    }
};

// A build's result and the sums it came from.
struct ComputedStatistics {
    UsageStatistics statistics;
    Totals totals;
};

ComputedStatistics computeStatistics(const StatisticsInput &input);

// The statistics after some rows' logs changed and nothing else: their old tokens taken out
// of the last totals, the new ones added. Token totals are wrap-around integer sums, which
// end the same in any order; credits are not touched, so their sums keep their order.
ComputedStatistics updateStatistics(const StatisticsInput &input, const StatisticsInput &last, Totals totals);

} // namespace UsageBuild
