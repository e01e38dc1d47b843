#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

// Named secrets kept outside the sealed vault files.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret's text, or none when it was never written.
    virtual QCoro::Task<std::optional<QString>> read(QString name) = 0;
    virtual QCoro::Task<void> write(QString name, QString value) = 0;
    // Nothing happens for a secret that does not exist.
    virtual QCoro::Task<void> remove(QString name) = 0;
};
