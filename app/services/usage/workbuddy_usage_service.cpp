#include "services/usage/workbuddy_usage_service.h"

#include "core/log.h"
#include "core/platform/platform.h"
#include "core/utils/clock.h"
#include "core/utils/file_descriptor.h"
#include "core/utils/local_time.h"
#include "core/utils/off_thread.h"
#include "services/usage/usage_database.h"
#include "services/usage/usage_file_reading.h"
#include "services/usage/usage_log_index.h"
#include "services/usage/usage_totals.h"

#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

using namespace UsageBuild;
using UsageJson::TokenLog;

namespace {

// One session's way to its parsed log within a build.
struct LogJob {
    QByteArray sessionId;
    std::optional<WorkBuddyUsageService::CachedTokenLog> cached; // the cache entry when the build began
    QByteArray zoneKey;
    ChangeNotifier *notifier = nullptr; // set: watch every file before taking its status
    quint64 mark = 0;                   // the build's notifier mark
    // Outcomes
    bool dropCached = false;  // the cached file is gone
    bool needsSearch = false; // look for the log below the projects folder
    QByteArray parsePath;     // parse this file
    std::optional<WorkBuddyUsageService::CachedTokenLog> parsed;
    std::shared_ptr<const TokenLog> log;
    std::optional<quint64> confirmedSince; // the cached entry was found unchanged, watched
    bool unreadable = false;               // the file could not be read: nothing to remember

    bool watch(const QByteArray &path) const { return notifier != nullptr && notifier->watchFile(path); }
};

// The cached log as it stands, its day keys recomputed when the zone rules changed.
void reuseCached(LogJob &job, std::optional<quint64> watchedSince)
{
    job.log = job.cached->log;
    if (job.log->zoneKey != job.zoneKey) {
        job.log = job.log->withZone(job.zoneKey);
        job.parsed = WorkBuddyUsageService::CachedTokenLog{job.cached->path, job.cached->modifiedNs, job.cached->size,
                                                           job.log, watchedSince};
    } else if (watchedSince) {
        job.confirmedSince = watchedSince;
    }
}

// Reuses a cached log while its file keeps path, modification time and size.
void checkCached(LogJob &job, const std::optional<FileStatus> &status, bool watched)
{
    if (!status) {
        job.dropCached = true;
        job.needsSearch = true;
        return;
    }
    if (job.cached->matches(job.cached->path, status->modifiedNs, status->size)) {
        reuseCached(job, watched ? std::optional(job.mark) : std::nullopt);
        return;
    }
    job.parsePath = job.cached->path;
}

// Checks jobs sorted by path: each folder is opened once and its files are looked up
// relative to it, which spares the kernel walking the whole path for every file.
void checkCachedChunk(std::vector<LogJob *> &chunk)
{
    const int folderFlags = Platform::folderLookupFlags();
    QByteArray folder;
    std::optional<FileDescriptor> folderFd;
    for (LogJob *job : chunk) {
        const QByteArray &path = job->cached->path;
        const bool watched = job->watch(path); // before the status: a later change shows
        const qsizetype slash = path.lastIndexOf('/');
        std::optional<FileStatus> status;
        if (slash > 0) {
            if (!folderFd || path.left(slash) != folder) {
                folder = path.left(slash);
                folderFd.emplace(::open(folder.constData(), folderFlags));
            }
            struct stat info {};
            if (folderFd->get() >= 0) {
                if (::fstatat(folderFd->get(), path.constData() + slash + 1, &info, 0) == 0) {
                    status = statusOf(info);
                }
            } else {
                status = statusOf(path);
            }
        } else {
            status = statusOf(path);
        }
        checkCached(*job, status, watched);
    }
}

void parseLog(LogJob &job)
{
    if (job.parsePath.isEmpty()) {
        return;
    }
    const bool watched = job.watch(job.parsePath);
    std::vector<char> &buffer = threadBuffer();
    size_t size = 0;
    const auto status = readPadded(job.parsePath, buffer, size);
    auto events = status ? UsageJson::tokenEvents(buffer.data(), size) : std::nullopt;
    if (!events) {
        job.unreadable = true; // missing or not UTF-8: the cache stays as it was
        return;
    }
    job.log = TokenLog::fromEvents(std::move(*events), job.zoneKey);
    job.parsed = WorkBuddyUsageService::CachedTokenLog{job.parsePath, status->modifiedNs, status->size, job.log,
                                                       watched ? std::optional(job.mark) : std::nullopt};
}

// Splits the jobs into a few contiguous chunks per pool thread, in path order.
std::vector<std::vector<LogJob *>> chunksByPath(std::vector<LogJob *> jobs)
{
    std::sort(jobs.begin(), jobs.end(),
              [](const LogJob *left, const LogJob *right) { return left->cached->path < right->cached->path; });
    const size_t chunkCount =
        std::max<size_t>(1, std::min(jobs.size(), size_t(QThreadPool::globalInstance()->maxThreadCount()) * 4));
    std::vector<std::vector<LogJob *>> chunks(chunkCount);
    for (size_t index = 0; index < jobs.size(); ++index) {
        chunks[index * chunkCount / jobs.size()].push_back(jobs[index]);
    }
    return chunks;
}

using TokenLogCache = QHash<QByteArray, WorkBuddyUsageService::CachedTokenLog>;
using LogPtr = std::shared_ptr<const TokenLog>;

// One build's sessions and the way to each one's log, handed from phase to phase. Every pass
// that looks up, copies or merges an entry per session runs on the thread pool, since with
// ten thousand sessions one takes longer than a frame; the GUI thread only scans flags.
struct LogLookup {
    std::shared_ptr<ChangeNotifier> notifier; // the one the jobs point to
    std::vector<LogJob> jobs;                 // one per distinct session
    std::vector<size_t> jobOfRow;
    std::vector<std::vector<LogJob *>> filesToCheck; // cached logs to stat, by folder

