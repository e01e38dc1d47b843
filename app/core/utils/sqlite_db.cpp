#include "core/utils/sqlite_db.h"

#include <QFile>

#include <sqlite3.h>

QString SqliteError::text() const
{
    return QStringLiteral("SqliteException(%1): %2").arg(m_code).arg(m_message);
}

SqliteDb::SqliteDb(const QString &path, int flags)
{
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const SqliteError error = errorFor(rc);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw error;
    }
}

SqliteDb::~SqliteDb()
{
    sqlite3_close_v2(m_db);
}

void SqliteDb::exec(const char *sql) const
{
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        throw errorFor(rc);
    }
}

SqliteError SqliteDb::errorFor(int code) const
{
    if (m_db != nullptr && sqlite3_errcode(m_db) != SQLITE_OK) {
        return SqliteError(sqlite3_extended_errcode(m_db), QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    return SqliteError(code, QString::fromUtf8(sqlite3_errstr(code)));
}
