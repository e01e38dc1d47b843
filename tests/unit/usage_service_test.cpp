/*
 * Tests WorkBuddyUsageService::read end to end against a temporary home: session rows in the
 * SQLite database, token logs under the projects folder, the audit log folder and the local time
 * zone. For one account it builds token and credit totals per period and per day. A session's log
 * replaces its database count, and credits take their time from a version-7 request id, then the
 * audit log, then the row's update time. The fixture pins the zone to UTC+8 and now to noon. The
 * database opens only on first use, so tests that never call db() see no database file. Further
 * tests cover bad input, caching of parsed logs and uuidV7Time's window.
 */
#include "run_task.h"
#include "services/usage/workbuddy_usage_service.h"
#include "support/temp_home.h"
#include "support/usage_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <memory>

namespace {

using Service = WorkBuddyUsageService;

constexpr const char *shanghai = "CST-8";
const QString uid = QStringLiteral("3b1f6a52-9c1e-4d2a-8f7e-1c2d3e4f5a6b");
const QString otherUid = QStringLiteral("9d8c7b6a-5e4f-4a3b-8c2d-1e0f9a8b7c6d");

// A hyphenated version-7 UUID carrying millis.
std::string uuidV7(qint64 millis, char version = '7', const char *tail = "abc-8def-0123456789ab")
{
    // Version defaults to 7. tail replaces everything after the version character, so a test can
    // plant a non-hex digit there.
    char text[64];
    std::snprintf(text, sizeof text, "%08llx-%04llx-%c%s", static_cast<unsigned long long>(millis >> 16),
                  static_cast<unsigned long long>(millis & 0xffff), version, tail);
    return text;
}

class UsageServiceTest : public testing::Test {
protected:
    // The zone is set before now is computed in it. The service's lambda reads now on each call.
    UsageServiceTest() :
        zone(shanghai),
        paths(home.paths().workbuddyRoot()),
        now(localTime(2026, 6, 17, 12)),
        service(paths, [this] { return now; })
    {
        // The folder exists, but the database file does not until db() is called.
        QDir().mkpath(paths.root());
    }

    UsageDatabase &db()
    {
        // The database opens on the first call only; a test that never calls db() runs with no
        // database file.
        if (!database) {
            database = std::make_unique<UsageDatabase>(paths.dbFile());
        }
        return *database;
    }

    QString writeLog(const QString &relative, const QByteArrayList &lines)
    {
        // Leaves file times exactly as the write set them.
        return home.write(QStringLiteral(".workbuddy/projects/") + relative, lines.join('\n') + '\n');
    }

    // Runs the read coroutine to completion for one account, which is uid unless another is given.
    UsageStatistics read(const QString &who = uid) { return runTask(service.read(who)); }

