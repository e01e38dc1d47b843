#pragma once

#include "core/platform/platform_paths.h"
#include "data/workbuddy/workbuddy_paths.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

struct SessionSyncResult {};

// Hands WorkBuddy's local sessions to one account in one transaction, after a verified
// backup of the database into the vault's hidden backup directory (two newest kept).
class SessionSyncService {
public:
    using MillisClock = std::function<qint64()>;

    static inline const QString systemSqlite = QStringLiteral("/usr/bin/sqlite3");

    // sqlite3Tool is the system fallback for copying and checking; tests may move it.
    SessionSyncService(const PlatformPaths &paths, const WorkBuddyPaths &workbuddyPaths, MillisClock clock = {},
                       QString sqlite3Tool = systemSqlite);

    QCoro::Task<SessionSyncResult> syncTo(QString targetUserId) const;

    [[nodiscard]] QString hiddenBackupsDir() const;
    QCoro::Task<QString> createBackup() const;
    QCoro::Task<void> createBackupWithSystemSqlite(QString backup) const;
    QCoro::Task<QString> integrityCheck(QString backup) const;
    // Keeps the two newest backups in directory; unlinks databases, so not on the GUI thread.
    static void pruneBackups(const QString &directory);
    [[nodiscard]] QString nextBackupFile(const QString &directory) const;

    static void deleteSidecars(const QString &file);
    static qint64 backupOrder(const QString &file);
    // The path as the inside of a double-quoted dot-command argument.
    static QString escapeForDotCommand(const QString &path);

private:
    // The first failure's text, or none when the copy is complete.
    QCoro::Task<std::optional<QString>> copyWithLibrary(QString source, QString target) const;

    const PlatformPaths &m_paths;
    const WorkBuddyPaths &m_workbuddyPaths;
    MillisClock m_clock;
    QString m_sqlite3Tool;
};
