#pragma once

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// QCoro::waitFor never returns when the task throws (the error stays inside its helper
// coroutine); this waits for the task and raises its error in the caller instead.
namespace detail {

// Task<std::exception_ptr> clashes with QCoro's own storage of errors.
struct Settled {
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Settled> settle(QCoro::Task<T> task, std::optional<T> *result)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        co_return Settled{std::current_exception()};
    }
    co_return Settled{};
}

inline QCoro::Task<Settled> settleVoid(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return Settled{std::current_exception()};
    }
    co_return Settled{};
}

} // namespace detail

template <typename T>
T awaitTask(QCoro::Task<T> task)
{
    if constexpr (std::is_void_v<T>) {
        if (const std::exception_ptr error = QCoro::waitFor(detail::settleVoid(std::move(task))).error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result;
        if (const std::exception_ptr error = QCoro::waitFor(detail::settle(std::move(task), &result)).error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}