    [[nodiscard]] bool anySearch() const
    {
        return std::any_of(jobs.begin(), jobs.end(), [](const LogJob &job) { return job.needsSearch; });
    }
};

// Pairs each row's session with its cached log; watched files without a change since their
// last check stand as they are, the others are to be statted.
std::shared_ptr<LogLookup> planLookup(const DatabaseRows &rows, const QByteArray &zoneKey,
                                      std::shared_ptr<ChangeNotifier> notifier, std::optional<quint64> mark,
                                      const TokenLogCache &cache)
{
    auto lookup = makeSharedFreedOffThread<LogLookup>();
    lookup->notifier = std::move(notifier);
    ChangeNotifier *const watcher = lookup->notifier.get();
    std::vector<LogJob> &jobs = lookup->jobs;
    jobs.reserve(rows.sessions.size());
    lookup->jobOfRow.reserve(rows.sessions.size());
    // One job per distinct session: a session in several rows has one log.
    QHash<QByteArray, size_t> jobOfSession;
    for (const SessionUsage &session : rows.sessions) {
        const QByteArray &sessionId = session.sessionId;
        const auto existing = jobOfSession.constFind(sessionId);
        if (existing != jobOfSession.cend()) {
            lookup->jobOfRow.push_back(*existing);
            continue;
        }
        LogJob job;
        job.sessionId = sessionId;
        job.zoneKey = zoneKey;
        job.notifier = watcher;
        job.mark = mark.value_or(0);
        if (const auto cached = cache.constFind(sessionId); cached != cache.cend()) {
            job.cached = *cached;
        }
        jobOfSession.insert(sessionId, jobs.size());
        lookup->jobOfRow.push_back(jobs.size());
        jobs.push_back(std::move(job));
    }
    std::vector<LogJob *> toCheck;
    for (LogJob &job : jobs) {
        if (!job.cached) {
            job.needsSearch = true;
        } else if (watcher != nullptr && job.cached->watchedSince &&
                   !watcher->changedSince(job.cached->path, *job.cached->watchedSince)) {
            reuseCached(job, job.cached->watchedSince);
        } else {
            toCheck.push_back(&job);
        }
    }
    if (!toCheck.empty()) {
        lookup->filesToCheck = chunksByPath(std::move(toCheck));
    }
    return lookup;
}

// The logs of the sessions that had none cached, or lost it, as the walk found them.
void locateLogs(LogLookup &lookup, const LogIndexSnapshot &index)
{
    for (LogJob &job : lookup.jobs) {
        if (!job.needsSearch) {
            continue;
        }
        const auto found =
            index.index.find(std::string(job.sessionId.constData(), size_t(job.sessionId.size())) + ".jsonl");
        if (found != index.index.end()) {
            job.parsePath = found->second;
        }
    }
}

std::vector<LogJob *> jobsToParse(LogLookup &lookup)
{
    std::vector<LogJob *> toParse;
    for (LogJob &job : lookup.jobs) {
        if (!job.parsePath.isEmpty()) {
            toParse.push_back(&job);
        }
    }
    return toParse;
}

struct LookupOutcome {
    TokenLogCache cache;
    std::shared_ptr<const std::vector<LogPtr>> logsByRow;
    // Every log is proven current by the notifier's watches.
    bool watchedThroughout = false;
};

// Takes what the build learned into the cache and lists each row's log.
LookupOutcome finishLookup(const LogLookup &lookup, TokenLogCache cache, bool watchedThroughout)
{
    for (const LogJob &job : lookup.jobs) {
        if (job.dropCached) {
            cache.remove(job.sessionId);
        }
        if (job.parsed) {
            cache.insert(job.sessionId, *job.parsed);
        } else if (job.confirmedSince) {
            const auto entry = cache.find(job.sessionId);
            if (entry != cache.end() && entry->log == job.cached->log &&
                entry->watchedSince.value_or(0) < *job.confirmedSince) {
                entry->watchedSince = job.confirmedSince;
            }
        }
        const bool proven =
            !job.unreadable &&
            (!job.log || (job.parsed ? job.parsed->watchedSince.has_value() : job.confirmedSince.has_value()));
        watchedThroughout = watchedThroughout && proven;
    }
    auto logs = makeSharedFreedOffThread<std::vector<LogPtr>>();
    logs->reserve(lookup.jobOfRow.size());
    for (const size_t job : lookup.jobOfRow) {
        logs->push_back(lookup.jobs[job].log);
    }
    return LookupOutcome{std::move(cache), std::move(logs), watchedThroughout};
}

} // namespace

