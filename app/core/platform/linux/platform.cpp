#include "core/platform/platform.h"

#include "core/platform/detached_launch.h"
#include "core/platform/workbuddy_tools.h"
#include "core/utils/fs.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// open(1) for a bundle: its program, detached, so that it outlives the request.
QCoro::Task<ProcessOutput> open(QString target)
{
    if (!target.endsWith(QStringLiteral(".app")) && !target.endsWith(QStringLiteral(".app/"))) {
        QStringList arguments;
        arguments.append(target);
        co_return co_await runProcess(QStringLiteral("xdg-open"), arguments);
    }
    ProcessOutput output;
    const QString executable = bundleExecutable(target);
    // Forked from the GUI thread: a child forked from a pool thread holds a copy of that thread
    // alone, and whatever the other threads own looks leaked to it.
    QString error;
    if (!Platform::spawnDetached(executable, &error)) {
        output.exitCode = 1;
        output.stdErr = QStringLiteral("cannot start %1: %2").arg(executable, error);
    }
    co_return output;
}

// text as a POSIX extended regular expression that matches it literally.
QString literalPattern(const QString &text)
{
    static const QString special = QStringLiteral(R"(\.[]{}()*+?^$|)");
    QString pattern;
    for (const QChar character : text) {
        if (special.contains(character)) {
            pattern += u'\\';
        }
        pattern += character;
    }
    return pattern;
}

} // namespace

namespace Platform {

int syncToDisk(int fd)
{
    return ::fsync(fd);
}

const struct timespec &modifiedTime(const struct stat &status)
{
    return status.st_mtim;
}

const struct timespec &changedTime(const struct stat &status)
{
    return status.st_ctim;
}

int folderLookupFlags()
{
    // O_PATH: no read permission needed, and nothing is read.
    return O_PATH | O_DIRECTORY | O_CLOEXEC;
}

QString urlOpener()
{
    return QStringLiteral("xdg-open");
}

SettingQuery reduceMotionQuery()
{
    return {QStringLiteral("gsettings"),
            {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations")},
            QStringLiteral("false")};
}

QString logDirectory(const QString &home)
{
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base =
        state.startsWith(u'/') ? state : Fs::join({home, QStringLiteral(".local"), QStringLiteral("state")});
    return Fs::join({base, QStringLiteral("tavrolin")});
}

std::optional<uid_t> peerUserId(int socketDescriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    if (::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof(credentials)) {
        return std::nullopt;
    }
    return credentials.uid;
}

std::optional<QStringList> workBuddyProcessMatch(const std::optional<QString> &bundlePath)
{
    if (!bundlePath) {
        return std::nullopt;
    }
    // The bundle's own program, as open() starts it: the whole first word of the command line,
    // so that another HOME's copy (or a program named like it) never matches.
    return QStringList{QStringLiteral("-u"), QString::number(::geteuid()), QStringLiteral("-f"),
                       u'^' + literalPattern(bundleExecutable(*bundlePath)) + QStringLiteral("( |$)")};
}

ToolCall politeQuitCommand(const QStringList &match)
{
    return {QStringLiteral("/usr/bin/pkill"), QStringList{QStringLiteral("-TERM")} + match};
}

QCoro::Task<ProcessOutput> runWorkBuddyTool(QString program, QStringList arguments)
{
    if (program == QStringLiteral("/usr/bin/open") && arguments.size() == 1) {
        co_return co_await open(arguments.first());
    }
    co_return co_await runProcess(std::move(program), std::move(arguments));
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace Platform
