/*
 * Checks how the usage service splits amounts into periods and days, with the local zone pinned by
 * ScopedTimeZone to written-out POSIX rules. The table test fixes startOf for each period at one
 * afternoon time. The rule tests feed amounts through addTokens or addCredits into PeriodTotals,
 * indexed by size_t(UsagePeriod), and into DailyTotals, keyed by local day start. They then read
 * the totals directly or through assemble's UsageStatistics. UsageTime counts microseconds, as the
 * hour step 3'600'000'000 shows, while assembled days report milliseconds through QDateTime.
 */
#include "services/usage/workbuddy_usage_service.h"
#include "support/usage_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Service = WorkBuddyUsageService;

// Central Europe with EU rules, written out so no zone database is needed.
constexpr const char *berlin = "CET-1CEST,M3.5.0,M10.5.0/3";
// A zone whose clocks change on Wednesdays, so a change falls inside a Monday-based week.
constexpr const char *midweek = "XST-2XDT,M3.4.3/2,M10.4.3/3";

// One table row: now and start are {year, month, day}, and name becomes the test suffix, so each
// name must be unique and a valid identifier.
struct PeriodCase {
    const char *name;
    int now[3];
    UsagePeriod period;
    int start[3];
};

class PeriodStartTest : public testing::TestWithParam<PeriodCase> {};

TEST_P(PeriodStartTest, StartsAtLocalMidnightOfTheTableDay)
{
    const ScopedTimeZone zone(berlin);
    const PeriodCase &c = GetParam();
    // Now is fixed at 15:30, far from either midnight, so each row tests only the day arithmetic.
    const UsageTime now = localTime(c.now[0], c.now[1], c.now[2], 15, 30);
    EXPECT_EQ(Service::startOf(c.period, now), localTime(c.start[0], c.start[1], c.start[2]));
}

// The week starts on Monday: Wednesday the 16th and Sunday the 20th both go back to the 14th.
// Three months is the current month plus the two before (12 − 2 = 10), and a half year adds five
// more (12 − 5 = 7). In January the month borrows a year: 1 − 2 gives 11 and 1 − 5 gives 8 of the
// previous year. The yesterday rows cover the year turn, 29 February in a leap year, and the
// 23-hour day of the spring change.
INSTANTIATE_TEST_SUITE_P(
    Table, PeriodStartTest,
    testing::Values(PeriodCase{"today", {2026, 12, 16}, UsagePeriod::today, {2026, 12, 16}},
                    PeriodCase{"yesterday", {2026, 12, 16}, UsagePeriod::yesterday, {2026, 12, 15}},
                    PeriodCase{"weekOnWednesday", {2026, 12, 16}, UsagePeriod::week, {2026, 12, 14}},
                    PeriodCase{"weekOnMonday", {2026, 12, 14}, UsagePeriod::week, {2026, 12, 14}},
                    PeriodCase{"weekOnSunday", {2026, 12, 20}, UsagePeriod::week, {2026, 12, 14}},
                    PeriodCase{"month", {2026, 12, 16}, UsagePeriod::month, {2026, 12, 1}},
                    PeriodCase{"threeMonths", {2026, 12, 16}, UsagePeriod::threeMonths, {2026, 10, 1}},
                    PeriodCase{"halfYear", {2026, 12, 16}, UsagePeriod::halfYear, {2026, 7, 1}},
                    PeriodCase{"year", {2026, 12, 16}, UsagePeriod::year, {2026, 1, 1}},
                    PeriodCase{"threeMonthsInJanuary", {2027, 1, 10}, UsagePeriod::threeMonths, {2026, 11, 1}},
                    PeriodCase{"halfYearInJanuary", {2027, 1, 10}, UsagePeriod::halfYear, {2026, 8, 1}},
                    PeriodCase{"threeMonthsInFebruary", {2027, 2, 10}, UsagePeriod::threeMonths, {2026, 12, 1}},
                    PeriodCase{"halfYearInMarch", {2027, 3, 10}, UsagePeriod::halfYear, {2026, 10, 1}},
                    PeriodCase{"yesterdayOnFirstOfJanuary", {2027, 1, 1}, UsagePeriod::yesterday, {2026, 12, 31}},
                    PeriodCase{"yesterdayOnMarchFirstLeap", {2028, 3, 1}, UsagePeriod::yesterday, {2028, 2, 29}},
                    PeriodCase{"yesterdayOnMarchFirst", {2027, 3, 1}, UsagePeriod::yesterday, {2027, 2, 28}},
                    PeriodCase{"yesterdayAfterSpringForward", {2026, 3, 30}, UsagePeriod::yesterday, {2026, 3, 29}}),
    [](const testing::TestParamInfo<PeriodCase> &info) { return std::string(info.param.name); });

