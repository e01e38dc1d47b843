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

// A credit amount as stored; its time depends on now, since a version-7 time is accepted
// only up to one day after now.
struct CreditEvent {
    std::string requestId;
    double credits = 0.0;
    UsageTime fallbackTime = 0;
    std::optional<qint64> uuidMillis; // the version-7 time, when well-formed and from 2020 on
};

qint64 floorMillis(UsageTime micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
}

// The latest version-7 time accepted at now.
qint64 uuidLimitMillis(UsageTime now)
{
    return floorMillis(now) + millisPerDay;
}

std::optional<qint64> uuidV7Millis(std::string_view requestId)
{
    // A plain character check: this runs for every credit entry the database gives.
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
    if (millis < earliestUuidMillis) {
        return std::nullopt;
    }
    return millis;
}

} // namespace

struct WorkBuddyUsageService::DatabaseRows {
    std::vector<SessionUsage> sessions;
    std::vector<CreditEvent> credits;
    std::vector<qint64> uuidMillisAscending; // of all credits, to count those accepted at a time

    [[nodiscard]] bool acceptsUuid(const CreditEvent &event, qint64 limitMillis) const
    {
        return event.uuidMillis && *event.uuidMillis <= limitMillis;
    }
    [[nodiscard]] size_t acceptedUuidCount(qint64 limitMillis) const
    {
        return size_t(std::upper_bound(uuidMillisAscending.begin(), uuidMillisAscending.end(), limitMillis) -
                      uuidMillisAscending.begin());
    }
};

// The rows of one uid and the stamps of the database files taken before the query.
struct WorkBuddyUsageService::DatabaseSnapshot {
    QByteArray uid;
    std::array<FileStamp, 3> stamps; // the database, its -wal and its -journal file
    bool settled = false;
    RowsPtr rows;
};

namespace {

using DatabaseRows = WorkBuddyUsageService::DatabaseRows;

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
std::optional<FileStamp> readPadded(const QByteArray &path, std::vector<char> &buffer, size_t &size)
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
    return FileStamp::of(info);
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

void appendCreditEvents(DatabaseRows &rows, std::string_view creditJson, UsageTime fallbackTime)
{
    for (UsageJson::CreditEntry &entry : UsageJson::creditEntries(creditJson)) {
        const auto uuidMillis = uuidV7Millis(entry.requestId);
        if (uuidMillis) {
            rows.uuidMillisAscending.push_back(*uuidMillis);
        }
        rows.credits.push_back({std::move(entry.requestId), entry.credits, fallbackTime, uuidMillis});
    }
}

struct DatabaseCloser {
    void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt *statement) const { sqlite3_finalize(statement); }
};

// The usage rows of one account. Any failure ends the reading quietly with the rows so far.
DatabaseRows readRows(const QByteArray &dbFile, const QByteArray &uid)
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
            appendCreditEvents(rows, std::string_view(creditJson, size_t(sqlite3_column_bytes(statement.get(), 3))),
                               *updatedAt);
        }
    }
    return rows;
}

// Every commit writes to the database or its -wal file and so moves its modification time.
// The status change time is left out: a reader's own connection changes it on the -wal file.
std::array<FileStamp, 3> databaseStamps(const QByteArray &dbFile)
{
    std::array<FileStamp, 3> stamps{FileStamp::of(dbFile), FileStamp::of(dbFile + "-wal"),
                                    FileStamp::of(dbFile + "-journal")};
    for (FileStamp &stamp : stamps) {
        stamp.changedNs = 0;
    }
    return stamps;
}

// Stamps first, then the query: a commit during the query shows in the next build's stamps.
// takenAt: the file clock before the stamps were taken.
std::shared_ptr<const WorkBuddyUsageService::DatabaseSnapshot> readDatabase(QByteArray dbFile, QByteArray uid,
                                                                            qint64 takenAt)
{
    auto snapshot = std::make_shared<WorkBuddyUsageService::DatabaseSnapshot>();
    snapshot->stamps = databaseStamps(dbFile);
    snapshot->settled = std::all_of(snapshot->stamps.begin(), snapshot->stamps.end(),
                                    [takenAt](const FileStamp &stamp) { return stamp.settledAt(takenAt); });
    auto rows = std::make_shared<DatabaseRows>(readRows(dbFile, uid));
    std::sort(rows->uuidMillisAscending.begin(), rows->uuidMillisAscending.end());
    snapshot->rows = std::move(rows);
    snapshot->uid = std::move(uid);
    return snapshot;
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
// stamp, when given, receives the directory's stamp from before the listing.
template <typename OnEntry>
bool listDirectory(const QByteArray &directory, OnEntry onEntry, FileStamp *stamp = nullptr)
{
    const std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.constData()));
    if (!dir) {
        return false;
    }
    if (stamp != nullptr) {
        struct stat info {};
        if (::fstat(::dirfd(dir.get()), &info) != 0) {
            return false;
        }
        *stamp = FileStamp::of(info);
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

} // namespace

