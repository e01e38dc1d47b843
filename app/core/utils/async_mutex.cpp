#include "core/utils/async_mutex.h"

#include <QCoreApplication>
#include <QMetaObject>

bool AsyncMutex::Awaiter::await_ready() noexcept
{
    if (m_mutex.m_locked) {
        return false;
    }
    m_mutex.m_locked = true;
    return true;
}

void AsyncMutex::Awaiter::await_suspend(std::coroutine_handle<> waiter)
{
    m_mutex.m_waiters.push_back(waiter);
}

void AsyncMutex::unlock()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // Ownership passes straight to the next waiter; it resumes from the event loop so the
    // releasing coroutine finishes its own step first.
    const std::coroutine_handle<> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
}