// The logs of one set of rows, proven current while the notifier reports no change at all
// after mark.
struct WorkBuddyUsageService::LogResolution {
    RowsPtr rows;
    QByteArray zoneKey;
    quint64 mark = 0;
    LogsPtr logsByRow;
};

struct WorkBuddyUsageService::ResultSnapshot {
    StatisticsInput input;
    ComputedStatistics computed;
};

WorkBuddyUsageService::PeriodStarts WorkBuddyUsageService::PeriodStarts::at(UsageTime now)
{
    PeriodStarts starts;
    for (const UsagePeriod period : allUsagePeriods) {
        starts.start[size_t(period)] = startOf(period, now);
    }
    return starts;
}

bool WorkBuddyUsageService::PeriodStarts::counts(UsagePeriod period, UsageTime time) const
{
    if (time < start[size_t(period)]) {
        return false;
    }
    return period != UsagePeriod::yesterday || time < start[size_t(UsagePeriod::today)];
}

WorkBuddyUsageService::WorkBuddyUsageService(const WorkBuddyPaths &paths, NowSource now, ChangeWatching watching) :
    m_paths(paths),
    m_now(now ? std::move(now) : NowSource(&Clock::nowMicros)),
    m_notifier(watching == ChangeWatching::notifier ? ChangeNotifier::create() : nullptr),
    m_fileClock(&wallClockNs)
{
}