    TempHome home;
    ScopedTimeZone zone;
    WorkBuddyPaths paths;
    UsageTime now;
    Service service;
    std::unique_ptr<UsageDatabase> database;
};

qint64 dayMillis(const DailyUsage &day)
{
    // The start of a day key in epoch milliseconds, for comparison with localMillis of that day's
    // midnight.
    return day.day.toMSecsSinceEpoch();
}

TEST_F(UsageServiceTest, BlankUidGivesTheEmptyStatistics)
{
    // A uid of only whitespace, or a null uid, gives empty statistics.
    EXPECT_TRUE(read(QStringLiteral("  \t")).isEmpty());
    EXPECT_TRUE(read(QString()).isEmpty());
}

TEST_F(UsageServiceTest, UnusableDatabaseGivesZeroTotalsWithoutError)
{
    // Missing file.
    UsageStatistics statistics = read();
    // All seven periods are still present, each zero, and there are no days.
    EXPECT_EQ(statistics.tokensByPeriod.size(), 7u);
    EXPECT_EQ(statistics.creditsByPeriod.size(), 7u);
    EXPECT_EQ(statistics.tokens(UsagePeriod::year), 0);
    EXPECT_TRUE(statistics.days.isEmpty());

    // Not a database.
    home.write(QStringLiteral(".workbuddy/workbuddy.db"), QByteArray(4096, 'x'));
    statistics = read();
    EXPECT_EQ(statistics.tokens(UsagePeriod::year), 0);
    EXPECT_EQ(statistics.tokensByPeriod.size(), 7u);
}

TEST_F(UsageServiceTest, MissingTableGivesZeroTotals)
{
    QFile::remove(paths.dbFile());
    sqlite3 *raw = nullptr;
    // A valid database that holds only a sessions table, without the session_usage table the rows
    // live in.
    ASSERT_EQ(sqlite3_open(QFile::encodeName(paths.dbFile()).constData(), &raw), SQLITE_OK);
    sqlite3_exec(raw, "CREATE TABLE sessions (id, user_id);", nullptr, nullptr, nullptr);
    sqlite3_close(raw);
    const UsageStatistics statistics = read();
    EXPECT_EQ(statistics.tokens(UsagePeriod::year), 0);
    EXPECT_EQ(statistics.tokensByPeriod.size(), 7u);
}

TEST_F(UsageServiceTest, LockedDatabaseEndsTheDatabasePhaseQuietly)
{
    db().addSession(QStringLiteral("s1"), uid);
    db().addUsage(QStringLiteral("s1"), 500, localMillis(2026, 6, 17, 9), QVariant());
    // The fixture's own connection holds an exclusive lock with an uncommitted change. The service
    // cannot read, so it reports 0 instead of failing.
    db().exec("BEGIN EXCLUSIVE; UPDATE session_usage SET used = 501;");
    EXPECT_EQ(read().tokens(UsagePeriod::today), 0);
    db().exec("ROLLBACK;");
    // After the rollback, the committed 500 is read.
    EXPECT_EQ(read().tokens(UsagePeriod::today), 500);
}

TEST_F(UsageServiceTest, SessionLogsReplaceTheDatabaseCountAndFallBackToIt)
{
    // s-log: three qualifying lines on two days plus lines that do not count.
    db().addSession(QStringLiteral("s-log"), uid);
    // The log's lines replace this 99999.
    db().addUsage(QStringLiteral("s-log"), 99999, localMillis(2026, 6, 17, 11), QVariant());
    // Counted: 100 yesterday, plus 200 and the 300 given as text today. Skipped: non-JSON and
    // broken lines, zero and negative counts, timestamps of 0 or text, rawUsage that is not an
    // object, usage instead of rawUsage, and a top-level array.
    writeLog(QStringLiteral("alpha/deep/nested/s-log.jsonl"),
             {tokenLine(localMillis(2026, 6, 16, 10), 100), "not json at all",
              "{\"broken\": ", tokenLine(localMillis(2026, 6, 17, 8), 200),
              tokenLine(localMillis(2026, 6, 17, 9), QStringLiteral("300")), tokenLine(localMillis(2026, 6, 17, 9), 0),
              tokenLine(localMillis(2026, 6, 17, 9), -4), tokenLine(0, 50), tokenLine(QStringLiteral("soon"), 50),
              R"({"timestamp": 1781600000000, "providerData": {"rawUsage": 7}})",
              R"({"timestamp": 1781600000000, "providerData": {"usage": {"total_tokens": 7}}})", "[1, 2]"});
    // s-junk: a log with no qualifying line counts used at updated_at.
    db().addSession(QStringLiteral("s-junk"), uid);
    db().addUsage(QStringLiteral("s-junk"), 40, localMillis(2026, 6, 15, 10), QVariant());
    writeLog(QStringLiteral("beta/s-junk.jsonl"), {"nope", "{}"});
    // s-none: no log at all.
    db().addSession(QStringLiteral("s-none"), uid);
    db().addUsage(QStringLiteral("s-none"), 7, localMillis(2026, 6, 17, 10), QVariant());
    // Another account's session is not read.
    db().addSession(QStringLiteral("s-other"), otherUid);
    db().addUsage(QStringLiteral("s-other"), 1000, localMillis(2026, 6, 17, 10), QVariant());

    // Spaces and a newline around the uid are ignored.
    const UsageStatistics statistics = read(QStringLiteral("  ") + uid + QStringLiteral("\n"));
    // 507 is the log's 200 + 300 plus s-none's 7 from the database; s-other's 1000 is not counted.
    EXPECT_EQ(statistics.tokens(UsagePeriod::today), 200 + 300 + 7);
    EXPECT_EQ(statistics.tokens(UsagePeriod::yesterday), 100);
    // The week also takes yesterday's 100 and s-junk's 40 from two days ago, giving 647.
    EXPECT_EQ(statistics.tokens(UsagePeriod::week), 100 + 500 + 7 + 40);
    ASSERT_EQ(statistics.days.size(), 3);
    EXPECT_EQ(dayMillis(statistics.days[0]), localMillis(2026, 6, 15));
    EXPECT_EQ(statistics.days[0].tokens, 40);
    EXPECT_EQ(dayMillis(statistics.days[1]), localMillis(2026, 6, 16));
    EXPECT_EQ(statistics.days[1].tokens, 100);
    EXPECT_EQ(statistics.days[2].tokens, 507);
    // The logs of both s-log and s-junk are cached, even though s-junk's yielded no line.
    EXPECT_EQ(service.cachedLogCount(), 2);
}

TEST_F(UsageServiceTest, RowsWithoutAUsableUpdateTimeContributeNothing)
{
    const QByteArray credits = QByteArrayLiteral(R"({"r1": 5})");
    // Zero, a negative number, text, null, a blob and 1e30 are all unusable update times.
    const QVariantList badTimes{0, -5, QStringLiteral("later"), QVariant(), QByteArray("\x01\x02"), 1e30};
    int index = 0;
    for (const QVariant &updatedAt : badTimes) {
        const QString session = QStringLiteral("bad-%1").arg(index++);
        db().addSession(session, uid);
        db().addUsage(session, 10, updatedAt, credits);
        // Each bad row also has a 100-token log for today, which still must not count.
        writeLog(session + QStringLiteral(".jsonl"), {tokenLine(localMillis(2026, 6, 17, 9), 100)});
    }
    // A text or fractional time is read as an integer.
    db().addSession(QStringLiteral("good"), uid);
    // A used value given as text with spaces counts as 12, and the update time is given as text
    // digits.
    db().addUsage(QStringLiteral("good"), QStringLiteral(" 12 "), QString::number(localMillis(2026, 6, 17, 9)),
                  QVariant());
    db().addSession(QStringLiteral("fraction"), uid);
    // The test's total of 15 counts this 2.5 as 3. The time carries half a millisecond.
    db().addUsage(QStringLiteral("fraction"), 2.5, double(localMillis(2026, 6, 17, 9)) + 0.5, QVariant());

    const UsageStatistics statistics = read();
    EXPECT_EQ(statistics.tokens(UsagePeriod::today), 12 + 3);
    // No credits: the bad rows are skipped whole, and the two good rows carry none.
    EXPECT_EQ(statistics.credits(UsagePeriod::year), 0.0);
}

TEST_F(UsageServiceTest, SessionIdOfTheWrongKindEndsTheDatabasePhase)
{
    db().addSession(QStringLiteral("first"), uid);
    db().addUsage(QStringLiteral("first"), 5, localMillis(2026, 6, 17, 9), QVariant());
    // An integer session id. Neither its row nor the later one is read, which leaves 5 of the 555
    // tokens.
    db().addSession(42, uid);
    db().addUsage(42, 50, localMillis(2026, 6, 17, 9), QVariant());
    db().addSession(QStringLiteral("after"), uid);
    db().addUsage(QStringLiteral("after"), 500, localMillis(2026, 6, 17, 9), QVariant());
    EXPECT_EQ(read().tokens(UsagePeriod::today), 5);
}

TEST_F(UsageServiceTest, CreditsTakeTheirTimeFromVersion7IdsTheAuditLogOrTheRow)
{
    const qint64 updated = localMillis(2026, 6, 10, 12);
    const qint64 v7Time = localMillis(2026, 6, 17, 8);
    const std::string ownTime = uuidV7(v7Time);
    const std::string version4 = uuidV7(v7Time, '4');
    // ownTime is timed by its own id. version4 and plain-id hold text numbers and are timed by the
    // audit log. object, flag, words and none hold no number and are skipped. unknown-id falls
    // back to the row time.
    const std::string credits = "{\"" + ownTime + "\": 1.5, \"" + version4 +
                                "\": \"2.5\", \"plain-id\": \"2\", "
                                "\"object\": {\"a\": 1}, \"flag\": true, \"words\": \"abc\", \"none\": null, "
                                "\"unknown-id\": 4}";
    db().addSession(QStringLiteral("s1"), uid);
    db().addUsage(QStringLiteral("s1"), 0, updated, QString::fromStdString(credits));
    db().addSession(QStringLiteral("s2"), uid);
    // An array, non-JSON text and a blob give no credits at all.
    db().addUsage(QStringLiteral("s2"), 0, updated, QStringLiteral("[1, 2]"));
    db().addSession(QStringLiteral("s3"), uid);
    db().addUsage(QStringLiteral("s3"), 0, updated, QStringLiteral("not json"));
    db().addSession(QStringLiteral("s4"), uid);
    db().addUsage(QStringLiteral("s4"), 0, updated, QByteArray(R"({"blob": 9})"));

    const qint64 auditTime = localMillis(2026, 6, 16, 9);
    // Lines end in \n, \r\n or a lone \r. plain-id's timestamp has a fraction and is still used,
    // and unknown-id's timestamp is text, so it is unusable. A numeric requestId and a non-JSON
    // line are skipped.
    home.write(QStringLiteral(".workbuddy/audit-log/requests.jsonl"),
               "{\"requestId\": \"" + QByteArray::fromStdString(version4) +
                   "\", \"timestamp\": " + QByteArray::number(auditTime) +
                   "}\n{\"requestId\": \"plain-id\", \"timestamp\": " + QByteArray::number(auditTime) +
                   ".4}\r\n{\"requestId\": \"unknown-id\", \"timestamp\": \"1\"}\r"
                   "{\"requestId\": 5, \"timestamp\": 1}\nnot json\n");
    // Files in subfolders and files with another ending are not audit logs.
    home.write(QStringLiteral(".workbuddy/audit-log/old/more.jsonl"),
               R"({"requestId": "unknown-id", "timestamp": 1781000000000})");
    home.write(QStringLiteral(".workbuddy/audit-log/notes.JSONL"),
               R"({"requestId": "unknown-id", "timestamp": 1781000000000})");

    const UsageStatistics statistics = read();
    // Today holds only ownTime's 1.5, at 08:00.
    EXPECT_DOUBLE_EQ(statistics.credits(UsagePeriod::today), 1.5);
    // Yesterday holds version4 and plain-id, timed by the audit log.
    EXPECT_DOUBLE_EQ(statistics.credits(UsagePeriod::yesterday), 2.5 + 2.0);
    // unknown-id's 4 falls back to the row time a week back, which is still within this month.
    EXPECT_DOUBLE_EQ(statistics.credits(UsagePeriod::month), 1.5 + 2.5 + 2.0 + 4.0);
    ASSERT_EQ(statistics.days.size(), 3);
    EXPECT_EQ(dayMillis(statistics.days[0]), localMillis(2026, 6, 10));
    // The three days hold 4.0 on the row's day, 4.5 yesterday and 1.5 today.
    EXPECT_DOUBLE_EQ(statistics.days[0].credits, 4.0);
    EXPECT_DOUBLE_EQ(statistics.days[1].credits, 4.5);
    EXPECT_DOUBLE_EQ(statistics.days[2].credits, 1.5);
}

TEST_F(UsageServiceTest, RepeatedRowsAndRequestIdsCountEveryTime)
{
    db().addSession(QStringLiteral("twice"), uid);
    db().addUsage(QStringLiteral("twice"), 1, localMillis(2026, 6, 17, 9), QStringLiteral(R"({"same": 1})"));
    // The same row a second time; both copies count.
    db().addUsage(QStringLiteral("twice"), 1, localMillis(2026, 6, 17, 9), QStringLiteral(R"({"same": 1})"));
    writeLog(QStringLiteral("p/twice.jsonl"), {tokenLine(localMillis(2026, 6, 17, 10), 30)});
    const UsageStatistics statistics = read();
    // Each row takes the log's 30 tokens and its own 1 credit for the shared id, giving 60 and 2.
    EXPECT_EQ(statistics.tokens(UsagePeriod::today), 60);
    EXPECT_DOUBLE_EQ(statistics.credits(UsagePeriod::today), 2.0);
}

TEST(UsageUuidTest, Version7TimesAreAcceptedOnlyInTheirWindow)
{
    // now is in microseconds. Ids carry milliseconds, and uuidV7Time returns microseconds.
    const UsageTime now = 1'781'000'000'000LL * 1000;
    const qint64 millis = 1'780'000'000'000LL;
    EXPECT_EQ(Service::uuidV7Time(uuidV7(millis), now), millis * 1000);
    std::string plain = uuidV7(millis);
    std::erase(plain, '-');
    // Without hyphens, the 32 hex digits parse the same way.
    EXPECT_EQ(Service::uuidV7Time(plain, now), millis * 1000);
    EXPECT_EQ(Service::uuidV7Time(uuidV7(millis, '4'), now), std::nullopt);
    // 31 digits, 33 digits, a g in place of a hex digit and an empty string are all rejected.
    EXPECT_EQ(Service::uuidV7Time(plain.substr(1), now), std::nullopt);
    EXPECT_EQ(Service::uuidV7Time(plain + "a", now), std::nullopt);
    EXPECT_EQ(Service::uuidV7Time(uuidV7(millis, '7', "abc-8def-0123456789ag"), now), std::nullopt);
    EXPECT_EQ(Service::uuidV7Time("", now), std::nullopt);
    // Up to one day after now, and not before 2020.
    EXPECT_EQ(Service::uuidV7Time(uuidV7(1'781'086'400'000LL), now), 1'781'086'400'000LL * 1000);
    EXPECT_EQ(Service::uuidV7Time(uuidV7(1'781'086'400'001LL), now), std::nullopt);
    // The lower limit is inclusive.
    EXPECT_EQ(Service::uuidV7Time(uuidV7(1'577'836'800'000LL), now), 1'577'836'800'000LL * 1000);
    EXPECT_EQ(Service::uuidV7Time(uuidV7(1'577'836'799'999LL), now), std::nullopt);
}

TEST_F(UsageServiceTest, Version7IdsOutsideTheirWindowFallBack)
{
    const qint64 updated = localMillis(2026, 6, 12, 12);
    // future is two days after now, beyond the one-day window; old is below the lower limit.
    const std::string future = uuidV7(localMillis(2026, 6, 19, 12));
    const std::string old = uuidV7(1'500'000'000'000LL);
    db().addSession(QStringLiteral("s"), uid);
    db().addUsage(QStringLiteral("s"), 0, updated,
                  QString::fromStdString("{\"" + future + "\": 1, \"" + old + "\": 2}"));
    const UsageStatistics statistics = read();
    ASSERT_EQ(statistics.days.size(), 1);
    EXPECT_EQ(dayMillis(statistics.days[0]), localMillis(2026, 6, 12));
    // Both ids fall back to the row's day, giving 1 + 2.
    EXPECT_DOUBLE_EQ(statistics.days[0].credits, 3.0);
}

// The order in which the audit folder lists its files.
QStringList listingOrder(const QString &directory)
{
    // readdir returns entries in the file system's own order; only names ending in .jsonl are
    // kept.
    QStringList names;
    DIR *dir = ::opendir(QFile::encodeName(directory).constData());
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(QStringLiteral(".jsonl"))) {
            names.append(name);
        }
    }
    ::closedir(dir);
    return names;
}

