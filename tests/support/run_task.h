#pragma once

#include "qt_print.h"

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

// Drives a task to its end in a nested event loop and rethrows its failure, which
// QCoro::waitFor alone would swallow (and then wait forever).
namespace RunTaskDetail {

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T> *result, std::exception_ptr *error)
{
    try {
        result->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr *error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
}

} // namespace RunTaskDetail

template <typename T>
T runTask(QCoro::Task<T> task)
{
    std::exception_ptr error;
    if constexpr (std::is_void_v<T>) {
        QCoro::waitFor(RunTaskDetail::captureVoid(std::move(task), &error));
        if (error) {
            std::rethrow_exception(error);
        }
    } else {
        std::optional<T> result;
        QCoro::waitFor(RunTaskDetail::capture(std::move(task), &result, &error));
        if (error) {
            std::rethrow_exception(error);
        }
        return std::move(*result);
    }
}

// The failure of a task that must fail with Error.
template <typename Error, typename T>
Error failureOf(QCoro::Task<T> task)
{
    try {
        runTask(std::move(task));
    } catch (const Error &error) {
        return error;
    }
    throw std::runtime_error("the task did not fail with the expected error");
}
