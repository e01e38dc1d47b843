// Usage statistics over a large WorkBuddy tree: a cold build (empty caches, files in the
// page cache) and a warm build with nothing changed. The tree is generated once per run.
#include "core/utils/clock.h"
#include "data/workbuddy/workbuddy_paths.h"
#include "services/usage/usage_json.h"
#include "services/usage/workbuddy_usage_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <qcoro/qcorotask.h>
#include <simdjson.h>
#include <sqlite3.h>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <random>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr int sessionCount = 10'000;
constexpr int linesTarget = 1'000'000;
constexpr qint64 auditBytesTarget = 100LL * 1024 * 1024;
constexpr int auditFileCount = 20;
constexpr const char *uid = "0d9f4a1c-6b2e-4c8d-9e7f-3a5b1c2d4e6f";

struct Tree {
    QTemporaryDir dir;
    QString root;
    qint64 sessionLogBytes = 0;
    qint64 auditBytes = 0;
    qint64 lines = 0;
    int logsWritten = 0;
};

std::string hex(std::mt19937_64 &random, int digits)
{
    static const char alphabet[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i) {
        text += alphabet[random() % 16];
    }
    return text;
}

std::string uuid(std::mt19937_64 &random, qint64 v7Millis = 0)
{
    std::string digits = hex(random, 32);
    if (v7Millis > 0) {
        char prefix[13];
        std::snprintf(prefix, sizeof prefix, "%012llx", static_cast<unsigned long long>(v7Millis));
        digits.replace(0, 12, prefix);
        digits[12] = '7';
    } else {
        digits[12] = '4';
    }
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" + digits.substr(16, 4) +
           "-" + digits.substr(20);
}

