#include "core/utils/process_lock.h"

#include "core/errors.h"
#include "core/log.h"
#include "core/utils/file_descriptor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotimer.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

// This process's side of one lock file.
struct ProcessLockState {
    explicit ProcessLockState(QString lockPath) : path(std::move(lockPath)) {}

    const QString path;
    int holders = 0;
    // Open exactly while there are holders: closing it is what lets other processes in.
    std::optional<FileDescriptor> file;
};

namespace {

using namespace std::chrono;

// Two ProcessLocks on one file in one process must share their holders: flock(2) locks
// of two descriptors of the same file exclude each other even within a process.
std::shared_ptr<ProcessLockState> stateFor(const QString &path)
{
    static std::mutex guard;
    static std::map<QString, std::weak_ptr<ProcessLockState>> states;
    const QString key = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const std::lock_guard<std::mutex> locked(guard);
    std::erase_if(states, [](const auto &entry) { return entry.second.expired(); });
    std::shared_ptr<ProcessLockState> state = states[key].lock();
    if (!state) {
        state = std::make_shared<ProcessLockState>(key);
        states[key] = state;
    }
    return state;
}

[[noreturn]] void fail(const QString &message, const QString &path, int errorNumber)
{
    throw FileSystemError(message, path, OsError::fromErrno(errorNumber));
}

// Adds a holder when this process has the lock, otherwise tries to take it without
// blocking; false while another process has it.
bool tryTake(ProcessLockState &state)
{
    if (state.holders > 0) {
        ++state.holders;
        return true;
    }
    // Close-on-exec: a WorkBuddy started while the lock is held must not keep it alive.
    FileDescriptor fd(
        ::open(QFile::encodeName(state.path).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.isValid()) {
        fail(QStringLiteral("Cannot open lock file"), state.path, errno);
    }
    // A lock file left with another mode is made owner-only again.
    struct stat info {};
    if (::fstat(fd.get(), &info) == 0 && (info.st_mode & 07777) != 0600) {
        (void)::fchmod(fd.get(), 0600);
    }
    int result = 0;
    do {
        result = ::flock(fd.get(), LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            return false;
        }
        fail(QStringLiteral("Cannot lock file"), state.path, error);
    }
    state.file.emplace(fd.release());
    state.holders = 1;
    return true;
}

bool tryTakeWhileWaiting(ProcessLockState &state, milliseconds waited)
{
    try {
        return tryTake(state);
    } catch (...) {
        qCWarning(lcVault).noquote() << "stopped waiting for" << QFileInfo(state.path).fileName() << "after"
                                     << waited.count() << "ms:" << Log::currentErrorText();
        throw;
    }
}

milliseconds waitedSince(steady_clock::time_point start)
{
    return duration_cast<milliseconds>(steady_clock::now() - start);
}

} // namespace

ProcessLock::Hold &ProcessLock::Hold::operator=(Hold &&other) noexcept
{
    if (this != &other) {
        release();
        m_state = std::move(other.m_state);
    }
    return *this;
}

void ProcessLock::Hold::release()
{
    const std::shared_ptr<ProcessLockState> state = std::exchange(m_state, nullptr);
    if (state == nullptr || --state->holders > 0) {
        return;
    }
    // Unlocking first also frees the lock in a child that shares the descriptor between
    // its fork and its exec.
    (void)::flock(state->file->get(), LOCK_UN);
    state->file.reset();
}

ProcessLock::ProcessLock(const QString &path, QString busyMessage, Wait wait) :
    m_state(stateFor(path)),
    m_busyMessage(std::move(busyMessage)),
    m_wait(wait)
{
}

const QString &ProcessLock::path() const
{
    return m_state->path;
}

QCoro::Task<ProcessLock::Hold> ProcessLock::hold() const
{
    const std::shared_ptr<ProcessLockState> state = m_state;
    if (tryTake(*state)) {
        co_return Hold(state);
    }
    const Wait wait = m_wait;
    const QString busyMessage = m_busyMessage;
    const QString name = QFileInfo(state->path).fileName();
    qCInfo(lcVault).noquote() << name << "is held by another process; waiting up to" << wait.limit.count() << "ms";
    const steady_clock::time_point start = steady_clock::now();
    for (;;) {
        const milliseconds waited = waitedSince(start);
        if (waited >= wait.limit) {
            qCWarning(lcVault).noquote() << "gave up waiting for" << name << "after" << waited.count() << "ms";
            throw StateError(busyMessage);
        }
        const milliseconds nextTry =
            std::clamp(wait.limit - waited, milliseconds(1), std::max(wait.retry, milliseconds(1)));
        co_await QCoro::sleepFor(nextTry);
        const bool taken = tryTakeWhileWaiting(*state, waitedSince(start));
        if (taken) {
            qCInfo(lcVault).noquote() << "took" << name << "after waiting" << waitedSince(start).count() << "ms";
            co_return Hold(state);
        }
    }
}
