#include "run_task.h"
#include "facade/account_session.h"
#include "facade/app_services.h"
#include "core/utils/clock.h"
#include "support/temp_home.h"
#include "support/usage_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

namespace {

const QString uid = QStringLiteral("5f0c2a7e-3b4d-4e6f-9a8b-7c6d5e4f3a2b");

// The facade reads the real clock, so the usage lies two days ahead: such amounts count for
// today and every longer period, never for yesterday, whenever the test runs. It sits at noon
// of that day, so the two log lines a minute apart never fall on both sides of a midnight.
qint64 seedCurrentAccountWithUsage(TempHome &home, AppServices &services)
{
    AccountProfile profile;
    profile.uid = uid;
    profile.nickname = QStringLiteral("测试");
    profile.createdAt = Clock::nowMs();
    runTask(services.store().saveAuthorized(profile, QStringLiteral("credential")));
    home.write(QStringLiteral(".workbuddy/storage/skeleton/account-snapshot.json"),
               "{\"primary\":{\"uid\":\"" + uid.toUtf8() + "\"}}");

    constexpr qint64 dayMs = 86'400'000LL;
    const qint64 later = DailyUsage::normalizeDay((Clock::nowMs() + 2 * dayMs) * 1000) / 1000 + dayMs / 2;
    UsageDatabase db(home.file(QStringLiteral(".workbuddy/workbuddy.db")));
    db.addSession(QStringLiteral("logged"), uid);
    db.addUsage(QStringLiteral("logged"), 999, later, QStringLiteral(R"({"req-1": 1.25, "req-2": "0.5"})"));
    db.addSession(QStringLiteral("unlogged"), uid);
    db.addUsage(QStringLiteral("unlogged"), 40, later + dayMs, QVariant());
    db.addSession(QStringLiteral("foreign"), QStringLiteral("someone-else"));
    db.addUsage(QStringLiteral("foreign"), 5000, later, QVariant());
    home.write(QStringLiteral(".workbuddy/projects/app/2026/logged.jsonl"),
               tokenLine(later, 300) + "\n" + tokenLine(later + 60'000, 200) + "\n");
    return later;
}

TEST(UsageFacadeTest, CurrentAccountGetsItsStatisticsFromDatabaseAndLogs)
{
    const ScopedTimeZone zone("CST-8");
    TempHome home;
    AppServices services(home.paths());
    const qint64 later = seedCurrentAccountWithUsage(home, services);

    const AccountSwitcherData data = runTask(services.load());
    ASSERT_EQ(data.currentUid, uid);
    ASSERT_EQ(data.accounts.size(), 1);
    EXPECT_TRUE(data.statisticsRead);
    const UsageStatistics &statistics = data.statistics;
    for (const UsagePeriod period : allUsagePeriods) {
        const bool counted = period != UsagePeriod::yesterday;
        EXPECT_EQ(statistics.tokens(period), counted ? 540 : 0) << toString(period).toStdString();
        EXPECT_DOUBLE_EQ(statistics.credits(period), counted ? 1.75 : 0.0) << toString(period).toStdString();
    }
    ASSERT_EQ(statistics.days.size(), 2);
    EXPECT_EQ(statistics.days[0].day.toMSecsSinceEpoch(), DailyUsage::normalizeDay(later * 1000) / 1000);
    EXPECT_EQ(statistics.days[0].tokens, 500);
    EXPECT_DOUBLE_EQ(statistics.days[0].credits, 1.75);
    EXPECT_EQ(statistics.days[1].tokens, 40);
    EXPECT_DOUBLE_EQ(statistics.days[1].credits, 0.0);
}

// The window's session shows the saved accounts without waiting for the statistics, which
// can take a second to build on a long history; they follow on their own.
TEST(UsageFacadeTest, SessionShowsTheAccountsFirstAndTheStatisticsNext)
{
    const ScopedTimeZone zone("CST-8");
    TempHome home;
    AppServicesOptions options;
    options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:1")); // credits queries fail at once
    auto services = std::make_shared<AppServices>(home.paths(), options);
    seedCurrentAccountWithUsage(home, *services);
    AccountSession session(services);

    ASSERT_TRUE(runTask(session.load()).succeeded());
    ASSERT_TRUE(session.data().has_value());
    EXPECT_EQ(session.data()->accounts.size(), 1);
    EXPECT_EQ(session.data()->currentUid, uid);
    EXPECT_FALSE(session.data()->statisticsRead);
    EXPECT_TRUE(session.data()->statistics.isEmpty());

    // The start is over once the first credits refresh has ended too (here it fails at once).
    QSignalSpy caughtUp(&session, &AccountSession::caughtUp);
    session.startFollowing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return caughtUp.count() == 1; }, 20000));
    EXPECT_TRUE(session.data()->statisticsRead);
    EXPECT_EQ(session.data()->statistics.tokens(UsagePeriod::today), 540);
}

TEST(UsageFacadeTest, NoCurrentAccountGivesTheEmptyStatistics)
{
    TempHome home;
    QDir().mkpath(home.file(QStringLiteral(".workbuddy")));
    UsageDatabase db(home.file(QStringLiteral(".workbuddy/workbuddy.db")));
    db.addSession(QStringLiteral("s"), uid);
    db.addUsage(QStringLiteral("s"), 10, Clock::nowMs(), QVariant());
    AppServices services(home.paths());
    const AccountSwitcherData data = runTask(services.load());
    EXPECT_FALSE(data.currentUid.has_value());
    EXPECT_TRUE(data.statistics.isEmpty());
}

} // namespace