void WorkBuddyUsageService::setFileClock(FileClock clock)
{
    m_fileClock = std::move(clock);
}

WorkBuddyUsageService::~WorkBuddyUsageService() = default;

UsageTime WorkBuddyUsageService::startOf(UsagePeriod period, UsageTime now)
{
    const LocalTime::Date date = LocalTime::dateOf(now);
    switch (period) {
    case UsagePeriod::today:
        return LocalTime::startOfDay(date.year, date.month, date.day);
    case UsagePeriod::yesterday:
        return LocalTime::startOfDay(date.year, date.month, date.day - 1);
    case UsagePeriod::week:
        // Whole 24-hour days back from today's midnight, not calendar days.
        return LocalTime::startOfDay(date.year, date.month, date.day) -
               qint64(date.weekday - 1) * LocalTime::microsPerDay;
    case UsagePeriod::month:
        return LocalTime::startOfDay(date.year, date.month, 1);
    case UsagePeriod::threeMonths:
        return LocalTime::startOfDay(date.year, date.month - 2, 1);
    case UsagePeriod::halfYear:
        return LocalTime::startOfDay(date.year, date.month - 5, 1);
    case UsagePeriod::year:
        return LocalTime::startOfDay(date.year, 1, 1);
    }
    return now;
}

WorkBuddyUsageService::UsageTotal &WorkBuddyUsageService::dailyTotal(DailyTotals &dailyTotals, UsageTime time)
{
    return dailyTotals[DailyUsage::normalizeDay(time)];
}

void WorkBuddyUsageService::addCredits(PeriodTotals &periodTotals, DailyTotals &dailyTotals, UsageTime time,
                                       UsageTime now, double credits)
{
    const PeriodStarts starts = PeriodStarts::at(now);
    for (const UsagePeriod period : allUsagePeriods) {
        if (starts.counts(period, time)) {
            periodTotals[size_t(period)].credits += credits;
        }
    }
    if (!(credits == 0.0)) { // NaN counts as not zero
        dailyTotal(dailyTotals, time).credits += credits;
    }
}

void WorkBuddyUsageService::addTokens(PeriodTotals &periodTotals, DailyTotals &dailyTotals, qint64 tokens,
                                      UsageTime time, UsageTime now)
{
    const PeriodStarts starts = PeriodStarts::at(now);
    for (const UsagePeriod period : allUsagePeriods) {
        if (starts.counts(period, time)) {
            auto &total = periodTotals[size_t(period)].tokens;
            total = UsageJson::addWrapping(total, tokens);
        }
    }
    if (tokens != 0) {
        auto &total = dailyTotal(dailyTotals, time).tokens;
        total = UsageJson::addWrapping(total, tokens);
    }
}

UsageStatistics WorkBuddyUsageService::assemble(const PeriodTotals &periodTotals, const DailyTotals &dailyTotals)
{
    UsageStatistics statistics;
    for (const UsagePeriod period : allUsagePeriods) {
        statistics.creditsByPeriod.emplace(period, periodTotals[size_t(period)].credits);
        statistics.tokensByPeriod.emplace(period, periodTotals[size_t(period)].tokens);
    }
    for (const auto &[day, total] : dailyTotals) {
        if (total.tokens != 0 || !(total.credits == 0.0)) {
            // Day keys are whole seconds, so the division is exact.
            statistics.days.append(
                DailyUsage{QDateTime::fromMSecsSinceEpoch(day / 1000, Qt::LocalTime), total.credits, total.tokens});
        }
    }
    return statistics;
}

std::optional<UsageTime> WorkBuddyUsageService::uuidV7Time(std::string_view requestId, UsageTime now)
{
    const auto millis = uuidV7Millis(requestId);
    if (!millis || *millis > uuidLimitMillis(now)) {
        return std::nullopt;
    }
    return *millis * 1000;
}

