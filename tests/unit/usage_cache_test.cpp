/*
 * Checks that a WorkBuddyUsageService kept warm across changes to logs, database, audit file,
 * folders and the clock returns the same statistics as a new service that stats every file. The
 * fixture fixes a time zone whose daylight change falls midweek, a settable now read through a
 * lambda, and a file clock one hour ahead. Each test runs once per ChangeWatching mode. Test files
 * get fresh modification times through distinctTimes, so results never hinge on the file system's
 * clock resolution. Further tests cover separation between accounts and reads that overlap.
 */
#include "core/utils/file_stamp.h"
#include "run_task.h"
#include "services/usage/workbuddy_usage_service.h"
#include "support/temp_home.h"
#include "support/usage_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace {

using Service = WorkBuddyUsageService;

// Daylight time starts on Wednesday 25 March 2026, inside the week of the first build, so
// the week starts one hour after Monday's midnight.
constexpr const char *zoneWithMidweekChange = "CET-1CEST,M3.5.3,M10.5.3/3";
const QString uid = QStringLiteral("3b1f6a52-9c1e-4d2a-8f7e-1c2d3e4f5a6b");
const QString otherUid = QStringLiteral("9d8c7b6a-5e4f-4a3b-8c2d-1e0f9a8b7c6d");

// Puts the millisecond time in the first 48 bits: 8 hex digits of millis >> 16, then 4 hex digits
// of the low 16 bits, then the version character. For millis 0x12345 the id begins
// 00000001-2345-7abc. With version 4 the same digits are not taken as a time.
std::string uuid(qint64 millis, char version)
{
    char text[64];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%cabc-8def-0123456789ab",
                  static_cast<unsigned long long>(millis >> 16), static_cast<unsigned long long>(millis & 0xffff),
                  version);
    return text;
}

// Lists each period as name=tokens/credits, then each day on its own line with its ISO date. It is
// used only so a failed comparison prints both results readably.
std::string describe(const UsageStatistics &statistics)
{
    std::ostringstream out;
    for (const UsagePeriod period : allUsagePeriods) {
        out << toString(period).toStdString() << '=' << statistics.tokens(period) << '/' << statistics.credits(period)
            << ' ';
    }
    for (const DailyUsage &day : statistics.days) {
        out << '\n' << day.day.toString(Qt::ISODate).toStdString() << ' ' << day.tokens << '/' << day.credits;
    }
    return out.str();
}

// A warm service, kept across changes of the files and of now, against a cold one per build.
class UsageCacheTest : public testing::TestWithParam<Service::ChangeWatching> {
protected:
    // Members initialise in declaration order. The zone is set before now is computed in it, and
    // warm is built after paths and now exist. Its lambda reads now on every call, so later
    // assignments to now reach it.
    UsageCacheTest() :
        zone(zoneWithMidweekChange),
        paths(home.paths().workbuddyRoot()),
        now(localTime(2026, 3, 27, 23, 59, 30)),
        warm(
            paths, [this] { return now; }, GetParam())
    {
        // Files the test just wrote count as settled, so the warm service trusts its caches.
        warm.setFileClock([] { return wallClockNs() + 3'600'000'000'000LL; });
        // The folder must exist before UsageDatabase creates the database file in it.
        QDir().mkpath(paths.root());
        db = std::make_unique<UsageDatabase>(paths.dbFile());
    }

    QString projects(const QString &relative) const { return paths.projectsDir() + QLatin1Char('/') + relative; }

    QString writeLog(const QString &relative, const QByteArrayList &lines)
    {
        // Joins the lines and ends the file with a newline, then gives the file and its folder new
        // times.
        const QString path = home.write(QStringLiteral(".workbuddy/projects/") + relative, lines.join('\n') + '\n');
        distinctTimes(path);
        return path;
    }

