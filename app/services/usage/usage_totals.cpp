/*
 * Turns database rows, per-row token logs and audit times into period and per-day totals.
 * computeStatistics adds every session and every credit event from scratch. updateStatistics
 * starts from earlier Totals and, for each row whose log changed, takes out the old tokens and
 * adds the new ones, leaving credits untouched. Token sums use wrap-around arithmetic, so taking
 * tokens out exactly undoes adding them. Both functions return the assembled statistics together
 * with the totals, which the next update starts from.
 */
#include "services/usage/usage_totals.h"

#include "core/utils/local_time.h"

using UsageJson::TokenLog;

namespace UsageBuild {

namespace {

// The inverse of addWrapping.
qint64 negateWrapping(qint64 value)
{
    // Unsigned subtraction from zero is defined for every value, so addWrapping(x,
    // negateWrapping(x)) is 0 for any x.
    return qint64(quint64(0) - quint64(value));
}

// Adds a log's tokens, or takes them back out when negate is set.
void addLog(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, const TokenLog &log, bool negate)
{
    using UsageJson::addWrapping;
    for (const UsagePeriod period : allUsagePeriods) {
        // tokensSince counts everything from the period start to the end of the log, so for
        // yesterday it also includes today.
        qint64 tokens = log.tokensSince(starts.start[size_t(period)]);
        if (period == UsagePeriod::yesterday) {
            // Subtracting today's tokens leaves only yesterday's: for example, 30 tokens since
            // yesterday's start minus 12 since today's start gives 18.
            tokens = addWrapping(tokens, -log.tokensSince(starts.start[size_t(UsagePeriod::today)]));
        }
        auto &total = totals.periods[size_t(period)].tokens;
        total = addWrapping(total, negate ? negateWrapping(tokens) : tokens);
    }
    for (const auto &[day, tokens] : log.days) {
        auto &total = totals.days[day].tokens;
        total = addWrapping(total, negate ? negateWrapping(tokens) : tokens);
    }
}
void addTokensAt(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                 qint64 tokens, UsageTime time)
{
    for (const UsagePeriod period : allUsagePeriods) {
        if (starts.counts(period, time)) {
            auto &total = totals.periods[size_t(period)].tokens;
            total = UsageJson::addWrapping(total, tokens);
        }
    }
    // Zero tokens add no day entry, so a row that used nothing creates no empty day.
    if (tokens != 0) {
        auto &total = totals.days[dayCache.startOfDay(time)].tokens;
        total = UsageJson::addWrapping(total, tokens);
    }
}

void addCreditsAt(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                  double credits, UsageTime time)
{
    for (const UsagePeriod period : allUsagePeriods) {
        if (starts.counts(period, time)) {
            totals.periods[size_t(period)].credits += credits;
        }
    }
    // A NaN credit compares unequal to 0, so it still reaches the day's sum.
    if (!(credits == 0.0)) { // NaN counts as not zero
        totals.days[dayCache.startOfDay(time)].credits += credits;
    }
}

// One row's tokens: its log's, or its database count when the log has none.
void addSessionTokens(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                      const SessionUsage &session, const std::shared_ptr<const TokenLog> &log, bool negate)
{
    if (log && !log->events.empty()) {
        addLog(totals, starts, *log, negate);
    } else {
        // An empty or missing log falls back to the row's own count at updatedAt, both when adding
        // and when negating, so an undo matches the earlier add.
        addTokensAt(totals, starts, dayCache, negate ? negateWrapping(session.used) : session.used, session.updatedAt);
    }
}

} // namespace

ComputedStatistics computeStatistics(const StatisticsInput &input)
{
    const auto &starts = input.starts;
    LocalTime::DayCache &dayCache = LocalTime::DayCache::forThread(input.zoneKey);
    Totals totals;
    for (size_t index = 0; index < input.rows->sessions.size(); ++index) {
        addSessionTokens(totals, starts, dayCache, input.rows->sessions[index], (*input.logsByRow)[index], false);
    }
    for (const CreditEvent &event : input.rows->credits) {
        const bool ownTime = input.rows->acceptsUuid(event, input.uuidLimitMillis);
        // A request id's own time is in milliseconds and is scaled by 1000 to UsageTime; otherwise
        // the fallback time stands unless the audit index holds a first time for the request.
        UsageTime time = ownTime ? *event.uuidMillis * 1000 : event.fallbackTime;
        if (!ownTime && input.audit) {
            if (const auto found = input.audit->firstTime.find(event.requestId);
                found != input.audit->firstTime.end()) {
                time = found->second;
            }
        }
        addCreditsAt(totals, starts, dayCache, event.credits, time);
    }
    UsageStatistics statistics = WorkBuddyUsageService::assemble(totals.periods, totals.days);
    return {std::move(statistics), std::move(totals)};
}

ComputedStatistics updateStatistics(const StatisticsInput &input, const StatisticsInput &last, Totals totals)
{
    LocalTime::DayCache &dayCache = LocalTime::DayCache::forThread(input.zoneKey);
    // Both inputs must hold the same rows, so that an index names the same session in both
    // logsByRow vectors.
    for (size_t index = 0; index < input.rows->sessions.size(); ++index) {
        const auto &before = (*last.logsByRow)[index];
        const auto &now = (*input.logsByRow)[index];
        // This compares pointers: a log reused from the cache is the same object and is skipped,
        // while a newly parsed log with equal contents is swapped out and in again, which leaves
        // the sums the same.
        if (before != now) {
            const SessionUsage &session = input.rows->sessions[index];
            addSessionTokens(totals, input.starts, dayCache, session, before, true);
            addSessionTokens(totals, input.starts, dayCache, session, now, false);
        }
    }
    UsageStatistics statistics = WorkBuddyUsageService::assemble(totals.periods, totals.days);
    return {std::move(statistics), std::move(totals)};
}

} // namespace UsageBuild