void check(int rc, sqlite3 *db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

std::unique_ptr<Tree> generate()
{
    auto tree = std::make_unique<Tree>();
    // TAVROLIN_BENCH_KEEP=1 leaves the tree behind for a look with other tools.
    if (qEnvironmentVariableIsSet("TAVROLIN_BENCH_KEEP")) {
        tree->dir.setAutoRemove(false);
        std::fprintf(stderr, "tree kept in %s\n", qPrintable(tree->dir.path()));
    }
    tree->root = tree->dir.path() + QStringLiteral("/.workbuddy");
    const WorkBuddyPaths paths(tree->root);
    QDir().mkpath(paths.auditLogsDir());
    std::mt19937_64 random(7);
    const qint64 nowMs = Clock::nowMs();
    const qint64 spanMs = 400LL * 86'400'000;

    sqlite3 *db = nullptr;
    check(sqlite3_open(QFile::encodeName(paths.dbFile()).constData(), &db), db);
    check(sqlite3_exec(db,
                       "PRAGMA journal_mode = WAL;"
                       "CREATE TABLE sessions (id TEXT PRIMARY KEY, user_id TEXT, transport TEXT);"
                       "CREATE TABLE session_usage (session_id TEXT PRIMARY KEY, used INTEGER, updated_at INTEGER,"
                       " credit_json TEXT);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          db);
    sqlite3_stmt *addSession = nullptr;
    sqlite3_stmt *addUsage = nullptr;
    check(sqlite3_prepare_v2(db, "INSERT INTO sessions VALUES (?, ?, 'local')", -1, &addSession, nullptr), db);
    check(sqlite3_prepare_v2(db, "INSERT INTO session_usage VALUES (?, ?, ?, ?)", -1, &addUsage, nullptr), db);

    std::vector<std::string> auditIds;
    const std::string filler(120, 'x');
    for (int session = 0; session < sessionCount + 2'000; ++session) {
        const bool ours = session < sessionCount;
        const std::string id = uuid(random);
        const qint64 updatedAt = nowMs - qint64(random() % spanMs);
        std::string credits = "{";
        const int creditCount = 1 + int(random() % 4);
        for (int c = 0; c < creditCount; ++c) {
            const bool v7 = random() % 2 == 0;
            const std::string requestId = uuid(random, v7 ? updatedAt - qint64(random() % 3'600'000) : 0);
            if (!v7) {
                auditIds.push_back(requestId);
            }
            credits += (c ? ", \"" : "\"") + requestId + "\": " + std::to_string(0.25 * double(1 + random() % 40));
        }
        credits += "}";
        sqlite3_bind_text(addSession, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(addSession, 2, ours ? uid : "someone-else", -1, SQLITE_STATIC);
        check(sqlite3_step(addSession), db);
        sqlite3_reset(addSession);
        sqlite3_bind_text(addUsage, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(addUsage, 2, qint64(random() % 100'000));
        sqlite3_bind_int64(addUsage, 3, updatedAt);
        sqlite3_bind_text(addUsage, 4, credits.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(addUsage), db);
        sqlite3_reset(addUsage);

        // Two sessions in a hundred have no log.
        if (!ours || session % 50 == 7) {
            continue;
        }
        const QString folder =
            paths.projectsDir() +
            QStringLiteral("/project-%1/.sessions/%2/%3").arg(session % 300).arg(session % 12).arg(session % 5);
        QDir().mkpath(folder);
        std::string content;
        const int lineCount = 1 + int(random() % (2 * linesTarget / sessionCount));
        for (int line = 0; line < lineCount; ++line) {
            const qint64 time = updatedAt - qint64(random() % 86'400'000);
            content += "{\"type\":\"assistant\",\"timestamp\":" + std::to_string(time) +
                       ",\"message\":{\"role\":"
                       "\"assistant\",\"content\":[{\"type\":\"text\",\"text\":\"" +
                       filler.substr(0, random() % 120) +
                       "\"}]},\"providerData\":{\"model\":\"glm-4.6\",\"rawUsage\":{\"prompt_tokens\":" +
                       std::to_string(random() % 9000) + ",\"completion_tokens\":" + std::to_string(random() % 900) +
                       ",\"total_tokens\":" + std::to_string(1 + random() % 10'000) + "}}}\n";
        }
        QFile file(folder + QStringLiteral("/%1.jsonl").arg(QString::fromStdString(id)));
        file.open(QIODevice::WriteOnly);
        file.write(content.data(), qint64(content.size()));
        tree->sessionLogBytes += qint64(content.size());
        tree->lines += lineCount;
        ++tree->logsWritten;
    }
    sqlite3_finalize(addSession);
    sqlite3_finalize(addUsage);
    check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
    sqlite3_close(db);

    // Audit logs: every request without a version-7 id, among many other requests.
    size_t nextId = 0;
    for (int f = 0; f < auditFileCount; ++f) {
        std::string content;
        while (qint64(content.size()) < auditBytesTarget / auditFileCount) {
            const std::string requestId =
                nextId < auditIds.size() && random() % 4 == 0 ? auditIds[nextId++] : uuid(random);
            content += "{\"requestId\":\"" + requestId +
                       "\",\"timestamp\":" + std::to_string(nowMs - qint64(random() % spanMs)) +
                       ",\"method\":\"POST\",\"path\":"
                       "\"/v2/chat/completions\",\"status\":200,\"durationMs\":" +
                       std::to_string(random() % 30'000) + ",\"model\":\"glm-4.6\",\"note\":\"" + filler + filler +
                       "\"}\n";
        }
        QFile file(paths.auditLogsDir() + QStringLiteral("/audit-%1.jsonl").arg(f));
        file.open(QIODevice::WriteOnly);
        file.write(content.data(), qint64(content.size()));
        tree->auditBytes += qint64(content.size());
    }
    return tree;
}

// TAVROLIN_BENCH_TREE=<dir> reuses a tree kept by an earlier run instead of generating one.
std::unique_ptr<Tree> reuse(const QString &dir)
{
    auto tree = std::make_unique<Tree>();
    tree->root = dir + QStringLiteral("/.workbuddy");
    const WorkBuddyPaths paths(tree->root);
    QDirIterator logs(paths.projectsDir(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    while (logs.hasNext()) {
        QFile file(logs.next());
        file.open(QIODevice::ReadOnly);
        const QByteArray content = file.readAll();
        tree->sessionLogBytes += content.size();
        tree->lines += content.count('\n');
        ++tree->logsWritten;
    }
    QDirIterator audits(paths.auditLogsDir(), {QStringLiteral("*.jsonl")}, QDir::Files);
    while (audits.hasNext()) {
        tree->auditBytes += QFileInfo(audits.next()).size();
    }
    return tree;
}

Tree &tree()
{
    static const std::unique_ptr<Tree> generated = qEnvironmentVariableIsSet("TAVROLIN_BENCH_TREE")
                                                       ? reuse(qEnvironmentVariable("TAVROLIN_BENCH_TREE"))
                                                       : generate();
    return *generated;
}

UsageStatistics build(WorkBuddyUsageService &service)
{
    return QCoro::waitFor(service.read(QString::fromLatin1(uid)));
}

void reportSize(benchmark::State &state, const UsageStatistics &statistics)
{
    state.counters["days"] = double(statistics.days.size());
    state.counters["logMB"] = double(tree().sessionLogBytes + tree().auditBytes) / 1e6;
    state.counters["lines"] = double(tree().lines);
}

void BM_ColdBuild(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    UsageStatistics statistics;
    for (auto _ : state) {
        WorkBuddyUsageService service(paths);
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    state.SetBytesProcessed(state.iterations() * (tree().sessionLogBytes + tree().auditBytes));
    reportSize(state, statistics);
}
BENCHMARK(BM_ColdBuild)->Unit(benchmark::kMillisecond)->MinTime(5)->UseRealTime();

void BM_WarmBuild(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    WorkBuddyUsageService service(paths);
    UsageStatistics statistics = build(service);
    for (auto _ : state) {
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    reportSize(state, statistics);
    state.counters["cachedLogs"] = double(service.cachedLogCount());
}
BENCHMARK(BM_WarmBuild)->Unit(benchmark::kMillisecond)->UseRealTime();

// Warm without a change notifier (as where the platform has none): every log is statted.
void BM_WarmBuildStatEveryFile(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    WorkBuddyUsageService service(paths, {}, WorkBuddyUsageService::ChangeWatching::statEveryFile);
    UsageStatistics statistics = build(service);
    for (auto _ : state) {
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    reportSize(state, statistics);
}
BENCHMARK(BM_WarmBuildStatEveryFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Warm with one session log touched before each build: it is parsed again and the totals
// are added up afresh.
void BM_WarmBuildOneLogTouched(benchmark::State &state)
{
    const WorkBuddyPaths paths(tree().root);
    QDirIterator logs(paths.projectsDir(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                      QDirIterator::Subdirectories);
    const QByteArray touched = QFile::encodeName(logs.next());
    WorkBuddyUsageService service(paths);
    UsageStatistics statistics = build(service);
    for (auto _ : state) {
        ::utimensat(AT_FDCWD, touched.constData(), nullptr, 0);
        statistics = build(service);
        benchmark::DoNotOptimize(statistics);
    }
    reportSize(state, statistics);
}
BENCHMARK(BM_WarmBuildOneLogTouched)->Unit(benchmark::kMillisecond)->UseRealTime();

// The line parser alone over session logs already in memory, one thread.
void BM_ParseSessionLogLines(benchmark::State &state)
{
    std::vector<simdjson::padded_string> files;
    QDirIterator it(WorkBuddyPaths(tree().root).projectsDir(), {QStringLiteral("*.jsonl")}, QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    qint64 bytes = 0;
    while (it.hasNext() && files.size() < 2'000) {
        auto loaded = simdjson::padded_string::load(QFile::encodeName(it.next()).toStdString());
        bytes += qint64(loaded.value().size());
        files.push_back(std::move(loaded.value()));
    }
    for (auto _ : state) {
        size_t events = 0;
        for (const auto &file : files) {
            events += UsageJson::tokenEvents(file.data(), file.size())->size();
        }
        benchmark::DoNotOptimize(events);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_ParseSessionLogLines)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "preparing the WorkBuddy tree...\n");
    const Tree &generated = tree();
    std::fprintf(stderr, "%d session logs, %lld lines, %.1f MB session logs, %.1f MB audit logs\n",
                 generated.logsWritten, static_cast<long long>(generated.lines),
                 double(generated.sessionLogBytes) / 1e6, double(generated.auditBytes) / 1e6);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