std::optional<quint64> WorkBuddyUsageService::pollChanges()
{
    if (m_notifier && m_notifier->isBroken()) {
        m_notifier.reset(); // a watch is missing: from now on every file is statted
    }
    if (!m_notifier) {
        return std::nullopt;
    }
    const quint64 mark = m_notifier->poll();
    // Watches follow folders, not paths: a projects folder replaced or moved away leaves
    // them on the old one.
    const FileStamp projects = FileStamp::of(QFile::encodeName(m_paths.projectsDir()));
    if (projects != m_projectsStamp) {
        m_projectsStamp = projects;
        m_notifier->markEverythingChanged();
    }
    return mark;
}

QCoro::Task<WorkBuddyUsageService::RowsPtr> WorkBuddyUsageService::databaseRows(QByteArray uid)
{
    const QByteArray dbFile = QFile::encodeName(m_paths.dbFile());
    if (m_database && m_database->settled && m_database->uid == uid && m_database->stamps == databaseStamps(dbFile)) {
        RowsPtr rows = m_database->rows;
        co_return rows;
    }
    const auto snapshot = co_await QtConcurrent::run(readDatabase, dbFile, uid, m_fileClock());
    m_database = snapshot;
    RowsPtr rows = snapshot->rows;
    co_return rows;
}

QCoro::Task<std::shared_ptr<const AuditIndex>> WorkBuddyUsageService::auditIndex()
{
    std::vector<QByteArray> listed;
    bool listingComplete = false;
    std::vector<AuditIndex::Source> sources =
        auditSources(QFile::encodeName(m_paths.auditLogsDir()), listed, listingComplete);
    if (m_auditIndex && m_auditIndex->settled && m_auditIndex->sources == sources) {
        std::shared_ptr<const AuditIndex> index = m_auditIndex;
        co_return index;
    }
    AuditScan scan = co_await QtConcurrent::run(scanAudit, std::move(sources), m_auditCache, m_fileClock());
    for (auto &[path, file] : scan.parsed) {
        m_auditCache.insert(path, std::move(file));
    }
    if (listingComplete) {
        // Forget files that are gone, so the cache holds only what the folder holds.
        const QSet<QByteArray> present(listed.begin(), listed.end());
        m_auditCache.removeIf([&present](const auto &entry) { return !present.contains(entry.key()); });
    }
    m_auditIndex = scan.index;
    co_return scan.index;
}

QCoro::Task<UsageStatistics> WorkBuddyUsageService::read(QString uid)
{
    const QString trimmedUid = uid.trimmed();
    if (trimmedUid.isEmpty()) {
        co_return UsageStatistics::empty();
    }
    const AsyncMutex::Lock turn = co_await m_building.lock();
    const UsageTime now = m_now();
    const std::optional<quint64> mark = pollChanges();
    StatisticsInput input;
    input.zoneKey = LocalTime::zoneKey();
    input.starts = PeriodStarts::at(now);
    input.uuidLimitMillis = uuidLimitMillis(now);
    input.rows = co_await databaseRows(trimmedUid.toUtf8());
    input.acceptedUuids = input.rows->acceptedUuidCount(input.uuidLimitMillis);
    // Audit logs are read only for credits whose request id carries no usable time; their
    // scan runs beside the session-log phase, whose results it does not need.
    const bool needsAudit = input.acceptedUuids < input.rows->credits.size();
    std::optional<QCoro::Task<std::shared_ptr<const AuditIndex>>> auditScan;
    if (needsAudit) {
        auditScan.emplace(auditIndex());
    }
    input.logsByRow = co_await tokenLogs(input.rows, input.zoneKey, mark);
    if (auditScan) {
        input.audit = co_await std::move(*auditScan);
    }
    const std::shared_ptr<const ResultSnapshot> last = m_result;
    if (last && last->input.sameAs(input)) {
        UsageStatistics statistics = last->computed.statistics;
        co_return statistics;
    }
    auto result = makeSharedFreedOffThread<ResultSnapshot>();
    const bool incremental = last && last->input.sameButLogs(input);
    if (incremental) {
        result->computed = co_await QtConcurrent::run(updateStatistics, input, last->input, last->computed.totals);
    } else {
        result->computed = co_await QtConcurrent::run(computeStatistics, input);
    }
    qCInfo(lcUsage).noquote() << (incremental ? "usage updated for" : "usage built for") << trimmedUid << "from"
                              << input.rows->credits.size() << "credit rows";
    result->input = std::move(input);
    m_result = result;
    UsageStatistics statistics = result->computed.statistics;
    co_return statistics;
}