TEST(UsagePeriodRules, WeekStartSubtractsWholeDaysAcrossADaylightSavingChange)
{
    const ScopedTimeZone zone(midweek);
    // Clocks go forward on Wednesday 25 March 2026, so Monday's midnight is 23 hours earlier
    // than four whole days back from Friday's.
    const UsageTime friday = localTime(2026, 3, 27, 12);
    // Monday to Friday spans only 95 real hours in this week, so taking 4 × 24 hours from Friday's
    // midnight lands at Sunday 23:00, one hour (3'600'000'000 µs) before Monday's midnight.
    EXPECT_EQ(Service::startOf(UsagePeriod::week, friday), localTime(2026, 3, 23) - 3'600'000'000LL);
    // A single-day start still falls exactly on local midnight; only the multi-day subtraction
    // drifts.
    EXPECT_EQ(Service::startOf(UsagePeriod::today, friday), localTime(2026, 3, 27));

    // Going back on Wednesday 28 October moves the week start an hour past Monday's midnight.
    const UsageTime autumnFriday = localTime(2026, 10, 30, 12);
    // In autumn the span is 97 hours, so the same subtraction lands at Monday 01:00.
    EXPECT_EQ(Service::startOf(UsagePeriod::week, autumnFriday), localTime(2026, 10, 26, 1));

    // So an amount on Sunday at 23:30 counts for the spring week.
    Service::PeriodTotals periods{};
    Service::DailyTotals days;
    // Sunday 23:30 lies after the Sunday 23:00 week start, so it joins the week but not today.
    Service::addTokens(periods, days, 7, localTime(2026, 3, 22, 23, 30), friday);
    EXPECT_EQ(periods[size_t(UsagePeriod::week)].tokens, 7);
    EXPECT_EQ(periods[size_t(UsagePeriod::today)].tokens, 0);
}

TEST(UsagePeriodRules, MidnightBelongsToTodayAndOneMicrosecondEarlierToYesterday)
{
    const ScopedTimeZone zone(berlin);
    const UsageTime now = localTime(2026, 12, 16, 9);
    const UsageTime midnight = localTime(2026, 12, 16);

    Service::PeriodTotals atMidnight{};
    Service::DailyTotals days;
    // The amount sits exactly on today's start, so every period from today upward includes its
    // lower bound, and yesterday ends before that instant.
    Service::addTokens(atMidnight, days, 10, midnight, now);
    for (const UsagePeriod period : allUsagePeriods) {
        EXPECT_EQ(atMidnight[size_t(period)].tokens, period == UsagePeriod::yesterday ? 0 : 10)
            << toString(period).toStdString();
    }

    Service::PeriodTotals before{};
    // One microsecond before midnight is yesterday's last instant. The same days map is reused,
    // which is why two day entries exist below.
    Service::addCredits(before, days, midnight - 1, now, 1.5);
    EXPECT_EQ(before[size_t(UsagePeriod::today)].credits, 0.0);
    EXPECT_EQ(before[size_t(UsagePeriod::yesterday)].credits, 1.5);
    EXPECT_EQ(before[size_t(UsagePeriod::week)].credits, 1.5);

    // The map is ordered by day start, so the earlier day comes first.
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days.begin()->first, localTime(2026, 12, 15));
    EXPECT_EQ(days.rbegin()->first, midnight);
}

