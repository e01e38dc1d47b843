#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <variant>

// The outcome of an operation that reports failure as a value rather than raising.
template <typename T>
class Result {
public:
    struct Err {
        std::optional<QString> detail;
    };

    static Result ok(T value) { return Result(std::move(value)); }
    static Result err(std::optional<QString> detail) { return Result(Err{std::move(detail)}); }

    [[nodiscard]] bool isErr() const { return std::holds_alternative<Err>(m_state); }
    [[nodiscard]] bool isOk() const { return !isErr(); }
    [[nodiscard]] const T &value() const { return std::get<T>(m_state); }
    [[nodiscard]] std::optional<QString> detail() const
    {
        return isErr() ? std::get<Err>(m_state).detail : std::nullopt;
    }

private:
    explicit Result(T value) : m_state(std::move(value)) {}
    explicit Result(Err err) : m_state(std::move(err)) {}

    std::variant<T, Err> m_state;
};