QCoro::Task<std::shared_ptr<const LogIndexSnapshot>> WorkBuddyUsageService::logIndex(std::optional<quint64> mark)
{
    if (m_logIndex) {
        const auto &watchedSince = m_logIndex->watchedSince;
        if (m_notifier && watchedSince && !m_notifier->entriesChangedSince(*watchedSince)) {
            std::shared_ptr<const LogIndexSnapshot> index = m_logIndex;
            co_return index;
        }
    }
    const QByteArray projectsDir = QFile::encodeName(m_paths.projectsDir());
    QFuture<std::shared_ptr<const LogIndexSnapshot>> walked =
        QtConcurrent::run(currentLogIndex, projectsDir, m_logIndex, m_notifier, mark, m_fileClock());
    const auto index = co_await walked;
    if (m_notifier && mark && !index->watchedSince && index->complete) {
        m_notifier.reset(); // the tree is not fully watchable: stat every file from now on
    }
    m_logIndex = index;
    co_return index;
}

QCoro::Task<WorkBuddyUsageService::LogsPtr> WorkBuddyUsageService::tokenLogs(RowsPtr rows, QByteArray zoneKey,
                                                                             std::optional<quint64> mark)
{
    if (m_resolution && mark && m_notifier && m_resolution->rows == rows && m_resolution->zoneKey == zoneKey &&
        !m_notifier->anythingChangedSince(m_resolution->mark)) {
        LogsPtr logsByRow = m_resolution->logsByRow;
        co_return logsByRow;
    }
    const std::shared_ptr<ChangeNotifier> notifier = mark ? m_notifier : nullptr;
    QCoro::Task<std::shared_ptr<LogLookup>> planning =
        runOffThread([rows, zoneKey, notifier, mark, cache = m_tokenLogCache] {
            return planLookup(*rows, zoneKey, notifier, mark, cache);
        });
    const std::shared_ptr<LogLookup> lookup = co_await planning;
    if (!lookup->filesToCheck.empty()) {
        QFuture<void> checking = QtConcurrent::map(lookup->filesToCheck, checkCachedChunk);
        co_await checking;
    }

    bool watchedThroughout = notifier != nullptr;
    if (lookup->anySearch()) {
        const auto index = co_await logIndex(mark);
        watchedThroughout = watchedThroughout && index->watchedSince.has_value();
        QCoro::Task<void> locating = runOffThread([lookup, index] { locateLogs(*lookup, *index); });
        co_await locating;
    }
    std::vector<LogJob *> toParse = jobsToParse(*lookup);
    if (!toParse.empty()) {
        QFuture<void> parsing = QtConcurrent::map(toParse, [](LogJob *job) { parseLog(*job); });
        co_await parsing;
    }

    // Builds run one at a time, so the cache is this build's to hand to the merge and back.
    QCoro::Task<LookupOutcome> finishing =
        runOffThread([lookup, cache = std::exchange(m_tokenLogCache, TokenLogCache()), watchedThroughout]() mutable {
            return finishLookup(*lookup, std::move(cache), watchedThroughout);
        });
    LookupOutcome outcome = co_await finishing;
    m_tokenLogCache = std::move(outcome.cache);
    LogsPtr logsByRow = std::move(outcome.logsByRow);
    if (outcome.watchedThroughout && m_notifier == notifier) {
        m_resolution = std::make_shared<const LogResolution>(LogResolution{rows, zoneKey, *mark, logsByRow});
    }
    co_return logsByRow;
}
