#include "services/usage/usage_database.h"

#include "core/utils/off_thread.h"
#include "services/usage/usage_json.h"

#include <sqlite3.h>

namespace UsageBuild {

namespace {

// The exact text WorkBuddy's schema is queried with; the uid is its only parameter.
constexpr const char *usageQuery = "SELECT usage.session_id, usage.used, usage.updated_at, usage.credit_json\n"
                                   "           FROM session_usage AS usage\n"
                                   "           INNER JOIN sessions AS session ON session.id = usage.session_id\n"
                                   "           WHERE session.user_id = ?";

constexpr qint64 earliestUuidMillis = 1'577'836'800'000LL; // 2020-01-01T00:00:00Z
constexpr qint64 millisPerDay = 86'400'000LL;

qint64 floorMillis(UsageTime micros)
{
    return micros >= 0 ? micros / 1000 : -((-micros + 999) / 1000);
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

} // namespace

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

std::array<FileStamp, 3> databaseStamps(const QByteArray &dbFile)
{
    std::array<FileStamp, 3> stamps{FileStamp::of(dbFile), FileStamp::of(dbFile + "-wal"),
                                    FileStamp::of(dbFile + "-journal")};
    for (FileStamp &stamp : stamps) {
        stamp.changedNs = 0;
    }
    return stamps;
}

std::shared_ptr<const DatabaseSnapshot> readDatabase(QByteArray dbFile, QByteArray uid, qint64 takenAt)
{
    auto snapshot = makeSharedFreedOffThread<DatabaseSnapshot>();
    snapshot->stamps = databaseStamps(dbFile);
    snapshot->settled = std::all_of(snapshot->stamps.begin(), snapshot->stamps.end(),
                                    [takenAt](const FileStamp &stamp) { return stamp.settledAt(takenAt); });
    auto rows = makeSharedFreedOffThread<DatabaseRows>(readRows(dbFile, uid));
    std::sort(rows->uuidMillisAscending.begin(), rows->uuidMillisAscending.end());
    snapshot->rows = std::move(rows);
    snapshot->uid = std::move(uid);
    return snapshot;
}

} // namespace UsageBuild
