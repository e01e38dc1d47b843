#pragma once

#include "data/models/usage_statistics.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

struct sqlite3;

// Sets TZ (and the C library's zone) for one scope and restores it afterwards.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char *zone);
    ScopedTimeZone(const ScopedTimeZone &) = delete;
    ScopedTimeZone &operator=(const ScopedTimeZone &) = delete;
    ~ScopedTimeZone();

private:
    std::optional<QByteArray> m_previous;
};

// Local wall-clock time in the current zone as an instant in microseconds (through Qt).
UsageTime localTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
qint64 localMillis(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

// A WorkBuddy database with the two tables usage is read from. Columns carry no declared
// type, so tests can store values of any kind.
class UsageDatabase {
public:
    explicit UsageDatabase(const QString &path);
    UsageDatabase(const UsageDatabase &) = delete;
    UsageDatabase &operator=(const UsageDatabase &) = delete;
    ~UsageDatabase();

    void addSession(const QVariant &id, const QVariant &userId);
    // Null QVariants are stored as SQL NULL; QByteArray as a blob.
    void addUsage(const QVariant &sessionId, const QVariant &used, const QVariant &updatedAt,
                  const QVariant &creditJson);
    void exec(const char *sql);
    [[nodiscard]] sqlite3 *handle() const { return m_db; }

private:
    sqlite3 *m_db = nullptr;
};

// One session-log line with the nested usage object.
QByteArray tokenLine(const QVariant &timestamp, const QVariant &totalTokens);
