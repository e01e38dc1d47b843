// Backup, integrity check and session hand-over of WorkBuddy databases of 10 MB and 100 MB.
#include "core/platform/macos_paths.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/switching/session_sync_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <stdexcept>

namespace {

// uidA owns the generated sessions, and the benchmark hands the session over alternately to uidB
// and uidA.
const QString uidA = QStringLiteral("11111111-1111-4111-8111-111111111111");
const QString uidB = QStringLiteral("22222222-2222-4222-8222-222222222222");

// Turns any SQLite failure into an exception carrying SQLite's error message.
void exec(sqlite3 *db, const char *sql)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        throw std::runtime_error(sqlite3_errmsg(db));
    }
}

// A database of roughly megabytes MB: 20,000 sessions, the rest usage records.
void generateDatabase(const QString &path, int megabytes)
{
    // Creates the database's parent directory, because SQLite does not create missing directories.
    QDir().mkpath(QFileInfo(path).path());
    sqlite3 *db = nullptr;
    sqlite3_open(QFile::encodeName(path).constData(), &db);
    // 20000 sessions. Rows where i % 3 == 0 have no user (6666 of them), the rest belong to uidA,
    // and every tenth row is 'remote'.
    exec(db, "CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT, transport TEXT);"
             "CREATE TABLE session_usage (session_id TEXT, used REAL, updated_at INTEGER, credit_json TEXT);"
             "BEGIN;"
             "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000)"
             " INSERT INTO sessions SELECT 'session-' || i, CASE i % 3 WHEN 0 THEN NULL"
             " ELSE '11111111-1111-4111-8111-111111111111' END, CASE i % 10 WHEN 0 THEN 'remote' ELSE 'local' END"
             " FROM n;");
    // megabytes * 1024 usage rows, each with 480 random bytes hex-encoded to 960 characters, about
    // 1 KiB a row. For 10 MB that is 10240 rows.
    const QByteArray usage =
        QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)"
                       " INSERT INTO session_usage SELECT 'session-' || (i % 20000), i * 0.5,"
                       " 1700000000000 + i, hex(randomblob(480)) FROM n;")
            .arg(megabytes * 1024)
            .toUtf8();
    exec(db, usage.constData());
    exec(db, "COMMIT;");
    sqlite3_close(db);
}

void syncDatabase(benchmark::State &state)
{
    const int megabytes = int(state.range(0));
    QTemporaryDir home;
    const MacOSPaths paths(home.path());
    const WorkBuddyPaths workbuddyPaths(paths.workbuddyRoot());
    generateDatabase(workbuddyPaths.dbFile(), megabytes);
    const SessionSyncService service(paths, workbuddyPaths);

    // The target flips each iteration, so every sync hands the session to a different account than
    // the previous one did.
    bool toB = true;
    for (auto _ : state) {
        QCoro::waitFor(service.syncTo(toB ? uidB : uidA));
        toB = !toB;
    }
    // The size is read after the loop, and every iteration is credited with that final size.
    const qint64 size = QFileInfo(workbuddyPaths.dbFile()).size();
    state.counters["db_MB"] = double(size) / (1024.0 * 1024.0);
    state.SetBytesProcessed(state.iterations() * size);
}

} // namespace

// Exactly 5 iterations per size, because each one rewrites a database of up to 100 MB.
BENCHMARK(syncDatabase)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