TEST_F(UsageServiceTest, FirstListedAuditFileWinsAndAnUndecodableFileEndsTheScan)
{
    const qint64 updated = localMillis(2026, 6, 1, 12);
    db().addSession(QStringLiteral("s"), uid);
    db().addUsage(QStringLiteral("s"), 0, updated, QStringLiteral(R"({"req": 1, "other": 1})"));
    const QByteArray dayA = QByteArray::number(localMillis(2026, 6, 14, 9));
    const QByteArray dayB = QByteArray::number(localMillis(2026, 6, 15, 9));
    home.write(QStringLiteral(".workbuddy/audit-log/a.jsonl"),
               "{\"requestId\": \"req\", \"timestamp\": " + dayA + "}\n");
    home.write(QStringLiteral(".workbuddy/audit-log/b.jsonl"),
               "{\"requestId\": \"req\", \"timestamp\": " + dayB +
                   "}\n{\"requestId\": \"other\", \"timestamp\": " + dayB + "}\n");
    const QStringList order = listingOrder(paths.auditLogsDir());
    ASSERT_EQ(order.size(), 2);
    // The test works with either listing order.
    const bool aFirst = order.first() == QStringLiteral("a.jsonl");

    UsageStatistics statistics = read();
    // If a is listed first, req takes a's day and other takes b's, giving two days. If b comes
    // first, both take b's day, giving one.
    ASSERT_EQ(statistics.days.size(), aFirst ? 2 : 1);
    EXPECT_EQ(dayMillis(statistics.days[0]), localMillis(2026, 6, aFirst ? 14 : 15));

    // Invalid UTF-8 in the first listed file ends the scan before anything is found.
    home.write(QStringLiteral(".workbuddy/audit-log/") + order.first(),
               "{\"requestId\": \"req\", \"note\": \"\xff\xfe\", \"timestamp\": " + dayA + "}\n");
    statistics = read();
    // Neither id gets an audit time, not even other from the file listed later, so both credits
    // land on the row's day.
    ASSERT_EQ(statistics.days.size(), 1);
    EXPECT_EQ(dayMillis(statistics.days[0]), localMillis(2026, 6, 1));
    EXPECT_DOUBLE_EQ(statistics.days[0].credits, 2.0);
}

