#pragma once

#include <coroutine>
#include <deque>
#include <utility>

// A first-come first-served lock for coroutines on one thread. Holders keep it across
// suspension points; waiters resume from the event loop in the order they asked.
class AsyncMutex {
public:
    class Lock {
    public:
        Lock() = default;
        explicit Lock(AsyncMutex *mutex) : m_mutex(mutex) {}
        Lock(Lock &&other) noexcept : m_mutex(std::exchange(other.m_mutex, nullptr)) {}
        Lock &operator=(Lock &&other) noexcept
        {
            if (this != &other) {
                release();
                m_mutex = std::exchange(other.m_mutex, nullptr);
            }
            return *this;
        }
        Lock(const Lock &) = delete;
        Lock &operator=(const Lock &) = delete;
        ~Lock() { release(); }

    private:
        void release()
        {
            if (m_mutex != nullptr) {
                std::exchange(m_mutex, nullptr)->unlock();
            }
        }
        AsyncMutex *m_mutex = nullptr;
    };

    class Awaiter {
    public:
        explicit Awaiter(AsyncMutex &mutex) : m_mutex(mutex) {}
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiter);
        Lock await_resume() noexcept { return Lock(&m_mutex); }

    private:
        AsyncMutex &m_mutex;
    };

    AsyncMutex() = default;
    AsyncMutex(const AsyncMutex &) = delete;
    AsyncMutex &operator=(const AsyncMutex &) = delete;

    // co_await lock() yields a Lock that releases the mutex when destroyed.
    [[nodiscard]] Awaiter lock() { return Awaiter(*this); }

private:
    void unlock();

    bool m_locked = false;
    std::deque<std::coroutine_handle<>> m_waiters;
};
