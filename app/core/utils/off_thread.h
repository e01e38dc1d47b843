#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Runs work on Qt's thread pool and hands its result back to the awaiting coroutine on its
// own thread, or raises there the exception the work raised. For CPU and disk work of
// megabytes that would otherwise hold the GUI thread; work must own everything it touches.
template <typename Work>
requires(!std::is_void_v<std::invoke_result_t<Work &>>) QCoro::Task<std::invoke_result_t<Work &>> runOffThread(
    Work work)
{
    using Value = std::invoke_result_t<Work &>;
    struct Outcome {
        std::optional<Value> value;
        std::exception_ptr error;
    };
    // Shared, not copied: a future hands out copies of its result, and a result may be a
    // document of megabytes.
    QFuture<std::shared_ptr<Outcome>> running = QtConcurrent::run([work = std::move(work)]() mutable {
        auto outcome = std::make_shared<Outcome>();
        try {
            outcome->value.emplace(work());
        } catch (...) {
            outcome->error = std::current_exception();
        }
        return outcome;
    });
    const std::shared_ptr<Outcome> outcome = co_await running;
    if (outcome->error) {
        std::rethrow_exception(outcome->error);
    }
    co_return std::move(*outcome->value);
}

template <typename Work>
requires std::is_void_v<std::invoke_result_t<Work &>> QCoro::Task<void> runOffThread(Work work)
{
    QFuture<std::exception_ptr> running = QtConcurrent::run([work = std::move(work)]() mutable {
        try {
            work();
        } catch (...) {
            return std::current_exception();
        }
        return std::exception_ptr();
    });
    const std::exception_ptr error = co_await running;
    if (error) {
        std::rethrow_exception(error);
    }
}

// A deleter that frees on Qt's thread pool what its last owner lets go of on the GUI thread:
// freeing a structure of a million nodes takes about as long as building it. Anywhere else,
// and once the application is gone, it frees at once.
struct DeleteOffThread {
    template <typename T>
    void operator()(T *object) const
    {
        const QCoreApplication *const application = QCoreApplication::instance();
        QThreadPool *const pool = QThreadPool::globalInstance();
        if (application == nullptr || pool == nullptr || QThread::currentThread() != application->thread()) {
            delete object;
            return;
        }
        pool->start([object] { delete object; });
    }
};

// std::make_shared for large results whose last owner may be the GUI thread.
template <typename T, typename... Args>
std::shared_ptr<T> makeSharedFreedOffThread(Args &&...args)
{
    return std::shared_ptr<T>(new T(std::forward<Args>(args)...), DeleteOffThread());
}