TEST_F(UsageServiceTest, AuditFilesAreRereadWhenTheyChange)
{
    db().addSession(QStringLiteral("s"), uid);
    db().addUsage(QStringLiteral("s"), 0, localMillis(2026, 6, 1, 12), QStringLiteral(R"({"req": 1})"));
    const QString file = home.write(
        QStringLiteral(".workbuddy/audit-log/a.jsonl"),
        "{\"requestId\": \"req\", \"timestamp\": " + QByteArray::number(localMillis(2026, 6, 14, 9)) + "}\n");
    EXPECT_EQ(dayMillis(read().days[0]), localMillis(2026, 6, 14));
    // A second read with nothing changed gives the same day.
    EXPECT_EQ(dayMillis(read().days[0]), localMillis(2026, 6, 14));
    home.write(QStringLiteral(".workbuddy/audit-log/a.jsonl"),
               "{\"requestId\": \"req\", \"timestamp\": " + QByteArray::number(localMillis(2026, 6, 15, 9)) +
                   "}\n{}\n");
    // The rewritten file is read again, and its extra {} line adds nothing.
    EXPECT_EQ(dayMillis(read().days[0]), localMillis(2026, 6, 15));
    QFile::remove(file);
    // With the file gone, the row's update time is used.
    EXPECT_EQ(dayMillis(read().days[0]), localMillis(2026, 6, 1));
}

