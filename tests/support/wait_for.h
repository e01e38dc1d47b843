#pragma once

#include <QEventLoop>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>

// Runs a task to completion in a nested event loop and hands back its value or rethrows
// its error. (QCoro::waitFor never returns when the task throws.)
namespace TestSupport {

namespace detail {

template <typename T>
struct Outcome {
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    bool done = false;
    QEventLoop loop;
};

template <typename T>
QCoro::Task<void> settle(QCoro::Task<T> task, Outcome<T> *outcome)
{
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome->value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    outcome->loop.quit();
}

} // namespace detail

template <typename T>
T waitForTask(QCoro::Task<T> &&task)
{
    detail::Outcome<T> outcome;
    QCoro::Task<void> settling = detail::settle(std::move(task), &outcome);
    if (!outcome.done) {
        outcome.loop.exec();
    }
    if (outcome.error) {
        std::rethrow_exception(outcome.error);
    }
    if constexpr (!std::is_void_v<T>) {
        return std::move(*outcome.value);
    }
}

template <typename T>
T waitForTask(QCoro::Task<T> &task)
{
    return waitForTask(std::move(task));
}

} // namespace TestSupport
