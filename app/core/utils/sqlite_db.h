#pragma once

#include "core/errors.h"

#include <QString>

struct sqlite3;

// "SqliteException(code): message", with SQLite's own message.
class SqliteError : public AppError {
public:
    SqliteError(int code, QString message) : m_code(code), m_message(std::move(message)) {}
    [[nodiscard]] int code() const { return m_code; }
    [[nodiscard]] const QString &message() const { return m_message; }
    [[nodiscard]] QString text() const override;

private:
    int m_code;
    QString m_message;
};

// One owned SQLite connection, closed when the object goes away.
class SqliteDb {
public:
    // flags are sqlite3_open_v2's; fails with SqliteError.
    SqliteDb(const QString &path, int flags);
    SqliteDb(const SqliteDb &) = delete;
    SqliteDb &operator=(const SqliteDb &) = delete;
    ~SqliteDb();

    [[nodiscard]] sqlite3 *handle() const { return m_db; }
    // Runs statements without results; fails with SqliteError.
    void exec(const char *sql) const;
    // The connection's latest error, or the generic text of code when it has none.
    [[nodiscard]] SqliteError errorFor(int code) const;

private:
    sqlite3 *m_db = nullptr;
};