TEST(UsagePeriodRules, FutureAmountsCountForTodayAndLongerPeriodsWithTheirOwnDay)
{
    const ScopedTimeZone zone(berlin);
    const UsageTime now = localTime(2026, 12, 16, 9);
    Service::PeriodTotals periods{};
    Service::DailyTotals days;
    // The amount lies months after now. It still counts for every period except yesterday, so
    // periods bound only their start.
    Service::addTokens(periods, days, 4, localTime(2027, 2, 3, 10), now);
    const UsageStatistics statistics = Service::assemble(periods, days);
    for (const UsagePeriod period : allUsagePeriods) {
        EXPECT_EQ(statistics.tokens(period), period == UsagePeriod::yesterday ? 0 : 4);
    }
    ASSERT_EQ(statistics.days.size(), 1);
    EXPECT_EQ(statistics.days[0].day.toMSecsSinceEpoch(), localMillis(2027, 2, 3));
}

TEST(UsagePeriodRules, AssemblyKeepsOnlyDaysWithUsageOldestFirst)
{
    const ScopedTimeZone zone(berlin);
    const UsageTime now = localTime(2026, 12, 16, 9);
    Service::PeriodTotals periods{};
    Service::DailyTotals days;
    // Zero credits change nothing and make no day.
    Service::addCredits(periods, days, localTime(2026, 12, 1, 8), now, 0.0);
    EXPECT_TRUE(days.empty());
    // +5 and -5 on one day cancel out: the day is dropped.
    Service::addCredits(periods, days, localTime(2026, 12, 2, 8), now, 5.0);
    Service::addCredits(periods, days, localTime(2026, 12, 2, 9), now, -5.0);
    // Two amounts at 00:10 and 23:50 land on one day; negative tokens are added as they come.
    Service::addTokens(periods, days, 30, localTime(2026, 12, 10, 0, 10), now);
    Service::addTokens(periods, days, -5, localTime(2026, 12, 10, 23, 50), now);
    Service::addCredits(periods, days, localTime(2026, 12, 5, 12), now, 2.25);
    // A credit amount that is not a number is not zero: it keeps its day.
    Service::addCredits(periods, days, localTime(2026, 11, 20, 12), now, std::nan(""));

    const UsageStatistics statistics = Service::assemble(periods, days);
    ASSERT_EQ(statistics.days.size(), 3);
    EXPECT_EQ(statistics.days[0].day.toMSecsSinceEpoch(), localMillis(2026, 11, 20));
    EXPECT_TRUE(std::isnan(statistics.days[0].credits));
    EXPECT_EQ(statistics.days[1].day.toMSecsSinceEpoch(), localMillis(2026, 12, 5));
    EXPECT_EQ(statistics.days[1].credits, 2.25);
    EXPECT_EQ(statistics.days[2].day.toMSecsSinceEpoch(), localMillis(2026, 12, 10));
    EXPECT_EQ(statistics.days[2].tokens, 25);
    EXPECT_EQ(statistics.tokens(UsagePeriod::month), 25);
    // All credits fall before Monday the 14th, so the week total is 0 while the NaN stays in
    // longer periods.
    EXPECT_EQ(statistics.credits(UsagePeriod::week), 0.0);
    // Assembled statistics hold all seven periods, even zero ones, unlike the shared empty
    // statistics.
    EXPECT_EQ(statistics.creditsByPeriod.size(), 7u);
    EXPECT_EQ(statistics.tokensByPeriod.size(), 7u);
}

TEST(UsagePeriodRules, JanuaryQuarterAndHalfYearReachBackBeforeTheYear)
{
    const ScopedTimeZone zone(berlin);
    const UsageTime now = localTime(2027, 1, 10, 9);
    Service::PeriodTotals periods{};
    Service::DailyTotals days;
    // With now on 10 January: the year starts on 1 January and gets only 1. Three months start on
    // 1 November and get 100 + 1 = 101. The half year starts on 1 August and gets 100 + 10 + 1 =
    // 111.
    Service::addTokens(periods, days, 100, localTime(2026, 11, 15), now);
    Service::addTokens(periods, days, 10, localTime(2026, 8, 15), now);
    Service::addTokens(periods, days, 1, localTime(2027, 1, 2), now);
    EXPECT_EQ(periods[size_t(UsagePeriod::year)].tokens, 1);
    EXPECT_EQ(periods[size_t(UsagePeriod::threeMonths)].tokens, 101);
    EXPECT_EQ(periods[size_t(UsagePeriod::halfYear)].tokens, 111);
}

