#pragma once

#include "core/platform/change_notifier.h"
#include "core/utils/async_mutex.h"
#include "core/utils/file_stamp.h"
#include "data/models/usage_statistics.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/usage/usage_audit_index.h"
#include "services/usage/usage_json.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <qcoro/qcorotask.h>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace UsageBuild {
struct DatabaseRows;
struct DatabaseSnapshot;
struct LogIndexSnapshot;
} // namespace UsageBuild

// Builds the usage statistics of one WorkBuddy account from WorkBuddy's database, its
// project session logs and its audit logs. Reads only. File and database work, and every
// pass over all sessions, runs on the thread pool, where large results are also freed.
// Builds run one at a time: one that overlaps another waits for it and mostly finds its
// result, and each hands the parsed-log cache to the pool and takes it back.
//
// A build runs every few seconds, so each keeps what it derived and the next one reuses it
// where the sources provably did not change: the database rows while the database files keep
// their stamps, the projects walk while no folder changed, watched session logs the notifier
// reports no change for, and the whole result while all of that and the period starts stay.
class WorkBuddyUsageService {
public:
    using NowSource = std::function<UsageTime()>;

    // The mutable total of one period or one day while statistics are built.
    struct UsageTotal {
        qint64 tokens = 0;
        double credits = 0.0;
    };
    using PeriodTotals = std::array<UsageTotal, allUsagePeriods.size()>; // by period index
    using DailyTotals = std::map<UsageTime, UsageTotal>;                 // by local day key

    // The start of every period for one reference time.
    struct PeriodStarts {
        std::array<UsageTime, allUsagePeriods.size()> start{};

        static PeriodStarts at(UsageTime now);
        [[nodiscard]] bool counts(UsagePeriod period, UsageTime time) const;
        bool operator==(const PeriodStarts &) const = default;
    };

    // How a warm build learns that session logs changed: from a change notifier where the
    // platform has one (statting only what it reports), else by statting every log.
    enum class ChangeWatching { notifier, statEveryFile };

    // now defaults to the system clock; tests pass their own.
    explicit WorkBuddyUsageService(const WorkBuddyPaths &paths, NowSource now = {},
                                   ChangeWatching watching = ChangeWatching::notifier);
    WorkBuddyUsageService(const WorkBuddyUsageService &) = delete;
    WorkBuddyUsageService &operator=(const WorkBuddyUsageService &) = delete;
    ~WorkBuddyUsageService();

    // Statistics of the account with this uid at the current time; a blank uid gives the
    // empty statistics. Unreadable sources are skipped, never reported.
    QCoro::Task<UsageStatistics> read(QString uid);

    // Period and day rules, in the machine's local time zone.
    static UsageTime startOf(UsagePeriod period, UsageTime now);
    static UsageTotal &dailyTotal(DailyTotals &dailyTotals, UsageTime time);
    static void addCredits(PeriodTotals &periodTotals, DailyTotals &dailyTotals, UsageTime time, UsageTime now,
                           double credits);
    static void addTokens(PeriodTotals &periodTotals, DailyTotals &dailyTotals, qint64 tokens, UsageTime time,
                          UsageTime now);
    static UsageStatistics assemble(const PeriodTotals &periodTotals, const DailyTotals &dailyTotals);

    // The time carried by a version-7 UUID request id (hyphens ignored), accepted from
    // 2020-01-01 up to one day after now.
    static std::optional<UsageTime> uuidV7Time(std::string_view requestId, UsageTime now);

    // The wall clock in nanoseconds that file times are judged against: a file changed shortly
    // before it was read may change again without its times showing it, so it is read again.
    // Tests move it ahead to have the files they just wrote count as settled.
    using FileClock = std::function<qint64()>;
    void setFileClock(FileClock clock);

    // How many session logs are held parsed (for diagnostics and tests).
    [[nodiscard]] qsizetype cachedLogCount() const { return m_tokenLogCache.size(); }

    struct CachedTokenLog {
        QByteArray path;
        qint64 modifiedNs = 0;
        qint64 size = 0;
        std::shared_ptr<const UsageJson::TokenLog> log;
        // The notifier mark after which the file was last checked with its watch in place;
        // none when it is not watched.
        std::optional<quint64> watchedSince;

        [[nodiscard]] bool matches(const QByteArray &otherPath, qint64 otherModifiedNs, qint64 otherSize) const
        {
            return path == otherPath && modifiedNs == otherModifiedNs && size == otherSize;
        }
    };

private:
    // What one build derived, kept to spare the next build the work while the sources
    // provably stay the same (defined with the implementation).
    struct LogResolution;
    struct ResultSnapshot;

    using LogPtr = std::shared_ptr<const UsageJson::TokenLog>;
    using RowsPtr = std::shared_ptr<const UsageBuild::DatabaseRows>;
    using LogsPtr = std::shared_ptr<const std::vector<LogPtr>>;

    // A notifier mark for this build, none when changes are found by statting.
    std::optional<quint64> pollChanges();
    QCoro::Task<RowsPtr> databaseRows(QByteArray uid);
    // The parsed log of each row's session, none where the session has no readable log.
    QCoro::Task<LogsPtr> tokenLogs(RowsPtr rows, QByteArray zoneKey, std::optional<quint64> mark);
    QCoro::Task<std::shared_ptr<const UsageBuild::LogIndexSnapshot>> logIndex(std::optional<quint64> mark);
    QCoro::Task<std::shared_ptr<const UsageBuild::AuditIndex>> auditIndex();

    const WorkBuddyPaths &m_paths;
    NowSource m_now;
    std::shared_ptr<ChangeNotifier> m_notifier; // none: stat every file
    FileClock m_fileClock;
    FileStamp m_projectsStamp;
    QHash<QByteArray, CachedTokenLog> m_tokenLogCache; // by session id
    UsageBuild::AuditCache m_auditCache;
    std::shared_ptr<const UsageBuild::AuditIndex> m_auditIndex;
    std::shared_ptr<const UsageBuild::DatabaseSnapshot> m_database;
    std::shared_ptr<const UsageBuild::LogIndexSnapshot> m_logIndex;
    std::shared_ptr<const LogResolution> m_resolution;
    std::shared_ptr<const ResultSnapshot> m_result;
    AsyncMutex m_building;
};
