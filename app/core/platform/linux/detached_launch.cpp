#include "core/platform/detached_launch.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Platform {

// Everything the child does between fork and exec is async-signal-safe.
bool spawnDetached(const QString &program, QString *error)
{
    const QByteArray path = QFile::encodeName(program);
    char *const argv[] = {const_cast<char *>(path.constData()), nullptr};
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::setsid();
        if (::fork() != 0) {
            ::_exit(0);
        }
        const int null = ::open("/dev/null", O_RDWR);
        if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) {
            ::_exit(127);
        }
        // The report pipe is close-on-exec and tells the parent whether exec failed.
        ::close_range(3, unsigned(report[1]) - 1, 0);
        ::close_range(unsigned(report[1]) + 1, ~0U, 0);
        ::execve(path.constData(), argv, environ);
        const int failure = errno;
        (void)!::write(report[1], &failure, sizeof(failure));
        ::_exit(127);
    }
    ::close(report[1]);
    if (child < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(report[0]);
        return false;
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int failure = 0;
    ssize_t got = -1;
    do {
        got = ::read(report[0], &failure, sizeof(failure));
    } while (got < 0 && errno == EINTR);
    ::close(report[0]);
    if (got == ssize_t(sizeof(failure))) {
        *error = QString::fromLocal8Bit(std::strerror(failure));
        return false;
    }
    // Without a report the program was exec'd, unless the middle process failed to fork it.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = QStringLiteral("fork failed");
        return false;
    }
    return true;
}

} // namespace Platform
