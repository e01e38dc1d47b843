#include "core/platform/platform.h"

#include "core/utils/fs.h"

#include <fcntl.h>
#include <malloc/malloc.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Platform {

int syncToDisk(int fd)
{
    // fsync stops at the drive's cache on macOS; F_FULLFSYNC goes through it, where the
    // file system allows it.
    if (::fcntl(fd, F_FULLFSYNC) == 0) {
        return 0;
    }
    return ::fsync(fd);
}

const struct timespec &modifiedTime(const struct stat &status)
{
    return status.st_mtimespec;
}

const struct timespec &changedTime(const struct stat &status)
{
    return status.st_ctimespec;
}

int folderLookupFlags()
{
    return O_RDONLY | O_DIRECTORY | O_CLOEXEC;
}

QString urlOpener()
{
    return QStringLiteral("/usr/bin/open");
}

SettingQuery reduceMotionQuery()
{
    return {QStringLiteral("defaults"),
            {QStringLiteral("read"), QStringLiteral("com.apple.universalaccess"), QStringLiteral("reduceMotion")},
            QStringLiteral("1")};
}

QString logDirectory(const QString &home)
{
    return Fs::join({home, QStringLiteral("Library"), QStringLiteral("Logs"), QStringLiteral("Tavrolin")});
}

std::optional<QStringList> workBuddyProcessMatch(const std::optional<QString> &)
{
    // pgrep -f sees every user's processes; -u keeps another signed-in user's WorkBuddy out.
    // Wherever the bundle is, its processes (the app and its helpers) run from inside it.
    return QStringList{QStringLiteral("-u"), QString::number(::geteuid()), QStringLiteral("-f"),
                       QStringLiteral("WorkBuddy.app/Contents")};
}

ToolCall politeQuitCommand(const QStringList &)
{
    // An Apple event goes to the app in this user's session only.
    return {QStringLiteral("/usr/bin/osascript"),
            {QStringLiteral("-e"), QStringLiteral("tell application \"WorkBuddy\" to quit")}};
}

QCoro::Task<ProcessOutput> runWorkBuddyTool(QString program, QStringList arguments)
{
    co_return co_await runProcess(std::move(program), std::move(arguments));
}

std::optional<uid_t> peerUserId(int socketDescriptor)
{
    uid_t user = 0;
    gid_t group = 0;
    if (::getpeereid(socketDescriptor, &user, &group) != 0) {
        return std::nullopt;
    }
    return user;
}

void releaseFreedMemory()
{
    malloc_zone_pressure_relief(nullptr, 0);
}

} // namespace Platform