// Every regular "*.jsonl" file below the projects folder by base name, the first in walk
// order winning, and what proves it current later: the folders' stamps from before their
// listing, or the notifier's watches set before the listing.
struct WorkBuddyUsageService::LogIndexSnapshot {
    LogIndex index;
    std::vector<std::pair<QByteArray, FileStamp>> folders; // the projects folder first
    bool complete = false;                                 // every folder was listed
    bool settled = false;
    std::optional<quint64> watchedSince; // every folder watched, after this mark

    // Current when no folder's stamp changed (entries added, removed or renamed change it).
    [[nodiscard]] bool stampsUnchanged() const
    {
        if (!complete || !settled || folders.empty()) {
            return false;
        }
        return std::all_of(folders.begin(), folders.end(),
                           [](const auto &folder) { return FileStamp::of(folder.first) == folder.second; });
    }
};

namespace {

using LogIndexSnapshot = WorkBuddyUsageService::LogIndexSnapshot;

struct LogWalk {
    LogIndexSnapshot &snapshot;
    ChangeNotifier *notifier; // none: not watched
    quint64 device = 0;       // of the projects folder
    bool watched = true;

    // The walk does not follow links and stops at the first folder it cannot list.
    bool walk(const QByteArray &directory)
    {
        if (notifier != nullptr && !notifier->watchDirectory(directory)) {
            watched = false;
        }
        const size_t slot = snapshot.folders.size();
        snapshot.folders.emplace_back(directory, FileStamp{});
        FileStamp stamp;
        const bool listed = listDirectory(
            directory,
            [this](const QByteArray &path, std::string_view name, DirEntryKind kind) {
                if (kind == DirEntryKind::directory) {
                    return walk(path);
                }
                if (kind == DirEntryKind::regularFile && endsWith(name, ".jsonl")) {
                    snapshot.index.try_emplace(std::string(name), path);
                }
                return true;
            },
            &stamp);
        // Another device may be remote or mounted in: its changes may not reach the watches.
        if (stamp.device != device) {
            watched = false;
        }
        snapshot.folders[slot].second = stamp;
        return listed;
    }
};

std::shared_ptr<const LogIndexSnapshot> walkProjects(QByteArray projectsDir, std::shared_ptr<ChangeNotifier> notifier,
                                                     std::optional<quint64> mark, qint64 takenAt)
{
    auto snapshot = std::make_shared<LogIndexSnapshot>();
    const FileStamp root = FileStamp::of(projectsDir);
    struct stat info {};
    if (::stat(projectsDir.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        // No projects folder: current as long as nothing appears at its path, which the
        // projects folder's stamp tells in every build.
        snapshot->folders.emplace_back(projectsDir, root);
        snapshot->complete = true;
        snapshot->settled = true;
        if (notifier && mark) {
            snapshot->watchedSince = mark;
        }
        return snapshot;
    }
    const bool watch = notifier && mark && ChangeNotifier::reliableFor(projectsDir);
    LogWalk walk{*snapshot, watch ? notifier.get() : nullptr, root.device};
    snapshot->complete = walk.walk(projectsDir);
    snapshot->settled = std::all_of(snapshot->folders.begin(), snapshot->folders.end(),
                                    [takenAt](const auto &folder) { return folder.second.settledAt(takenAt); });
    if (watch && walk.watched && snapshot->complete) {
        snapshot->watchedSince = mark;
    }
    return snapshot;
}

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
#ifdef O_PATH
    constexpr int folderFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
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

using AuditIndex = WorkBuddyUsageService::AuditIndex;
using AuditCache = QHash<QByteArray, WorkBuddyUsageService::CachedAuditFile>;

struct AuditScan {
    std::shared_ptr<const AuditIndex> index;
    std::vector<std::pair<QByteArray, WorkBuddyUsageService::CachedAuditFile>> parsed;
};

// The audit files in listing order with their stamps, up to the first that vanished (where
// the scan would end); listed holds every file the listing gave, complete whether it ended well.
std::vector<AuditIndex::Source> auditSources(const QByteArray &directory, std::vector<QByteArray> &listed,
                                             bool &complete)
{
    complete = listDirectory(directory, [&listed](const QByteArray &path, std::string_view name, DirEntryKind kind) {
        if (kind == DirEntryKind::regularFile && endsWith(name, ".jsonl")) {
            listed.push_back(path);
        }
        return true;
    });
    std::vector<AuditIndex::Source> sources;
    for (const QByteArray &path : listed) {
        FileStamp stamp = FileStamp::of(path);
        if (!stamp.exists) {
            break;
        }
        sources.push_back({path, stamp});
    }
    return sources;
}

// The audit scan: files in listing order, each read whole; the first file that cannot be
// read or is not UTF-8 ends the scan. Files read before, whose stamp is sure to have changed
// with their content, come from the cache.
AuditScan scanAudit(std::vector<AuditIndex::Source> sources, AuditCache cache, qint64 takenAt)
{
    AuditScan scan;
    auto index = std::make_shared<AuditIndex>();
    index->settled = true;
    for (const AuditIndex::Source &source : sources) {
        const auto cached = cache.constFind(source.path);
        if (cached != cache.cend() && cached->settled && cached->stamp == source.stamp) {
            index->sources.push_back(source);
            index->files.push_back(cached->entries);
            continue;
        }
        std::vector<char> &buffer = threadBuffer();
        size_t size = 0;
        const auto stamp = readPadded(source.path, buffer, size);
        auto entries = stamp ? UsageJson::auditEntries(buffer.data(), size) : std::nullopt;
        if (!entries) {
            break;
        }
        auto shared = std::make_shared<const UsageJson::AuditEntries>(std::move(*entries));
        const bool settled = stamp->settledAt(takenAt);
        scan.parsed.emplace_back(source.path, WorkBuddyUsageService::CachedAuditFile{*stamp, settled, shared});
        index->sources.push_back({source.path, *stamp});
        index->files.push_back(std::move(shared));
        index->settled = index->settled && settled;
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

// The inverse of addWrapping.
qint64 negateWrapping(qint64 value)
{
    return qint64(quint64(0) - quint64(value));
}

// Adds a log's tokens, or takes them back out when negate is set.
void addLog(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, const TokenLog &log, bool negate)
{
    using UsageJson::addWrapping;
    for (const UsagePeriod period : allUsagePeriods) {
        qint64 tokens = log.tokensSince(starts.start[size_t(period)]);
        if (period == UsagePeriod::yesterday) {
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

// Everything a build's result is made of: equal inputs give an equal result.
struct StatisticsInput {
    std::shared_ptr<const DatabaseRows> rows;
    std::shared_ptr<const std::vector<std::shared_ptr<const TokenLog>>> logsByRow;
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

void addTokensAt(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                 qint64 tokens, UsageTime time);
void addCreditsAt(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                  double credits, UsageTime time);

// One row's tokens: its log's, or its database count when the log has none.
void addSessionTokens(Totals &totals, const WorkBuddyUsageService::PeriodStarts &starts, LocalTime::DayCache &dayCache,
                      const SessionUsage &session, const std::shared_ptr<const TokenLog> &log, bool negate)
{
    if (log && !log->events.empty()) {
        addLog(totals, starts, *log, negate);
    } else {
        addTokensAt(totals, starts, dayCache, negate ? negateWrapping(session.used) : session.used, session.updatedAt);
    }
}

struct ComputedStatistics {
    UsageStatistics statistics;
    Totals totals;
};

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

// The statistics after some rows' logs changed and nothing else: their old tokens taken out
// of the last totals, the new ones added. Token totals are wrap-around integer sums, which
// end the same in any order; credits are not touched, so their sums keep their order.
ComputedStatistics updateStatistics(const StatisticsInput &input, const StatisticsInput &last, Totals totals)
{
    LocalTime::DayCache &dayCache = LocalTime::DayCache::forThread(input.zoneKey);
    for (size_t index = 0; index < input.rows->sessions.size(); ++index) {
        const auto &before = (*last.logsByRow)[index];
        const auto &now = (*input.logsByRow)[index];
        if (before != now) {
            const SessionUsage &session = input.rows->sessions[index];
            addSessionTokens(totals, input.starts, dayCache, session, before, true);
            addSessionTokens(totals, input.starts, dayCache, session, now, false);
        }
    }
    UsageStatistics statistics = WorkBuddyUsageService::assemble(totals.periods, totals.days);
    return {std::move(statistics), std::move(totals)};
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

namespace {

// The last walk while the folders' stamps show it current (without watches), else a new walk.
std::shared_ptr<const WorkBuddyUsageService::LogIndexSnapshot>
currentLogIndex(QByteArray projectsDir, std::shared_ptr<const WorkBuddyUsageService::LogIndexSnapshot> last,
                std::shared_ptr<ChangeNotifier> notifier, std::optional<quint64> mark, qint64 takenAt)
{
    if (last && !mark && last->stampsUnchanged()) {
        return last;
    }
    return walkProjects(std::move(projectsDir), std::move(notifier), mark, takenAt);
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

QCoro::Task<std::shared_ptr<const WorkBuddyUsageService::AuditIndex>> WorkBuddyUsageService::auditIndex()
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
    auto result = std::make_shared<ResultSnapshot>();
    if (last && last->input.sameButLogs(input)) {
        result->computed = co_await QtConcurrent::run(updateStatistics, input, last->input, last->computed.totals);
    } else {
        result->computed = co_await QtConcurrent::run(computeStatistics, input);
    }
    result->input = std::move(input);
    m_result = result;
    UsageStatistics statistics = result->computed.statistics;
    co_return statistics;
}

QCoro::Task<std::shared_ptr<const WorkBuddyUsageService::LogIndexSnapshot>>
WorkBuddyUsageService::logIndex(std::optional<quint64> mark)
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

    // One job per distinct session: a session in several rows has one log.
    std::vector<LogJob> jobs;
    QHash<QByteArray, size_t> jobOfSession;
    std::vector<size_t> jobOfRow;
    jobOfRow.reserve(rows->sessions.size());
    for (const SessionUsage &session : rows->sessions) {
        const QByteArray &sessionId = session.sessionId;
        const auto existing = jobOfSession.constFind(sessionId);
        if (existing != jobOfSession.cend()) {
            jobOfRow.push_back(*existing);
            continue;
        }
        LogJob job;
        job.sessionId = sessionId;
        job.zoneKey = zoneKey;
        job.notifier = notifier.get();
        job.mark = mark.value_or(0);
        if (const auto cached = m_tokenLogCache.constFind(sessionId); cached != m_tokenLogCache.cend()) {
            job.cached = *cached;
        }
        jobOfSession.insert(sessionId, jobs.size());
        jobOfRow.push_back(jobs.size());
        jobs.push_back(std::move(job));
    }

    // Watched files without a change since their last check stand as they are; the
    // others are statted.
    std::vector<LogJob *> cachedJobs;
    for (LogJob &job : jobs) {
        if (!job.cached) {
            job.needsSearch = true;
        } else if (notifier && job.cached->watchedSince &&
                   !notifier->changedSince(job.cached->path, *job.cached->watchedSince)) {
            reuseCached(job, job.cached->watchedSince);
        } else {
            cachedJobs.push_back(&job);
        }
    }
    if (!cachedJobs.empty()) {
        auto chunks = chunksByPath(std::move(cachedJobs));
        co_await QtConcurrent::map(chunks, checkCachedChunk);
    }

    bool watchedThroughout = notifier != nullptr;
    const bool anySearch = std::any_of(jobs.begin(), jobs.end(), [](const LogJob &job) { return job.needsSearch; });
    if (anySearch) {
        const auto index = co_await logIndex(mark);
        watchedThroughout = watchedThroughout && index->watchedSince.has_value();
        for (LogJob &job : jobs) {
            if (!job.needsSearch) {
                continue;
            }
            const auto found =
                index->index.find(std::string(job.sessionId.constData(), size_t(job.sessionId.size())) + ".jsonl");
            if (found != index->index.end()) {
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
        } else if (job.confirmedSince) {
            const auto entry = m_tokenLogCache.find(job.sessionId);
            if (entry != m_tokenLogCache.end() && entry->log == job.cached->log &&
                entry->watchedSince.value_or(0) < *job.confirmedSince) {
                entry->watchedSince = job.confirmedSince;
            }
        }
        const bool proven =
            !job.unreadable &&
            (!job.log || (job.parsed ? job.parsed->watchedSince.has_value() : job.confirmedSince.has_value()));
        watchedThroughout = watchedThroughout && proven;
    }

    auto logs = std::make_shared<std::vector<LogPtr>>();
    logs->reserve(jobOfRow.size());
    for (const size_t job : jobOfRow) {
        logs->push_back(jobs[job].log);
    }
    LogsPtr logsByRow = std::move(logs);
    if (watchedThroughout && m_notifier == notifier) {
        m_resolution = std::make_shared<const LogResolution>(LogResolution{rows, zoneKey, *mark, logsByRow});
    }
    co_return logsByRow;
}
