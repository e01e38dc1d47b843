#pragma once

#include <QFuture>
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
