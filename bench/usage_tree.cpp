#include "usage_tree.h"

#include "core/utils/clock.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int sessionCount = 10'000;
constexpr int linesTarget = 1'000'000;
constexpr qint64 auditBytesTarget = 100LL * 1024 * 1024;
constexpr int auditFileCount = 20;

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

} // namespace

namespace UsageTree {

Size write(const WorkBuddyPaths &paths)
{
    Size size;
    QDir().mkpath(paths.auditLogsDir());
    std::mt19937_64 random(7);
    const qint64 now = Clock::nowMs();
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
        const qint64 updatedAt = now - qint64(random() % spanMs);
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
        sqlite3_bind_text(addSession, 2, ours ? UsageTree::uid : "someone-else", -1, SQLITE_STATIC);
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
        if (!file.open(QIODevice::WriteOnly)) {
            std::abort();
        }
        file.write(content.data(), qint64(content.size()));
        size.sessionLogBytes += qint64(content.size());
        size.lines += lineCount;
        ++size.logsWritten;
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
                       "\",\"timestamp\":" + std::to_string(now - qint64(random() % spanMs)) +
                       ",\"method\":\"POST\",\"path\":"
                       "\"/v2/chat/completions\",\"status\":200,\"durationMs\":" +
                       std::to_string(random() % 30'000) + ",\"model\":\"glm-4.6\",\"note\":\"" + filler + filler +
                       "\"}\n";
        }
        QFile file(paths.auditLogsDir() + QStringLiteral("/audit-%1.jsonl").arg(f));
        if (!file.open(QIODevice::WriteOnly)) {
            std::abort();
        }
        file.write(content.data(), qint64(content.size()));
        size.auditBytes += qint64(content.size());
    }
    return size;
}

} // namespace UsageTree
