#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <utility>

struct ProcessLockState;

// How long ProcessLock::hold() waits while another process has the lock, and how often it
// looks again.
struct ProcessLockWait {
    std::chrono::milliseconds limit{10000};
    std::chrono::milliseconds retry{50};
};

// An advisory lock that keeps other processes out while this one holds it: flock(2) on a
// lock file, mode 600. Inside this process it is shared: every holder adds to a count, the
// file lock is taken for the first and given back with the last. The kernel drops it when
// the process dies, so a lock file left behind by a killed process never blocks anyone.
// Every ProcessLock on the same file in this process shares one count. Used from the GUI
// thread only, like every task.
class ProcessLock {
public:
    using Wait = ProcessLockWait;

    // One holder; the last one to go releases the file lock.
    class Hold {
    public:
        Hold() = default;
        Hold(Hold &&other) noexcept = default;
        Hold &operator=(Hold &&other) noexcept;
        Hold(const Hold &) = delete;
        Hold &operator=(const Hold &) = delete;
        ~Hold() { release(); }

        [[nodiscard]] bool isHeld() const { return m_state != nullptr; }

    private:
        friend class ProcessLock;
        explicit Hold(std::shared_ptr<ProcessLockState> state) : m_state(std::move(state)) {}
        void release();

        std::shared_ptr<ProcessLockState> m_state;
    };

    // busyMessage is what a caller sees when another process keeps the lock past the wait.
    ProcessLock(const QString &path, QString busyMessage, Wait wait = {});

    // Joins this process's holders at once, or takes the file lock: without blocking the
    // thread, retrying while another process has it. Raises a StateError with the busy
    // message once the wait ends, and a FileSystemError when the file cannot be used.
    QCoro::Task<Hold> hold() const;

    [[nodiscard]] const QString &path() const;

private:
    std::shared_ptr<ProcessLockState> m_state;
    QString m_busyMessage;
    Wait m_wait;
};