void setModified(const QString &path, qint64 seconds)
{
    // Sets both the access and the modification time to whole seconds.
    const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

TEST_F(UsageServiceTest, CachedLogsAreReusedUntilTheirFileChangesOrGoes)
{
    db().addSession(QStringLiteral("s"), uid);
    db().addUsage(QStringLiteral("s"), 7, localMillis(2026, 6, 17, 8), QVariant());
    const QString log = writeLog(QStringLiteral("p/q/s.jsonl"), {tokenLine(localMillis(2026, 6, 17, 9), 111)});
    setModified(log, 1'700'000'000);
    EXPECT_EQ(read().tokens(UsagePeriod::today), 111);

    // Same path, size and time: the cached events stand even though the bytes differ.
    writeLog(QStringLiteral("p/q/s.jsonl"), {tokenLine(localMillis(2026, 6, 17, 9), 222)});
    setModified(log, 1'700'000'000);
    EXPECT_EQ(read().tokens(UsagePeriod::today), 111);

    // Touched: parsed again.
    setModified(log, 1'700'000'001);
    EXPECT_EQ(read().tokens(UsagePeriod::today), 222);

    // Grown: parsed again.
    writeLog(QStringLiteral("p/q/s.jsonl"),
             {tokenLine(localMillis(2026, 6, 17, 9), 222), tokenLine(localMillis(2026, 6, 17, 10), 1)});
    // The log grew, so it is parsed again: 222 + 1.
    EXPECT_EQ(read().tokens(UsagePeriod::today), 223);

    // Deleted: searched again, found nowhere, the database count stands in.
    QFile::remove(log);
    EXPECT_EQ(read().tokens(UsagePeriod::today), 7);
    // The missing log's entry is dropped from the cache.
    EXPECT_EQ(service.cachedLogCount(), 0);

    // A log that appears later is found by the next build.
    writeLog(QStringLiteral("elsewhere/s.jsonl"), {tokenLine(localMillis(2026, 6, 17, 9), 5)});
    EXPECT_EQ(read().tokens(UsagePeriod::today), 5);
}

TEST_F(UsageServiceTest, UnreadableLogsCountAsMissing)
{
    db().addSession(QStringLiteral("utf"), uid);
    db().addUsage(QStringLiteral("utf"), 3, localMillis(2026, 6, 17, 8), QVariant());
    // A valid line followed by invalid UTF-8 makes the whole log unusable, so the database's 3
    // counts instead.
    writeLog(QStringLiteral("p/utf.jsonl"), {tokenLine(localMillis(2026, 6, 17, 9), 100), "\xc3\x28"});
    // A log reachable only through a link to a folder is not found.
    db().addSession(QStringLiteral("linked"), uid);
    db().addUsage(QStringLiteral("linked"), 4, localMillis(2026, 6, 17, 8), QVariant());
    home.write(QStringLiteral("outside/linked.jsonl"), tokenLine(localMillis(2026, 6, 17, 9), 100));
    // projects/link is a symbolic link to a folder outside; the log inside it is not found, so 4
    // counts.
    ASSERT_TRUE(
        QFile::link(home.file(QStringLiteral("outside")), home.file(QStringLiteral(".workbuddy/projects/link"))));
    // A folder named like a log is not a log.
    db().addSession(QStringLiteral("dir"), uid);
    db().addUsage(QStringLiteral("dir"), 5, localMillis(2026, 6, 17, 8), QVariant());
    QDir().mkpath(home.file(QStringLiteral(".workbuddy/projects/dir.jsonl")));

    // 3 + 4 + 5, all from the database.
    EXPECT_EQ(read().tokens(UsagePeriod::today), 3 + 4 + 5);
    EXPECT_EQ(service.cachedLogCount(), 0);
}

TEST_F(UsageServiceTest, HugeNumbersAreSkippedOrReadAsDoubles)
{
    db().addSession(QStringLiteral("s"), uid);
    // a exceeds 64 bits and is kept as a double, b is a number in text read as 1000, and d is text
    // that is not a number, so it is skipped.
    db().addUsage(QStringLiteral("s"), 1, localMillis(2026, 6, 17, 8),
                  QStringLiteral(R"({"a": 123456789012345678901234567890, "b": "1e3", "d": "NaNx"})"));
    // A number beyond the double range makes the whole text unreadable.
    db().addUsage(QStringLiteral("s"), 1, localMillis(2026, 6, 17, 8), QStringLiteral(R"({"a": 1, "c": 1e999})"));
    const QByteArray time = QByteArray::number(localMillis(2026, 6, 17, 9));
    // Only the first line's 9 and the last line's 20 count. The same log serves both rows of s, so
    // today totals 2 × 29.
    writeLog(
        QStringLiteral("s.jsonl"),
        {// An unrelated number beyond 64 bits does not spoil the line.
         "{\"timestamp\": " + time +
             ", \"big\": 123456789012345678901234567890, \"providerData\": {\"rawUsage\": {\"total_tokens\": 9}}}",
         // Token counts and time stamps that do not fit are skipped.
         "{\"timestamp\": " + time + ", \"providerData\": {\"rawUsage\": {\"total_tokens\": 1e30}}}",
         "{\"timestamp\": " + time + ", \"providerData\": {\"rawUsage\": {\"total_tokens\": 18446744073709551615}}}",
         "{\"timestamp\": 1e20, \"providerData\": {\"rawUsage\": {\"total_tokens\": 5}}}",
         "{\"timestamp\": 99999999999999999, \"providerData\": {\"rawUsage\": {\"total_tokens\": 5}}}",
         "{\"timestamp\": " + time + ", \"x\": 1e999, \"providerData\": {\"rawUsage\": {\"total_tokens\": 5}}}",
         // Later duplicates win.
         "{\"timestamp\": 1, \"timestamp\": " + time +
             ", \"providerData\": {\"rawUsage\": {\"total_tokens\": 2, \"total_tokens\": 20}}}"});
    const UsageStatistics statistics = read();
    EXPECT_EQ(statistics.tokens(UsagePeriod::today), 2 * 29);
    // Only the first row's credits count: the huge integer plus 1000.
    EXPECT_DOUBLE_EQ(statistics.credits(UsagePeriod::today), 123456789012345678901234567890.0 + 1000.0);
}

TEST_F(UsageServiceTest, DayKeysFollowTheZoneWhenItChanges)
{
    db().addSession(QStringLiteral("s"), uid);
    db().addUsage(QStringLiteral("s"), 1, localMillis(2026, 6, 17, 8), QVariant());
    // 2026-06-16 20:00 UTC: 17 June in Shanghai, 16 June in UTC.
    writeLog(QStringLiteral("s.jsonl"), {tokenLine(1'781'640'000'000LL, 10)});
    UsageStatistics statistics = read();
    ASSERT_EQ(statistics.days.size(), 1);
    EXPECT_EQ(statistics.days[0].day.date(), QDate(2026, 6, 17));
    {
        // UTC applies for this block only, and the same service recomputes the day key.
        const ScopedTimeZone utc("UTC0");
        statistics = read();
        ASSERT_EQ(statistics.days.size(), 1);
        EXPECT_EQ(statistics.days[0].day.date(), QDate(2026, 6, 16));
        // The UTC midnight, in epoch milliseconds.
        EXPECT_EQ(statistics.days[0].day.toMSecsSinceEpoch(), 1'781'568'000'000LL);
    }
}

} // namespace