    // Gives path and its folder modification times no earlier build has seen, as a later
    // clock tick would: the tests must not depend on the file system clock's resolution.
    void distinctTimes(const QString &path)
    {
        // The parent folder is covered as well, because its time is what changes when an entry is
        // added or removed.
        for (const QString &target : {path, QFileInfo(path).absolutePath()}) {
            // A target that no longer exists, such as a just-deleted log, is skipped.
            if (QFileInfo::exists(target)) {
                // The access time is left alone. The modification time becomes a fixed base plus a
                // counter bumped on every call, so each call lands one second later than the last
                // within this test.
                const struct timespec times[2] = {{0, UTIME_OMIT}, {1'700'000'000 + ++tick, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);
            }
        }
    }

    // One session each for uid and otherUid today: 10 tokens and 1 credit, 20 and 2, with
    // logs of 100 and 200 tokens.
    void seedTwoAccounts()
    {
        db->addSession(QStringLiteral("mine"), uid);
        db->addUsage(QStringLiteral("mine"), 10, localMillis(2026, 3, 27, 9), QStringLiteral(R"({"r": 1})"));
        db->addSession(QStringLiteral("theirs"), otherUid);
        db->addUsage(QStringLiteral("theirs"), 20, localMillis(2026, 3, 27, 9), QStringLiteral(R"({"r": 2})"));
        // The logs replace the database counts, so today shows 100 and 200 tokens, while credits
        // still come from the rows' request ids.
        writeLog(QStringLiteral("p/mine.jsonl"), {tokenLine(localMillis(2026, 3, 27, 10), 100)});
        writeLog(QStringLiteral("p/theirs.jsonl"), {tokenLine(localMillis(2026, 3, 27, 10), 200)});
    }

    void expectWarmEqualsCold(const std::string &step, const QString &who = uid)
    {
        // A fresh service for each check, set to stat every file, so it carries no cache from
        // earlier builds. It reads the same paths and the same now as warm.
        Service cold(
            paths, [this] { return now; }, Service::ChangeWatching::statEveryFile);
        const UsageStatistics expected = runTask(cold.read(who));
        const UsageStatistics actual = runTask(warm.read(who));
        // On failure, both results are printed in full.
        EXPECT_EQ(actual, expected) << step << "\nwarm: " << describe(actual) << "\ncold: " << describe(expected);
    }

    TempHome home;
    ScopedTimeZone zone;
    WorkBuddyPaths paths;
    UsageTime now;
    Service warm;
    std::unique_ptr<UsageDatabase> db;
    // Counter used by distinctTimes. It starts at zero for each test.
    int tick = 0;
};

TEST_P(UsageCacheTest, WarmBuildEqualsColdAfterEveryKindOfChange)
{
    // This is s4's update time; s4's plain-id credits take their time from the audit file instead.
    const qint64 plainUpdated = localMillis(2026, 3, 20, 12);
    const std::string inRange = uuid(localMillis(2026, 3, 27, 8), '7');
    // Until the last step moves now into range, its 0.7 credits fall back to s2's row time.
    const std::string farAhead = uuid(localMillis(2026, 4, 2, 6), '7'); // accepted from 1 April 06:00
    // Same time as inRange, but version 4, so its 0.1 credits take s1's row time.
    const std::string plain = uuid(localMillis(2026, 3, 27, 8), '4');
    for (const char *session : {"s1", "s2", "s3", "s4"}) {
        db->addSession(QString::fromLatin1(session), uid);
    }
    db->addUsage(QStringLiteral("s1"), 10, localMillis(2026, 3, 27, 9),
                 QString::fromStdString("{\"" + inRange + "\": 1.25, \"" + plain + "\": 0.1}"));
    db->addUsage(QStringLiteral("s2"), 20, localMillis(2026, 3, 26, 9),
                 QString::fromStdString("{\"" + farAhead + "\": 0.7}"));
    // No credit text. The row time falls between Monday's midnight and the week's start, but s3's
    // tokens come from its log anyway.
    db->addUsage(QStringLiteral("s3"), 30, localMillis(2026, 3, 23, 0, 30), QVariant());
    db->addUsage(QStringLiteral("s4"), 40, plainUpdated, QStringLiteral(R"({"plain-id": 2.5})"));
    db->addSession(QStringLiteral("foreign"), otherUid);
    // 5000 tokens and a plain-id credit that belong to the other account and must never appear in
    // uid's totals.
    db->addUsage(QStringLiteral("foreign"), 5000, localMillis(2026, 3, 27, 9), QStringLiteral(R"({"plain-id": 9})"));
    // Between Monday's midnight and the week's start one hour later, and on other days.
    writeLog(QStringLiteral("alpha/a/s1.jsonl"),
             {tokenLine(localMillis(2026, 3, 23, 0, 30), 100), tokenLine(localMillis(2026, 3, 27, 10), 200)});
    // One minute before midnight, on the day before now.
    writeLog(QStringLiteral("alpha/b/s2.jsonl"), {tokenLine(localMillis(2026, 3, 26, 23, 59), 300)});
    writeLog(QStringLiteral("beta/s3.jsonl"), {tokenLine(localMillis(2026, 3, 1, 10), 400)});
    // Written directly rather than through writeLog, so its times are set by hand below.
    const QString audit = home.write(
        QStringLiteral(".workbuddy/audit-log/a.jsonl"),
        "{\"requestId\": \"plain-id\", \"timestamp\": " + QByteArray::number(localMillis(2026, 3, 24, 9)) + "}\n");
    distinctTimes(audit);

    expectWarmEqualsCold("first build");
    expectWarmEqualsCold("nothing changed");
    // s1, s2 and s3 have logs; s4 has none yet.
    ASSERT_EQ(warm.cachedLogCount(), 3);

    // The changes apply in order and build on each other: each one starts from the state the
    // earlier ones left.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"log appended",
         [&] {
             // The new line changes the log's size and, after distinctTimes, its time.
             QFile log(projects(QStringLiteral("alpha/a/s1.jsonl")));
             ASSERT_TRUE(log.open(QIODevice::Append));
             log.write(tokenLine(localMillis(2026, 3, 27, 11), 7) + '\n');
             log.close();
             distinctTimes(log.fileName());
         }},
        {"log given a second name outside the projects folder",
         [&] {
             // A hard link, so the same file now also has a name outside the projects folder.
             ASSERT_EQ(::link(QFile::encodeName(projects(QStringLiteral("alpha/a/s1.jsonl"))).constData(),
                              QFile::encodeName(home.file(QStringLiteral("second-name.jsonl"))).constData()),
                       0);
         }},
        {"log appended through its second name",
         [&] {
             // Written through the outside name without distinctTimes. The QFile closes when it
             // leaves scope, and the warm service must still notice the log's new size.
             QFile log(home.file(QStringLiteral("second-name.jsonl")));
             ASSERT_TRUE(log.open(QIODevice::Append));
             log.write(tokenLine(localMillis(2026, 3, 27, 11, 30), 8) + '\n');
         }},
        {"log added for a session that had none",
         [&] { writeLog(QStringLiteral("gamma/new/folder/s4.jsonl"), {tokenLine(localMillis(2026, 3, 27, 1), 9)}); }},
        {"log deleted",
         [&] {
             // s2 falls back to its database count of 20 at its update time. Only the folder gets
             // a new time, since the file itself is gone.
             ASSERT_TRUE(QFile::remove(projects(QStringLiteral("alpha/b/s2.jsonl"))));
             distinctTimes(projects(QStringLiteral("alpha/b")));
         }},
        {"log rewritten with the same size",
         [&] { writeLog(QStringLiteral("beta/s3.jsonl"), {tokenLine(localMillis(2026, 3, 2, 10), 500)}); }},
        {"log replaced by a rename",
         [&] {
             // A new file is written beside the log and then renamed over it, so the path stays
             // the same but the file behind it differs.
             const QString next =
                 writeLog(QStringLiteral("alpha/a/next.tmp"), {tokenLine(localMillis(2026, 3, 27, 12), 1000)});
             ASSERT_EQ(::rename(QFile::encodeName(next).constData(),
                                QFile::encodeName(projects(QStringLiteral("alpha/a/s1.jsonl"))).constData()),
                       0);
             // Gives the replaced path a time that no earlier build has seen.
             distinctTimes(projects(QStringLiteral("alpha/a/s1.jsonl")));
         }},
        {"database row added",
         [&] {
             // s5 has no log, so its 55 tokens come from the database.
             db->addSession(QStringLiteral("s5"), uid);
             db->addUsage(QStringLiteral("s5"), 55, localMillis(2026, 3, 27, 7), QStringLiteral(R"({"x": 3})"));
             distinctTimes(paths.dbFile());
         }},
        {"database row changed",
         [&] {
             // The row is changed in place with no new row. s4's tokens still come from its log,
             // but its credits become 4.
             db->exec("UPDATE session_usage SET used = 77, credit_json = '{\"plain-id\": 4}' WHERE session_id = 's4'");
             distinctTimes(paths.dbFile());
         }},
        {"audit file changed",
         [&] {
             // Moves plain-id's time to the next day, which shifts s4's credits.
             home.write(QStringLiteral(".workbuddy/audit-log/a.jsonl"),
                        "{\"requestId\": \"plain-id\", \"timestamp\": " +
                            QByteArray::number(localMillis(2026, 3, 25, 9)) + "}\n");
             distinctTimes(audit);
         }},
        {"folder renamed",
         [&] {
             // The logs keep their names but move to new paths, so s1's log must still be found
             // under alpha-moved.
             ASSERT_TRUE(QDir().rename(projects(QStringLiteral("alpha")), projects(QStringLiteral("alpha-moved"))));
             distinctTimes(projects(QStringLiteral("alpha-moved")));
         }},
        {"projects folder replaced",
         [&] {
             // The whole projects folder moves aside and a new one holds only s3's log. Every
             // other session then falls back to its database count.
             ASSERT_TRUE(QDir().rename(paths.projectsDir(), paths.root() + QStringLiteral("/projects-old")));
             writeLog(QStringLiteral("fresh/s3.jsonl"), {tokenLine(localMillis(2026, 3, 27, 3), 3)});
         }},
        {"now crosses midnight", [&] { now = localTime(2026, 3, 28, 0, 0, 30); }},
        {"now crosses into the next week", [&] { now = localTime(2026, 3, 30, 0, 0, 10); }},
        {"now crosses into the next month", [&] { now = localTime(2026, 4, 1, 0, 0, 10); }},
        {"a version-7 time comes into range", [&] { now = localTime(2026, 4, 1, 7); }},
    };
    // Each step is checked twice; the second read catches anything the first warm build left wrong
    // in the caches.
    for (const auto &[step, change] : changes) {
        change();
        expectWarmEqualsCold(step);
        expectWarmEqualsCold(step + ", built again");
    }
}

