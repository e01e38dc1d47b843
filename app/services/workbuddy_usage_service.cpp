#include "services/workbuddy_usage_service.h"

#include "core/utils/clock.h"
#include "core/utils/file_descriptor.h"
#include "core/utils/local_time.h"

#include <QFile>
#include <QSet>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <simdjson.h>
#include <sqlite3.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

using UsageJson::TokenLog;

namespace {

// The exact text WorkBuddy's schema is queried with; the uid is its only parameter.
constexpr const char *usageQuery = "SELECT usage.session_id, usage.used, usage.updated_at, usage.credit_json\n"
                                   "           FROM session_usage AS usage\n"
                                   "           INNER JOIN sessions AS session ON session.id = usage.session_id\n"
                                   "           WHERE session.user_id = ?";

constexpr qint64 earliestUuidMillis = 1'577'836'800'000LL; // 2020-01-01T00:00:00Z
constexpr qint64 millisPerDay = 86'400'000LL;

struct SessionUsage {
    QByteArray sessionId;
    qint64 used = 0;
    UsageTime updatedAt = 0;
};

struct CreditEvent {
    std::string requestId;
    double credits = 0.0;
    UsageTime time = 0;
    bool usesFallbackTime = false;
};

struct DatabaseRows {
    std::vector<SessionUsage> sessions;
    std::vector<CreditEvent> credits;
};

struct FileStatus {
    qint64 modifiedNs = 0;
    qint64 size = 0;
};

FileStatus statusOf(const struct stat &info)
{
#ifdef __APPLE__
    const auto &time = info.st_mtimespec;
#else
    const auto &time = info.st_mtim;
#endif
    return FileStatus{qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec, qint64(info.st_size)};
}

// Status of the file at path, following links; none when there is nothing to read there.
std::optional<FileStatus> statusOf(const QByteArray &path)
{
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        return std::nullopt;
    }
    return statusOf(info);
}

// Reads a whole file into buffer, followed by the padding simdjson reads past the end.
// Returns the status the content belongs to, or none on any failure.
std::optional<FileStatus> readPadded(const QByteArray &path, std::vector<char> &buffer, size_t &size)
{
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    struct stat info {};
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    size = 0;
    size_t capacity = size_t(std::max<off_t>(info.st_size, 0)) + 1;
    for (;;) {
        if (buffer.size() < capacity + simdjson::SIMDJSON_PADDING) {
            buffer.resize(capacity + simdjson::SIMDJSON_PADDING);
        }
        const ssize_t count = ::read(file.get(), buffer.data() + size, capacity - size);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (count == 0) {
            break;
        }
        size += size_t(count);
        if (size == capacity) {
            capacity *= 2; // the file grew while it was read
        }
    }
    std::fill_n(buffer.data() + size, simdjson::SIMDJSON_PADDING, '\0');
    return statusOf(info);
}

std::vector<char> &threadBuffer()
{
    thread_local std::vector<char> buffer;
    return buffer;
}

qint64 integerColumn(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement, column);
    case SQLITE_FLOAT:
        return UsageJson::roundToInteger(sqlite3_column_double(statement, column)).value_or(0);
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return UsageJson::integerFromText(std::string_view(text, size_t(sqlite3_column_bytes(statement, column))))
            .value_or(0);
    }
    default:
        return 0;
    }
}

void appendCreditEvents(std::vector<CreditEvent> &events, std::string_view creditJson, UsageTime fallbackTime,
                        UsageTime now)
{
    for (UsageJson::CreditEntry &entry : UsageJson::creditEntries(creditJson)) {
        const auto own = WorkBuddyUsageService::uuidV7Time(entry.requestId, now);
        events.push_back({std::move(entry.requestId), entry.credits, own.value_or(fallbackTime), !own.has_value()});
    }
}

struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// The usage rows of one account. Any failure ends the reading quietly with the rows so far.
DatabaseRows readDatabase(QByteArray dbFile, QByteArray uid, UsageTime now)
{
    DatabaseRows rows;
    sqlite3 *rawDb = nullptr;
    const int opened = sqlite3_open_v2(dbFile.constData(), &rawDb, SQLITE_OPEN_READONLY, nullptr);
    const std::unique_ptr<sqlite3, DatabaseCloser> db(rawDb);
    if (opened != SQLITE_OK) {
        return rows;
    }
    // Mapped reads spare a system call per page; the connection stays read-only.
    sqlite3_exec(db.get(), "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    sqlite3_stmt *rawStatement = nullptr;
    if (sqlite3_prepare_v2(db.get(), usageQuery, -1, &rawStatement, nullptr) != SQLITE_OK) {
        return rows;
    }
    const std::unique_ptr<sqlite3_stmt, StatementFinalizer> statement(rawStatement);
    if (sqlite3_bind_text(statement.get(), 1, uid.constData(), int(uid.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
        return rows;
    }
    while (sqlite3_step(statement.get()) == SQLITE_ROW) {
        const qint64 updatedMillis = integerColumn(statement.get(), 2);
        const auto updatedAt = UsageJson::timeOfMillis(updatedMillis);
        if (updatedMillis < 1 || !updatedAt) {
            continue; // no usable time: neither tokens nor credits
        }
        if (sqlite3_column_type(statement.get(), 0) != SQLITE_TEXT) {
            break; // a session id of the wrong kind ends the reading
        }
        const auto *sessionId = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
        rows.sessions.push_back({QByteArray(sessionId, sqlite3_column_bytes(statement.get(), 0)),
                                 integerColumn(statement.get(), 1), *updatedAt});
        if (sqlite3_column_type(statement.get(), 3) == SQLITE_TEXT) {
            const auto *creditJson = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 3));
            appendCreditEvents(rows.credits,
                               std::string_view(creditJson, size_t(sqlite3_column_bytes(statement.get(), 3))),
                               *updatedAt, now);
        }
    }
    return rows;
}

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

enum class DirEntryKind { directory, regularFile, other };

DirEntryKind kindOf(const QByteArray &path, const dirent &entry)
{
    switch (entry.d_type) {
    case DT_DIR:
        return DirEntryKind::directory;
    case DT_REG:
        return DirEntryKind::regularFile;
    case DT_UNKNOWN: {
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0) {
            return DirEntryKind::other;
        }
        return S_ISDIR(info.st_mode)   ? DirEntryKind::directory
               : S_ISREG(info.st_mode) ? DirEntryKind::regularFile
                                       : DirEntryKind::other;
    }
    default:
        return DirEntryKind::other;
    }
}

struct DirCloser {
    void operator()(DIR *dir) const { closedir(dir); }
};

// Lists directory (not following links) and calls onEntry(path, name, kind) for each entry;
// onEntry returns false to stop. False when the directory cannot be listed or a callback stopped.
template <typename OnEntry>
bool listDirectory(const QByteArray &directory, OnEntry onEntry)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.constData()));
    if (!dir) {
        return false;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir.get());
        if (entry == nullptr) {
            return errno == 0;
        }
        const std::string_view name(entry->d_name);
        if (name == "." || name == "..") {
            continue;
        }
        QByteArray path = directory;
        path += '/';
        path.append(name.data(), qsizetype(name.size()));
        if (!onEntry(path, name, kindOf(path, *entry))) {
            return false;
        }
    }
}

using LogIndex = std::unordered_map<std::string, QByteArray>;

// Every regular "*.jsonl" file below directory by base name, the first in walk order winning.
// The walk does not follow links and stops at the first directory it cannot list.
bool indexLogs(const QByteArray &directory, LogIndex &index)
{
    return listDirectory(directory, [&index](const QByteArray &path, std::string_view name, DirEntryKind kind) {
        if (kind == DirEntryKind::directory) {
            return indexLogs(path, index);
        }
        if (kind == DirEntryKind::regularFile && endsWith(name, ".jsonl")) {
            index.try_emplace(std::string(name), path);
        }
        return true;
    });
}

