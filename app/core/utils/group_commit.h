#pragma once

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

// Group commit for the coroutines of one thread. A change added while a write is under way
// waits, and the next write takes every change that waits, in the order they were added:
// fifty changes asked for together cost a few writes instead of fifty. Writes run one at a
// time. The future add() hands back finishes once the write that took the change is done,
// or raises that write's error: a caller that awaited it finds its change written.
template <typename Change>
class GroupCommit {
public:
    // Writes the changes in their order, all or none; raises when it cannot.
    using Write = std::function<QCoro::Task<void>(std::vector<Change> changes)>;

    explicit GroupCommit(Write write) : m_write(std::move(write)) {}
    GroupCommit(const GroupCommit &) = delete;
    GroupCommit &operator=(const GroupCommit &) = delete;

    [[nodiscard]] QFuture<void> add(Change change)
    {
        if (!m_waiting) {
            m_waiting = std::make_shared<Batch>();
            m_newest = m_waiting;
        }
        m_waiting->changes.push_back(std::move(change));
        QFuture<void> written = m_waiting->written.future();
        if (!m_writing) {
            m_writing = true;
            // Runs on by itself for as long as changes wait.
            writeWaiting();
        }
        return written;
    }

    // Resumes once every change added so far is written or its write failed.
    QCoro::Task<void> settled()
    {
        const std::shared_ptr<Batch> newest = m_newest;
        if (!newest) {
            co_return;
        }
        QFuture<void> written = newest->written.future();
        try {
            co_await written;
        } catch (...) {
            // A failed write is for the callers of its changes to hear of.
        }
    }

private:
    struct Batch {
        Batch() { written.start(); }
        std::vector<Change> changes;
        QPromise<void> written;
    };

    QCoro::Task<void> writeWaiting()
    {
        while (m_waiting) {
            const std::shared_ptr<Batch> batch = std::exchange(m_waiting, nullptr);
            try {
                QCoro::Task<void> writing = m_write(std::move(batch->changes));
                co_await writing;
            } catch (...) {
                batch->written.setException(std::current_exception());
            }
            batch->written.finish();
        }
        m_newest.reset();
        m_writing = false;
    }

    Write m_write;
    std::shared_ptr<Batch> m_waiting; // the changes the next write takes
    std::shared_ptr<Batch> m_newest;  // the last batch that is waiting or being written
    bool m_writing = false;
};