TEST(DailyUsageTest, NormalizeDayIsLocalMidnightAlsoOnDaylightSavingDays)
{
    const ScopedTimeZone zone(berlin);
    // The spring-change day is 23 hours long, yet both ends of it fall on the same day start.
    EXPECT_EQ(DailyUsage::normalizeDay(localTime(2026, 3, 29, 0, 10)),
              DailyUsage::normalizeDay(localTime(2026, 3, 29, 23, 50)));
    // The extra 123 µs must vanish too, not just the hours.
    EXPECT_EQ(DailyUsage::normalizeDay(localTime(2026, 3, 29, 12) + 123), localTime(2026, 3, 29));
    // 02:30 on the autumn-change day occurs twice, and either one maps to that day's midnight.
    EXPECT_EQ(DailyUsage::normalizeDay(localTime(2026, 10, 25, 2, 30)), localTime(2026, 10, 25));
    // The QDateTime overload also drops seconds and milliseconds and keeps local time.
    const QDateTime time(QDate(2026, 10, 25), QTime(18, 5, 7, 300), Qt::LocalTime);
    EXPECT_EQ(DailyUsage::normalizeDay(time), QDateTime(QDate(2026, 10, 25), QTime(0, 0), Qt::LocalTime));
}

TEST(DailyUsageTest, DayStartsWhenMidnightFallsIntoAGap)
{
    // Clocks jump from 00:00 to 01:00 on Sunday 18 October 2026 (03:00 UTC).
    const ScopedTimeZone zone("BRT3BRST,M10.3.0/0,M2.3.0/0");
    // The seconds value is scaled by 1'000'000 to microseconds. This is the jump instant, the
    // first local time that exists on that day.
    const UsageTime gapDay = 1'792'292'400LL * 1'000'000;
    EXPECT_EQ(DailyUsage::normalizeDay(gapDay + 5 * 3'600'000'000LL), gapDay);
    // The previous day started 86,400 s earlier (1,792,292,400 − 1,792,206,000), a full 24-hour
    // day.
    EXPECT_EQ(DailyUsage::normalizeDay(gapDay - 1), 1'792'206'000LL * 1'000'000);
    // startOf(today) agrees with normalizeDay at the gap instead of aiming for the missing
    // midnight.
    EXPECT_EQ(WorkBuddyUsageService::startOf(UsagePeriod::today, gapDay + 1), gapDay);
}

TEST(UsageStatisticsTest, EmptyStatisticsHasNoPeriodsAndReadsZero)
{
    const UsageStatistics &empty = UsageStatistics::empty();
    EXPECT_TRUE(empty.isEmpty());
    // empty() returns the same object on every call, so callers may hold the reference.
    EXPECT_EQ(&empty, &UsageStatistics::empty());
    EXPECT_TRUE(empty.creditsByPeriod.empty());
    // With no periods stored, the accessors read zero instead of failing.
    EXPECT_EQ(empty.credits(UsagePeriod::year), 0.0);
    EXPECT_EQ(empty.tokens(UsagePeriod::today), 0);
}

TEST(UsageStatisticsTest, PeriodTextFormsAndLabels)
{
    EXPECT_EQ(toString(UsagePeriod::threeMonths), QStringLiteral("UsagePeriod.threeMonths"));
    EXPECT_EQ(toString(UsagePeriod::today), QStringLiteral("UsagePeriod.today"));
    // The labels are listed in enum order and indexed by qsizetype(period), so reordering
    // UsagePeriod must reorder this list.
    const QStringList labels{QStringLiteral("今日"), QStringLiteral("昨日"),   QStringLiteral("本周"),
                             QStringLiteral("本月"), QStringLiteral("三个月"), QStringLiteral("半年"),
                             QStringLiteral("今年")};
    for (const UsagePeriod period : allUsagePeriods) {
        EXPECT_EQ(usagePeriodLabel(period), labels[qsizetype(period)]);
    }
}

} // namespace
