#include "data/workbuddy/workbuddy_paths.h"

#include "core/utils/fs.h"

QString WorkBuddyPaths::dbFile() const
{
    return Fs::join({m_root, QStringLiteral("workbuddy.db")});
}

QString WorkBuddyPaths::projectsDir() const
{
    return Fs::join({m_root, QStringLiteral("projects")});
}

QString WorkBuddyPaths::auditLogsDir() const
{
    return Fs::join({m_root, QStringLiteral("audit-log")});
}

QString WorkBuddyPaths::connectorsDir() const
{
    return Fs::join({m_root, QStringLiteral("connectors")});
}

QString WorkBuddyPaths::storageDir() const
{
    return Fs::join({m_root, QStringLiteral("storage")});
}

QString WorkBuddyPaths::settingsFile() const
{
    return Fs::join({m_root, QStringLiteral("settings.json")});
}

QString WorkBuddyPaths::appSessionDir() const
{
    return Fs::join({m_root, QStringLiteral("app"), QStringLiteral("session")});
}

QString WorkBuddyPaths::partitionsDir() const
{
    return Fs::join({appSessionDir(), QStringLiteral("Partitions")});
}

QString WorkBuddyPaths::accountSnapshotFile() const
{
    return Fs::join({storageDir(), QStringLiteral("skeleton"), QStringLiteral("account-snapshot.json")});
}
