#include "core/platform/macos_paths.h"

#include "core/errors.h"
#include "core/utils/fs.h"

#include <QFile>

#include <cerrno>
#include <sys/stat.h>

namespace {

// True for an existing directory; "does not exist" is false, any other failure raises.
bool directoryExists(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) == 0) {
        return S_ISDIR(info.st_mode);
    }
    if (errno == ENOENT || errno == ENOTDIR) {
        return false;
    }
    throw FileSystemError(QStringLiteral("Exists failed"), path, OsError::fromErrno(errno));
}

} // namespace

MacOSPaths::MacOSPaths(QString home, QString systemApplicationsDir) :
    m_home(std::move(home)),
    m_systemApplicationsDir(std::move(systemApplicationsDir))
{
}

MacOSPaths MacOSPaths::fromEnvironment()
{
    return MacOSPaths(qEnvironmentVariable("HOME"));
}

QString MacOSPaths::appSupportDir() const
{
    return Fs::join(
        {m_home, QStringLiteral("Library"), QStringLiteral("Application Support"), QStringLiteral("Tavrolin")});
}

QString MacOSPaths::workbuddyRoot() const
{
    return Fs::join({m_home, QStringLiteral(".workbuddy")});
}

std::optional<QString> MacOSPaths::locateWorkBuddyApp() const
{
    if (m_home.isEmpty()) {
        return std::nullopt;
    }
    const QString candidates[] = {
        Fs::join({m_systemApplicationsDir, QStringLiteral("WorkBuddy.app")}),
        Fs::join({m_home, QStringLiteral("Applications"), QStringLiteral("WorkBuddy.app")}),
        Fs::join({m_systemApplicationsDir, QStringLiteral("WorkBuddy"), QStringLiteral("WorkBuddy.app")}),
    };
    for (const QString &candidate : candidates) {
        if (directoryExists(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}
