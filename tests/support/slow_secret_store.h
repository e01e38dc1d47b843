#pragma once

#include "data/secure/secret_store.h"

#include <qcoro/qcorotimer.h>

#include <chrono>

// A key store that takes a while for every call, so vault operations that start together
// really overlap at their waits.
class SlowSecretStore final : public SecretStore {
public:
    explicit SlowSecretStore(SecretStore &inner) : m_inner(inner) {}
    QCoro::Task<std::optional<QString>> read(QString name) override
    {
        ++reads;
        co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return co_await m_inner.read(std::move(name));
    }
    QCoro::Task<void> write(QString name, QString value) override
    {
        ++writes;
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await m_inner.write(std::move(name), std::move(value));
    }
    QCoro::Task<void> remove(QString name) override
    {
        co_await QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await m_inner.remove(std::move(name));
    }

    int reads = 0;
    int writes = 0;

private:
    SecretStore &m_inner;
};
