#include "usage_fixture.h"

#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <stdexcept>

ScopedTimeZone::ScopedTimeZone(const char *zone)
{
    if (qEnvironmentVariableIsSet("TZ")) {
        m_previous = qgetenv("TZ");
    }
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone()
{
    if (m_previous) {
        qputenv("TZ", *m_previous);
    } else {
        qunsetenv("TZ");
    }
    tzset();
}

UsageTime localTime(int year, int month, int day, int hour, int minute, int second)
{
    return localMillis(year, month, day, hour, minute, second) * 1000;
}

qint64 localMillis(int year, int month, int day, int hour, int minute, int second)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime).toMSecsSinceEpoch();
}

namespace {

void bind(sqlite3_stmt *statement, int index, const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(statement, index);
    } else if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob(statement, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
    } else if (value.typeId() == QMetaType::Double) {
        sqlite3_bind_double(statement, index, value.toDouble());
    } else if (value.typeId() == QMetaType::Int || value.typeId() == QMetaType::LongLong) {
        sqlite3_bind_int64(statement, index, value.toLongLong());
    } else {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
}

void run(sqlite3 *db, const char *sql, std::initializer_list<QVariant> values)
{
    sqlite3_stmt *statement = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    int index = 1;
    for (const QVariant &value : values) {
        bind(statement, index++, value);
    }
    EXPECT_EQ(sqlite3_step(statement), SQLITE_DONE) << sqlite3_errmsg(db);
    sqlite3_finalize(statement);
}

} // namespace

UsageDatabase::UsageDatabase(const QString &path)
{
    if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK) {
        throw std::runtime_error("cannot create the test database");
    }
    exec("CREATE TABLE IF NOT EXISTS sessions (id, user_id, transport);"
         "CREATE TABLE IF NOT EXISTS session_usage (session_id, used, updated_at, credit_json);");
}

UsageDatabase::~UsageDatabase()
{
    sqlite3_close(m_db);
}

void UsageDatabase::addSession(const QVariant &id, const QVariant &userId)
{
    run(m_db, "INSERT INTO sessions (id, user_id, transport) VALUES (?, ?, 'local')", {id, userId});
}

void UsageDatabase::addUsage(const QVariant &sessionId, const QVariant &used, const QVariant &updatedAt,
                             const QVariant &creditJson)
{
    run(m_db, "INSERT INTO session_usage (session_id, used, updated_at, credit_json) VALUES (?, ?, ?, ?)",
        {sessionId, used, updatedAt, creditJson});
}

void UsageDatabase::exec(const char *sql)
{
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, &error);
    EXPECT_EQ(rc, SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
}

QByteArray tokenLine(const QVariant &timestamp, const QVariant &totalTokens)
{
    QJsonObject rawUsage{{QStringLiteral("prompt_tokens"), 1}};
    rawUsage.insert(QStringLiteral("total_tokens"), QJsonValue::fromVariant(totalTokens));
    QJsonObject line{{QStringLiteral("type"), QStringLiteral("assistant")},
                     {QStringLiteral("providerData"), QJsonObject{{QStringLiteral("rawUsage"), rawUsage}}}};
    line.insert(QStringLiteral("timestamp"), QJsonValue::fromVariant(timestamp));
    return QJsonDocument(line).toJson(QJsonDocument::Compact);
}