LogIndex logIndex(QByteArray projectsDir)
{
    LogIndex index;
    struct stat info {};
    if (::stat(projectsDir.constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        indexLogs(projectsDir, index);
    }
    return index;
}

// One session's way to its parsed log within a build.
struct LogJob {
    QByteArray sessionId;
    std::optional<WorkBuddyUsageService::CachedTokenLog> cached; // the cache entry when the build began
    QByteArray zoneKey;
    // Outcomes
    bool dropCached = false;  // the cached file is gone
    bool needsSearch = false; // look for the log below the projects folder
    QByteArray parsePath;     // parse this file
    std::optional<WorkBuddyUsageService::CachedTokenLog> parsed;
    std::shared_ptr<const TokenLog> log;
};

// Reuses a cached log while its file keeps path, modification time and size.
void checkCached(LogJob &job, const std::optional<FileStatus> &status)
{
    if (!status) {
        job.dropCached = true;
        job.needsSearch = true;
        return;
    }
    if (job.cached->matches(job.cached->path, status->modifiedNs, status->size)) {
        job.log = job.cached->log;
        if (job.log->zoneKey != job.zoneKey) {
            // Day keys follow the zone rules; recompute them, keep the events.
            job.log = job.log->withZone(job.zoneKey);
            job.parsed = WorkBuddyUsageService::CachedTokenLog{job.cached->path, job.cached->modifiedNs,
                                                               job.cached->size, job.log};
        }
        return;
    }
    job.parsePath = job.cached->path;
}

// Checks jobs sorted by path: each folder is opened once and its files are looked up
// relative to it, which spares the kernel walking the whole path for every file.
void checkCachedChunk(std::vector<LogJob *> &chunk)
{
#ifdef O_PATH
    constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
    QByteArray folder;
    std::optional<FileDescriptor> folderFd;
    for (LogJob *job : chunk) {
        const QByteArray &path = job->cached->path;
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
        checkCached(*job, status);
    }
}

void parseLog(LogJob &job)
{
    if (job.parsePath.isEmpty()) {
        return;
    }
    std::vector<char> &buffer = threadBuffer();
    size_t size = 0;
    const auto status = readPadded(job.parsePath, buffer, size);
    if (!status) {
        return;
    }
    auto events = UsageJson::tokenEvents(buffer.data(), size);
    if (!events) {
        return; // not UTF-8: unreadable, the cache stays as it was
    }
    job.log = TokenLog::fromEvents(std::move(*events), job.zoneKey);
    job.parsed = WorkBuddyUsageService::CachedTokenLog{job.parsePath, status->modifiedNs, status->size, job.log};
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

using AuditIndex = WorkBuddyUsageService::AuditIndex;
using AuditCache = QHash<QByteArray, WorkBuddyUsageService::CachedAuditFile>;

struct AuditScan {
    std::shared_ptr<const AuditIndex> index;
    std::vector<std::pair<QByteArray, WorkBuddyUsageService::CachedAuditFile>> parsed;
    std::vector<QByteArray> listed;
    bool listingComplete = false;
};

std::vector<QByteArray> listAuditFiles(const QByteArray &directory, bool &complete)
{
    std::vector<QByteArray> files;
    complete = listDirectory(directory, [&files](const QByteArray &path, std::string_view name, DirEntryKind kind) {
        if (kind == DirEntryKind::regularFile && endsWith(name, ".jsonl")) {
            files.push_back(path);
        }
        return true;
    });
    return files;
}

// The audit scan: files in listing order, each read whole; the first file that cannot be
// read or is not UTF-8 ends the scan. Unchanged files come from the cache, and so does the
// whole index when no file it was built from changed.
AuditScan scanAudit(QByteArray directory, AuditCache cache, std::shared_ptr<const AuditIndex> previous)
{
    AuditScan scan;
    scan.listed = listAuditFiles(directory, scan.listingComplete);
    auto index = std::make_shared<AuditIndex>();
    for (const QByteArray &path : scan.listed) {
        const auto status = statusOf(path);
        if (!status) {
            break;
        }
        const auto cached = cache.constFind(path);
        if (cached != cache.cend() && cached->modifiedNs == status->modifiedNs && cached->size == status->size) {
            index->sources.push_back({path, status->modifiedNs, status->size});
            index->files.push_back(cached->entries);
            continue;
        }
        std::vector<char> &buffer = threadBuffer();
        size_t size = 0;
        const auto contentStatus = readPadded(path, buffer, size);
        auto entries = contentStatus ? UsageJson::auditEntries(buffer.data(), size) : std::nullopt;
        if (!entries) {
            break;
        }
        auto shared = std::make_shared<const UsageJson::AuditEntries>(std::move(*entries));
        scan.parsed.emplace_back(
            path, WorkBuddyUsageService::CachedAuditFile{contentStatus->modifiedNs, contentStatus->size, shared});
        index->sources.push_back({path, contentStatus->modifiedNs, contentStatus->size});
        index->files.push_back(std::move(shared));
    }
    if (previous && previous->sources == index->sources) {
        scan.index = std::move(previous);
        return scan;
    }
    for (const auto &file : index->files) {
        for (const auto &entry : file->entries) {
            index->firstTime.try_emplace(file->idOf(entry), entry.time); // the first occurrence wins
        }
    }
    scan.index = std::move(index);
    return scan;
}

struct Totals {
    WorkBuddyUsageService::PeriodTotals periods{};
    WorkBuddyUsageService::DailyTotals days;
};

void addLog(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, const TokenLog &log)
{
    using UsageJson::addWrapping;
    for (const UsagePeriod period : allUsagePeriods) {
        qint64 tokens = log.tokensSince(starts.start[size_t(period)]);
        if (period == UsagePeriod::yesterday) {
            tokens = addWrapping(tokens, -log.tokensSince(starts.start[size_t(UsagePeriod::today)]));
        }
        auto &total = totals.periods[size_t(period)].tokens;
        total = addWrapping(total, tokens);
    }
    for (const auto &[day, tokens] : log.days) {
        auto &total = totals.days[day].tokens;
        total = addWrapping(total, tokens);
    }
}

struct StatisticsInput {
    DatabaseRows rows;
    std::vector<std::shared_ptr<const TokenLog>> logsByRow;
    std::shared_ptr<const AuditIndex> audit;
    UsageTime now = 0;
    QByteArray zoneKey;
};

void addTokensAt(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                 qint64 tokens, UsageTime time);
void addCreditsAt(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                  double credits, UsageTime time);

UsageStatistics computeStatistics(StatisticsInput input)
{
    const auto starts = WorkBuddyUsageService::PeriodStarts::at(input.now);
    LocalTime::DayCache &dayCache = LocalTime::DayCache::forThread(input.zoneKey);
    Totals totals;
    for (size_t index = 0; index < input.rows.sessions.size(); ++index) {
        const SessionUsage &session = input.rows.sessions[index];
        const auto &log = input.logsByRow[index];
        if (log && !log->events.empty()) {
            addLog(totals, starts, *log);
        } else {
            addTokensAt(totals, starts, dayCache, session.used, session.updatedAt);
        }
    }
    for (const CreditEvent &event : input.rows.credits) {
        UsageTime time = event.time;
        if (event.usesFallbackTime && input.audit) {
            if (const auto found = input.audit->firstTime.find(event.requestId);
                found != input.audit->firstTime.end()) {
                time = found->second;
            }
        }
        addCreditsAt(totals, starts, dayCache, event.credits, time);
    }
    return WorkBuddyUsageService::assemble(totals.periods, totals.days);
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
    if (!(credits == 0.0)) { // NaN counts as not zero
        totals.days[dayCache.startOfDay(time)].credits += credits;
    }
}

} // namespace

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

WorkBuddyUsageService::WorkBuddyUsageService(const WorkBuddyPaths &paths, NowSource now) :
    m_paths(paths),
    m_now(now ? std::move(now) : NowSource(&Clock::nowMicros))
{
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
    // A plain character check: this runs for every credit entry of every build.
    char digits[32];
    size_t count = 0;
    for (const char c : requestId) {
        if (c == '-') {
            continue;
        }
        const bool hexDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (count == sizeof digits || !hexDigit) {
            return std::nullopt;
        }
        digits[count++] = c;
    }
    if (count != sizeof digits || digits[12] != '7') {
        return std::nullopt;
    }
    qint64 millis = 0;
    for (size_t index = 0; index < 12; ++index) {
        const char c = digits[index];
        const int value = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        millis = millis * 16 + value;
    }
    const qint64 nowMillis = now >= 0 ? now / 1000 : -((-now + 999) / 1000);
    if (millis < earliestUuidMillis || millis > nowMillis + millisPerDay) {
        return std::nullopt;
    }
    return millis * 1000;
}

QCoro::Task<UsageStatistics> WorkBuddyUsageService::read(QString uid)
{
    const QString trimmedUid = uid.trimmed();
    if (trimmedUid.isEmpty()) {
        co_return UsageStatistics::empty();
    }
    StatisticsInput input;
    input.now = m_now();
    input.zoneKey = LocalTime::zoneKey();

    input.rows =
        co_await QtConcurrent::run(readDatabase, QFile::encodeName(m_paths.dbFile()), trimmedUid.toUtf8(), input.now);

    std::vector<QByteArray> sessionIds;
    sessionIds.reserve(input.rows.sessions.size());
    for (const SessionUsage &session : input.rows.sessions) {
        sessionIds.push_back(session.sessionId);
    }
    // Audit logs are read only for credits whose request id carries no usable time; the
    // scan runs beside the session-log phase, whose results it does not need.
    const bool needsAudit = std::any_of(input.rows.credits.begin(), input.rows.credits.end(),
                                        [](const CreditEvent &event) { return event.usesFallbackTime; });
    QFuture<AuditScan> auditScan;
    if (needsAudit) {
        auditScan = QtConcurrent::run(scanAudit, QFile::encodeName(m_paths.auditLogsDir()), m_auditCache, m_auditIndex);
    }
    input.logsByRow = co_await tokenLogs(std::move(sessionIds), input.zoneKey);
    if (needsAudit) {
        AuditScan scan = co_await auditScan;
        for (auto &[path, file] : scan.parsed) {
            m_auditCache.insert(path, std::move(file));
        }
        if (scan.listingComplete) {
            // Forget files that are gone, so the cache holds only what the folder holds.
            const QSet<QByteArray> listed(scan.listed.begin(), scan.listed.end());
            m_auditCache.removeIf([&listed](const auto &entry) { return !listed.contains(entry.key()); });
        }
        m_auditIndex = scan.index;
        input.audit = std::move(scan.index);
    }
    co_return co_await QtConcurrent::run(computeStatistics, std::move(input));
}

QCoro::Task<std::vector<WorkBuddyUsageService::LogPtr>>
WorkBuddyUsageService::tokenLogs(std::vector<QByteArray> sessionIds, QByteArray zoneKey)
{
    // One job per distinct session: a session in several rows has one log.
    std::vector<LogJob> jobs;
    QHash<QByteArray, size_t> jobOfSession;
    std::vector<size_t> jobOfRow;
    jobOfRow.reserve(sessionIds.size());
    for (const QByteArray &sessionId : sessionIds) {
        const auto existing = jobOfSession.constFind(sessionId);
        if (existing != jobOfSession.cend()) {
            jobOfRow.push_back(*existing);
            continue;
        }
        LogJob job;
        job.sessionId = sessionId;
        job.zoneKey = zoneKey;
        if (const auto cached = m_tokenLogCache.constFind(sessionId); cached != m_tokenLogCache.cend()) {
            job.cached = *cached;
        }
        jobOfSession.insert(sessionId, jobs.size());
        jobOfRow.push_back(jobs.size());
        jobs.push_back(std::move(job));
    }

    std::vector<LogJob *> cachedJobs;
    for (LogJob &job : jobs) {
        if (job.cached) {
            cachedJobs.push_back(&job);
        } else {
            job.needsSearch = true;
        }
    }
    if (!cachedJobs.empty()) {
        auto chunks = chunksByPath(std::move(cachedJobs));
        co_await QtConcurrent::map(chunks, checkCachedChunk);
    }

    const bool anySearch = std::any_of(jobs.begin(), jobs.end(), [](const LogJob &job) { return job.needsSearch; });
    if (anySearch) {
        const LogIndex index = co_await QtConcurrent::run(logIndex, QFile::encodeName(m_paths.projectsDir()));
        for (LogJob &job : jobs) {
            if (!job.needsSearch) {
                continue;
            }
            const auto found =
                index.find(std::string(job.sessionId.constData(), size_t(job.sessionId.size())) + ".jsonl");
            if (found != index.end()) {
                job.parsePath = found->second;
            }
        }
    }

    std::vector<LogJob *> toParse;
    for (LogJob &job : jobs) {
        if (!job.parsePath.isEmpty()) {
            toParse.push_back(&job);
        }
    }
    if (!toParse.empty()) {
        co_await QtConcurrent::map(toParse, [](LogJob *job) { parseLog(*job); });
    }

    // The merge into the shared cache happens here, on the calling thread.
    for (LogJob &job : jobs) {
        if (job.dropCached) {
            m_tokenLogCache.remove(job.sessionId);
        }
        if (job.parsed) {
            m_tokenLogCache.insert(job.sessionId, *job.parsed);
        }
    }

    std::vector<LogPtr> logsByRow;
    logsByRow.reserve(jobOfRow.size());
    for (const size_t job : jobOfRow) {
        logsByRow.push_back(jobs[job].log);
    }
    co_return logsByRow;
}