TEST_P(UsageCacheTest, NothingCachedLeaksFromOneAccountToAnother)
{
    seedTwoAccounts();

    // Alternating the accounts means each warm read follows one made for the other account.
    for (const QString &who : {uid, otherUid, uid, otherUid}) {
        expectWarmEqualsCold("account " + who.toStdString(), who);
    }
    const UsageStatistics mine = runTask(warm.read(uid));
    const UsageStatistics theirs = runTask(warm.read(otherUid));
    // 100 tokens come from the log, not the database's 10, and the credit comes from the row's r
    // entry.
    EXPECT_EQ(mine.tokens(UsagePeriod::today), 100);
    EXPECT_DOUBLE_EQ(mine.credits(UsagePeriod::today), 1.0);
    EXPECT_EQ(theirs.tokens(UsagePeriod::today), 200);
    EXPECT_DOUBLE_EQ(theirs.credits(UsagePeriod::today), 2.0);
}

TEST_P(UsageCacheTest, OverlappingBuildsEachEqualAColdBuild)
{
    seedTwoAccounts();
    // The expected results come from a cold service before any warm read starts.
    Service cold(
        paths, [this] { return now; }, Service::ChangeWatching::statEveryFile);
    const std::map<QString, UsageStatistics> expected{{uid, runTask(cold.read(uid))},
                                                      {otherUid, runTask(cold.read(otherUid))}};

    std::vector<std::pair<QString, QCoro::Task<UsageStatistics>>> builds;
    // All four reads are started before any is run to completion, so their builds can overlap.
    for (const QString &who : {uid, otherUid, uid, otherUid}) {
        builds.emplace_back(who, warm.read(who));
    }
    for (auto &[who, build] : builds) {
        EXPECT_EQ(runTask(std::move(build)), expected.at(who)) << who.toStdString();
    }
    // One cached log per session, even though each account was read twice.
    EXPECT_EQ(warm.cachedLogCount(), 2);
}

INSTANTIATE_TEST_SUITE_P(Watching, UsageCacheTest,
                         testing::Values(Service::ChangeWatching::notifier, Service::ChangeWatching::statEveryFile),
                         [](const testing::TestParamInfo<Service::ChangeWatching> &info) {
                             // Names each instance after its watching mode.
                             return info.param == Service::ChangeWatching::notifier ? std::string("Notifier")
                                                                                    : std::string("StatEveryFile");
                         });

} // namespace
